// tolvix --diff as an administrator uses it after a change window: the demo's Lisbon captured on
// helmgate-sim, changed through tolvix, captured again, and the two captures compared object by object;
// a capture against itself and the rehearsed rebuild in the blank state compare equal; files that are not
// what they should be are warned of or refused.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/full_run.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::FullRun;
using e2e::run_in;

// State file for a simulator whose two systems start uninitialized, so the rebuild test first
// selects them as "Uninitialized Storage System [...]" and can use the names Lisbon and Porto only
// after each Step1A has run.
const std::string kBlankState = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/blank.json";
// The leading blank matters: capture() appends this text directly to the file name.
const std::string kCaptureOptions = " SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME";

/// The changes of the window, each through tolvix.
const std::vector<std::string> kChanges = {
    R"(ADD VDISK "\Virtual Disks\Lab\test02" SIZE=2 REDUNDANCY=VRAID5 DISK_GROUP="\Disk Groups\Archive")",
    R"(SET VDISK "\Virtual Disks\web01" SIZE=20)",
    R"(SET VDISK "\Virtual Disks\web01" WRITECACHE=WRITETHROUGH)",
    R"(SET HOST "\Hosts\db01" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A62)",
    R"(DELETE LUN "\Hosts\esx01\3")",
    R"(ADD FOLDER "\Hosts\Lab" COMMENT="Test hosts")",
    R"(SET DR_GROUP "\Data Replication\drg_db01" ADD_VDISK="\Virtual Disks\Lab\test01")",
};

/// What --diff reports of the DR group: the member added, with the settings of its copy.
const std::string kDrGroupChange =
    "~ DR_GROUP \"\\Data Replication\\drg_db01\"\n"
    "    VDISK: + \"\\Virtual Disks\\Lab\\test01\\ACTIVE\" DESTINATION_VDISK_NAME=\"\\Virtual "
    "Disks\\test01\\ACTIVE\" DESTINATION_DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" "
    "TARGETREDUNDANCY=VRAID0\n";

/// What --diff reports of all the changes: test01 moved to the step of the replicated disks, which is no
/// change of its own.
const std::string kChangesReport =
    "+ FOLDER \"\\Hosts\\Lab\" COMMENT=\"Test hosts\"\n"
    "~ HOST \"\\Hosts\\db01\"\n"
    "    WORLD_WIDE_NAME: + 5000-1FE1-0015-0A62\n"
    "+ VDISK \"\\Virtual Disks\\Lab\\test02\" DISK_GROUP=\"\\Disk Groups\\Archive\" SIZE=2 REDUNDANCY=VRAID5 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT NOPREFERRED_PATH\n"
    "~ VDISK \"\\Virtual Disks\\web01\"\n"
    "    SIZE: 10 -> 20\n"
    "    WRITECACHE: WRITEBACK -> WRITETHROUGH\n"
    "- LUN \"\\Hosts\\esx01\\3\"\n" +
    kDrGroupChange + "2 added, 1 removed, 3 changed\n";

const char* const kChangesJson = R"({
  "added": [
    {"kind": "FOLDER", "name": "\\Hosts\\Lab", "properties": {"COMMENT": "Test hosts"}},
    {"kind": "VDISK", "name": "\\Virtual Disks\\Lab\\test02", "properties": {
      "DISK_GROUP": "\\Disk Groups\\Archive", "SIZE": "2", "REDUNDANCY": "VRAID5", "WRITECACHE": "WRITEBACK",
      "MIRRORCACHE": "MIRRORED", "READ_CACHE": "READ_CACHE", "WRITE_PROTECT": "NOWRITE_PROTECT",
      "PREFERRED_PATH": "NOPREFERRED_PATH"}}
  ],
  "removed": [{"kind": "LUN", "name": "\\Hosts\\esx01\\3"}],
  "changed": [
    {"kind": "HOST", "name": "\\Hosts\\db01",
     "properties": {"WORLD_WIDE_NAME": {"added": ["5000-1FE1-0015-0A62"], "removed": []}}},
    {"kind": "VDISK", "name": "\\Virtual Disks\\web01", "properties": {
      "SIZE": {"old": "10", "new": "20"}, "WRITECACHE": {"old": "WRITEBACK", "new": "WRITETHROUGH"}}},
    {"kind": "DR_GROUP", "name": "\\Data Replication\\drg_db01", "properties": {"VDISK": {"added": [
      "\"\\Virtual Disks\\Lab\\test01\\ACTIVE\" DESTINATION_VDISK_NAME=\"\\Virtual Disks\\test01\\ACTIVE\" DESTINATION_DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" TARGETREDUNDANCY=VRAID0"
    ], "removed": []}}}
  ],
  "latin1": []
})";

