// What TAB offers on the command grammar itself: its commands and keywords, the help texts of its slots,
// the scope each name slot asks for, and its file slots. The walk itself is tested on a small grammar with
// the language.

#include "language/completion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_grammar.h"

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

void expect_cases(const GrammarNode* root, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    const Completion completion = complete_command(root, c.line);
    EXPECT_EQ(c.word_start, completion.word_start);
    EXPECT_EQ(c.replacement, completion.replacement);
    EXPECT_EQ(c.candidates, completion.candidates);
    EXPECT_EQ(c.help, completion.help);
  }
}

const std::optional<std::string> kUnchanged;

const Names kRootCommands = {
    "ADD",    "CAPTURE", "DELETE", "EMVERSION",  "EXERCISE_DISK", "EXIT",    "FILE",   "FIND", "HELP",
    "LOCATE", "LS",      "PAUSE",  "REDISCOVER", "REFRESH",       "RESTART", "SELECT", "SET",  "SHUTDOWN"};

TEST(CompleteCommandLine, KeywordsFollowTheMatchersAbbreviations) {
  expect_cases(command_grammar_root(),
               {
                   {"", 0, kUnchanged, kRootCommands, ""},
                   {"   ", 3, kUnchanged, kRootCommands, ""},
                   {"E", 0, kUnchanged, {"EMVERSION", "EXERCISE_DISK", "EXIT"}, ""},
                   {"ex", 0, kUnchanged, {"EXERCISE_DISK", "EXIT"}, ""},
                   {"exi", 0, "EXIT ", {"EXIT"}, ""},
                   // A keyword typed in full still gets its blank.
                   {"EXIT", 0, "EXIT ", {"EXIT"}, ""},
                   {"ls vd", 3, "VDISK ", {"VDISK"}, ""},
                   {"LS D", 3, kUnchanged, {"DISK", "DISK_GROUP", "DISKSHELF", "DR_GROUP"}, ""},
                   // Several candidates: their shared start is written, in the grammar's upper case.
                   {"LS di", 3, "DISK", {"DISK", "DISK_GROUP", "DISKSHELF"}, ""},
                   {"LS DISK_", 3, "DISK_GROUP ", {"DISK_GROUP"}, ""},
                   // A keyword that must be typed in full and hidden synonyms are never offered.
                   {"D", 0, "DELETE ", {"DELETE"}, ""},
                   {"DEBUG", 0, kUnchanged, {}, ""},
                   {"DEBUG ", 6, kUnchanged, {}, ""},
                   {"SH", 0, "SHUTDOWN ", {"SHUTDOWN"}, ""},
                   {"LS G", 3, kUnchanged, {}, ""},
                   {"ADD VDISK v1 MI", 13, "MIRRORCACHE=", {"MIRRORCACHE"}, ""},
                   {"ADD VDISK v1 NOM", 13, kUnchanged, {}, ""},
                   {"SET OPTIONS ",
                    12,
                    kUnchanged,
                    {"COMMAND_DELAY", "NOCOMMAND_DELAY", "DISPLAY_WIDTH", "ON_ERROR", "RETRIES", "NORETRIES",
                     "SAFE_DELETE", "NOSAFE_DELETE"},
                    ""},
                   {"LOCATE DISK d1 ", 15, "O", {"ON", "OFF"}, ""},
                   {"SET OPTIONS NORETRIES NOC", 22, "NOCOMMAND_DELAY ", {"NOCOMMAND_DELAY"}, ""},
               });
}

TEST(CompleteCommandLine, EqualsChoicesAndValues) {
  expect_cases(
      command_grammar_root(),
      {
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
          {"CAPTURE CONFIGURATION out.txt START_AT=", 39, kUnchanged, {"1A", "1B", "1C", "2", "3"}, ""},
          {"CAPTURE CONFIGURATION out.txt START_AT=1", 39, kUnchanged, {"1A", "1B", "1C"}, ""},
      });
}

TEST(CompleteCommandLine, ValueSlotsShowTheirHelpText) {
  expect_cases(command_grammar_root(),
               {
                   {"ADD VDISK ", 10, kUnchanged, {}, "Name of Vdisk"},
                   {"ADD VDISK db0", 10, kUnchanged, {}, "Name of Vdisk"},
                   {"LS VDISK ", 9, kUnchanged, {"FULL", "NOFULL"}, "Name of object to show"},
                   {"LS VDISK no", 9, "NOFULL ", {"NOFULL"}, "Name of object to show"},
                   // The name the matcher would take as FULL is completed as FULL.
                   {"LS VDISK F", 9, "FULL ", {"FULL"}, "Name of object to show"},
                   {"LS VDISK (my disk", 9, kUnchanged, {}, "Name of object to show"},
                   // A closed name is finished; the next word is set apart from its closing quote.
                   {"LS VDISK \"my disk\"", 18, " XML ", {"XML"}, ""},
                   {"LS VDISK \"my disk\" ", 19, "XML ", {"XML"}, ""},
                   {"ADD LUN 1", 8, kUnchanged, {}, "Logical Unit Number"},
                   {"SELECT MANAGER 10.0.0.5 PASSWORD=se", 33, kUnchanged, {}, "Password for SAN access"},
                   // Before a name is begun, a lone keyword beside the slot is offered but not written.
                   {"EXERCISE_DISK START ",
                    20,
                    kUnchanged,
                    {"ALL"},
                    "List of fully qualified disk names to exercise, comma separated"},
                   // A hidden value slot keeps its help to itself.
                   {"DEBUG VEXA_FLAGS=", 17, kUnchanged, {}, ""},
               });
}

