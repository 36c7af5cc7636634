/*
 * Exercises the checks that commands run on their value tokens, along with number and hex
 * conversion, confirmation and selection. The fixture holds a session with captured output and
 * input, and a command context whose pointers lead into the fixture's own line. match() or
 * match_quoted() sets those pointers and must run before a check that reads the token. Checks on
 * the context return 0 to go on, or 1 after printing a message to the session's output; several
 * also add the accepted value to the pending properties. Expected messages may begin with a caret
 * line, whose column includes the prompt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "session/confirmation.h"
#include "session/fatal_exit.h"
#include "session/name_checks.h"
#include "session/numbers.h"
#include "session/selection_checks.h"
#include "session/value_slots.h"
#include "test_support/captured_stream.h"

namespace tolvix {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
using test_support::CapturedFile;

/// A session whose messages go to a file, and a command line with the value token just matched.
class SupportTest : public ::testing::Test {
 protected:
  SupportTest() {
    session.program.output_stream = out.get();
    session.program.standard_input = in.get();
    ctx.session = &session;
  }

  /// Matches `token` at its first place in `line`; the cursor stands right after it.
  void match(const std::string& text, const std::string& token) {
    // The context points into this member, not into the argument, so the text is stored first and
    // must stay unchanged until the check has run.
    line = text;
    const size_t at = line.find(token);
    // A failed ASSERT leaves this helper but not the test that called it, which then runs on with
    // the context's earlier pointers.
    ASSERT_NE(std::string::npos, at);
    point_at(at, token.size(), at + token.size());
  }

  /// Matches the inside of the quoted `inner`; the cursor stands after the closing quote.
  void match_quoted(const std::string& text, const std::string& inner) {
    line = text;
    const size_t at = line.find("\"" + inner + "\"");
    ASSERT_NE(std::string::npos, at);
    // Leaves both quotes out of the value and puts the cursor behind the closing one. In
    // COMMENT="ab" the first quote is at 8, so the value starts at 9 with length 2 and the cursor
    // is at 12.
    point_at(at + 1, inner.size(), at + inner.size() + 2);
  }

  // Keeps cursor and remaining in step. The cursor must not lie beyond the end of the line, or the
  // subtraction would wrap.
  void point_at(size_t at, size_t length, size_t cursor) {
    ctx.line_start = line.c_str();
    ctx.value_text = line.c_str() + at;
    ctx.value_length = static_cast<uint32_t>(length);
    ctx.cursor = line.c_str() + cursor;
    ctx.remaining = static_cast<uint32_t>(line.size() - cursor);
  }

  /// The caret line under `column` of the command line echoed behind "NoSystemSelected> ".
  static std::string caret_under(size_t column) { return std::string(18 + column, ' ') + "^"; }

  std::string output() { return out.text(); }

  void give_input(const std::string& text) { in.give(text); }

  // Keeps the stored order, by which the tests tell put_property from append_property.
  std::vector<std::string> pending() const {
    std::vector<std::string> entries;
    for (const PendingProperty& p : ctx.pending())
      entries.push_back(p.name + "=" + p.value);
    return entries;
  }

  CapturedFile out;
  CapturedFile in;
  SessionState session;
  CommandContext ctx;
  std::string line;
};

struct NameCase {
  const char* name;
  const char* expected_output;  // after the caret line when `column` is set
  int column;                   // column of the caret in the line, -1 for none
};

class CheckNameTest : public SupportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CheckNameTest, RefusesWithCaretAndMessage) {
  const NameCase& c = GetParam();
  // The text before the name takes 10 columns, so column 11 is the second character of the name.
  match("ADD VDISK " + std::string(c.name) + " SIZE=1", c.name);
  ctx.cursor = ctx.value_text + ctx.value_length;
  const int status = check_name(ctx, ctx.value_text, ctx.value_length);
  // The helper adds 18 columns for the prompt: 16 letters, the angle bracket and a blank. No
  // newline follows the caret, because the messages begin with one.
  const std::string caret = c.column < 0 ? "" : caret_under(static_cast<size_t>(c.column));
  EXPECT_EQ(caret + c.expected_output, output());
  EXPECT_EQ(std::string(c.expected_output).empty() ? 0 : 1, status);
}

// 26 letters and 6 digits make the 32 characters allowed; a seventh digit is refused without a
// caret, as no single character is at fault. In ok:and% the first bad character is reported, at 10
// + 2 = 12, and the later one is not mentioned. The bytes 0x7f and 0xe9 are refused as
// non-printable, like the tab.
INSTANTIATE_TEST_SUITE_P(
    Names, CheckNameTest,
    ::testing::Values(
        NameCase{"db01", "", -1}, NameCase{"abcdefghijklmnopqrstuvwxyz012345", "", -1},
        NameCase{"abcdefghijklmnopqrstuvwxyz0123456", "\nError: Name too long, limit 32 characters", -1},
        NameCase{"a?b", "\nError: Invalid character \"?\" in name at or near here", 11},
        NameCase{"a\"b", "\nError: Invalid character \"\"\" in name at or near here", 11},
        NameCase{"a/b", "\nError: Invalid character \"/\" in name at or near here", 11},
        NameCase{"a\\b", "\nError: Invalid character \"\\\" in name at or near here", 11},
        NameCase{"a<b", "\nError: Invalid character \"<\" in name at or near here", 11},
        NameCase{"a>b", "\nError: Invalid character \">\" in name at or near here", 11},
        NameCase{"a|b", "\nError: Invalid character \"|\" in name at or near here", 11},
        NameCase{"a:b", "\nError: Invalid character \":\" in name at or near here", 11},
        NameCase{"a&b", "\nError: Invalid character \"&\" in name at or near here", 11},
        NameCase{"a+b", "\nError: Invalid character \"+\" in name at or near here", 11},
        NameCase{"a,b", "\nError: Invalid character \",\" in name at or near here", 11},
        NameCase{"vd%1", "\nError: Invalid character \"%\" in name at or near here", 12},
        NameCase{"ok:and%", "\nError: Invalid character \":\" in name at or near here", 12},
        NameCase{"tab\there", "\nError: Invalid non-printable character in name at or near here", 13},
        NameCase{"del\x7f", "\nError: Invalid non-printable character in name at or near here", 13},
        NameCase{"hi\xe9", "\nError: Invalid non-printable character in name at or near here", 12}));

// The quotes keep the two words one token but stay outside the checked range, where a quote would
// be refused.
TEST_F(SupportTest, NameWithABlankInsideIsAccepted) {
  match_quoted("ADD HOST \"lab host\" OPERATING_SYSTEM=LINUX", "lab host");
  EXPECT_EQ(0, check_name(ctx, ctx.value_text, ctx.value_length));
  EXPECT_EQ("", output());
}

TEST_F(SupportTest, CaretCountsTheSelectedSystemsPromptName) {
  session.system_name = "lab-array";
  match("ADD HOST h:1", "h:1");
  EXPECT_EQ(1, check_name(ctx, ctx.value_text, ctx.value_length));
  // The prompt "lab-array> " is 11 characters long and the colon stands in column 10 of the line,
  // so 21 blanks come before the caret.
  EXPECT_EQ(std::string(11 + 10, ' ') + "^\nError: Invalid character \":\" in name at or near here",
            output());
}

TEST_F(SupportTest, CommentOfTheLimitIsAddedAsComments) {
  const std::string comment(128, 'c');
  match_quoted("SET VDISK vd1 COMMENT=\"" + comment + "\"", comment);
  EXPECT_EQ(0, check_comment(ctx));
  EXPECT_EQ("", output());
  EXPECT_EQ(std::vector<std::string>{"comments=" + comment}, pending());
}

// Like an overlong name, this is refused without a caret, and nothing is left pending.
TEST_F(SupportTest, CommentOneOverTheLimitIsRefused) {
  const std::string comment(129, 'c');
  match_quoted("SET VDISK vd1 COMMENT=\"" + comment + "\"", comment);
  EXPECT_EQ(1, check_comment(ctx));
  EXPECT_EQ("\nError: Comment too long, limit 128 characters", output());
  EXPECT_TRUE(pending().empty());
}

TEST_F(SupportTest, QuotedCommentCaretStandsOneToTheRight) {
  match_quoted("SET VDISK vd1 COMMENT=\"50% full\"", "50% full");
  EXPECT_EQ(1, check_comment(ctx));
  // '%' is column 25 of the line; the closing quote before the cursor moves the caret one further.
  EXPECT_EQ(caret_under(26) + "\nError: Invalid character \"%\" in comment at or near here", output());
}

TEST_F(SupportTest, CaretBehindAMaskedPasswordPointsIntoTheMaskedEcho) {
  // The echo shows "SELECT MANAGER m PASSWORD=******** USERNAME=a:b".
  match("SELECT MANAGER m PASSWORD=averyverylongsecret USERNAME=a:b", "a:b");
  // Start and length of the password as typed. The colon is in column 56 of the typed line; 19
  // characters shrink to a mask of 8, so it moves left by 11 to column 45.
  ctx.masked_spans = {{26, 19}};
  EXPECT_EQ(1, check_name(ctx, ctx.value_text, ctx.value_length));
  EXPECT_EQ(caret_under(45) + "\nError: Invalid character \":\" in name at or near here", output());
}

TEST(ShownOffsetTest, MovesBehindEachMaskAndIntoItsFirstCharacter) {
  CommandContext ctx;
  // A password of 3 characters and one of 12: the masks of 8 add 5 and take 4.
  ctx.masked_spans = {{5, 3}, {20, 12}};
  // Offset 8 is the first behind the short password and moves by 8 - 3 = 5 to 13. Offset 32 lies
  // behind both, so it becomes 32 + 5 - 4 = 33. Offsets inside a password, such as 7 and 31, fall
  // on the first character of its mask, at 5 and 25.
  const std::vector<std::pair<size_t, size_t>> cases = {
      {0, 0}, {4, 4}, {5, 5}, {7, 5}, {8, 13}, {19, 24}, {20, 25}, {31, 25}, {32, 33}, {40, 41},
  };
  for (const auto& [offset, shown] : cases) {
    EXPECT_EQ(shown, shown_offset(ctx, offset)) << "offset " << offset;
  }
  ctx.masked_spans.clear();
  EXPECT_EQ(31u, shown_offset(ctx, 31));
}

// folder_path includes its closing backslash; nullopt means that no folder is stored at all.
struct PathCase {
  const char* value;
  std::optional<std::string> folder_path;
  const char* object_name;
};

class SplitObjectPathTest : public SupportTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SplitObjectPathTest, SplitsFolderFromObject) {
  const PathCase& c = GetParam();
  match("ADD HOST " + std::string(c.value), c.value);
  // The last argument is the operation that adds the property, so the caller decides where in the
  // pending list the name goes.
  EXPECT_EQ(0, split_object_path(ctx, "Name", put_property));
  EXPECT_EQ(c.folder_path, ctx.area().folder_path);
  EXPECT_EQ(std::optional<std::string>(c.object_name), ctx.area().object_name);
  EXPECT_EQ(std::vector<std::string>{std::string("Name=") + c.object_name}, pending());
  EXPECT_EQ("", output());
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitObjectPathTest,
                         ::testing::Values(PathCase{"\\Hosts\\Lab\\host1", "\\Hosts\\Lab\\", "host1"},
                                           PathCase{"host1", std::nullopt, "host1"},
                                           PathCase{"\\host1", std::nullopt, "host1"},
                                           PathCase{"\\Hosts\\", "\\Hosts\\", ""},
                                           // Only the last component counts against the name limit.
                                           PathCase{"\\Hosts\\A folder name far longer than thirty-two\\h1",
                                                    "\\Hosts\\A folder name far longer than thirty-two\\",
                                                    "h1"}));

// The command takes 9 columns and the folder 11 more, so h is in column 20 and the colon in 21.
TEST_F(SupportTest, ObjectPathChecksOnlyTheLastComponentWithCaretInTheLine) {
  match("ADD HOST \\Hosts\\Lab\\h:1", "\\Hosts\\Lab\\h:1");
  EXPECT_EQ(1, split_object_path(ctx, "Name", put_property));
  EXPECT_EQ(caret_under(21) + "\nError: Invalid character \":\" in name at or near here", output());
}

TEST_F(SupportTest, ObjectPathUsesTheCallersAddingOperation) {
  put_property(ctx.pending(), "objecttype", "drmgroup");
  match("ADD DR_GROUP g1", "g1");
  EXPECT_EQ(0, split_object_path(ctx, "objectname", append_property));
  // append_property puts the name behind objecttype; put_property would have placed it in front.
  EXPECT_EQ((std::vector<std::string>{"objecttype=drmgroup", "objectname=g1"}), pending());
}

// The refusal leaves no trace: neither a pending property nor new_name is set.
TEST_F(SupportTest, NewNameWithABackslashIsRefused) {
  match("SET VDISK vd1 NAME=\\Lab\\vd2", "\\Lab\\vd2");
  EXPECT_EQ(1, check_new_name(ctx, "Name", put_property));
  EXPECT_EQ("\nError: Cannot specify directory or \\ACTIVE on the new name", output());
  EXPECT_TRUE(pending().empty());
  EXPECT_FALSE(ctx.area().new_name.has_value());
}

TEST_F(SupportTest, NewNameIsAddedStoredAndChecked) {
  put_property(ctx.pending(), "ID", "vd-1");
  match("SET VDISK vd1 NAME=vd2", "vd2");
  EXPECT_EQ(0, check_new_name(ctx, "Name", put_property));
  EXPECT_EQ(std::optional<std::string>("vd2"), ctx.area().new_name);
  // put_property inserts at the front, so Name comes before the ID that was there first.
  EXPECT_EQ((std::vector<std::string>{"Name=vd2", "ID=vd-1"}), pending());
}

TEST_F(SupportTest, DrGroupNewNameGoesToTheBackAsObjectname) {
  put_property(ctx.pending(), "objectid", "g-1");
  match("SET DR_GROUP g1 NAME=g2", "g2");
  EXPECT_EQ(0, check_new_name(ctx, "objectname", append_property));
  EXPECT_EQ((std::vector<std::string>{"objectid=g-1", "objectname=g2"}), pending());
}

TEST_F(SupportTest, NewNameTooLongIsRefusedWithTheNameLimit) {
  const std::string name(33, 'n');
  match("SET VDISK vd1 NAME=" + name, name);
  EXPECT_EQ(1, check_new_name(ctx, "Name", put_property));
  EXPECT_EQ("\nError: Name too long, limit 32 characters", output());
}

TEST_F(SupportTest, OsUnitIdUpToTheLimitIsAddedAsMirId) {
  // The check reads the converted number, not the token text, so no match() is needed. The refused
  // 32768 leaves the earlier entry as the only one.
  ctx.number = 32767;
  EXPECT_EQ(0, check_os_unit_id(ctx));
  EXPECT_EQ(std::vector<std::string>{"MirID=32767"}, pending());
  ctx.number = 32768;
  EXPECT_EQ(1, check_os_unit_id(ctx));
  EXPECT_EQ("\nError: Maximum OS ID is 32767", output());
  EXPECT_EQ(std::vector<std::string>{"MirID=32767"}, pending());
}

struct ValueCase {
  const char* value;
  const char* expected_output;
  int column;
};

class CheckElementValueTest : public SupportTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(CheckElementValueTest, KeepsMarkupOutOfRequestElements) {
  const ValueCase& c = GetParam();
  // The text before the value takes 20 columns, so column 22 is its third character.
  match("SET HOST h1 ADD_WWN=" + std::string(c.value), c.value);
  const int status = check_element_value(ctx);
  const std::string caret = c.column < 0 ? "" : caret_under(static_cast<size_t>(c.column));
  EXPECT_EQ(caret + c.expected_output, output());
  EXPECT_EQ(c.column < 0 ? 0 : 1, status);
}

// Looser than the name check: colon, comma and percent sign pass here. Refused are the characters
// that would open or close a tag or start an entity in the XML request. In 50</Name><Name> the
// first of them is reported, at 20 + 2 = 22.
INSTANTIATE_TEST_SUITE_P(
    Values, CheckElementValueTest,
    ::testing::Values(ValueCase{"5000-1FE1-5000-A9E8", "", -1}, ValueCase{"10.0.0.1:80,x%y", "", -1},
                      ValueCase{"50</Name><Name>",
                                "\nError: Invalid character \"<\" in value at or near here", 22},
                      ValueCase{"a>b", "\nError: Invalid character \">\" in value at or near here", 21},
                      ValueCase{"a&amp;", "\nError: Invalid character \"&\" in value at or near here", 21}));

TEST_F(SupportTest, CopyValueReplacesTheFieldWithTheToken) {
  ctx.area().host_name = "old";
  match("ADD LUN 7 HOST=h2 VDISK=vd1", "h2");
  copy_value_to_field(ctx, ctx.area().host_name);
  EXPECT_EQ(std::optional<std::string>("h2"), ctx.area().host_name);
}

TEST_F(SupportTest, CopyValueAndPutPropertyDoBoth) {
  match("ADD LUN 7 HOST=h2", "7");
  // One call stores the token in a field and adds it as a property. The two names need not agree:
  // LUN goes into object_name.
  copy_value_and_put_property(ctx, "LUN", ctx.area().object_name);
  EXPECT_EQ(std::optional<std::string>("7"), ctx.area().object_name);
  EXPECT_EQ(std::vector<std::string>{"LUN=7"}, pending());
}

struct NumberCase {
  const char* text;
  int base;
  int status;
  uint32_t value;
};

class ConvertNumberTest : public SupportTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ConvertNumberTest, ConvertsOrNamesTheText) {
  const NumberCase& c = GetParam();
  // No case yields this value, so the failure branch can show that the variable was left
  // untouched.
  uint32_t value = 12345;
  EXPECT_EQ(c.status, convert_number(ctx.out(), value, c.text, c.base));
  if (c.status == 0) {
    EXPECT_EQ(c.value, value);
    EXPECT_EQ("", output());
  } else {
    EXPECT_EQ(12345u, value);
    EXPECT_EQ(std::string("\nError: Cannot convert ") + c.text + " to a number", output());
  }
}

// Conversion skips a leading blank and stops at the first character that is not a digit of the
// base, so 12abc gives 12, while 9 in base 8 has nothing to convert and fails. Base 16 accepts a
// 0x prefix. -1 ends at the largest value, as numbers beyond 32 bits do.
INSTANTIATE_TEST_SUITE_P(Numbers, ConvertNumberTest,
                         ::testing::Values(NumberCase{"42", 10, 0, 42}, NumberCase{"1F", 16, 0, 31},
                                           NumberCase{"0x1f", 16, 0, 31}, NumberCase{"17", 8, 0, 15},
                                           NumberCase{"12abc", 10, 0, 12}, NumberCase{" 7", 10, 0, 7},
                                           NumberCase{"4294967295", 10, 0, 4294967295u},
                                           // Too large stays too large: never wraps round to a small value.
                                           NumberCase{"4294967296", 10, 0, 4294967295u},
                                           NumberCase{"99999999999999999999999", 10, 0, 4294967295u},
                                           NumberCase{"-1", 10, 0, 4294967295u}, NumberCase{"abc", 10, 1, 0},
                                           NumberCase{"", 10, 1, 0}, NumberCase{"9", 8, 1, 0}));

// count is the number of 32-bit words offered; a value that needs more must fail.
struct HexCase {
  const char* text;
  size_t count;
  int status;
  std::vector<uint32_t> words;  // least significant first, when status is 0
};

class ParseHexWordsTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(ParseHexWordsTest, ReadsWordsLeastSignificantFirst) {
  const HexCase& c = GetParam();
  // The extra word is a guard behind the announced space. It must survive a failure too, although
  // the other words are not examined then.
  std::vector<uint32_t> words(c.count + 1, 0xDEADBEEF);
  EXPECT_EQ(c.status, parse_hex_words(c.text, words.data(), c.count));
  if (c.status == 0) {
    EXPECT_EQ(c.words, std::vector<uint32_t>(words.begin(), words.begin() + static_cast<long>(c.count)));
  }
  EXPECT_EQ(0xDEADBEEF, words[c.count]) << "wrote past the last word";
}

// Hyphens are skipped: 1-0000-0000 is a 1 and eight zeros, so the low word is 0 and the high word
// 1. Leading zeros do not count against the size, so the ten digits of 000000000F fit one word,
// while 1FFFFFFFF needs 33 bits and fails. Blanks may stand at either end but not between digits.
// Hyphens alone give 0, whereas an empty or blank text fails, as does a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexWordsTest,
    ::testing::Values(
        HexCase{"1F", 1, 0, {0x1F}}, HexCase{"  ff", 1, 0, {0xFF}}, HexCase{"FFFFFFFF", 1, 0, {0xFFFFFFFF}},
        HexCase{"000000000F", 1, 0, {0xF}}, HexCase{"1FFFFFFFF", 1, 1, {}},
        HexCase{"1-0000-0000", 2, 0, {0, 1}}, HexCase{"6005-08B4-0001-2345", 2, 0, {0x00012345, 0x600508B4}},
        HexCase{"0123456789ABCDEF0123456789abcdef", 4, 0, {0x89ABCDEF, 0x01234567, 0x89ABCDEF, 0x01234567}},
        HexCase{"10123456789ABCDEF0123456789abcdef", 4, 1, {}}, HexCase{"12  ", 1, 0, {0x12}},
        HexCase{"---", 1, 0, {0}}, HexCase{"", 1, 1, {}}, HexCase{"   ", 1, 1, {}}, HexCase{"12G", 1, 1, {}},
        HexCase{"12 34", 1, 1, {}}, HexCase{"12", 0, 1, {}}));

struct ConfirmCase {
  const char* typed;
  int status;
};

class ConfirmCommandTest : public SupportTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmCommandTest, OnlyYesConfirms) {
  give_input(GetParam().typed);
  const int status = confirm_command(ctx, "\nWarning: this deletes vd1");
  EXPECT_EQ(GetParam().status, status);
  EXPECT_EQ(std::string("\nWarning: this deletes vd1\n\nAre you sure you wish to execute this command?\n"
                        "If so, type \"Yes\" (Note: case sensitive) ") +
                (status == 0 ? "" : "\nCommand aborted\n"),
            output());
}

// Whitespace is dropped before the comparison, even inside the word, and so is the byte 0xa0; what
// remains must be exactly Yes. The newline may be missing, and empty input is a refusal. The
// literal is split after \xa0 because the e would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(Answers, ConfirmCommandTest,
                         ::testing::Values(ConfirmCase{"Yes\n", 0}, ConfirmCase{"Y e s\n", 0},
                                           ConfirmCase{"\tYes \r\n", 0}, ConfirmCase{"Yes", 0},
                                           ConfirmCase{"Y\xa0"
                                                       "es\n",
                                                       0},
                                           ConfirmCase{"yes\n", 1}, ConfirmCase{"YES\n", 1},
                                           ConfirmCase{"Yes please\n", 1}, ConfirmCase{"\n", 1},
                                           ConfirmCase{"", 1}));

// The first call must leave the second line unread, or the next confirmation would find no answer.
TEST_F(SupportTest, ConfirmationReadsOneLineOnly) {
  give_input("no\nYes\n");
  EXPECT_EQ(1, confirm_command(ctx, ""));
  EXPECT_EQ(0, confirm_command(ctx, ""));
}

struct SelectionCase {
  bool manager;
  bool system;
  int manager_status;
  int system_status;
  const char* system_output;
};

class SelectionTest : public SupportTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, RequiresWhatIsNotSelected) {
  const SelectionCase& c = GetParam();
  if (c.manager) session.manager_address = "mgr:12301";
  if (c.system) session.system_id = "sys-1";
  EXPECT_EQ(c.system_status, require_system(ctx));
  // Compared before require_manager runs, since that call can print a message of its own.
  EXPECT_EQ(c.system_output, output());
  EXPECT_EQ(c.manager_status, require_manager(ctx));
}

// With neither selected, require_system asks for the manager first; the system message appears
// once a manager is there.
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionTest,
    ::testing::Values(
        SelectionCase{false, false, 1, 1,
                      "\nError: Command not valid until a manager is selected (SELECT MANAGER)"},
        SelectionCase{true, false, 0, 1,
                      "\nError: Command not valid until a system is selected (SELECT SYSTEM)"},
        SelectionCase{true, true, 0, 0, ""}));

TEST_F(SupportTest, ManagerMessageWhenOnlyTheManagerIsMissing) {
  EXPECT_EQ(1, require_manager(ctx));
  EXPECT_EQ("\nError: Command not valid until a manager is selected (SELECT MANAGER)", output());
}

// EXPECT_EXIT runs the block in a child process, so the exit does not end the test run. It matches
// the pattern against the child's stderr, which is why the session's output goes there. Reading
// /dev/null gives end of file at once, so the wait for return ends without a key press.
TEST(SupportDeathTest, FatalExitPrintsWaitsForReturnAndExitsWithOne) {
  EXPECT_EXIT(
      {
        SessionState session;
        session.program.output_stream = stderr;
        File nothing_typed(std::fopen("/dev/null", "r"), std::fclose);
        session.program.standard_input = nothing_typed.get();
        fatal_exit(session, "\nError: Number of expected controllers exceeded");
      },
      ::testing::ExitedWithCode(1),
      "^\nError: Number of expected controllers exceeded\n\nPress return to exit$");
}

}  // namespace

}  // namespace tolvix
