// The capture round trip: a configuration on helmgate-sim is captured to step files, the step files are
// replayed on a second server started on the blank state (two systems not yet initialized), and the
// rebuilt systems capture to the same step files. Two configurations make the trip: one built by a script
// on the blank state itself, and the demo state's Lisbon and Porto, as the README rehearses it.
//
// What the comparison leaves out, and why: header line 4 holds the capture date, line 6 the manager's
// address (the second server listens on an address of its own) and line 7 the system's name; they say
// which capture wrote the file, not what it holds. The two trailer lines are left out with them: the end
// line's checksum covers the header too. The notes of the first capture are left out as well: they name
// what it could not write (the snapshots), which the rebuilt systems therefore do not hold; each row says
// which notes the first capture warns of. Ids, disk assignments and the world wide LUN names the server
// generates never appear in the step files (SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME keeps only the one chosen
// by hand), so every command line must match byte for byte.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/sim_server.h"
#include "e2e/step_files.h"
#include "e2e/tolvix_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::count_of;
using e2e::read_lines;

const std::string kDataFolder = std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/capture/";
const std::string kBlankState = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/blank.json";
const std::string kFirstBlank = "Uninitialized Storage System [5000-1FE1-5110-0A00]";
const std::string kSecondBlank = "Uninitialized Storage System [5000-1FE1-5110-0B00]";

/// helmgate-sim on port 12301 of its own loopback address, with the blank state unless the options name
/// another; stopped when the object goes. Changes live in the server's memory only.
e2e::SimServer sim_server(const std::vector<std::string>& options) {
  return e2e::SimServer(options, "tolvix-capture-roundtrip");
}

std::set<std::string> file_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

/// The body of a step file: the lines after the options line, up to the trailer.
std::string body(const fs::path& path) {
  const std::vector<std::string> lines = read_lines(path);
  std::string text;
  for (size_t i = 11; i + 2 < lines.size(); ++i)
    text += lines[i] + "\n";
  return text;
}

/// Braga keeps a snapshot of app01, which no step file recreates.
const std::string kBragaSnapshotNote =
    "snapshot \"\\Virtual Disks\\Prod\\app01\\app01_snap\" not captured: a replay does not recreate "
    "snapshots, which "
    "hold the data of a moment";

