// Captures that always replay: helmgate-sim holds a system whose names and comments other tools made (a
// double quote, control characters, characters the name check refuses, comments over 128 characters,
// names that come out empty, too long or equal to another). The capture writes what its replay can type,
// says every change in the step file and on the console in the same words, and the step file replays into
// the blank state to its end; the rebuilt system captures to the same command lines without a note.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/sim_server.h"
#include "e2e/step_files.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace tolvix {
namespace {

namespace fs = std::filesystem;
using e2e::count_of;
using e2e::read_lines;

const std::string kOddState = std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/capture/odd_values.json";
const std::string kBlankState = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/blank.json";

// clang-format off
/// The body of the Step1A file: every note before the line it concerns, or where the line would stand; the
/// LUNs, with their notes, after the virtual disks and containers.
const std::string kStep1aBody =
    "! system \"Sin:tra\" written as \"Sintra\": the command language cannot type its name\n"
    "ADD SYSTEM \"Sintra\" DEVICE_COUNT=8 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE COMMENT=\"Odd values from other tools\"\n"
    "SELECT SYSTEM \"Sintra\"\n"
    "! disk group \"\\Disk Groups\\Fast tier for the nightly batch runs\" left out: its name is longer than 32 characters\n"
    "! disk group \"\\Disk Groups\\Bu|lk\" written as \"\\Disk Groups\\Bulk\": the command language cannot type its name\n"
    "ADD DISK_GROUP \"\\Disk Groups\\Bulk\" DEVICE_COUNT=8 SPARE_POLICY=NONE DISKGROUP_DISKTYPE=NEARONLINE OCCUPANCY_ALARM=90\n"
    "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" OCCUPANCY_ALARM=95\n"
    "! COMMENT of disk group \"\\Disk Groups\\Default Disk Group\" cut to 128 characters (the server holds 211)\n"
    "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" COMMENT=\"Primary pool of the lab holding every database volume and the scratch space; kept at single sparing since the disks were replace\"\n"
    "! folder \"\\Hosts\\Te:am\\\" written as \"\\Hosts\\Team\\\": the command language cannot type its name\n"
    "ADD FOLDER \"\\Hosts\\Team\" COMMENT=\"Web team\"\n"
    "! folder \"\\Virtual Disks\\%%\\\" left out: its name is empty without the characters the command language cannot type\n"
    "! host \"\\Hosts\\Te:am\\web\\x0101\" written as \"\\Hosts\\Team\\web01\": the command language cannot type its name\n"
    "ADD HOST \"\\Hosts\\Team\\web01\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0025-0C10\n"
    "! host \"\\Hosts\\db,01\" left out: it would be written as \"\\Hosts\\db01\", the name of another host\n"
    "! COMMENT of host \"\\Hosts\\db01\" cut to 128 characters (the server holds 192)\n"
    "ADD HOST \"\\Hosts\\db01\" IP=10.0.0.11 OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0025-0A60 COMMENT=\"Database server of the billing cluster moved from the old array last year; its second adapter is cabled to fabric B and zoned wi\"\n"
    "! host \"\\Hosts\\o\\x22brien\" written as \"\\Hosts\\obrien\": the command language cannot type its name\n"
    "ADD HOST \"\\Hosts\\obrien\" OPERATING_SYSTEM=WINDOWS WORLD_WIDE_NAME=5000-1FE1-0025-0B10\n"
    "! virtual disk \"\\Virtual Disks\\%%\\tmp01\" left out with its folder \"\\Virtual Disks\\%%\\\"\n"
    "! virtual disk \"\\Virtual Disks\\a+b\" written as \"\\Virtual Disks\\ab\": the command language cannot type its name\n"
    "ADD VDISK \"\\Virtual Disks\\ab\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=10 REDUNDANCY=VRAID1 WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT NOPREFERRED_PATH WAIT_FOR_COMPLETION\n"
    "! virtual disk \"\\Virtual Disks\\batch01\" left out with its disk group \"\\Disk Groups\\Fast tier for the nightly batch runs\"\n"
    "ADD VDISK \"\\Virtual Disks\\logs\" DISK_GROUP=\"\\Disk Groups\\Bulk\" SIZE=5 REDUNDANCY=VRAID1 WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT NOPREFERRED_PATH WAIT_FOR_COMPLETION COMMENT=\"Logs rotated weekly kept 90 days\"\n"
    "! container \"\\Virtual Disks\\sp%are\" written as \"\\Virtual Disks\\spare\": the command language cannot type its name\n"
    "ADD CONTAINER \"\\Virtual Disks\\spare\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=10 REDUNDANCY=VRAID1\n"
    "! LUN 2 of virtual disk \"\\Virtual Disks\\a+b\" left out with its host \"\\Hosts\\db,01\"\n"
    "ADD LUN 1 VDISK=\"\\Virtual Disks\\ab\\ACTIVE\" HOST=\"\\Hosts\\obrien\"\n"
    "! LUN 3 of virtual disk \"\\Virtual Disks\\batch01\" left out with its virtual disk\n"
    "ADD LUN 4 VDISK=\"\\Virtual Disks\\logs\\ACTIVE\" HOST=\"\\Hosts\\Team\\web01\"\n";
// clang-format on

/// The lines after the options line, up to the trailer.
std::vector<std::string> body_lines(const fs::path& path) {
  const std::vector<std::string> lines = read_lines(path);
  if (lines.size() < 13) return {};
  return std::vector<std::string>(lines.begin() + 11, lines.end() - 2);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

/// The notes of a body, in order, without their "! ".
std::vector<std::string> notes_of(const std::string& body) {
  std::vector<std::string> notes;
  for (size_t start = 0; start < body.size();) {
    const size_t end = body.find('\n', start);
    if (body.compare(start, 2, "! ") == 0) notes.push_back(body.substr(start + 2, end - start - 2));
    start = end + 1;
  }
  return notes;
}

std::vector<std::string> command_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> commands;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] != '!') commands.push_back(line);
  }
  return commands;
}

