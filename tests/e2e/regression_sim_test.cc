// Regression runs against helmgate-sim: a session of listings and displays on the demo system Lisbon is
// recorded at the prompt, the manager selected before the capture starts, so the reference holds no
// credentials; the reference replays without differences on a server whose ids all differ, and an edited
// reference reports exactly the blocks that were changed.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

const std::string kBannerText(kBanner);
const std::string kPrompt = "\nNoSystemSelected> ";
const std::string kCapturePrompt = "\nRegressionTest> ";
const std::string kPressReturn = "\n\nPress return to exit";

/// The session recorded: every line typed at the capture's prompt.
const std::vector<std::string> kSession = {"SELECT SYSTEM Lisbon",
                                           "LS VDISK",
                                           "LS HOST",
                                           "LS DISK_GROUP",
                                           "SHOW SYSTEM Lisbon",
                                           "SHOW HOST \"\\Hosts\\db01\"",
                                           "SHOW LUN \"\\Hosts\\db01\\1\"",
                                           "REGRESSION CAPTURE EXIT"};

/// A command line of the reference.
std::string command(const std::string& line) {
  return "\n> " + line + "\n";
}

/// The lines as printed: each after a line break.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += "\n" + line;
  return text;
}

/// One line of the property display at the capture's width of 2048: the name right-aligned in 50 columns.
std::string property(const std::string& name, const std::string& value) {
  return std::string(50 - name.size(), ' ') + name + " : " + value;
}

/// LS VDISK on Lisbon, with or without the snapshot of web01.
std::vector<std::string> vdisk_lines(bool with_snapshot) {
  std::vector<std::string> lines = {
      "Vdisks available on this Cell:", "  \\Virtual Disks\\Lab\\test01\\ACTIVE",
      "  \\Virtual Disks\\db01\\ACTIVE", "  \\Virtual Disks\\spare01", "  \\Virtual Disks\\web01\\ACTIVE"};
  if (with_snapshot) lines.push_back("  \\Virtual Disks\\web01\\snap01");
  return lines;
}

/// SHOW HOST of db01 with the id and the address shown.
std::vector<std::string> host_lines(const std::string& id, const std::string& address) {
  return {"\\Hosts\\db01 information:",
          property("Name", "\\Hosts\\db01"),
          property("ID", id),
          property("IPAddress", address),
          property("Operating_system", "LINUX"),
          property("Port", "5000-1FE1-0015-0A60"),
          property("Port", "5000-1FE1-0015-0A61"),
          property("Comments", "Database server"),
          property("Presented_LUNs", "1")};
}

const std::string kIgnore = "##IGNORE##";
const std::string kHostId = "480810000000000000000000000000000000004F";

const std::vector<std::string> kHostLines = {"Hosts available on this Cell:", "  \\Hosts\\Web\\web01",
                                             "  \\Hosts\\aix01", "  \\Hosts\\db01", "  \\Hosts\\esx01"};
const std::vector<std::string> kDiskGroupLines = {
    "Disk_Groups available on this Cell:", "  \\Disk Groups\\Archive", "  \\Disk Groups\\Default Disk Group"};
// Ids, the world wide name and the counts and capacities are left to "##IGNORE##" by the capture.
const std::vector<std::string> kSystemLines = {"Lisbon information:",
                                               property("Name", "Lisbon"),
                                               property("ID", kIgnore),
                                               property("Node_world_wide_name", kIgnore),
                                               property("Operational_state", "good"),
                                               property("Firmware_version", "6110"),
                                               property("Console_LUN_ID", ""),
                                               property("Comments", ""),
                                               property("Total_disks", kIgnore),
                                               property("Total_disk_groups", kIgnore),
                                               property("Total_storage_space", kIgnore),
                                               property("Available_storage_space", kIgnore)};
const std::vector<std::string> kLunLines = {"\\Hosts\\db01\\1 information:",
                                            property("Name", "\\Hosts\\db01\\1"),
                                            property("ID", kIgnore),
                                            property("lunnumber", "1"),
                                            property("hostname", "\\Hosts\\db01"),
                                            property("virtualdiskname", "\\Virtual Disks\\db01\\ACTIVE")};

/// The reference the session writes.
const std::string kReference =
    command("SELECT SYSTEM Lisbon") + command("LS VDISK") + joined(vdisk_lines(true)) + command("LS HOST") +
    joined(kHostLines) + command("LS DISK_GROUP") + joined(kDiskGroupLines) + command("SHOW SYSTEM Lisbon") +
    joined(kSystemLines) + command("SHOW HOST \"\\Hosts\\db01\"") + joined(host_lines(kIgnore, "10.0.0.11")) +
    command("SHOW LUN \"\\Hosts\\db01\\1\"") + joined(kLunLines) + command("REGRESSION CAPTURE EXIT");

/// The lines of a block as the difference report prints them: marked '*' from the first differing one on.
std::string marked(const std::vector<std::string>& lines, size_t first_difference) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i)
    text += std::string("\n ") + (i < first_difference ? ' ' : '*') + " " + lines[i];
  return text;
}

