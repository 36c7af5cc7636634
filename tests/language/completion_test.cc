// Completion walks the matcher's own path through a grammar: on the tests' small grammar, what TAB offers
// for keywords, choices, values, names of existing objects and file names, and nothing where the matcher
// refuses the line. What the command grammar itself offers is tested with the shell.

#include "language/completion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture_grammar.h"

namespace tolvix {

namespace {

using Names = std::vector<std::string>;

/// A partial line and what TAB must offer for it.
struct Case {
  std::string line;
  size_t word_start;
  std::optional<std::string> replacement;
  Names candidates;
  std::string help;
};

void expect_cases(const std::vector<Case>& cases, NameSource* names = nullptr) {
  for (const Case& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    const Completion completion = complete_command(matcher_fixture::root, c.line, names);
    EXPECT_EQ(c.word_start, completion.word_start);
    EXPECT_EQ(c.replacement, completion.replacement);
    EXPECT_EQ(c.candidates, completion.candidates);
    EXPECT_EQ(c.help, completion.help);
  }
}

const std::optional<std::string> kUnchanged;

/// The fixture's visible, matchable commands: DEBUG and SHOW are hidden, OLD never matches, RETIRED is off.
const Names kRootCommands = {"ADD", "DELETE", "EXIT", "FILE", "LOCATE", "LS", "NUMBERS", "SHUTDOWN"};

TEST(CompleteCommand, KeywordsFollowTheMatchersAbbreviations) {
  expect_cases({
      {"", 0, kUnchanged, kRootCommands, ""},
      {"   ", 3, kUnchanged, kRootCommands, ""},
      {"L", 0, kUnchanged, {"LOCATE", "LS"}, ""},
      {"exi", 0, "EXIT ", {"EXIT"}, ""},
      // A keyword typed in full still gets its blank.
      {"EXIT", 0, "EXIT ", {"EXIT"}, ""},
      // Several candidates: their shared start is written, in the grammar's upper case.
      {"ls d", 3, "DISK", {"DISK", "DISK_GROUP"}, ""},
      {"LS DISK_", 3, "DISK_GROUP ", {"DISK_GROUP"}, ""},
      {"ADD VDISK v1 W", 13, "WRITE", {"WRITECACHE", "WRITE_PROTECT"}, ""},
      {"ADD VDISK v1 NOR", 13, "NOREAD_CACHE ", {"NOREAD_CACHE"}, ""},
      // A keyword that must be typed in full, hidden keywords and hidden synonyms are never offered.
      {"D", 0, "DELETE ", {"DELETE"}, ""},
      {"DEBUG", 0, kUnchanged, {}, ""},
      {"SH", 0, "SHUTDOWN ", {"SHUTDOWN"}, ""},
      {"ADD VDISK v1 MI", 13, kUnchanged, {}, ""},
      {"ADD VDISK v1 G", 13, kUnchanged, {}, ""},
      // OLD is listed by '?' but never matched; RETIRED is disabled.
      {"O", 0, kUnchanged, {}, ""},
      {"R", 0, kUnchanged, {}, ""},
  });
}

TEST(CompleteCommand, EqualsChoicesAndValues) {
  expect_cases({
      {"ADD VDISK v1 RED", 13, "REDUNDANCY=", {"REDUNDANCY"}, ""},
      {"ADD VDISK v1 REDUNDANCY", 13, "REDUNDANCY=", {"REDUNDANCY"}, ""},
      {"ADD VDISK v1 REDUNDANCY ", 24, "=", {"="}, ""},
      {"ADD VDISK v1 REDUNDANCY=", 24, "VRAID", {"VRAID0", "VRAID1", "VRAID5"}, ""},
      {"ADD VDISK v1 REDUNDANCY = vraid1", 26, "VRAID1 ", {"VRAID1"}, ""},
      {"ADD VDISK v1 REDUNDANCY=VRAID1 S", 31, "SIZE=", {"SIZE"}, ""},
      {"ADD VDISK v1 SIZE=", 18, kUnchanged, {}, "(decimal value)"},
      {"ADD VDISK v1 SIZE = 1", 20, kUnchanged, {}, "(decimal value)"},
      {"ADD VDISK v1 COMMENT=", 21, kUnchanged, {}, "(string enclosed in quotes)"},
      {"ADD VDISK v1 COMMENT=\"first sh", 21, kUnchanged, {}, "(string enclosed in quotes)"},
      {"ADD VDISK v1 COMMENT=\"first shelf\" WRITE_P", 35, "WRITE_PROTECT ", {"WRITE_PROTECT"}, ""},
      {"NUMBERS HEX=", 12, kUnchanged, {}, "(hexadecimal value)"},
      {"NUMBERS LIST=(1, 2", 13, kUnchanged, {}, "(decimal value, decimal value,...)"},
  });
}

TEST(CompleteCommand, ValueSlotsShowTheirHelpText) {
  expect_cases({
      {"ADD VDISK ", 10, kUnchanged, {}, "Name of virtual disk"},
      {"ADD VDISK db0", 10, kUnchanged, {}, "Name of virtual disk"},
      {"ADD VDISK v1 DISK_GROUP=", 24, kUnchanged, {}, "Name of disk group"},
      {"LS VDISK ", 9, kUnchanged, {"FULL", "NOFULL"}, "Name of object to show"},
      {"LS VDISK no", 9, "NOFULL ", {"NOFULL"}, "Name of object to show"},
      // The name the matcher would take as FULL is completed as FULL.
      {"LS VDISK F", 9, "FULL ", {"FULL"}, "Name of object to show"},
      {"LS VDISK (my disk", 9, kUnchanged, {}, "Name of object to show"},
      {"NUMBERS COUNT ", 14, kUnchanged, {}, "Number of copies"},
  });
}

TEST(CompleteCommand, NothingWhereTheMatcherRefusesTheLine) {
  expect_cases({
      {"L VD", 0, kUnchanged, {}, ""},
      {"LS BOGUS ", 0, kUnchanged, {}, ""},
      {"LS\tV", 0, kUnchanged, {}, ""},
      {"ADD VDISK v1 SIZE 1", 0, kUnchanged, {}, ""},
      {"ADD VDISK v1 SIZE=x ", 0, kUnchanged, {}, ""},
      {"ADD VDISK v1 COMMENT=\"\"", 0, kUnchanged, {}, ""},
      // An empty pair of quotes ends the command where it stands.
      {"LS VDISK \"\" ", 0, kUnchanged, {}, ""},
      // The command is complete: nothing may follow.
      {"EXIT ", 0, kUnchanged, {}, ""},
      {"LS VDISK v1 ", 0, kUnchanged, {}, ""},
      {"?", 0, kUnchanged, {}, ""},
      {"ADD VDISK v1 SIZE=?", 0, kUnchanged, {}, ""},
  });
}

/// Names of a fixed set, the same for every scope, with the scopes asked for noted; or a read that fails.
class FixedNames : public NameSource {
 public:
  ObjectNames names_of(const NameScope& scope) override {
    asked.push_back(scope);
    if (fails) return {std::nullopt, true};
    return {Names{"web01", "db01", "F", "NOFULLY", "Default Disk Group", "Default Pool", "odd\"name", "?x",
                  "(p) q", "x=y"},
            false};
  }
  std::vector<NameScope> asked;
  bool fails = false;
};

// A slot that names existing objects offers their names in name order after the slot's keywords: only
// those the word begins, and only those the line can carry there (a name the matcher would take as a
// keyword of the slot's table, or one with a double quote, a leading '?' or a parenthesis it would need
// quotes around, is left out); a name with blanks or '=' is written in double quotes.
TEST(CompleteCommand, NameSlotsOfferTheNamesTheLineCanCarry) {
  FixedNames names;
  expect_cases(
      {
          {"LS VDISK ",
           9,
           kUnchanged,
           {"FULL", "NOFULL", "Default Disk Group", "Default Pool", "NOFULLY", "db01", "web01", "x=y"},
           "Name of object to show"},
          {"LS VDISK w", 9, "web01 ", {"web01"}, "Name of object to show"},
          {"LS VDISK x", 9, "\"x=y\" ", {"x=y"}, "Name of object to show"},
          {"LS VDISK Def", 9, "\"Default ", {"Default Disk Group", "Default Pool"}, "Name of object to show"},
          {"LS VDISK \"Default D",
           9,
           "\"Default Disk Group\" ",
           {"Default Disk Group"},
           "Name of object to show"},
          // Names are matched as the lookups match them, in their own case.
          {"LS VDISK W", 9, kUnchanged, {}, "Name of object to show"},
          // A slot after an '=' completes its names too.
          {"ADD VDISK v1 DISK_GROUP=d", 24, "db01 ", {"db01"}, "Name of disk group"},
      },
      &names);
}

// Each slot asks for the scope its node names, a hidden synonym's slot as well; a new name, a number or
// a file name asks for nothing.
TEST(CompleteCommand, EachNameSlotAsksForItsScopeAndOtherSlotsAskForNothing) {
  const std::vector<std::pair<std::string, std::optional<NameScope>>> slots = {
      {"LS VDISK ", ObjectKind::Vdisks},
      {"SHOW ", ObjectKind::Vdisks},
      {"ADD VDISK v1 DISK_GROUP=", ObjectKind::DiskGroups},
      {"ADD VDISK v1 GROUP=", ObjectKind::DiskGroups},
      {"ADD VDISK ", std::nullopt},
      {"DELETE ", std::nullopt},
      {"NUMBERS COUNT ", std::nullopt},
      {"FILE ", std::nullopt},
  };
  for (const auto& [line, scope] : slots) {
    SCOPED_TRACE(line);
    FixedNames names;
    complete_command(matcher_fixture::root, line, &names);
    EXPECT_EQ(scope ? std::vector<NameScope>{*scope} : std::vector<NameScope>{}, names.asked);
  }
}

// A read that failed leaves the line as it was and shows nothing, not even the slot's keywords.
TEST(CompleteCommand, AFailedReadOffersNothing) {
  FixedNames names;
  names.fails = true;
  expect_cases(
      {
          {"LS VDISK ", 9, kUnchanged, {}, ""},
          {"LS VDISK N", 9, kUnchanged, {}, ""},
      },
      &names);
}

/// A folder of files for the file-name slot.
class FileNameCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvix-completion-XXXXXX";
    folder_ = mkdtemp(pattern);
    for (const char* name : {"script1.txt", "script2.txt", "only.cfg", ".hidden", "my script.txt",
                             "odd\"name", "a=b", "(x) y"}) {
      std::ofstream(folder_ + "/" + name) << "EXIT\n";
    }
    std::filesystem::create_directory(folder_ + "/scripts");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
};

TEST_F(FileNameCompletion, FileSlotsOfferTheNamesOfTheFolder) {
  const std::string d = folder_ + "/";
  const size_t at = 5;
  const std::string help = "Script filename containing Tolvix commands";
  expect_cases({
      {"FILE " + d,
       at,
       kUnchanged,
       {"a=b", "my script.txt", "only.cfg", "script1.txt", "script2.txt", "scripts/"},
       help},
      {"FILE " + d + "o", at, d + "only.cfg ", {"only.cfg"}, help},
      {"FILE " + d + "scr", at, d + "script", {"script1.txt", "script2.txt", "scripts/"}, help},
      // A folder is completed without a blank: its names come next.
      {"FILE " + d + "scripts", at, d + "scripts/", {"scripts/"}, help},
      {"FILE " + d + "scripts/", at, kUnchanged, {}, help},
      // Names that need quotes get them; an opened quote or parenthesis is kept and closed.
      {"FILE " + d + "my", at, "\"" + d + "my script.txt\" ", {"my script.txt"}, help},
      {"FILE " + d + "a", at, "\"" + d + "a=b\" ", {"a=b"}, help},
      {"FILE \"" + d + "my", at, "\"" + d + "my script.txt\" ", {"my script.txt"}, help},
      {"FILE (" + d + "on", at, "(" + d + "only.cfg) ", {"only.cfg"}, help},
      {"FILE " + d + ".", at, d + ".hidden ", {".hidden"}, help},
      {"FILE " + d + "nothing/", at, kUnchanged, {}, help},
      // Other value slots name objects, not files.
      {"LS VDISK " + d + "on", 9, kUnchanged, {}, "Name of object to show"},
  });
}

TEST(FormatCompletionList, ColumnsThenTheHelpText) {
  Completion completion;
  EXPECT_EQ("", format_completion_list(completion, 80));
  completion.candidates = {"FULL", "NOFULL"};
  completion.help = "Name of object to show";
  EXPECT_EQ("\nFULL    NOFULL\nName of object to show", format_completion_list(completion, 80));
  completion.candidates = {"A", "BB", "CCC", "DD", "E"};
  completion.help.clear();
  EXPECT_EQ("\nA    BB\nCCC  DD\nE", format_completion_list(completion, 10));
  // A candidate wider than the screen has a line of its own.
  EXPECT_EQ("\nA\nBB\nCCC\nDD\nE", format_completion_list(completion, 2));
  completion.candidates.clear();
  completion.help = "(decimal value)";
  EXPECT_EQ("\n(decimal value)", format_completion_list(completion, 80));
}

}  // namespace

}  // namespace tolvix