// Googletest builds a new fixture for each test, so the captures and edited copies of one test are
// not shared with another through folder_. run_on() makes tolvix write there, and the --diff and
// --check runs then read the files by the same relative names.
class CaptureDiff : public ::testing::Test {
 protected:
  /// Runs the commands on the server after selecting its manager, without script delays or retries, in the
  /// test's folder; every command must pass.
  void run_on(const e2e::SimServer& server, std::vector<std::string> commands) {
    // The manager has to be selected before the SELECT SYSTEM that the callers put first. The
    // vector is taken by value, so the caller's list keeps its own commands.
    commands.insert(commands.begin(),
                    {"SELECT MANAGER " + server.address() + ":12301 USERNAME=demo PASSWORD=helmgate-demo",
                     "SET OPTIONS NOCOMMAND_DELAY NORETRIES ON_ERROR=HALT_ON_ERROR"});
    const TolvixRun run = run_tolvix(commands, {}, folder_.path());
    // A fatal assertion returns from this helper only, and googletest allows one only in a
    // function returning void. The calling test continues after it.
    ASSERT_EQ(0, run.exit_code) << run.output;
    // The output is searched as well as the exit code, so an error that tolvix printed while still
    // exiting with 0 fails here too.
    ASSERT_EQ(std::string::npos, run.output.find("Error")) << run.output;
  }
  /// The command that captures the selected system as `name` in a subfolder it makes.
  std::string capture(const std::string& name) {
    // The folder is made while the command text is being built, hence before tolvix runs. For a
    // plain name such as lisbon.txt the parent is the scratch folder itself.
    fs::create_directories(fs::path(folder_.file(name)).parent_path());
    return "CAPTURE CONFIGURATION " + name + kCaptureOptions;
  }
  /// Copies a step file, with `from` replaced by `to` in it (nothing when `from` is empty).
  void copy_edited(const std::string& source, const std::string& target, const std::string& from = {},
                   const std::string& to = {}) {
    std::string text = file_text(folder_.file(source));
    if (!from.empty()) {
      // Only the first occurrence is replaced. A `from` that no longer occurs fails the assertion,
      // because an unedited copy would make the later comparison test something else.
      const size_t at = text.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      text.replace(at, from.size(), to);
    }
    fs::create_directories(fs::path(folder_.file(target)).parent_path());
    folder_.write(target, text);
  }

  ScratchFolder folder_{"tolvix-capture-diff"};
};