const std::string kBragaStep1A =
    "ADD SYSTEM \"Braga\" DEVICE_COUNT=10 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE CONSOLE_LUN_ID=7 "
    "COMMENT=\"Source array\"\n"
    "SELECT SYSTEM \"Braga\"\n"
    "ADD DISK_GROUP \"\\Disk Groups\\Fast\" DEVICE_COUNT=8 SPARE_POLICY=DOUBLE DISKGROUP_DISKTYPE=ONLINE "
    "OCCUPANCY_ALARM=80\n"
    "ADD DISK_GROUP \"\\Disk Groups\\Bulk\" DEVICE_COUNT=8 SPARE_POLICY=NONE DISKGROUP_DISKTYPE=NEARONLINE "
    "OCCUPANCY_ALARM=85 COMMENT=\"Nearline disks\"\n"
    "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" NAME=\"Main\"\n"
    "SET DISK_GROUP \"\\Disk Groups\\Main\" OCCUPANCY_ALARM=90\n"
    "SET DISK_GROUP \"\\Disk Groups\\Main\" COMMENT=\"Primary pool\"\n"
    "ADD FOLDER \"\\Hosts\\Cluster\" COMMENT=\"Database cluster\"\n"
    "ADD FOLDER \"\\Virtual Disks\\Prod\" COMMENT=\"Production\"\n"
    "ADD FOLDER \"\\Virtual Disks\\Prod\\Db\"\n"
    "ADD HOST \"\\Hosts\\Cluster\\node1\" IP=10.2.0.11 OPERATING_SYSTEM=LINUX "
    "WORLD_WIDE_NAME=5000-1FE1-0020-0A01 "
    "COMMENT=\"First node\"\n"
    "ADD HOST \"\\Hosts\\Cluster\\node2\" OPERATING_SYSTEM=WINDOWS WORLD_WIDE_NAME=5000-1FE1-0020-0B01\n"
    "ADD HOST \"\\Hosts\\backup01\" IP=10.2.0.50 OPERATING_SYSTEM=CUSTOM=00000000-0000000F "
    "WORLD_WIDE_NAME=5000-1FE1-0020-0C01\n"
    "SET HOST \"\\Hosts\\Cluster\\node1\" ADD_WORLD_WIDE_NAME=5000-1FE1-0020-0A02\n"
    "SET HOST \"\\Hosts\\Cluster\\node1\" ADD_WORLD_WIDE_NAME=5000-1FE1-0020-0A03\n"
    "SET HOST \"\\Hosts\\backup01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0020-0C02\n"
    "ADD VDISK \"\\Virtual Disks\\Prod\\app01\" DISK_GROUP=\"\\Disk Groups\\Main\" SIZE=10 REDUNDANCY=VRAID1 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE WRITE_PROTECT PREFERRED_PATH=PATH_A_FAILOVER "
    "WAIT_FOR_COMPLETION\n"
    "! " +
    kBragaSnapshotNote +
    "\n"
    "ADD VDISK \"\\Virtual Disks\\archive01\" DISK_GROUP=\"\\Disk Groups\\Bulk\" SIZE=50 REDUNDANCY=VRAID0 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED NOREAD_CACHE NOWRITE_PROTECT PREFERRED_PATH=PATH_B_BOTH "
    "WAIT_FOR_COMPLETION COMMENT=\"Monthly archive\"\n"
    "ADD VDISK \"\\Virtual Disks\\scratch\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=2 REDUNDANCY=VRAID0 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT OS_UNIT_ID=300 NOPREFERRED_PATH "
    "WAIT_FOR_COMPLETION\n"
    "ADD CONTAINER \"\\Virtual Disks\\Prod\\spare01\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=10 "
    "REDUNDANCY=VRAID1\n"
    "SET VDISK \"\\Virtual Disks\\Prod\\app01\" WORLD_WIDE_LUN_NAME=6005-08B4-0001-4D8A-0000-7000-0000-0A01\n"
    "SET VDISK \"\\Virtual Disks\\Prod\\spare01\" COMMENT=\"For clones\"\n"
    "ADD LUN 3 VDISK=\"\\Virtual Disks\\Prod\\app01\\ACTIVE\" HOST=\"\\Hosts\\Cluster\\node1\"\n"
    "ADD LUN 4 VDISK=\"\\Virtual Disks\\archive01\\ACTIVE\" HOST=\"\\Hosts\\backup01\"\n";

const std::string kBragaStep1B =
    "ADD VDISK \"\\Virtual Disks\\Prod\\Db\\db01\" DISK_GROUP=\"\\Disk Groups\\Main\" SIZE=20 "
    "REDUNDANCY=VRAID5 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT OS_UNIT_ID=11 "
    "PREFERRED_PATH=PATH_A_BOTH "
    "WAIT_FOR_COMPLETION COMMENT=\"Database\"\n"
    "ADD VDISK \"\\Virtual Disks\\Prod\\Db\\log01\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=5 "
    "REDUNDANCY=VRAID1 "
    "WRITECACHE=WRITETHROUGH MIRRORCACHE=NOTMIRRORED NOREAD_CACHE NOWRITE_PROTECT "
    "PREFERRED_PATH=PATH_B_FAILOVER "
    "WAIT_FOR_COMPLETION\n";

const std::string kBragaStep1C =
    "ADD LUN 1 VDISK=\"\\Virtual Disks\\Prod\\Db\\db01\\ACTIVE\" HOST=\"\\Hosts\\Cluster\\node1\"\n"
    "ADD LUN 1 VDISK=\"\\Virtual Disks\\Prod\\Db\\db01\\ACTIVE\" HOST=\"\\Hosts\\Cluster\\node2\"\n"
    "ADD LUN 2 VDISK=\"\\Virtual Disks\\Prod\\Db\\log01\\ACTIVE\" HOST=\"\\Hosts\\Cluster\\node1\"\n";