TEST(CompleteCommandLine, NothingWhereTheMatcherRefusesTheLine) {
  expect_cases(command_grammar_root(), {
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
                                           {"LS VDISK v1 XML ", 0, kUnchanged, {}, ""},
                                           {"?", 0, kUnchanged, {}, ""},
                                           {"ADD VDISK v1 SIZE=?", 0, kUnchanged, {}, ""},
                                       });
}

/// Names of a fixed set, per kind, with the kinds asked for noted; or a read that fails.
class FixedNames : public NameSource {
 public:
  ObjectNames names_of(const NameScope& scope) override {
    asked.push_back(scope);
    if (fails) return {std::nullopt, true};
    if (scope.kind == ObjectKind::Hosts) return {Names{"web01", "db01", "esx01"}, false};
    return {Names{"web01", "db01", "F", "NOFULLY", "Default Disk Group", "Default Pool", "odd\"name", "?x",
                  "(p) q", "x=y"},
            false};
  }
  std::vector<NameScope> asked;
  bool fails = false;
};

void expect_named_cases(NameSource& names, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    const Completion completion = complete_command(command_grammar_root(), c.line, &names);
    EXPECT_EQ(c.word_start, completion.word_start);
    EXPECT_EQ(c.replacement, completion.replacement);
    EXPECT_EQ(c.candidates, completion.candidates);
    EXPECT_EQ(c.help, completion.help);
  }
}

// A slot that names existing objects offers their names in name order after the slot's keywords: only
// those the word begins, and only those the line can carry there (a name the matcher would take as a
// keyword of the slot's table, or one with a double quote, a leading '?' or a parenthesis it would need
// quotes around, is left out); a name with blanks or '=' is written in double quotes.
TEST(CompleteCommandLine, NameSlotsOfferTheNamesTheLineCanCarry) {
  FixedNames names;
  expect_named_cases(
      names, {
                 {"SHOW VDISK ",
                  11,
                  kUnchanged,
                  {"FULL", "NOFULL", "Default Disk Group", "Default Pool", "NOFULLY", "db01", "web01", "x=y"},
                  "Name of object to show"},
                 {"SHOW VDISK w", 11, "web01 ", {"web01"}, "Name of object to show"},
                 {"SHOW VDISK x", 11, "\"x=y\" ", {"x=y"}, "Name of object to show"},
                 {"SHOW VDISK Def",
                  11,
                  "\"Default ",
                  {"Default Disk Group", "Default Pool"},
                  "Name of object to show"},
                 {"SHOW VDISK \"Default D",
                  11,
                  "\"Default Disk Group\" ",
                  {"Default Disk Group"},
                  "Name of object to show"},
                 // Names are matched as the lookups match them, in their own case.
                 {"SHOW VDISK W", 11, kUnchanged, {}, "Name of object to show"},
                 // One host begins with "e": it completes even before a word was begun elsewhere.
                 {"ADD LUN 1 HOST=e", 15, "esx01 ", {"esx01"}, "Name of host"},
             });
}

