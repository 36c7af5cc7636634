// The capture of two systems (a DR source and its destination) that hold every name and setting a replay
// could lose or misread (tests/e2e/data/capture/every_case.json): names with parentheses that open or close
// nothing and names with balanced ones, names that come out as the name of another kind of object in their
// folder, a disk group and a DR group in folders below their roots, a snapshot presented as a LUN, renamed
// and commented hardware, a root folder's comment, a DR copy with settings of its own, one whose name meets
// a disk of the destination and a DR member without remote information, names and comments of blanks only.
//
// Each step file passes the check of scripts and validates; every note is said in a step file and on the
// console in the same words; the step files replay into the blank state to their end; and the rebuilt
// systems capture to the same command lines without a note, each note of the first capture matched by the
// rebuilt systems: the object absent, or there under its written name. The command lines are compared as a
// whole per system, not per step file: a disk whose DR membership was left out is a plain disk once rebuilt,
// so its lines move from Step1B and Step1C to Step1A. The one line that differs is the member the first
// capture had no remote information for: rebuilt, its copy exists, and its line names it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/sim_server.h"
#include "e2e/step_files.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace tolvix {
namespace {

namespace fs = std::filesystem;
using e2e::read_lines;

const std::string kState = std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/capture/every_case.json";
const std::string kBlankState = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/blank.json";

/// How a note of the first capture is matched by the capture of the rebuilt system.
enum class Match {
  Present,   // the text stands in one of its command lines: the object under its written name
  Absent,    // the text stands in none of its lines: the object, or the setting, is not there
  Extended,  // the text is a command line of the first capture that the second writes with more after it
};

struct Note {
  std::string text;
  Match match;
  std::string evidence;
};

// clang-format off
/// The source's notes in the order its capture says them: Step1A (the notes of LUNs among the LUNs, after
/// the virtual disks), then Step2.
const std::vector<Note> kCoimbraNotes = {
    {"disk group \"\\Disk Groups\\sub\\g\" written as \"\\Disk Groups\\g\": the command language cannot create its folder \"\\Disk Groups\\sub\\\"",
     Match::Present, "ADD DISK_GROUP \"\\Disk Groups\\g\""},
    {"folder \"\\Hosts\\\": COMMENT not captured: the root folders come with the system",
     Match::Absent, "Every host of the lab"},
    {"folder \"\\Data Replication\\far\\\" not captured: ADD FOLDER creates folders below \"\\Virtual Disks\\\" and \"\\Hosts\\\" only",
     Match::Absent, "\\Data Replication\\far"},
    {"folder \"\\Disk Groups\\sub\\\" not captured: ADD FOLDER creates folders below \"\\Virtual Disks\\\" and \"\\Hosts\\\" only",
     Match::Absent, "\\Disk Groups\\sub"},
    {"folder \"\\Hosts\\a:b\\\" left out: it would be written as \"\\Hosts\\ab\\\", the name of a host",
     Match::Absent, "ADD FOLDER \"\\Hosts\\ab\""},
    {"folder \"\\Hosts\\lab)\\\" written as \"\\Hosts\\lab\\\": the command language cannot type its name",
     Match::Present, "ADD FOLDER \"\\Hosts\\lab\""},
    {"folder \"\\Virtual Disks\\c:d\\\" left out: it would be written as \"\\Virtual Disks\\cd\\\", the name of a virtual disk",
     Match::Absent, "ADD FOLDER \"\\Virtual Disks\\cd\""},
    {"host \"\\Hosts\\(\" left out: its name is empty without the characters the command language cannot type",
     Match::Absent, "5000-1FE1-0031-0D01"},
    {"host \"\\Hosts\\a:b\\inner\" left out with its folder \"\\Hosts\\a:b\\\"",
     Match::Absent, "5000-1FE1-0031-0C01"},
    {"host \"\\Hosts\\db01)\" written as \"\\Hosts\\db01\": the command language cannot type its name",
     Match::Present, "ADD HOST \"\\Hosts\\db01\" "},
    {"host \"\\Hosts\\lab)\\h1\" written as \"\\Hosts\\lab\\h1\": the command language cannot type its name",
     Match::Present, "ADD HOST \"\\Hosts\\lab\\h1\" "},
    {"host \"\\Hosts\\p(q\" written as \"\\Hosts\\pq\": the command language cannot type its name",
     Match::Present, "ADD HOST \"\\Hosts\\pq\" "},
    {"virtual disk \"\\Virtual Disks\\e+f\" left out: it would be written as \"\\Virtual Disks\\ef\", the name of a container",
     Match::Absent, "ADD VDISK \"\\Virtual Disks\\ef\""},
    {"virtual disk \"\\Virtual Disks\\x(y\" written as \"\\Virtual Disks\\xy\": the command language cannot type its name",
     Match::Present, "ADD VDISK \"\\Virtual Disks\\xy\" "},
    {"LUN 2 of snapshot \"\\Virtual Disks\\web\\snap\" to host \"\\Hosts\\p(q\" not captured: a replay does not recreate snapshots, which hold the data of a moment",
     Match::Absent, "ADD LUN 2 "},
    {"controller \"\\Hardware\\Controller Enclosure\\Left\": COMMENT not captured: a replay does not change the hardware",
     Match::Absent, "controller"},
    {"One or more individual controllers have been renamed. A restore of the captured configuration will be unable to correctly rename them due to hardware configuration issues, so the user will have to rename them manually once the configuration has been restored.  Note that renaming controllers is merely an aesthetic issue and will not effect the functioning of your storage system.",
     Match::Absent, "renamed"},
    {"Original controller names were:", Match::Absent, "Original controller names"},
    {"\\Hardware\\Controller Enclosure\\Left", Match::Absent, "\\Hardware\\Controller Enclosure\\Left"},
    {"\\Hardware\\Controller Enclosure\\Controller B", Match::Absent, "\\Hardware\\Controller Enclosure\\Controller B"},
    {"disk shelf \"\\Hardware\\Rack 1\\Top shelf\": NAME not captured: a replay does not change the hardware",
     Match::Absent, "Top shelf"},
    {"disk shelf \"\\Hardware\\Rack 1\\Top shelf\": COMMENT not captured: a replay does not change the hardware",
     Match::Absent, "disk shelf"},
    {"disk \"\\Disk Groups\\Default Disk Group\\Disk 003\": COMMENT not captured: a replay does not change the hardware",
     Match::Absent, "Disk 003"},
    {"DR group \"\\Data Replication\\far\\d:r\" written as \"\\Data Replication\\dr\": the command language cannot create its folder \"\\Data Replication\\far\\\"",
     Match::Present, "ADD DR_GROUP \"\\Data Replication\\dr\" "},
    {"destination virtual disk \"\\Virtual Disks\\DR\\rep1\": COMMENT not captured: a replayed DR group makes its copies from their source disks",
     Match::Absent, "destination virtual disk"},
    {"destination virtual disk \"\\Virtual Disks\\DR\\rep1\": OS_UNIT_ID not captured: a replayed DR group makes its copies from their source disks",
     Match::Absent, "OS_UNIT_ID"},
    {"destination virtual disk \"\\Virtual Disks\\DR\\rep1\": WRITECACHE not captured: a replayed DR group makes its copies from their source disks",
     Match::Absent, "WRITECACHE not captured"},
    {"destination virtual disk \"\\Virtual Disks\\DR\\rep1\": WORLD_WIDE_LUN_NAME not captured: a replayed DR group makes its copies from their source disks",
     Match::Absent, "WORLD_WIDE_LUN_NAME"},
    {"member virtual disk \"\\Virtual Disks\\rep2\" of DR group \"\\Data Replication\\far\\d:r\" left out with its destination virtual disk \"\\Virtual Disks\\copy,2\"",
     Match::Absent, "rep2\\ACTIVE"},
    {"member virtual disk \"\\Virtual Disks\\rep3\" of DR group \"\\Data Replication\\far\\d:r\": DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY not captured: a DR error hides its destination virtual disk (remote vdisk id)",
     Match::Extended, "SET DR_GROUP \"\\Data Replication\\dr\" ADD_VDISK=\"\\Virtual Disks\\rep3\\ACTIVE\""},
};

/// The destination's notes, all in its Step3.
const std::vector<Note> kEvoraNotes = {
    {"virtual disk \"\\Virtual Disks\\copy,2\" left out: it would be written as \"\\Virtual Disks\\copy2\", the name of another virtual disk",
     Match::Absent, "copy,2"},
    {"LUN 6 of virtual disk \"\\Virtual Disks\\copy,2\" left out with its virtual disk",
     Match::Absent, "ADD LUN 6 "},
};
// clang-format on

/// The lines of every step file a capture wrote for one system (the file name without its step and
/// extension as `stem`), in step order.
std::vector<std::string> step_file_lines(const fs::path& folder, const std::string& stem,
                                         const std::string& extension) {
  std::vector<std::string> lines;
  for (const char* step : {"Step1A", "Step1B", "Step1C", "Step2", "Step3"}) {
    const fs::path file = folder / (stem + "_" + step + extension);
    if (!fs::exists(file)) continue;
    const std::vector<std::string> read = read_lines(file);
    lines.insert(lines.end(), read.begin(), read.end());
  }
  return lines;
}

std::vector<std::string> command_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> commands;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(commands),
               [](const std::string& line) { return !line.starts_with("!"); });
  std::sort(commands.begin(), commands.end());
  return commands;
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