const std::string kBragaStep2 =
    "ADD DR_GROUP \"\\Data Replication\\drg_prod\" DESTINATION_SYSTEM=\"Faro\" "
    "LOG_DESTINATION_DISK_GROUP=\"\\Disk Groups\\Replicas\" LOG_SOURCE_DISK_GROUP=\"\\Disk Groups\\Main\" "
    "VDISK=\"\\Virtual Disks\\Prod\\Db\\db01\\ACTIVE\" DESTINATION_VDISK_NAME=\"\\Virtual "
    "Disks\\DR\\db01\\ACTIVE\" "
    "DESTINATION_DISK_GROUP=\"\\Disk Groups\\Replicas\" TARGETREDUNDANCY=VRAID1\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" ADD_VDISK=\"\\Virtual Disks\\Prod\\Db\\log01\\ACTIVE\" "
    "DESTINATION_VDISK_NAME=\"\\Virtual Disks\\DR\\log01\\ACTIVE\" "
    "DESTINATION_DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" TARGETREDUNDANCY=VRAID5\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" ACCESSMODE=READONLY\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" COMMENT=\"Production replication\"\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" WRITEMODE=ASYNCHRONOUS\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" NOSUSPEND\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" NOFAILSAFE\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" MAX_LOG_SIZE=278528\n"
    "SET DR_GROUP \"\\Data Replication\\drg_prod\" LINK_DOWN_AUTOSUSPEND=ENABLE\n";

const std::string kFaroStep1A =
    "ADD SYSTEM \"Faro\" DEVICE_COUNT=12 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE\n"
    "SELECT SYSTEM \"Faro\"\n"
    "ADD DISK_GROUP \"\\Disk Groups\\Replicas\" DEVICE_COUNT=8 SPARE_POLICY=SINGLE "
    "DISKGROUP_DISKTYPE=NEARONLINE "
    "OCCUPANCY_ALARM=88\n"
    "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" OCCUPANCY_ALARM=92\n"
    "ADD FOLDER \"\\Virtual Disks\\DR\" COMMENT=\"Copies from Braga\"\n"
    "ADD HOST \"\\Hosts\\standby01\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0021-0A01\n"
    "SET HOST \"\\Hosts\\standby01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0021-0A02\n"
    "ADD VDISK \"\\Virtual Disks\\local01\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=5 "
    "REDUNDANCY=VRAID1 WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT NOPREFERRED_PATH "
    "WAIT_FOR_COMPLETION\n"
    "ADD LUN 1 VDISK=\"\\Virtual Disks\\local01\\ACTIVE\" HOST=\"\\Hosts\\standby01\"\n";

const std::string kFaroStep3 =
    "ADD LUN 5 VDISK=\"\\Virtual Disks\\DR\\db01\\ACTIVE\" HOST=\"\\Hosts\\standby01\"\n"
    "ADD LUN 6 VDISK=\"\\Virtual Disks\\DR\\log01\\ACTIVE\" HOST=\"\\Hosts\\standby01\"\n";

/// One configuration that makes the round trip: a replicating source system and its DR destination.
struct RoundTrip {
  const char* title;
  std::vector<std::string> source_options;  // the source server's state
  std::string build_script;                 // run on the source first, when not empty
  std::string credentials;                  // USERNAME= and PASSWORD=, valid on both servers
  std::string source;                       // the system names
  std::string destination;
  std::string source_stem;  // the capture file names: stem + ".txt"
  std::string destination_stem;
  std::map<std::string, std::string> bodies;  // the step files' expected bodies, when the row gives them
  std::vector<std::string> notes;             // the first capture's warnings, in order; the second has none
};

/// A row is named by its title in the test's output.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
  *out << trip.title;
}

/// The step files both rows write: the source has no replicated copies (no Step3), the destination is the
/// source of nothing (no Step1B, Step1C or Step2).
std::set<std::string> step_files(const RoundTrip& trip) {
  return {trip.source_stem + "_Step1A.txt",      trip.source_stem + "_Step1B.txt",
          trip.source_stem + "_Step1C.txt",      trip.source_stem + "_Step2.txt",
          trip.destination_stem + "_Step1A.txt", trip.destination_stem + "_Step3.txt"};
}