TEST_F(CaptureDiff, ReportsExactlyTheChangesMadeThroughTolvix) {
  const e2e::SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  std::vector<std::string> commands = {"SELECT SYSTEM Lisbon", capture("before/lisbon.txt")};
  commands.insert(commands.end(), kChanges.begin(), kChanges.end());
  commands.push_back(capture("after/lisbon.txt"));
  run_on(server, commands);
  // Counted after the captures and changes are done, so that the last check of this test can show
  // that the --diff runs added no request.
  const size_t requests = server.requests().size();

  const FullRun text = run_in(folder_, {"--diff", "before/lisbon.txt", "after/lisbon.txt"});
  EXPECT_EQ(kChangesReport, text.output);
  EXPECT_EQ("", text.errors);
  // The exit code tells the outcomes apart: 1 for differences, 0 for none, and 2 in the cases
  // below where the comparison cannot be made.
  EXPECT_EQ(1, text.exit_code);

  const FullRun json =
      run_in(folder_, {"--output", "json", "--diff", "before/lisbon.txt", "after/lisbon.txt"});
  EXPECT_EQ(1, json.exit_code);
  EXPECT_EQ("", json.errors);
  // Checked first because parse() throws on malformed text, while this assertion fails with the
  // output shown.
  ASSERT_TRUE(nlohmann::json::accept(json.output)) << json.output;
  // Comparing parsed values ignores spacing and the order of keys in an object, but the order of
  // the entries in each array still counts.
  EXPECT_EQ(nlohmann::json::parse(kChangesJson), nlohmann::json::parse(json.output));

  // One step file stands for itself: Step2 holds the DR group only.
  const FullRun step = run_in(folder_, {"--diff", "before/lisbon_Step2.txt", "after/lisbon_Step2.txt"});
  // The summary counts only what the two named files hold: the one changed DR group here, against
  // 2 added, 1 removed and 3 changed for the whole captures.
  EXPECT_EQ(kDrGroupChange + "0 added, 0 removed, 1 changed\n", step.output);
  EXPECT_EQ(1, step.exit_code);

  // A capture compared with itself.
  const FullRun same = run_in(folder_, {"--diff", "after/lisbon.txt", "after/lisbon.txt"});
  EXPECT_EQ("No differences\n", same.output);
  EXPECT_EQ("", same.errors);
  EXPECT_EQ(0, same.exit_code);
  // Compared as text, unlike the JSON above: all four lists are written even when empty, on one
  // line that ends in a newline.
  EXPECT_EQ(R"({"added":[],"removed":[],"changed":[],"latin1":[]})"
            "\n",
            run_in(folder_, {"--output", "json", "--diff", "after/lisbon.txt", "after/lisbon.txt"}).output);

  EXPECT_EQ(requests, server.requests().size()) << "--diff sends nothing";
}

TEST_F(CaptureDiff, TheRehearsedRebuildInTheBlankStateHasNoDifferences) {
  const e2e::SimServer demo;
  const e2e::SimServer blank({"--state", kBlankState}, "tolvix-capture-diff");
  ASSERT_TRUE(demo.ready()) << demo.ready_line();
  ASSERT_TRUE(blank.ready()) << blank.ready_line();
  run_on(demo, {"SELECT SYSTEM Lisbon", capture("lisbon.txt"), "SELECT SYSTEM Porto", capture("porto.txt")});
  // The order is needed. Each Step1A runs on a system still selected by its uninitialized name,
  // and both come before Lisbon's Step2, whose DR group needs Porto as its destination. Porto's
  // Step3 follows Step2 because it works on the copies that the DR group makes.
  run_on(blank,
         {R"(SELECT SYSTEM "Uninitialized Storage System [5000-1FE1-5110-0A00]")", "FILE lisbon_Step1A.txt",
          R"(SELECT SYSTEM "Uninitialized Storage System [5000-1FE1-5110-0B00]")", "FILE porto_Step1A.txt",
          "SELECT SYSTEM Lisbon", "FILE lisbon_Step1B.txt", "FILE lisbon_Step1C.txt", "FILE lisbon_Step2.txt",
          "SELECT SYSTEM Porto", "FILE porto_Step3.txt", "SELECT SYSTEM Lisbon",
          capture("rebuilt/lisbon.txt"), "SELECT SYSTEM Porto", capture("rebuilt/porto.txt")});
  for (const std::string& system : {std::string("lisbon"), std::string("porto")}) {
    SCOPED_TRACE(system);
    // The original capture is the old side and the rebuilt one the new side, so an object lost in
    // the replay would be listed with "-".
    const FullRun run = run_in(folder_, {"--diff", system + ".txt", "rebuilt/" + system + ".txt"});
    EXPECT_EQ("No differences\n", run.output);
    EXPECT_EQ("", run.errors);
    EXPECT_EQ(0, run.exit_code);
  }
}

