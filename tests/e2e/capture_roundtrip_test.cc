// The capture round trip: a configuration built on helmgate-sim is captured to step files, the step files
// are replayed on a second server whose systems are not yet initialized, and the rebuilt systems capture
// to the same step files.
//
// What the comparison leaves out, and why: header line 4 holds the capture date, line 6 the manager's
// address (the second server listens on an address of its own) and line 7 the system's name; they say
// which capture wrote the file, not what it holds. The two trailer lines are left out with them: the end
// line's checksum covers the header too. Ids, disk assignments and the world wide LUN names the server
// generates never appear in the step files (SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME keeps only the one chosen
// by hand), so everything else must match byte for byte.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kDataFolder = std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/capture/";
const std::string kBraga = "Uninitialized Storage System [5000-1FE1-5110-0A00]";
const std::string kFaro = "Uninitialized Storage System [5000-1FE1-5110-0B00]";

/// helmgate-sim with the state of two uninitialized systems, on port 12301 of its own loopback address;
/// stopped when the object goes. Changes live in the server's memory only.
e2e::SimServer two_uninitialized_systems() {
  return e2e::SimServer({"--state", kDataFolder + "two_uninitialized.json"}, "tolvix-capture-roundtrip");
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  return lines;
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

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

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
    "SET HOST \"\\Hosts\\Cluster\\node1\" ADD_WORLD_WIDE_NAME=5000-1FE1-0020-0A02\n"
    "SET HOST \"\\Hosts\\Cluster\\node1\" ADD_WORLD_WIDE_NAME=5000-1FE1-0020-0A03\n"
    "ADD HOST \"\\Hosts\\Cluster\\node2\" OPERATING_SYSTEM=WINDOWS WORLD_WIDE_NAME=5000-1FE1-0020-0B01\n"
    "ADD HOST \"\\Hosts\\backup01\" IP=10.2.0.50 OPERATING_SYSTEM=CUSTOM=00000000-0000000F "
    "WORLD_WIDE_NAME=5000-1FE1-0020-0C01\n"
    "SET HOST \"\\Hosts\\backup01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0020-0C02\n"
    "ADD VDISK \"\\Virtual Disks\\Prod\\app01\" DISK_GROUP=\"\\Disk Groups\\Main\" SIZE=10 REDUNDANCY=VRAID1 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE WRITE_PROTECT PREFERRED_PATH=PATH_A_FAILOVER "
    "WAIT_FOR_COMPLETION\n"
    "SET VDISK \"\\Virtual Disks\\Prod\\app01\" WORLD_WIDE_LUN_NAME=6005-08B4-0001-4D8A-0000-7000-0000-0A01\n"
    "ADD LUN 3 VDISK=\"\\Virtual Disks\\Prod\\app01\\ACTIVE\" HOST=\"\\Hosts\\Cluster\\node1\"\n"
    "ADD VDISK \"\\Virtual Disks\\archive01\" DISK_GROUP=\"\\Disk Groups\\Bulk\" SIZE=50 REDUNDANCY=VRAID0 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED NOREAD_CACHE NOWRITE_PROTECT PREFERRED_PATH=PATH_B_BOTH "
    "WAIT_FOR_COMPLETION COMMENT=\"Monthly archive\"\n"
    "ADD LUN 4 VDISK=\"\\Virtual Disks\\archive01\\ACTIVE\" HOST=\"\\Hosts\\backup01\"\n"
    "ADD VDISK \"\\Virtual Disks\\scratch\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=2 REDUNDANCY=VRAID0 "
    "WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT OS_UNIT_ID=300 NOPREFERRED_PATH "
    "WAIT_FOR_COMPLETION\n"
    "ADD CONTAINER \"\\Virtual Disks\\Prod\\spare01\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=10 "
    "REDUNDANCY=VRAID1\n"
    "SET VDISK \"\\Virtual Disks\\Prod\\spare01\" COMMENT=\"For clones\"\n";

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

const std::set<std::string> kStepFiles = {"braga_Step1A.txt", "braga_Step1B.txt", "braga_Step1C.txt",
                                          "braga_Step2.txt",  "faro_Step1A.txt",  "faro_Step3.txt"};

/// The replay order of a source system and its DR destination, each step on the system it rebuilds:
/// Braga's Step1A on the first uninitialized system (its ADD SYSTEM initializes it), Faro's Step1A on the
/// other one, so that the destination and its disk group "Replicas" exist before Braga's Step2 names them;
/// then Braga's Step1B, Step1C and Step2, the replicated disks, their LUNs and the DR group that makes the
/// copies on Faro; last Faro's Step3, which presents those copies. Faro's Step1B, Step1C and Step2 are not
/// replayed because the capture wrote none: Faro is the source of no replication, so those steps had nothing
/// to hold. Braga holds no copies, so it has no Step3.
const std::vector<std::string> kReplayCommands = {"SELECT SYSTEM \"" + kBraga + "\"",
                                                  "FILE original/braga_Step1A.txt",
                                                  "SELECT SYSTEM \"" + kFaro + "\"",
                                                  "FILE original/faro_Step1A.txt",
                                                  "SELECT SYSTEM Braga",
                                                  "FILE original/braga_Step1B.txt",
                                                  "FILE original/braga_Step1C.txt",
                                                  "FILE original/braga_Step2.txt",
                                                  "SELECT SYSTEM Faro",
                                                  "FILE original/faro_Step3.txt"};

/// The lines two captures of the same configuration share: all but the date (line 4), the manager
/// (line 6) and the system (line 7) of the header, and the two trailer lines.
std::vector<std::string> comparable_lines(std::vector<std::string> lines) {
  constexpr size_t kTrailerLines = 2;
  if (lines.size() < 7 + kTrailerLines) return lines;
  lines.resize(lines.size() - kTrailerLines);
  lines.erase(lines.begin() + 5, lines.begin() + 7);
  lines.erase(lines.begin() + 3);
  return lines;
}

class CaptureRoundTrip : public ::testing::Test {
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
    commands.insert(commands.begin(),
                    {"SELECT MANAGER " + address + ":12301 USERNAME=capture PASSWORD=roundtrip",
                     "SET OPTIONS NOCOMMAND_DELAY NORETRIES"});
    return run_tolvix(commands, {}, folder_.string());
  }

  /// Captures both systems into the subfolder and validates every step file written.
  void capture_both(const std::string& address, const std::string& subfolder) {
    const TolvixRun captured =
        run(address, {"SELECT SYSTEM Braga",
                      "CAPTURE CONFIGURATION " + subfolder + "/braga.txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME",
                      "SELECT SYSTEM Faro",
                      "CAPTURE CONFIGURATION " + subfolder + "/faro.txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME"});
    ASSERT_EQ(0, captured.exit_code) << captured.output;
    EXPECT_EQ(std::string::npos, captured.output.find("Error")) << captured.output;
    // Ten steps in all; Braga has no replicated copies (Step3), Faro is the source of nothing (1B, 1C, 2).
    EXPECT_EQ(10u, count_of(captured.output, " complete and successful")) << captured.output;
    EXPECT_EQ(4u, count_of(captured.output, "determined that it was unnecessary.  File not generated."))
        << captured.output;
    ASSERT_EQ(kStepFiles, file_names(folder_ / subfolder));

    std::vector<std::string> validations;
    for (const std::string& name : kStepFiles)
      validations.push_back("CAPTURE VALIDATE " + subfolder + "/" + name);
    const TolvixRun validated = run(address, validations);
    EXPECT_EQ(kStepFiles.size(),
              count_of(validated.output, "\nUnmodified CAPTURE script between checksum start and end"))
        << validated.output;

    // Every line a capture writes passes the check of scripts.
    std::vector<std::string> check = {"--check"};
    for (const std::string& name : kStepFiles)
      check.push_back(subfolder + "/" + name);
    const TolvixRun checked = run_tolvix(check, {}, folder_.string());
    EXPECT_EQ(0, checked.exit_code);
    EXPECT_EQ("", checked.output);
  }

  fs::path folder_;
};