/// The replay order of a source system and its DR destination, each step on the system it rebuilds:
/// the source's Step1A on the first uninitialized system (its ADD SYSTEM initializes it), the destination's
/// Step1A on the other one, so that the destination and its disk groups exist before the source's Step2
/// names them; then the source's Step1B, Step1C and Step2, the replicated disks, their LUNs and the DR
/// group that makes the copies on the destination; last the destination's Step3, which presents those
/// copies. The destination's Step1B, Step1C and Step2 are not replayed because the capture wrote none: it is
/// the source of no replication, so those steps had nothing to hold. The source holds no copies, so it has
/// no Step3.
std::vector<std::string> replay_commands(const RoundTrip& trip) {
  const std::string source = "FILE original/" + trip.source_stem;
  const std::string destination = "FILE original/" + trip.destination_stem;
  return {"SELECT SYSTEM \"" + kFirstBlank + "\"",
          source + "_Step1A.txt",
          "SELECT SYSTEM \"" + kSecondBlank + "\"",
          destination + "_Step1A.txt",
          "SELECT SYSTEM " + trip.source,
          source + "_Step1B.txt",
          source + "_Step1C.txt",
          source + "_Step2.txt",
          "SELECT SYSTEM " + trip.destination,
          destination + "_Step3.txt"};
}

const RoundTrip kRoundTrips[] = {
    {"BuiltOnTheBlankState",
     {"--state", kBlankState},
     kDataFolder + "build_configuration.txt",
     "USERNAME=capture PASSWORD=roundtrip",
     "Braga",
     "Faro",
     "braga",
     "faro",
     {{"braga_Step1A.txt", kBragaStep1A},
      {"braga_Step1B.txt", kBragaStep1B},
      {"braga_Step1C.txt", kBragaStep1C},
      {"braga_Step2.txt", kBragaStep2},
      {"faro_Step1A.txt", kFaroStep1A},
      {"faro_Step3.txt", kFaroStep3}},
     {kBragaSnapshotNote}},
    {"DemoIntoTheBlankState",
     {},
     "",
     "USERNAME=demo PASSWORD=helmgate-demo",
     "Lisbon",
     "Porto",
     "lisbon",
     "porto",
     {},
     // Lisbon presents its snapshot web01\snap01 as a LUN.
     {e2e::kDemoSnapshotLunNote}},
};

/// The lines two captures of the same configuration share: all but the date (line 4), the manager
/// (line 6) and the system (line 7) of the header, the notes of the body (what the first capture could
/// not write, which the rebuilt system does not hold), and the two trailer lines.
std::vector<std::string> comparable_lines(std::vector<std::string> lines) {
  constexpr size_t kTrailerLines = 2;
  constexpr size_t kHeaderLines = 11;
  if (lines.size() < kHeaderLines + kTrailerLines) return lines;
  lines.resize(lines.size() - kTrailerLines);
  lines.erase(std::remove_if(lines.begin() + kHeaderLines, lines.end(),
                             [](const std::string& line) { return line.starts_with("! "); }),
              lines.end());
  lines.erase(lines.begin() + 5, lines.begin() + 7);
  lines.erase(lines.begin() + 3);
  return lines;
}

/// The console's warnings, in order, without their "\nWarning: ".
std::vector<std::string> warnings_of(const std::string& output) {
  std::vector<std::string> warnings;
  constexpr std::string_view kWarning = "\nWarning: ";
  for (size_t at = output.find(kWarning); at != std::string::npos; at = output.find(kWarning, at + 1)) {
    const size_t start = at + kWarning.size();
    warnings.push_back(output.substr(start, output.find('\n', start) - start));
  }
  return warnings;
}

