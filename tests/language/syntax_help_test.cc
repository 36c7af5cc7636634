/*
 * Checks the help that a '?' in a command line brings up. expect_help sends lines through the
 * matcher and compares the whole printed text, so its cases cover both where a '?' is recognised
 * and what is then printed. The later tests call the help functions directly, with small tables or
 * single nodes, and so leave the matcher out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_grammar.h"
#include "language/matcher.h"
#include "language/syntax_help.h"

namespace tolvix {

namespace {

using matcher_fixture::Harness;

struct HelpCase {
  std::string line;
  std::string output;
};

void expect_help(const std::vector<HelpCase>& cases) {
  Harness harness;
  for (const HelpCase& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    const auto result = harness.match(c.line);
    // Help has a status of its own, which tells it from a finished command and from an error.
    EXPECT_EQ(MATCH_HELP_SHOWN, result.status);
    EXPECT_EQ(c.output, result.output);
  }
}

const std::string kNoMore = "\n  This command has no additional keywords or parameters";

// Being listed and being matched are separate: DEBUG and SHOW work as commands but are missing
// from the root list, while OLD is listed although the matcher refuses it.
TEST(SyntaxHelp, OptionListsLeaveOutHiddenAndDisabledNodes) {
  const std::string root_list =
      "\n  The options are:\n    ADD\n    DELETE\n    EXIT\n    FILE\n    LOCATE\n    LS\n    NUMBERS\n    "
      "OLD"
      "\n    SHUTDOWN";
  // The table reached at the '?' is the one listed: behind "REDUNDANCY=" it holds the values, with
  // or without a blank before the '?'.
  expect_help({
      {"?", root_list},
      {"  ?anything", root_list},
      {"ADD ?", "\n  The only option is:\n    VDISK"},
      {"ADD VDISK v ?",
       "\n  The options are:\n    COMMENT\n    DISK_GROUP\n    READ_CACHE\n    NOREAD_CACHE\n    REDUNDANCY"
       "\n    SIZE\n    WRITECACHE\n    WRITE_PROTECT"},
      {"ADD VDISK v REDUNDANCY=?", "\n  The options are:\n    VRAID0\n    VRAID1\n    VRAID5"},
      {"ADD VDISK v REDUNDANCY= ?", "\n  The options are:\n    VRAID0\n    VRAID1\n    VRAID5"},
      // A value slot is listed by its help text, whatever kind of value it takes.
      {"FILE ?", "\n  The only option is:\n    Script filename containing Tolvix commands"},
      {"ADD VDISK ?", "\n  The only option is:\n    Name of virtual disk"},
      {"NUMBERS COUNT ?", "\n  The only option is:\n    Number of copies"},
      {"LS VDISK ?", "\n  The options are:\n    FULL\n    NOFULL\n    Name of object to show"},
      // A name that begins with '?' asks for help, even in quotes.
      {"ADD VDISK \"?x\"", "\n  The only option is:\n    Name of virtual disk"},
  });
}

// Before the '=' the answer includes the "=" itself, after it only the kind of value is left:
// "SIZE ?" prints "= (decimal value)", "SIZE=?" prints "(decimal value)". REDUNDANCY has no value
// kind to name, so its help points one level down, to the list shown after the '='.
TEST(SyntaxHelp, ValueHelpAtTheEqualsAndAtTheValue) {
  expect_help({
      {"ADD VDISK v REDUNDANCY ?", "\n  The only option is: = [get help at a lower level]"},
      {"ADD VDISK v DISK_GROUP  ?", "\n  The only option is: = [get help at a lower level]"},
      {"ADD VDISK v SIZE ?", "\n  The only option is: = (decimal value)"},
      {"ADD VDISK v SIZE=?", "\n  The only option is: (decimal value)"},
      {"ADD VDISK v SIZE= ?", "\n  The only option is: (decimal value)"},
      {"ADD VDISK v SIZE=(?)", "\n  The only option is: (decimal value)"},
      {"ADD VDISK v COMMENT ?", "\n  The only option is: = (string enclosed in quotes)"},
      {"ADD VDISK v COMMENT=?", "\n  The only option is: (string enclosed in quotes)"},
      {"ADD VDISK v COMMENT=  ?", "\n  The only option is: (string enclosed in quotes)"},
      {"NUMBERS HEX=?", "\n  The only option is: (hexadecimal value)"},
      {"NUMBERS OCTAL ?", "\n  The only option is: = (octal value)"},
      {"NUMBERS HEXLIST=?", "\n  The only option is: (hexadecimal value, hexadecimal value,...)"},
      {"NUMBERS OCTLIST=?", "\n  The only option is: (octal value, octal value,...)"},
      {"NUMBERS LIST=?", "\n  The only option is: (decimal value, decimal value,...)"},
      // Help comes before the callback, which would have refused the value.
      {"NUMBERS REJECT=?", "\n  The only option is: (decimal value)"},
  });
}

// A '?' is answered even where other text would be refused as left over, as in "EXIT now".
TEST(SyntaxHelp, NothingMayFollowACommandWithoutChildTable) {
  expect_help({
      {"EXIT ?", kNoMore},
      {"EXIT   ?", kNoMore},
      {"LS VDISK name ?", kNoMore},
      {"DELETE x ?more", kNoMore},
  });
}

// A '?' counts only at the start of a token. Nothing ends the token before it in "ADD?", so the
// keyword looked up is "ADD?" as a whole; in "REDUNDANCY=?" the '=' ends it.
TEST(SyntaxHelp, GluedQuestionMarkIsNoHelpRequest) {
  Harness harness;
  const auto result = harness.match("ADD?");
  EXPECT_EQ(MATCH_SYNTAX_ERROR, result.status);
  EXPECT_EQ("", result.output);
}

// The callbacks can be null because this table is only printed, never matched.
const GrammarNode one_listed_of_two[] = {
    {NODE_HIDDEN, nullptr, nullptr, "SECRET"},
    {NODE_LAST, nullptr, nullptr, "SHOWN"},
};

// A node without text, a disabled one and one that is listed but not matched; only the last gets a
// line.
const GrammarNode untitled_node[] = {
    {0, nullptr, nullptr, nullptr},
    {NODE_DISABLED, nullptr, nullptr, "GONE"},
    {NODE_NO_MATCH | NODE_LAST, nullptr, nullptr, "LISTED"},
};

// A table of one node gets "The only option is". These have two and three nodes, so the heading
// stays plural over a single entry.
TEST(SyntaxHelp, HeadingFollowsTheTableSizeNotTheListedCount) {
  Harness harness;
  EXPECT_EQ(MATCH_HELP_SHOWN, print_option_list(one_listed_of_two, harness.ctx));
  EXPECT_EQ("\n  The options are:\n    SHOWN", harness.take_output());
  EXPECT_EQ(MATCH_HELP_SHOWN, print_option_list(untitled_node, harness.ctx));
  EXPECT_EQ("\n  The options are:\n    LISTED", harness.take_output());
}

// When several kinds are set, quoted wins, then hexadecimal, then octal, then decimal. NODE_LIST
// repeats the text of a number kind and has no effect alone.
TEST(SyntaxHelp, KindTextOfEachValueKind) {
  struct KindCase {
    uint16_t flags;
    std::string text;
  };
  const std::vector<KindCase> cases = {
      {0, "[get help at a lower level]"},
      {NODE_EQUALS, "[get help at a lower level]"},
      {NODE_LIST, "[get help at a lower level]"},
      {NODE_QUOTED, "(string enclosed in quotes)"},
      {NODE_QUOTED | NODE_DECIMAL | NODE_HEX, "(string enclosed in quotes)"},
      {NODE_HEX, "(hexadecimal value)"},
      {NODE_HEX | NODE_OCTAL | NODE_DECIMAL, "(hexadecimal value)"},
      {NODE_HEX | NODE_LIST, "(hexadecimal value, hexadecimal value,...)"},
      {NODE_OCTAL, "(octal value)"},
      {NODE_OCTAL | NODE_DECIMAL, "(octal value)"},
      {NODE_OCTAL | NODE_LIST, "(octal value, octal value,...)"},
      {NODE_DECIMAL, "(decimal value)"},
      {NODE_DECIMAL | NODE_LIST, "(decimal value, decimal value,...)"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.flags);
    // The | yields an int, which the braces would not narrow to uint16_t without the cast.
    const GrammarNode node{static_cast<uint16_t>(c.flags | NODE_LAST), nullptr, nullptr, "X"};
    EXPECT_EQ(c.text, value_kind_text(node));
  }
}

TEST(HelpCommand, PrintsTheFixedTextAndSucceeds) {
  // This text does not follow the grammar: it names MIRRORED_WRITEBACK, which the list printed for
  // "ADD VDISK v ?" leaves out.
  const std::string expected =
      "\n"
      "Command syntax help is available at any point within a command by\n"
      "typing a '?'\n"
      "\n"
      "For example:\n"
      "\n"
      "Tarnel> ADD VDISK Vomrisk ?\n"
      "\n"
      "  The options are:\n"
      "    COMMENT\n"
      "    DISK_GROUP\n"
      "    MIRRORED_WRITEBACK\n"
      "    NOMIRRORED_WRITEBACK\n"
      "    OS_UNIT_ID\n"
      "    PREFERRED_PATH\n"
      "    NOPREFERRED_PATH\n"
      "    READ_CACHE\n"
      "    NOREAD_CACHE\n"
      "    REDUNDANCY\n"
      "    SIZE\n"
      "    WORLD_WIDE_LUN_NAME\n"
      "    WRITE_PROTECT\n"
      "    NOWRITE_PROTECT\n"
      "\n"
      "Arguments that require keywords may also be queried, for example:\n"
      "\n"
      "Tarnel> ADD VDISK Dolbrin REDUNDANCY=?\n"
      "\n"
      "  The options are:\n"
      "    VRAID0\n"
      "    VRAID1\n"
      "    VRAID5\n";
  Harness harness;
  EXPECT_EQ(0, help_command(harness.ctx));
  EXPECT_EQ(expected, harness.take_output());
}

}  // namespace

}  // namespace tolvix