class ReplayableCapture : public ::testing::Test {
 protected:
  /// Runs the commands after selecting the manager, without script delays or retries, in the test's folder.
  TolvixRun run(const std::string& address, std::vector<std::string> commands) {
    commands.insert(commands.begin(), {"SELECT MANAGER " + address + " USERNAME=capture PASSWORD=roundtrip",
                                       "SET OPTIONS NOCOMMAND_DELAY NORETRIES"});
    return run_tolvix(commands, {}, scratch_.path());
  }

  ScratchFolder scratch_{"tolvix_capture_replayable"};
  fs::path folder_{scratch_.path()};
};

TEST_F(ReplayableCapture, EveryChangeIsSaidTwiceAndTheStepFileReplaysToItsEnd) {
  {
    const e2e::SimServer source({"--state", kOddState}, "tolvix-capture-replayable");
    ASSERT_TRUE(source.ready()) << source.ready_line();
    const TolvixRun captured =
        run(source.address(), {"SELECT SYSTEM Sin:tra", "CAPTURE CONFIGURATION sintra.txt"});
    ASSERT_EQ(0, captured.exit_code) << captured.output;
    EXPECT_EQ(kStep1aBody, joined(body_lines(folder_ / "sintra_Step1A.txt")));

    // On the console the same words follow the step's progress dots, one warning each.
    std::string warnings;
    for (const std::string& note : notes_of(kStep1aBody))
      warnings += "\nWarning: " + note;
    // A dot for each object Step1A reads: 18 of the configuration, 4 root folders, a disk shelf, a cabinet
    // and 28 disks.
    const std::string step_1a = "\nGenerating file sintra_Step1A.txt\n" + std::string(52, '.') + warnings +
                                "\n    CAPTURE CONFIGURATION Step1A complete and successful\nGenerating file "
                                "sintra_Step1B.txt";
    EXPECT_NE(std::string::npos, captured.output.find(step_1a)) << captured.output;
    EXPECT_EQ(notes_of(kStep1aBody).size(), count_of(captured.output, "\nWarning: ")) << captured.output;
    const TolvixRun validated = run(source.address(), {"CAPTURE VALIDATE sintra_Step1A.txt"});
    EXPECT_NE(std::string::npos,
              validated.output.find("\nUnmodified CAPTURE script between checksum start and end"));
  }

  const e2e::SimServer replay({"--state", kBlankState}, "tolvix-capture-replayable");
  ASSERT_TRUE(replay.ready()) << replay.ready_line();
  // The step file halts on the first line its replay refuses: the run reaches its last line only if none is.
  const TolvixRun replayed =
      run(replay.address(), {"SELECT SYSTEM \"Uninitialized Storage System [5000-1FE1-5110-0A00]\"",
                             "FILE sintra_Step1A.txt", "LS HOST"});
  ASSERT_EQ(0, replayed.exit_code) << replayed.output;
  EXPECT_EQ(std::string::npos, replayed.output.find("Error")) << replayed.output;
  EXPECT_NE(
      std::string::npos,
      replayed.output.find("\nSintra> LS HOST\n\nHosts available on this Cell:\n  \\Hosts\\Team\\web01\n  "
                           "\\Hosts\\db01\n  \\Hosts\\obrien"))
      << replayed.output;

  fs::create_directory(folder_ / "rebuilt");
  const TolvixRun recaptured =
      run(replay.address(), {"SELECT SYSTEM Sintra", "CAPTURE CONFIGURATION rebuilt/sintra.txt"});
  ASSERT_EQ(0, recaptured.exit_code) << recaptured.output;
  EXPECT_EQ(std::string::npos, recaptured.output.find("Warning")) << recaptured.output;
  const std::vector<std::string> rebuilt = body_lines(folder_ / "rebuilt/sintra_Step1A.txt");
  EXPECT_EQ(command_lines(rebuilt), rebuilt);
  EXPECT_EQ(command_lines(body_lines(folder_ / "sintra_Step1A.txt")), rebuilt);
}

TEST_F(ReplayableCapture, WithoutAFileNameEachChangeIsSaidOnce) {
  const e2e::SimServer source({"--state", kOddState}, "tolvix-capture-replayable");
  ASSERT_TRUE(source.ready()) << source.ready_line();
  const TolvixRun captured = run(source.address(), {"SELECT SYSTEM Sin:tra", "CAPTURE CONFIGURATION"});
  ASSERT_EQ(0, captured.exit_code) << captured.output;
  EXPECT_NE(std::string::npos, captured.output.find("SET OPTIONS ON_ERROR=HALT_ON_ERROR\n" + kStep1aBody))
      << captured.output;
  EXPECT_EQ(std::string::npos, captured.output.find("Warning")) << captured.output;
  for (const std::string& note : notes_of(kStep1aBody))
    EXPECT_EQ(1u, count_of(captured.output, note)) << note;
}

}  // namespace
}  // namespace tolvix
