// CAPTURE CONFIGURATION as an administrator meets it: the real program against helmgate-sim with the demo
// state (system Porto: the default disk group, host dr01 with two adapters, the copy of Lisbon's db01
// presented to it), the scripts on the console, and the overwrite question answered on standard input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

/// The capture date changes from run to run; everything around it is compared.
std::string without_dates(const std::string& text) {
  // The pattern takes in the newline, so only a date that ends its line is replaced, and the
  // replacement puts the newline back. The day may be padded with a space, as in "Mar  4". Being
  // static, the regex is compiled once for all calls.
  static const std::regex kDate(
      " on [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  return std::regex_replace(text, kDate, " on DATE\n");
}

const std::string kMayTakeAwhile =
    "\n    CAPTURE CONFIGURATION may take awhile.  Do not modify configuration\n    until command is "
    "complete.\n\n";

/// helmgate-sim with the bundled demo state on a loopback address of its own, the manager selected with its
/// port, and a folder of the test's own as the program's working directory, where the step files go.
class PortoCapture : public ::testing::Test {
 protected:
  // Each test calls this first: manager_ and folder_ are empty until then, and run(), header() and
  // preamble_echo() build on them.
  void start() {
    server_ = std::make_unique<SimServer>(std::vector<std::string>{}, "tolvix_capture_console");
    ASSERT_TRUE(server_->ready()) << server_->ready_line();
    manager_ = server_->address() + ":12301";
    ASSERT_FALSE(scratch_.path().empty());
    folder_ = scratch_.path();
  }

  // Every run selects the manager and the system anew, so the three leading commands must stay in
  // step with the echoes in preamble_echo().
  TolvixRun run(const std::vector<std::string>& commands, const std::string& input = {}) {
    std::vector<std::string> arguments = {kNoOptionWaits, select_manager(manager_), "SELECT SYSTEM Porto"};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    return run_tolvix(arguments, input, folder_.string());
  }
  // The prompt still reads NoSystemSelected for SELECT SYSTEM itself, because the line is echoed
  // before it takes effect; later commands echo with Porto.
  std::string preamble_echo() const {
    return std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) + select_manager_echo(manager_) +
           echo("NoSystemSelected", "SELECT SYSTEM Porto");
  }
  // Holds the word DATE in place of a time, so it matches only text that has passed through
  // without_dates().
  std::string header(const std::string& step) const {
    return "! \n! CAPTURE CONFIGURATION " + step + " on DATE\n! \n! Manager: " + manager_ +
           "\n! System: Porto\n! \n! Tolvix Build 12 for Quenda Version 4.1\n! \n"
           "SET OPTIONS ON_ERROR=HALT_ON_ERROR\n";
  }

  std::string manager_;
  // Lives as long as the fixture, so successive runs within one test talk to the same simulator.
  std::unique_ptr<SimServer> server_;
  ScratchFolder scratch_{"tolvix_capture_console"};
  fs::path folder_;
};

TEST_F(PortoCapture, WithoutFileNameEveryStepIsPrintedWhole) {
  start();

  const TolvixRun captured = run({"CAPTURE CONFIGURATION"});

  EXPECT_EQ(0, captured.exit_code);
  // The host's first adapter goes into ADD HOST and its second needs a SET HOST line after it.
  std::string expected =
      preamble_echo() + echo("Porto", "CAPTURE CONFIGURATION") + kMayTakeAwhile + "\n\n\n" +
      header("Step1A") +
      "ADD SYSTEM \"Porto\" DEVICE_COUNT=12 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE\n"
      "SELECT SYSTEM \"Porto\"\n"
      "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" OCCUPANCY_ALARM=95\n"
      "ADD HOST \"\\Hosts\\dr01\" IP=10.1.0.11 OPERATING_SYSTEM=LINUX "
      "WORLD_WIDE_NAME=5000-1FE1-0016-0A70\n"
      "SET HOST \"\\Hosts\\dr01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0016-0A71\n"
      "\n    CAPTURE CONFIGURATION Step1A complete and successful";
  // Steps with nothing to recreate still print their header and completion line.
  for (const std::string step : {"Step1B", "Step1C", "Step2"})
    expected += "\n\n\n" + header(step) + "\n    CAPTURE CONFIGURATION " + step + " complete and successful";
  // No step adds db01 itself; Step3 only presents it to the host, whose ADD HOST line stands in
  // Step1A.
  expected += "\n\n\n" + header("Step3") +
              "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\dr01\"\n"
              "\n    CAPTURE CONFIGURATION Step3 complete and successful";
  EXPECT_EQ(expected, without_dates(captured.output));
}

TEST_F(PortoCapture, OverwriteIsAskedOnStandardInputAndYesReplacesTheFile) {
  start();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // program starts. The name is what porto.txt becomes for step 3.
  std::ofstream(folder_ / "porto_Step3.txt") << "an earlier capture\n";

  const TolvixRun refused = run({"CAPTURE CONFIGURATION porto.txt START_AT=3"}, "no\n");

  // The question ends in a space without a newline, and the piped answer is not echoed, so the
  // program's next output follows directly.
  const std::string question =
      "\nThe following file(s) already exist:\n   porto_Step3.txt\n\nThe above file(s) will be overwritten "
      "if you "
      "continue\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case "
      "sensitive) ";
  // The "may take awhile" notice is absent here: a refusal ends the command before it.
  EXPECT_EQ(preamble_echo() + echo("Porto", "CAPTURE CONFIGURATION porto.txt START_AT=3") + question +
                "\nCommand aborted\n",
            refused.output);
  EXPECT_EQ("an earlier capture\n", file_text(folder_ / "porto_Step3.txt"));

  // The single input line answers the capture's question; CAPTURE VALIDATE then reads the finished
  // file in the same run.
  const TolvixRun confirmed =
      run({"CAPTURE CONFIGURATION porto.txt START_AT=3", "CAPTURE VALIDATE porto_Step3.txt"}, "Yes\n");

  EXPECT_EQ(0, confirmed.exit_code);
  EXPECT_EQ(preamble_echo() + echo("Porto", "CAPTURE CONFIGURATION porto.txt START_AT=3") + question +
                kMayTakeAwhile + "\nGenerating file porto_Step3.txt\n." +
                "\n    CAPTURE CONFIGURATION Step3 complete and successful" +
                echo("Porto", "CAPTURE VALIDATE porto_Step3.txt") +
                "\nUnmodified CAPTURE script between checksum start and end",
            confirmed.output);
  const std::string step_file = without_dates(file_text(folder_ / "porto_Step3.txt"));
  // The comparison stops before the closing checksum line, whose value is left to the CAPTURE
  // VALIDATE result above.
  EXPECT_EQ("! \n! Tolvix CAPTURE script checksum start\n" + header("Step3") +
                "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\dr01\"\n! \n",
            step_file.substr(0, step_file.rfind("! Tolvix CAPTURE script checksum end: ")));
  // START_AT=3 must leave exactly one file, with none for the earlier steps.
  EXPECT_EQ((std::vector<fs::path>{folder_ / "porto_Step3.txt"}),
            std::vector<fs::path>(fs::directory_iterator(folder_), fs::directory_iterator()));
}

}  // namespace