// A slot asks for the objects its action looks among: CONTAINER= for containers, the sources of copies and
// DR groups for active disks, a LUN's disk for anything but a container.
TEST(CompleteCommandLine, EachNameSlotAsksForItsScopeAndNewNamesAskForNothing) {
  const std::vector<std::pair<std::string, std::optional<NameScope>>> slots = {
      {"SELECT SYSTEM ", ObjectKind::Systems},
      {"SHOW HOST ", ObjectKind::Hosts},
      {"LS DISK_GROUP ", ObjectKind::DiskGroups},
      {"LS SNAPSHOT ", ObjectKind::Snapshot},
      {"SET CONTROLLER ", ObjectKind::Controller},
      {"SET DISK_GROUP g DELETE=", ObjectKind::Disks},
      {"DELETE LUN ", ObjectKind::Luns},
      {"ADD COPY c CONTAINER=", kEmptyContainers},
      {"ADD COPY c VDISK=", kActiveVdisks},
      {"ADD SNAPSHOT s VDISK=", kActiveVdisks},
      {"ADD DR_GROUP d VDISK=", kActiveVdisks},
      {"ADD LUN 1 VDISK=", kPresentableVdisks},
      {"SET VDISK ", ObjectKind::Vdisks},
      {"ADD DR_GROUP d DESTINATION_SYSTEM=", ObjectKind::Systems},
      {"ADD DR_GROUP d LOG_SOURCE_DISK_GROUP=", ObjectKind::DiskGroups},
      {"SET DR_GROUP d ADD_VDISK=", ObjectKind::Vdisks},
      {"SHUTDOWN ", ObjectKind::Controller},
      {"ADD HOST ", std::nullopt},
      {"SET HOST h NAME=", std::nullopt},
      {"ADD DR_GROUP d DESTINATION_DISK_GROUP=", std::nullopt},
      {"ADD DR_GROUP d LOG_DESTINATION_DISK_GROUP=", std::nullopt},
      {"ADD DR_GROUP d DESTINATION_VDISK_NAME=", std::nullopt},
      {"SHOW MANAGER ", std::nullopt},
  };
  for (const auto& [line, scope] : slots) {
    SCOPED_TRACE(line);
    FixedNames names;
    complete_command(command_grammar_root(), line, &names);
    EXPECT_EQ(scope ? std::vector<NameScope>{*scope} : std::vector<NameScope>{}, names.asked);
  }
}

// A read that failed leaves the line as it was and shows nothing, not even the slot's keywords.
TEST(CompleteCommandLine, AFailedReadOffersNothing) {
  FixedNames names;
  names.fails = true;
  expect_named_cases(names, {
                                {"SHOW VDISK ", 11, kUnchanged, {}, ""},
                                {"SHOW VDISK N", 11, kUnchanged, {}, ""},
                            });
}

/// A folder of files for the file-name slots.
class CommandFileNameCompletion : public ::testing::Test {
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

TEST_F(CommandFileNameCompletion, FileSlotsOfferTheNamesOfTheFolder) {
  const std::string d = folder_ + "/";
  const size_t at = 5;
  expect_cases(
      command_grammar_root(),
      {
          {"FILE " + d,
           at,
           kUnchanged,
           {"a=b", "my script.txt", "only.cfg", "script1.txt", "script2.txt", "scripts/"},
           "Script filename containing Tolvix commands"},
          {"FILE " + d + "o",
           at,
           d + "only.cfg ",
           {"only.cfg"},
           "Script filename containing Tolvix commands"},
          {"FILE " + d + "scr",
           at,
           d + "script",
           {"script1.txt", "script2.txt", "scripts/"},
           "Script filename containing Tolvix commands"},
          // A folder is completed without a blank: its names come next.
          {"FILE " + d + "scripts",
           at,
           d + "scripts/",
           {"scripts/"},
           "Script filename containing Tolvix commands"},
          {"FILE " + d + "scripts/", at, kUnchanged, {}, "Script filename containing Tolvix commands"},
          // Names that need quotes get them; an opened quote or parenthesis is kept and closed.
          {"FILE " + d + "my",
           at,
           "\"" + d + "my script.txt\" ",
           {"my script.txt"},
           "Script filename containing Tolvix commands"},
          {"FILE " + d + "a", at, "\"" + d + "a=b\" ", {"a=b"}, "Script filename containing Tolvix commands"},
          {"FILE \"" + d + "my",
           at,
           "\"" + d + "my script.txt\" ",
           {"my script.txt"},
           "Script filename containing Tolvix commands"},
          {"FILE (" + d + "on",
           at,
           "(" + d + "only.cfg) ",
           {"only.cfg"},
           "Script filename containing Tolvix commands"},
          {"FILE " + d + ".", at, d + ".hidden ", {".hidden"}, "Script filename containing Tolvix commands"},
          {"FILE " + d + "nothing/", at, kUnchanged, {}, "Script filename containing Tolvix commands"},
          {"CAPTURE CONFIGURATION " + d + "on",
           22,
           d + "only.cfg ",
           {"only.cfg"},
           "Filename of capture output"},
          {"CAPTURE VALIDATE " + d + "on", 17, d + "only.cfg ", {"only.cfg"}, "Filename of capture output"},
          {"REGRESSION CAPTURE " + d + "on",
           19,
           d + "only.cfg ",
           {"only.cfg"},
           "Name of regression file to create"},
          {"REGRESSION TEST " + d + "on",
           16,
           d + "only.cfg ",
           {"only.cfg"},
           "Name of regression file to run"},
          // Other value slots name objects of the array, not files.
          {"LS VDISK " + d + "on", 9, kUnchanged, {}, "Name of object to show"},
      });
}

}  // namespace

}  // namespace tolvix