/// The report of a block that differs; both sides begin with the empty line that follows a command line.
std::string difference(std::vector<std::string> reference, std::vector<std::string> under_test,
                       size_t first_difference) {
  reference.insert(reference.begin(), "");
  under_test.insert(under_test.begin(), "");
  return "\nReference:" + marked(reference, first_difference) +
         "\n\nSystem under test:" + marked(under_test, first_difference) + "\n";
}

/// The terminal of a replay: every command of the reference shown after the capture's prompt.
std::string replayed_commands() {
  std::string text;
  for (const std::string& line : kSession)
    text += kCapturePrompt + line + "\n";
  return text;
}

/// The demo state with every object id changed ("...0810..." becomes "...0820..."): the same systems, as
/// another manager would hold them.
std::string with_other_ids(std::string state) {
  const std::string from = "08100000";
  const std::string to = "08200000";
  for (size_t at = state.find(from); at != std::string::npos; at = state.find(from, at + to.size()))
    state.replace(at, from.size(), to);
  return state;
}

class RegressionAgainstSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    reference_ = scratch_.file("lisbon.ref");
  }

  /// Selects the manager at `address`, then records the session at the prompt; returns the terminal.
  std::string record_session(const std::string& address) {
    std::string input = std::string(e2e::kNoOptionWaits) + "\n" + e2e::select_manager(address) +
                        "\nREGRESSION CAPTURE " + reference_ + "\n";
    for (const std::string& line : kSession)
      input += line + "\n";
    const TolvixRun run = run_tolvix({}, input + "EXIT\n");
    EXPECT_EQ(0, run.exit_code);
    return run.output;
  }

  /// Selects the manager at `address` and runs the regression test of the reference at the prompt.
  TolvixRun replay(const std::string& address) {
    return run_tolvix({}, std::string(e2e::kNoOptionWaits) + "\n" + e2e::select_manager(address) +
                              "\nREGRESSION TEST " + reference_ + "\nEXIT\n\n");
  }

  void edit_reference(const std::string& from, const std::string& to) {
    std::string text = file_text(reference_);
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
    std::ofstream(reference_, std::ios::binary) << text;
  }

  ScratchFolder scratch_{"tolvix-e2e-regression-sim"};
  std::string reference_;
};

TEST_F(RegressionAgainstSim, SessionOnLisbonIsRecordedWithoutIdsOrCredentials) {
  e2e::SimServer sim;
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  // The three lines before the capture and EXIT after it are typed at the program's own prompt.
  std::string prompts = kBannerText + kPrompt + kPrompt + kPrompt;
  for (size_t line = 0; line < kSession.size(); ++line)
    prompts += kCapturePrompt;
  EXPECT_EQ(prompts + "\nLisbon> ", record_session(sim.address()));
  EXPECT_EQ(kReference, file_text(reference_));
}

TEST_F(RegressionAgainstSim, ReplayOnAManagerWithOtherIdsFindsNoDifference) {
  {
    e2e::SimServer recorded;
    ASSERT_TRUE(recorded.ready()) << recorded.ready_line();
    record_session(recorded.address());
  }
  const std::string demo_state = file_text(std::string(TOLVIX_SOURCE_DIR) + "/sim/states/demo.json");
  const std::string other_ids = with_other_ids(demo_state);
  ASSERT_NE(demo_state, other_ids);
  const std::string state = scratch_.file("other_ids.json");
  std::ofstream(state, std::ios::binary) << other_ids;
  e2e::SimServer other({"--state", state});
  ASSERT_TRUE(other.ready()) << other.ready_line();

  const TolvixRun run = replay(other.address());
  EXPECT_EQ(kBannerText + kPrompt + kPrompt + kPrompt + replayed_commands() +
                "\n\n\nNo regression differences found\n" + "\nLisbon> " +
                "\nTotal regression differences = 0" + kPressReturn,
            run.output);
  EXPECT_EQ(0, run.exit_code);
}

TEST_F(RegressionAgainstSim, EditedReferenceReportsExactlyItsDifferences) {
  e2e::SimServer sim;
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  record_session(sim.address());
  // A snapshot forgotten in the listing, a changed address, and a value left to the marker by hand, which
  // is no difference.
  edit_reference("\n  \\Virtual Disks\\web01\\snap01", "");
  edit_reference("IPAddress : 10.0.0.11", "IPAddress : 10.0.0.12");
  edit_reference("Operational_state : good", "Operational_state : " + kIgnore);

  const TolvixRun run = replay(sim.address());
  std::string expected = kBannerText + kPrompt + kPrompt + kPrompt;
  for (const std::string& line : kSession) {
    expected += kCapturePrompt + line + "\n";
    // The listing prints one line more than the reference holds: only that line is marked.
    if (line == "LS VDISK") expected += difference(vdisk_lines(false), vdisk_lines(true), 6);
    // The system under test shows the id that the reference leaves to the marker.
    if (line == "SHOW HOST \"\\Hosts\\db01\"")
      expected += difference(host_lines(kIgnore, "10.0.0.12"), host_lines(kHostId, "10.0.0.11"), 4);
  }
  expected += "\n\n\nNumber of regression differences found: 2\n" + std::string("\nLisbon> ") +
              "\nTotal regression differences = 2" + kPressReturn;
  EXPECT_EQ(expected, run.output);
  EXPECT_EQ(0, run.exit_code);
}

}  // namespace