TEST_F(CaptureDiff, FilesThatAreNotWhatTheyShouldBeAreWarnedOfOrRefused) {
  const e2e::SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  run_on(server, {"SELECT SYSTEM Lisbon", capture("lisbon.txt")});
  // The start of the command line that both edited copies change; whatever follows SIZE=5 on that
  // line is kept.
  const std::string test01_size =
      R"(ADD VDISK "\Virtual Disks\Lab\test01" DISK_GROUP="\Disk Groups\Archive" SIZE=5)";
  // The edit leaves the file's checksum frame as it was, which is why --diff warns of a modified
  // file. SIZE=6 is still readable, so the comparison goes on and reports 5 -> 6.
  copy_edited("lisbon_Step1A.txt", "resized/lisbon_Step1A.txt", test01_size,
              R"(ADD VDISK "\Virtual Disks\Lab\test01" DISK_GROUP="\Disk Groups\Archive" SIZE=6)");
  // "six" is no number, so the line cannot be read and the comparison ends with exit code 2.
  copy_edited("lisbon_Step1A.txt", "broken/lisbon_Step1A.txt", test01_size,
              R"(ADD VDISK "\Virtual Disks\Lab\test01" DISK_GROUP="\Disk Groups\Archive" SIZE=six)");
  // A script of the same lines without the checksum frame, found through its capture name.
  folder_.write("plain_Step1A.txt", R"(ADD HOST "\Hosts\db01" OPERATING_SYSTEM=LINUX)"
                                    "\n");
  // A readable command, but one that changes a system rather than describing it, so it gets a
  // warning with its file and line and is left out of the comparison.
  folder_.write("plain_Step2.txt", "DELETE VDISK \"\\Virtual Disks\\web01\"\n");
  // Run with the same relative path as in the --diff case, since the two outputs are compared in
  // full.
  const std::string broken_check = run_in(folder_, {"--check", "broken/lisbon_Step1A.txt"}).output;
  // If --check printed nothing, the case that expects this text would no longer prove that the bad
  // line is reported.
  ASSERT_NE("", broken_check);

  struct Case {
    const char* title;
    std::vector<std::string> names;
    std::string output;
    std::string errors;
    int exit_code;
  };
  // In the first case the new side is a single step file, so what the other step files of
  // lisbon.txt hold counts as removed: db01, its LUN and the DR group, 3 in all. In the third case
  // plain.txt is given twice and stands for two step files, which makes 2 x 2 = 4 warnings about
  // the files and then 2 about the DELETE line; warnings alone leave the exit code at 0.
  const Case cases[] = {
      {"a modified step file is warned of and compared",
       {"lisbon.txt", "resized/lisbon_Step1A.txt"},
       "~ VDISK \"\\Virtual Disks\\Lab\\test01\"\n    SIZE: 5 -> 6\n"
       "- VDISK \"\\Virtual Disks\\db01\"\n"
       "- LUN \"\\Hosts\\db01\\1\"\n"
       "- DR_GROUP \"\\Data Replication\\drg_db01\"\n"
       "0 added, 3 removed, 1 changed\n",
       "tolvix: warning: resized/lisbon_Step1A.txt was modified after its capture\n",
       1},
      {"a line the command language cannot read is reported as --check reports it",
       {"broken/lisbon_Step1A.txt", "lisbon.txt"},
       broken_check,
       "tolvix: warning: broken/lisbon_Step1A.txt was modified after its capture\n",
       2},
      {"a script that is no capture is warned of, and a line no capture writes is not compared",
       {"plain.txt", "plain.txt"},
       "No differences\n",
       "tolvix: warning: plain_Step1A.txt is not a capture step file\n"
       "tolvix: warning: plain_Step2.txt is not a capture step file\n"
       "tolvix: warning: plain_Step1A.txt is not a capture step file\n"
       "tolvix: warning: plain_Step2.txt is not a capture step file\n"
       "tolvix: warning: plain_Step2.txt:1: not compared: no capture writes such a line\n"
       "tolvix: warning: plain_Step2.txt:1: not compared: no capture writes such a line\n",
       0},
      {"a capture without step files",
       {"lisbon.txt", "nothing.txt"},
       "",
       "tolvix: no step files for nothing.txt\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> arguments = {"--diff"};
    arguments.insert(arguments.end(), c.names.begin(), c.names.end());
    const FullRun run = run_in(folder_, arguments);
    // These checks do not stop the loop, so one failing case does not hide the results of the
    // others.
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.errors, run.errors);
    EXPECT_EQ(c.exit_code, run.exit_code);
  }
}

}  // namespace