std::vector<std::string> texts_of(const std::vector<Note>& notes) {
  std::vector<std::string> texts;
  for (const Note& note : notes)
    texts.push_back(note.text);
  return texts;
}

bool holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

/// Each note of the first capture matched by the second's lines of the system, and the command lines of the
/// two captures alike but for the lines a note says the second extends.
void expect_matched(const std::vector<Note>& notes, const std::vector<std::string>& first,
                    const std::vector<std::string>& second) {
  std::vector<std::string> first_commands = command_lines(first);
  std::vector<std::string> second_commands = command_lines(second);
  for (const Note& note : notes) {
    SCOPED_TRACE(note.text);
    switch (note.match) {
      case Match::Present:
        EXPECT_TRUE(holds(second_commands, note.evidence)) << note.evidence;
        break;
      case Match::Absent:
        EXPECT_FALSE(holds(second, note.evidence)) << note.evidence;
        break;
      case Match::Extended: {
        const auto original = std::find(first_commands.begin(), first_commands.end(), note.evidence);
        const auto extended =
            std::find_if(second_commands.begin(), second_commands.end(),
                         [&](const auto& line) { return line.starts_with(note.evidence + " "); });
        ASSERT_NE(first_commands.end(), original);
        ASSERT_NE(second_commands.end(), extended);
        first_commands.erase(original);
        second_commands.erase(extended);
        break;
      }
    }
  }
  EXPECT_EQ(first_commands, second_commands);
}

class EveryCaseCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "run.2");
    fs::create_directories(folder_ / "rebuilt" / "run.2");
  }

  /// Runs the commands after selecting the manager, without script delays or retries, in the test's folder.
  TolvixRun run(const std::string& address, std::vector<std::string> commands, std::string_view input = {}) {
    commands.insert(commands.begin(), {"SELECT MANAGER " + address + " USERNAME=capture PASSWORD=roundtrip",
                                       "SET OPTIONS NOCOMMAND_DELAY NORETRIES"});
    return run_tolvix(commands, input, folder_.string());
  }

  /// Captures both systems, the source to ./`prefix`coimbra.txt, the destination to `prefix`run.2/evora (a
  /// folder whose name holds a dot, a file name that holds none).
  TolvixRun capture_both(const std::string& address, const std::string& prefix) {
    return run(address,
               {"SELECT SYSTEM Coimbra",
                "CAPTURE CONFIGURATION ./" + prefix + "coimbra.txt SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME",
                "SELECT SYSTEM Evora",
                "CAPTURE CONFIGURATION " + prefix + "run.2/evora SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME"});
  }

  /// The step files one capture wrote, as paths from the test's folder.
  std::vector<std::string> written(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const char* step : {"Step1A", "Step1B", "Step1C", "Step2", "Step3"}) {
      for (const std::string& name :
           {prefix + "coimbra_" + step + ".txt", prefix + "run.2/evora_" + std::string(step)}) {
        if (fs::exists(folder_ / name)) names.push_back(name);
      }
    }
    return names;
  }

  ScratchFolder scratch_{"tolvix_capture_every_case"};
  fs::path folder_{scratch_.path()};
};