TEST_F(CaptureRoundTrip, ReplayedStepFilesRebuildSystemsThatCaptureTheSame) {
  {
    const e2e::SimServer source = two_uninitialized_systems();
    ASSERT_TRUE(source.ready()) << source.ready_line();
    const TolvixRun built = run(source.address(), {"FILE " + kDataFolder + "build_configuration.txt"});
    ASSERT_EQ(0, built.exit_code) << built.output;
    ASSERT_EQ(std::string::npos, built.output.find("Error")) << built.output;
    capture_both(source.address(), "original");
  }
  EXPECT_EQ(kBragaStep1A, body(folder_ / "original/braga_Step1A.txt"));
  EXPECT_EQ(kBragaStep1B, body(folder_ / "original/braga_Step1B.txt"));
  EXPECT_EQ(kBragaStep1C, body(folder_ / "original/braga_Step1C.txt"));
  EXPECT_EQ(kBragaStep2, body(folder_ / "original/braga_Step2.txt"));
  EXPECT_EQ(kFaroStep1A, body(folder_ / "original/faro_Step1A.txt"));
  EXPECT_EQ(kFaroStep3, body(folder_ / "original/faro_Step3.txt"));

  const e2e::SimServer replay = two_uninitialized_systems();
  ASSERT_TRUE(replay.ready()) << replay.ready_line();
  // Every step file is replayed; each sets ON_ERROR=HALT_ON_ERROR, so a failed command would end the run.
  const TolvixRun replayed = run(replay.address(), kReplayCommands);
  ASSERT_EQ(0, replayed.exit_code) << replayed.output;
  ASSERT_EQ(std::string::npos, replayed.output.find("Error")) << replayed.output;

  capture_both(replay.address(), "rebuilt");
  for (const std::string& name : kStepFiles) {
    const std::vector<std::string> original = read_lines(folder_ / "original" / name);
    const std::vector<std::string> rebuilt = read_lines(folder_ / "rebuilt" / name);
    EXPECT_EQ(comparable_lines(original), comparable_lines(rebuilt)) << name;
    ASSERT_LE(6u, rebuilt.size()) << name;
    EXPECT_EQ("! Manager: " + replay.address() + ":12301", rebuilt[5]) << name;
  }
}

}  // namespace