class CaptureRoundTrip : public ::testing::TestWithParam<RoundTrip> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvix_capture_roundtrip_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
    fs::create_directory(folder_ / "original");
    fs::create_directory(folder_ / "rebuilt");
  }
  void TearDown() override { fs::remove_all(folder_); }

  /// Runs the commands after selecting the manager, without script delays or retries, in the test's folder.
  TolvixRun run(const std::string& address, std::vector<std::string> commands) {
    commands.insert(commands.begin(), {"SELECT MANAGER " + address + ":12301 " + GetParam().credentials,
                                       "SET OPTIONS NOCOMMAND_DELAY NORETRIES"});
    return run_tolvix(commands, {}, folder_.string());
  }

  /// Captures both systems into the subfolder and validates every step file written; the capture warns of
  /// exactly `notes`.
  void capture_both(const std::string& address, const std::string& subfolder,
                    const std::vector<std::string>& notes) {
    const RoundTrip& trip = GetParam();
    const TolvixRun captured =
        run(address, {"SELECT SYSTEM " + trip.source,
                      "CAPTURE CONFIGURATION " + subfolder + "/" + trip.source_stem +
                          ".txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME",
                      "SELECT SYSTEM " + trip.destination,
                      "CAPTURE CONFIGURATION " + subfolder + "/" + trip.destination_stem +
                          ".txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME"});
    ASSERT_EQ(0, captured.exit_code) << captured.output;
    EXPECT_EQ(std::string::npos, captured.output.find("Error")) << captured.output;
    EXPECT_EQ(notes, warnings_of(captured.output)) << captured.output;
    // Ten steps in all, four of them with nothing to hold.
    EXPECT_EQ(10u, count_of(captured.output, " complete and successful")) << captured.output;
    EXPECT_EQ(4u, count_of(captured.output, "determined that it was unnecessary.  File not generated."))
        << captured.output;
    ASSERT_EQ(step_files(trip), file_names(folder_ / subfolder));

    std::vector<std::string> validations;
    for (const std::string& name : step_files(trip))
      validations.push_back("CAPTURE VALIDATE " + subfolder + "/" + name);
    const TolvixRun validated = run(address, validations);
    EXPECT_EQ(step_files(trip).size(),
              count_of(validated.output, "\nUnmodified CAPTURE script between checksum start and end"))
        << validated.output;

    // Every line a capture writes passes the check of scripts.
    std::vector<std::string> check = {"--check"};
    for (const std::string& name : step_files(trip))
      check.push_back(subfolder + "/" + name);
    const TolvixRun checked = run_tolvix(check, {}, folder_.string());
    EXPECT_EQ(0, checked.exit_code);
    EXPECT_EQ("", checked.output);
  }

  fs::path folder_;
};

TEST_P(CaptureRoundTrip, ReplayedStepFilesRebuildSystemsThatCaptureTheSame) {
  const RoundTrip& trip = GetParam();
  {
    const e2e::SimServer source = sim_server(trip.source_options);
    ASSERT_TRUE(source.ready()) << source.ready_line();
    if (!trip.build_script.empty()) {
      const TolvixRun built = run(source.address(), {"FILE " + trip.build_script});
      ASSERT_EQ(0, built.exit_code) << built.output;
      ASSERT_EQ(std::string::npos, built.output.find("Error")) << built.output;
    }
    capture_both(source.address(), "original", trip.notes);
  }
  for (const auto& [name, expected] : trip.bodies)
    EXPECT_EQ(expected, body(folder_ / "original" / name)) << name;

  const e2e::SimServer replay = sim_server({"--state", kBlankState});
  ASSERT_TRUE(replay.ready()) << replay.ready_line();
  // Every step file is replayed; each sets ON_ERROR=HALT_ON_ERROR, so a failed command would end the run.
  const TolvixRun replayed = run(replay.address(), replay_commands(trip));
  ASSERT_EQ(0, replayed.exit_code) << replayed.output;
  ASSERT_EQ(std::string::npos, replayed.output.find("Error")) << replayed.output;

  capture_both(replay.address(), "rebuilt", {});
  for (const std::string& name : step_files(trip)) {
    const std::vector<std::string> original = read_lines(folder_ / "original" / name);
    const std::vector<std::string> rebuilt = read_lines(folder_ / "rebuilt" / name);
    EXPECT_EQ(comparable_lines(original), comparable_lines(rebuilt)) << name;
    ASSERT_LE(6u, rebuilt.size()) << name;
    EXPECT_EQ("! Manager: " + replay.address() + ":12301", rebuilt[5]) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(SourceAndDestination, CaptureRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& row) { return row.param.title; });

}  // namespace