TEST_F(EveryCaseCapture, EveryLineIsProvedEveryOmissionSaidAndTheRebuiltSystemsCaptureTheSame) {
  {
    const e2e::SimServer source({"--state", kState}, "tolvix-capture-every-case");
    ASSERT_TRUE(source.ready()) << source.ready_line();
    const TolvixRun captured = capture_both(source.address(), "");
    ASSERT_EQ(0, captured.exit_code) << captured.output;
    EXPECT_EQ(std::string::npos, captured.output.find("Error")) << captured.output;
    std::vector<std::string> expected = texts_of(kCoimbraNotes);
    const std::vector<std::string> destination = texts_of(kEvoraNotes);
    expected.insert(expected.end(), destination.begin(), destination.end());
    EXPECT_EQ(expected, warnings_of(captured.output)) << captured.output;
  }
  // The step file names split the file's own name at its first dot; the folders before it stay whole.
  const std::vector<std::string> files = written("");
  EXPECT_EQ((std::vector<std::string>{"coimbra_Step1A.txt", "run.2/evora_Step1A", "coimbra_Step1B.txt",
                                      "coimbra_Step1C.txt", "coimbra_Step2.txt", "run.2/evora_Step3"}),
            files);
  // Each note stands in a step file too, in the same words.
  const std::vector<std::string> coimbra = step_file_lines(folder_, "coimbra", ".txt");
  const std::vector<std::string> evora = step_file_lines(folder_ / "run.2", "evora", "");
  for (const Note& note : kCoimbraNotes)
    EXPECT_TRUE(holds(coimbra, "! " + note.text)) << note.text;
  for (const Note& note : kEvoraNotes)
    EXPECT_TRUE(holds(evora, "! " + note.text)) << note.text;

  // Every line passes the check of scripts, and every file validates.
  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), files.begin(), files.end());
  const TolvixRun checked = run_tolvix(check, {}, folder_.string());
  EXPECT_EQ(0, checked.exit_code) << checked.output;
  EXPECT_EQ("", checked.output);

  const e2e::SimServer replay({"--state", kBlankState}, "tolvix-capture-every-case");
  ASSERT_TRUE(replay.ready()) << replay.ready_line();
  std::vector<std::string> validations;
  for (const std::string& file : files)
    validations.push_back("CAPTURE VALIDATE " + file);
  const TolvixRun validated = run(replay.address(), validations);
  EXPECT_EQ(files.size(),
            e2e::count_of(validated.output, "\nUnmodified CAPTURE script between checksum start and end"))
      << validated.output;

  // An uninitialized system is not captured: nothing is asked, written or removed.
  std::ofstream(folder_ / "blank_Step1A.txt") << "! an earlier capture\n";
  const TolvixRun uninitialized =
      run(replay.address(),
          {"SELECT SYSTEM \"Uninitialized Storage System [5000-1FE1-5110-0A00]\"",
           "CAPTURE CONFIGURATION blank.txt", "SET OPTIONS ON_ERROR=EXIT_ON_ERROR",
           "CAPTURE CONFIGURATION blank.txt"},
          "Yes\n");
  EXPECT_EQ(1, uninitialized.exit_code);
  EXPECT_EQ(2u, e2e::count_of(uninitialized.output,
                              "> CAPTURE CONFIGURATION blank.txt\n\nError: Cannot "
                              "capture an uninitialized storage system"))
      << uninitialized.output;
  EXPECT_EQ(std::string::npos, uninitialized.output.find("already exist")) << uninitialized.output;
  EXPECT_EQ((std::vector<std::string>{"! an earlier capture"}), read_lines(folder_ / "blank_Step1A.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "blank_Step1B.txt"));

  // Every step file sets ON_ERROR=HALT_ON_ERROR: the replay reaches its end only if no line is refused.
  const TolvixRun replayed =
      run(replay.address(),
          {"SELECT SYSTEM \"Uninitialized Storage System [5000-1FE1-5110-0A00]\"", "FILE coimbra_Step1A.txt",
           "SELECT SYSTEM \"Uninitialized Storage System [5000-1FE1-5110-0B00]\"", "FILE run.2/evora_Step1A",
           "SELECT SYSTEM Coimbra", "FILE coimbra_Step1B.txt", "FILE coimbra_Step1C.txt",
           "FILE coimbra_Step2.txt", "SELECT SYSTEM Evora", "FILE run.2/evora_Step3", "LS HOST"});
  ASSERT_EQ(0, replayed.exit_code) << replayed.output;
  EXPECT_EQ(std::string::npos, replayed.output.find("Error")) << replayed.output;
  EXPECT_NE(std::string::npos, replayed.output.find("\nEvora> LS HOST\n")) << replayed.output;

  const TolvixRun recaptured = capture_both(replay.address(), "rebuilt/");
  ASSERT_EQ(0, recaptured.exit_code) << recaptured.output;
  EXPECT_EQ(std::string::npos, recaptured.output.find("Error")) << recaptured.output;
  EXPECT_EQ(std::string::npos, recaptured.output.find("Warning")) << recaptured.output;
  {
    SCOPED_TRACE("Coimbra");
    expect_matched(kCoimbraNotes, coimbra, step_file_lines(folder_ / "rebuilt", "coimbra", ".txt"));
  }
  {
    SCOPED_TRACE("Evora");
    expect_matched(kEvoraNotes, evora, step_file_lines(folder_ / "rebuilt" / "run.2", "evora", ""));
  }
}

}  // namespace
}  // namespace tolvix
