/*
 * Checks the matcher by running single lines and comparing the status, the cursor position and the
 * callbacks that ran. Most tests hand a table of cases to expect_cases, which sends each line
 * through one Harness and the fixture's root table. The others call the harness themselves,
 * because they need another table, the captured output or values left in the context, and one
 * calls match_command_noting directly to see the nodes it notes. The callbacks write to the shared
 * events list, which Harness::match clears before each line; a test that goes round it must clear
 * the list itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_grammar.h"
#include "language/matcher.h"

namespace tolvix {

namespace {

using matcher_fixture::events;
using matcher_fixture::Harness;
using Events = std::vector<std::string>;

/// One line, what match_command must return, the cursor it must leave (the '^' of `caret`) and what the
/// callbacks must have seen.
struct Case {
  std::string line;
  // A plain int, because a callback's own non-zero return value can be the result of a match.
  int status;
  // Drawn to line up with the input: the number of blanks before the '^' is the expected offset.
  // Eight blanks for "ls vdisk" mean offset 8, the end of that line.
  std::string caret;
  // Also filled for lines that fail, since callbacks that ran before the failure stay recorded:
  // "LS BOGUS" still leaves LS.
  Events events;
};

// Uses EXPECT checks throughout, so one failing case does not hide the ones after it, and the
// trace names the line at fault. The harness is shared by all cases, so whatever a match leaves in
// the session or the context is still there for the next line.
void expect_cases(const std::vector<Case>& cases) {
  Harness harness;
  for (const Case& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    const auto result = harness.match(c.line);
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(static_cast<long>(c.caret.find('^')), result.cursor);
    EXPECT_TRUE(result.remaining_agrees);
    EXPECT_EQ(c.events, result.events);
  }
}

// The cursor tells the two kinds of failure apart. An ambiguous word is stepped over: "L VD" could
// be LOCATE or LS and stops at 1, after the L. An unknown word is not: "DEB" stops at 0, and "LS
// \"BOGUS\"" stops at 4, on the B behind the quote. In neither case does a callback run for the
// refused word.
TEST(MatchKeyword, AbbreviationAmbiguityAndExactKeywords) {
  expect_cases({
      {"ls vdisk", MATCH_OK, "        ^", {"LS", "VDISK"}},
      {"LS VDISK", MATCH_OK, "        ^", {"LS", "VDISK"}},
      {"LS VD", MATCH_OK, "     ^", {"LS", "VDISK"}},
      {"L VD", MATCH_AMBIGUOUS, " ^", {}},
      // DEBUG comes first but is never abbreviated, so D and DE mean DELETE.
      {"D x", MATCH_OK, "   ^", {"DELETE", "name=x"}},
      {"DE x", MATCH_OK, "    ^", {"DELETE", "name=x"}},
      {"DEBUG", MATCH_OK, "     ^", {"DEBUG"}},
      {"debug", MATCH_OK, "     ^", {"DEBUG"}},
      {"DEB", MATCH_SYNTAX_ERROR, "^", {}},
      // Hidden keywords are matched and make abbreviations ambiguous like any other.
      {"SH", MATCH_AMBIGUOUS, "  ^", {}},
      {"SHOW x", MATCH_OK, "      ^", {"SHOW", "name=x"}},
      {"SHU", MATCH_OK, "   ^", {"SHUTDOWN"}},
      {"OLD", MATCH_SYNTAX_ERROR, "^", {}},
      {"RETIRED", MATCH_SYNTAX_ERROR, "^", {}},
      {"BOGUS", MATCH_SYNTAX_ERROR, "^", {}},
      {"ADD?", MATCH_SYNTAX_ERROR, "^", {}},
      {"LS BOGUS", MATCH_SYNTAX_ERROR, "   ^", {"LS"}},
      {"LS \"BOGUS\"", MATCH_SYNTAX_ERROR, "    ^", {"LS"}},
      // A keyword typed in full wins although it also begins a later keyword.
      {"LS DISK", MATCH_OK, "       ^", {"LS", "DISK"}},
      {"LS DISK_", MATCH_OK, "        ^", {"LS", "DISK_GROUP"}},
      {"LS D", MATCH_AMBIGUOUS, "    ^", {"LS"}},
      {"ADD VDISK v WRITE", MATCH_AMBIGUOUS, "                 ^", {"ADD", "VDISK", "name=v"}},
      {"ADD VDISK v WRITEC", MATCH_OK, "                  ^", {"ADD", "VDISK", "name=v", "WRITECACHE"}},
      {"ADD VDISK v write_p", MATCH_OK, "                   ^", {"ADD", "VDISK", "name=v", "WRITE_PROTECT"}},
      {"ADD VDISK v MI", MATCH_OK, "              ^", {"ADD", "VDISK", "name=v", "MIRRORED_WRITEBACK"}},
      {"ADD VDISK v G=g1", MATCH_OK, "                ^", {"ADD", "VDISK", "name=v", "DISK_GROUP=g1"}},
      {"ADD VDISK v REDUNDANCY=VRAID",
       MATCH_AMBIGUOUS,
       "                            ^",
       {"ADD", "VDISK", "name=v"}},
  });
}

// Quotes and parentheses are taken off before the keywords are compared, so a quoted FULL is still
// the keyword and not a name. A word goes to the slot as soon as it stops being a beginning of a
// keyword: Fred differs at its second letter, and FULLER is longer than FULL.
TEST(MatchKeyword, ValueSlotTakesWhatNoKeywordBeforeItClaims) {
  expect_cases({
      {"LS VDISK F", MATCH_OK, "          ^", {"LS", "VDISK", "FULL"}},
      {"LS VDISK \"FULL\"", MATCH_OK, "               ^", {"LS", "VDISK", "FULL"}},
      {"LS VDISK (nof)", MATCH_OK, "              ^", {"LS", "VDISK", "NOFULL"}},
      {"LS VDISK Fred", MATCH_OK, "             ^", {"LS", "VDISK", "name=Fred"}},
      {"LS VDISK FULLER", MATCH_OK, "               ^", {"LS", "VDISK", "name=FULLER"}},
  });
}

// Written out by hand because the fixture's saw template sits in an unnamed namespace of its own
// source file and cannot be used here.
int saw_write_a(CommandContext&) {
  events.emplace_back("WRITE_A");
  return 0;
}
int saw_write_b(CommandContext&) {
  events.emplace_back("WRITE_B");
  return 0;
}
int saw_write(CommandContext&) {
  events.emplace_back("WRITE");
  return 0;
}

// WRITE stands after two keywords that it abbreviates, so a matcher that stopped at the second
// candidate would call it ambiguous before reaching the exact one. The order of these nodes is
// what the test below depends on.
const GrammarNode whole_keyword_last[] = {
    {0, saw_write_a, nullptr, "WRITE_A"},
    {0, saw_write_b, nullptr, "WRITE_B"},
    {0, saw_write, nullptr, "WRITE"},
    {NODE_DISABLED | NODE_LAST, saw_write, nullptr, "WRITE_C"},
};

TEST(MatchKeyword, WholeKeywordWinsOverEarlierAbbreviations) {
  Harness harness;
  EXPECT_EQ((Events{"WRITE"}), harness.match("write", whole_keyword_last).events);
  // WRIT begins several enabled keywords and equals none of them, so nothing settles the choice.
  EXPECT_EQ(MATCH_AMBIGUOUS, harness.match("WRIT", whole_keyword_last).status);
  EXPECT_EQ((Events{"WRITE_B"}), harness.match("WRITE_B", whole_keyword_last).events);
  // The disabled last node still ends the table.
  EXPECT_EQ(MATCH_SYNTAX_ERROR, harness.match("WRITE_C", whole_keyword_last).status);
}

// Leading blanks inside quotes or parentheses are dropped but trailing ones are kept, so "(my disk
// )" gives "my disk " with its last blank. In "(a \"b\")" the quote ends the token after "a ", and
// the match then fails at offset 13, on the b, because nothing may follow the name. In "DELETE
// a=b" the token is only a, and the '=' left at offset 8 is refused for the same reason.
TEST(ScanToken, QuotesParenthesesAndEmptyTokens) {
  expect_cases({
      {"LS VDISK \"my disk\"", MATCH_OK, "                  ^", {"LS", "VDISK", "name=my disk"}},
      {"LS VDISK \"  my disk\"", MATCH_OK, "                    ^", {"LS", "VDISK", "name=my disk"}},
      {"LS VDISK (my disk )", MATCH_OK, "                   ^", {"LS", "VDISK", "name=my disk "}},
      {"LS VDISK (a (b) c)", MATCH_OK, "                  ^", {"LS", "VDISK", "name=a (b) c"}},
      {"LS VDISK \"a(b)\"", MATCH_OK, "               ^", {"LS", "VDISK", "name=a(b)"}},
      // A double quote always closes, even inside parentheses.
      {"LS VDISK (a \"b\")", MATCH_SYNTAX_ERROR, "             ^", {"LS", "VDISK", "name=a "}},
      // A token that cannot be scanned after a complete keyword ends the command there.
      {"LS VDISK \"unclosed", MATCH_OK, "         ^", {"LS", "VDISK"}},
      {"LS VDISK (unclosed", MATCH_OK, "         ^", {"LS", "VDISK"}},
      {"LS VDISK \"a(b\"", MATCH_OK, "         ^", {"LS", "VDISK"}},
      {"LS VDISK \"\"", MATCH_OK, "         ^", {"LS", "VDISK"}},
      {"LS VDISK ( )", MATCH_OK, "         ^", {"LS", "VDISK"}},
      // ... and at the start of the line it leaves the command incomplete.
      {"\"ADD", MATCH_INCOMPLETE, "^", {}},
      {"()", MATCH_INCOMPLETE, "^", {}},
      {"   ", MATCH_INCOMPLETE, "^", {}},
      // A plain token ends at a blank or '=', but its first character always belongs to it.
      {"DELETE a=b", MATCH_SYNTAX_ERROR, "        ^", {"DELETE", "name=a"}},
      {"DELETE =x", MATCH_OK, "         ^", {"DELETE", "name==x"}},
      {"DELETE )", MATCH_OK, "        ^", {"DELETE", "name=)"}},
  });
}

// What a missing value means depends on who reads it. SIZE reads its number itself, so "SIZE=" is
// incomplete. DISK_GROUP only leads to the table with the group slot, so "DISK_GROUP=" ends the
// command normally there, without an event for the group. In "SIZE 10" the blank is skipped before
// the '=' is missed, which puts the cursor on the 1 at offset 17.
TEST(EqualsStep, EqualsMayStandBetweenBlanksButNotBeLeftOut) {
  const Events vdisk = {"ADD", "VDISK", "name=v"};
  // SIZE is recorded only once its number has been parsed, so the lines that fail at SIZE are
  // compared with the shorter list above.
  const Events sized = {"ADD", "VDISK", "name=v", "SIZE=10"};
  expect_cases({
      {"ADD VDISK v SIZE=10", MATCH_OK, "                   ^", sized},
      {"ADD VDISK v SIZE = 10", MATCH_OK, "                     ^", sized},
      {"ADD VDISK v SIZE =10", MATCH_OK, "                    ^", sized},
      {"ADD VDISK v SIZE= 10", MATCH_OK, "                    ^", sized},
      {"ADD VDISK v SIZE 10", MATCH_SYNTAX_ERROR, "                 ^", vdisk},
      {"ADD VDISK v SIZE", MATCH_INCOMPLETE, "                ^", vdisk},
      {"ADD VDISK v SIZE   ", MATCH_INCOMPLETE, "                   ^", vdisk},
      {"ADD VDISK v SIZE=", MATCH_INCOMPLETE, "                 ^", vdisk},
      {"ADD VDISK v DISK_GROUP=", MATCH_OK, "                       ^", vdisk},
      {"ADD VDISK v DISK_GROUP = g1 SIZE=5",
       MATCH_OK,
       "                                  ^",
       {"ADD", "VDISK", "name=v", "DISK_GROUP=g1", "SIZE=5"}},
      {"ADD VDISK v REDUNDANCY=vraid5",
       MATCH_OK,
       "                             ^",
       {"ADD", "VDISK", "name=v", "VRAID5"}},
  });
}

// A COMMENT value must be in double quotes and must not be empty; bare words and parentheses are
// refused. Unlike "SIZE=", a missing string is a syntax error and not an incomplete command.
// Blanks after the '=' are allowed, but on failure the cursor goes back to before them, so all
// refused lines share offset 20.
TEST(ScanValue, QuotedStrings) {
  const Events vdisk = {"ADD", "VDISK", "name=v"};
  // Every refused string leaves the cursor just after the '='.
  const std::string at_value = "                    ^";
  expect_cases({
      {"ADD VDISK v COMMENT=\"a = (b) c\"",
       MATCH_OK,
       "                               ^",
       {"ADD", "VDISK", "name=v", "COMMENT=a = (b) c"}},
      {"ADD VDISK v COMMENT=  \"x\" SIZE=1",
       MATCH_OK,
       "                                ^",
       {"ADD", "VDISK", "name=v", "COMMENT=x", "SIZE=1"}},
      {"ADD VDISK v COMMENT=\"\"", MATCH_SYNTAX_ERROR, at_value, vdisk},
      {"ADD VDISK v COMMENT=  \"\"", MATCH_SYNTAX_ERROR, at_value, vdisk},
      {"ADD VDISK v COMMENT=\"abc", MATCH_SYNTAX_ERROR, at_value, vdisk},
      {"ADD VDISK v COMMENT=abc", MATCH_SYNTAX_ERROR, at_value, vdisk},
      {"ADD VDISK v COMMENT=(abc)", MATCH_SYNTAX_ERROR, at_value, vdisk},
      {"ADD VDISK v COMMENT=", MATCH_SYNTAX_ERROR, at_value, vdisk},
      {"ADD VDISK v COMMENT=   ", MATCH_SYNTAX_ERROR, at_value, vdisk},
  });
}

// The largest accepted value is 4294967295, which is ffffffff in hexadecimal and 37777777777 in
// octal; one more is refused in each base instead of wrapping to 0. 42949672950 would wrap to
// 4294967286, which looks like a valid number, so overflow has to be noticed while the digits are
// read. The cursor returns to the first digit and not to the bad character: 12a stops at 16, and
// (4x) at 17, just inside the parenthesis.
TEST(ScanValue, NumbersOfEachKindAndTheir32BitLimit) {
  // NUMBERS has no callback, so a line whose first value is refused records nothing at all.
  const Events none = {};
  expect_cases({
      {"NUMBERS DECIMAL=4294967295", MATCH_OK, "                          ^", {"DECIMAL=4294967295"}},
      {"NUMBERS DECIMAL=4294967296", MATCH_SYNTAX_ERROR, "                ^", none},
      {"NUMBERS DECIMAL=42949672950", MATCH_SYNTAX_ERROR, "                ^", none},
      {"NUMBERS DECIMAL=-1", MATCH_SYNTAX_ERROR, "                ^", none},
      {"NUMBERS DECIMAL=+1", MATCH_SYNTAX_ERROR, "                ^", none},
      {"NUMBERS DECIMAL=12a", MATCH_SYNTAX_ERROR, "                ^", none},
      {"NUMBERS DECIMAL=00012", MATCH_OK, "                     ^", {"DECIMAL=12"}},
      {"NUMBERS DECIMAL=0", MATCH_OK, "                 ^", {"DECIMAL=0"}},
      {"NUMBERS DECIMAL= 7", MATCH_OK, "                  ^", {"DECIMAL=7"}},
      {"NUMBERS DECIMAL=(42)", MATCH_OK, "                    ^", {"DECIMAL=42"}},
      {"NUMBERS DECIMAL=(4x)", MATCH_SYNTAX_ERROR, "                 ^", none},
      {"NUMBERS DECIMAL=", MATCH_INCOMPLETE, "                ^", none},
      {"NUMBERS DECIMAL=1 HEX=a", MATCH_OK, "                       ^", {"DECIMAL=1", "HEX=10"}},
      {"NUMBERS HEX=ffffffff", MATCH_OK, "                    ^", {"HEX=4294967295"}},
      {"NUMBERS HEX=FfFf", MATCH_OK, "                ^", {"HEX=65535"}},
      {"NUMBERS HEX=100000000", MATCH_SYNTAX_ERROR, "            ^", none},
      {"NUMBERS HEX=0x10", MATCH_SYNTAX_ERROR, "            ^", none},
      {"NUMBERS HEX=g", MATCH_SYNTAX_ERROR, "            ^", none},
      {"NUMBERS OCTAL=37777777777", MATCH_OK, "                         ^", {"OCTAL=4294967295"}},
      {"NUMBERS OCTAL=40000000000", MATCH_SYNTAX_ERROR, "              ^", none},
      {"NUMBERS OCTAL=17", MATCH_OK, "                ^", {"OCTAL=15"}},
      {"NUMBERS OCTAL=8", MATCH_SYNTAX_ERROR, "              ^", none},
      // Hexadecimal is tested before decimal.
      {"NUMBERS MIXED=10", MATCH_OK, "                ^", {"MIXED=16"}},
      // Without NODE_EQUALS the number follows after blanks, and a '=' is no digit.
      {"NUMBERS PLAIN 7", MATCH_OK, "               ^", {"PLAIN=7"}},
      {"NUMBERS PLAIN=7", MATCH_SYNTAX_ERROR, "             ^", none},
      {"NUMBERS PLAIN", MATCH_INCOMPLETE, "             ^", none},
      // A value slot with a number kind parses the token it took.
      {"NUMBERS COUNT 12", MATCH_OK, "                ^", {"COUNT=12"}},
      {"NUMBERS COUNT x", MATCH_SYNTAX_ERROR, "              ^", none},
      {"NUMBERS COUNT (1x)", MATCH_SYNTAX_ERROR, "               ^", none},
      {"NUMBERS COUNT 4294967296", MATCH_SYNTAX_ERROR, "              ^", none},
  });
}

// Separators at either end count for nothing, so "(,1 2,)" is 1,2. Without parentheses the list
// must contain no blank, because a blank ends a plain token while a comma does not. One bad
// element refuses the whole list and the callback does not run: "(1, x, 3)" stops at 17, on the x,
// and the valid 1 is not reported.
TEST(ScanValue, ListsSplitAtRunsOfCommasAndBlanks) {
  const Events none = {};
  expect_cases({
      {"NUMBERS LIST=(1, 2, 3)", MATCH_OK, "                      ^", {"LIST=1,2,3"}},
      {"NUMBERS LIST=1,2,3", MATCH_OK, "                  ^", {"LIST=1,2,3"}},
      {"NUMBERS LIST=(1,, ,2)", MATCH_OK, "                     ^", {"LIST=1,2"}},
      {"NUMBERS LIST=(,1 2,)", MATCH_OK, "                    ^", {"LIST=1,2"}},
      {"NUMBERS LIST=7", MATCH_OK, "              ^", {"LIST=7"}},
      {"NUMBERS HEXLIST=(a, FF)", MATCH_OK, "                       ^", {"HEXLIST=10,255"}},
      {"NUMBERS COUNTS (1 2)", MATCH_OK, "                    ^", {"COUNTS=1,2"}},
      // The cursor stands at the offending element, or at the list when it has none.
      {"NUMBERS LIST=(, ,)", MATCH_SYNTAX_ERROR, "              ^", none},
      {"NUMBERS LIST=,", MATCH_SYNTAX_ERROR, "             ^", none},
      {"NUMBERS LIST=(1, x, 3)", MATCH_SYNTAX_ERROR, "                 ^", none},
      {"NUMBERS LIST=(1, 4294967296)", MATCH_SYNTAX_ERROR, "                 ^", none},
      {"NUMBERS OCTLIST=(7, 8)", MATCH_SYNTAX_ERROR, "                    ^", none},
      {"NUMBERS COUNTS 1,2,x", MATCH_SYNTAX_ERROR, "                   ^", none},
      {"NUMBERS LIST=", MATCH_INCOMPLETE, "             ^", none},
  });
}

TEST(ScanValue, ListHoldsAtMostTwentyElements) {
  std::string elements;
  // Element i has the value i, so a stored value also shows its position. The text ends in a
  // separator, which a list ignores, so it can be closed as it is or continued with one more
  // element.
  for (int i = 1; i <= 20; ++i)
    elements += std::to_string(i) + ", ";
  Harness harness;

  const std::string twenty = "NUMBERS LIST=(" + elements + ")";
  const auto full = harness.match(twenty);
  // Has to hold before the context is read, because the list is only known to be complete after a
  // successful match.
  ASSERT_EQ(MATCH_OK, full.status);
  EXPECT_EQ(20u, harness.ctx.list_count);
  // Index 19 is the last of the twenty places, so this shows that the final element was stored
  // too.
  EXPECT_EQ(20u, harness.ctx.list_values[19]);
  EXPECT_EQ(20u, harness.ctx.number);

  const std::string twenty_one = "NUMBERS LIST=(" + elements + "99)";
  const auto over = harness.match(twenty_one);
  EXPECT_EQ(MATCH_SYNTAX_ERROR, over.status);
  // The digits 99 occur only in the added element, so find gives the position of the twenty-first,
  // the first one that does not fit.
  EXPECT_EQ(static_cast<long>(twenty_one.find("99")), over.cursor);
}

TEST(MatchCommand, CallbacksRunInLineOrderAndStopTheMatch) {
  Harness harness;
  const auto road = harness.match("ADD VDISK db01 SIZE=10 REDUNDANCY=VRAID5 DISK_GROUP=g1");
  EXPECT_EQ(MATCH_OK, road.status);
  // Events follow the order of the typed line and not that of the table, where DISK_GROUP and
  // REDUNDANCY stand before SIZE.
  EXPECT_EQ((Events{"ADD", "VDISK", "name=db01", "SIZE=10", "VRAID5", "DISK_GROUP=g1"}), road.events);

  const auto rejected = harness.match("NUMBERS DECIMAL=1 REJECT=5 HEX=1");
  EXPECT_EQ(MATCH_CALLBACK_FAILED, rejected.status);
  // HEX=1 is never reached, while DECIMAL=1 stays recorded: a failing callback does not undo the
  // ones that ran before it.
  EXPECT_EQ((Events{"DECIMAL=1"}), rejected.events);
  EXPECT_EQ("\nError: Value rejected", rejected.output);

  // The value is scanned before the callback sees it.
  const auto unparsed = harness.match("NUMBERS REJECT=x");
  EXPECT_EQ(MATCH_SYNTAX_ERROR, unparsed.status);
  // The callback writes its message whenever it runs, so empty output proves that it was not
  // called.
  EXPECT_EQ("", unparsed.output);

  // Whatever non-zero a callback returns is the result of the match.
  const auto stopped = harness.match("NUMBERS STOP DECIMAL=1");
  EXPECT_EQ(9, stopped.status);
  // STOP records nothing itself, so an empty list shows that DECIMAL=1 after it was not matched.
  EXPECT_EQ(Events{}, stopped.events);
}

// A keyword's callback runs as soon as the keyword is matched, before the rest of the line is
// looked at. "ADD" alone therefore succeeds although a table follows it, and "EXIT now" records
// EXIT before it fails at offset 5. The character check comes earlier still: in "EXIT\t" not even
// EXIT runs. An empty line is a syntax error, whereas a line of blanks is incomplete.
TEST(MatchCommand, EndOfLineAndCharacterCheck) {
  expect_cases({
      {"", MATCH_SYNTAX_ERROR, "^", {}},
      {"EXIT", MATCH_OK, "    ^", {"EXIT"}},
      {"EXIT   ", MATCH_OK, "       ^", {"EXIT"}},
      {"ADD", MATCH_OK, "   ^", {"ADD"}},
      {"ADD ", MATCH_OK, "    ^", {"ADD"}},
      {"EXIT now", MATCH_SYNTAX_ERROR, "     ^", {"EXIT"}},
      {"LS VDISK name extra", MATCH_SYNTAX_ERROR, "              ^", {"LS", "VDISK", "name=name"}},
      // Any character outside the printable ASCII range refuses the whole line before anything is matched.
      {"\tEXIT", MATCH_SYNTAX_ERROR, "^", {}},
      {"EXIT\t", MATCH_SYNTAX_ERROR, "^", {}},
      {"LS VDISK n\x7f", MATCH_SYNTAX_ERROR, "^", {}},
      {"LS VDISK caf\xc3\xa9", MATCH_SYNTAX_ERROR, "^", {}},
  });
}

// Calls the matcher without Harness::match, so the steps that it would take, clearing the events
// and setting cursor and remaining, are done here first.
TEST(MatchCommand, NotingTellsEachNodeWithWhereItsTokenAndValueStand) {
  Harness harness;
  // The line mixes a quoted name, a group in parentheses and a comment with an unclosed
  // parenthesis. That last one is accepted in a quoted value, although a quoted token such as
  // "a(b" is not.
  const std::string line = "ADD VDISK \"db 01\" SIZE=10 DISK_GROUP=(g1) COMMENT=\"a (b\" READ_CACHE";
  events.clear();
  harness.ctx.cursor = line.c_str();
  harness.ctx.remaining = static_cast<uint32_t>(line.size());
  std::vector<MatchedNode> noted;
  ASSERT_EQ(MATCH_OK, match_command_noting(matcher_fixture::root, harness.ctx, noted));

  struct Expected {
    std::string node;
    // Includes the quotes or parentheses, which the token leaves out: "(g1)" against g1.
    std::string stretch;  // the token as the line holds it
    std::string token;
    // Filled only where the node reads its value itself, as SIZE and COMMENT do, and then without
    // the quotes. DISK_GROUP has none because its value is matched by the slot in the next table,
    // which is noted as a node of its own.
    std::string value;
  };
  const std::vector<Expected> expected = {
      {"ADD", "ADD", "ADD", ""},
      {"VDISK", "VDISK", "VDISK", ""},
      {"Name of virtual disk", "\"db 01\"", "db 01", ""},
      {"SIZE", "SIZE", "SIZE", "10"},
      {"DISK_GROUP", "DISK_GROUP", "DISK_GROUP", ""},
      {"Name of disk group", "(g1)", "g1", ""},
      {"COMMENT", "COMMENT", "COMMENT", "a (b"},
      {"READ_CACHE", "READ_CACHE", "READ_CACHE", ""},
  };
  // Stops the test on a wrong count, since the loop below indexes noted by the positions in
  // expected.
  ASSERT_EQ(expected.size(), noted.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const MatchedNode& node = noted[i];
    EXPECT_EQ(expected[i].node, node.node->text) << i;
    // The end offset is one past the last character, so the difference is the length; a node
    // without a value must give an empty range.
    EXPECT_EQ(expected[i].stretch, line.substr(node.token_begin, node.token_end - node.token_begin)) << i;
    EXPECT_EQ(expected[i].token, node.token) << i;
    EXPECT_EQ(expected[i].value, line.substr(node.value_begin, node.value_end - node.value_begin)) << i;
  }
  // The callbacks ran as they do for match_command.
  EXPECT_EQ((Events{"ADD", "VDISK", "name=db 01", "SIZE=10", "DISK_GROUP=g1", "COMMENT=a (b", "READ_CACHE"}),
            events);
}

TEST(MatchCommand, LineStartMarksWhereMatchingBegan) {
  Harness harness;
  // A named string, because match takes it by reference and line_start is compared with its buffer
  // afterwards. The match stops at offset 5, so the cursor has moved and cannot be mistaken for
  // the start.
  const std::string line = "EXIT now";
  harness.match(line);
  EXPECT_EQ(line.data(), harness.ctx.line_start);
}

}  // namespace

}  // namespace tolvix
