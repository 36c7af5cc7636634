// Regression runs and capture validation as their users meet them: the real program records a session
// at its prompt, replays the reference, reports an edited one, and validates step files. None of these
// needs a management server.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture/checksum.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace tolvix {

namespace {

// Starts the real program through run_tolvix and compares its complete output, and the reference
// file it wrote, with text put together from the constants below. capture_session() records one
// fixed session into reference_, and the replay tests run that file again, unchanged or edited, so
// the recording has to come first. Lines given as arguments or replayed from a reference are
// echoed by the program, while lines read from standard input are not, which is why expected texts
// hold bare prompts. The validation tests use the same scratch folder for step files with a
// checksum trailer.
const std::string kBannerText(kBanner);
const std::string kPrompt = "\nNoSystemSelected> ";
const std::string kCapturePrompt = "\nRegressionTest> ";
const std::string kEndOfInput = "\nError: Input stream error:\n       Success";
const std::string kPressReturn = "\n\nPress return to exit";
const std::string kIncomplete = "\nError: Incomplete command";
// The options in force while a capture runs. They stay set after it ends:
// TestDuringACaptureIsRefused still reads them back at the normal prompt.
const std::string kCaptureOptions =
    "\nOptions:\n    NOCOMMAND_DELAY\n    DISPLAY_WIDTH = 2048\n    ON_ERROR = CONTINUE\n"
    "    RETRIES = 4 (minutes)\n    SAFE_DELETE";
// Texts only: no command of these sessions reaches a manager (LS VDISK stops for want of a system), so
// nothing connects to this address.
const std::string kManagerShown = "\nManager IP address 127.0.9.1:12301\nUsername: admin, password specified";
// The mask has a fixed eight stars, so the seven characters typed here do not show their length.
const std::string kSelectTyped = "SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=Wint3r!";
const std::string kSelectMasked = "SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********";

// What a replay prints for a recorded command whose output matches: the echo alone. The command's
// own output is withheld, and a difference report follows the echo if the two sides disagree.
std::string replayed(const std::string& command) {
  return "\nRegressionTest> " + command + "\n";
}

/// What HELP prints, as the program itself prints it.
std::string help_text() {
  const TolvixRun run = run_tolvix({"HELP"});
  // Cuts off the banner and the echoed HELP line. If the output were shorter than that, substr
  // would throw and the calling test would fail.
  return run.output.substr(kBannerText.size() + std::string(kPrompt + "HELP\n").size());
}

class RegressionRunTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the content is on disk before a
  // program run reads it. An existing file is replaced, which the test of the edited reference
  // relies on.
  void write_file(const std::string& path, const std::string& content) const {
    std::ofstream(path, std::ios::binary) << content;
  }

  /// Records the offline session at the prompt; returns what the terminal showed after the banner.
  std::string capture_session() {
    // ADD and LS VDISK fail on purpose so that the reference holds error texts too. The exit code
    // is still 0, because the capture runs under ON_ERROR = CONTINUE.
    const TolvixRun run =
        run_tolvix({}, "REGRESSION CAPTURE " + reference_ + "\nSHOW OPTIONS\nHELP\n" + kSelectTyped +
                           "\nLS MANAGER\nADD\nLS VDISK\n" + "REGRESSION CAPTURE EXIT\nEXIT\n");
    EXPECT_EQ(0, run.exit_code);
    return run.output.substr(kBannerText.size());
  }

  ScratchFolder scratch_{"tolvix-e2e-regression"};
  // Members are initialized in the order of their declaration: directory_ reads scratch_, and
  // reference_ reads directory_, so these three lines must keep their order.
  const std::string directory_ = scratch_.path();
  const std::string reference_ = directory_ + "/session.ref";
};

TEST_F(RegressionRunTest, CaptureAtThePromptWritesTheReference) {
  const std::string help = help_text();
  // Every command but the first and the last is typed at the capture's prompt; its output goes to the file.
  std::string prompts = kPrompt;
  // Nine lines are typed; without REGRESSION CAPTURE and the final EXIT, seven are left,
  // REGRESSION CAPTURE EXIT among them.
  for (int command = 0; command < 7; ++command)
    prompts += kCapturePrompt;
  EXPECT_EQ(prompts + kPrompt, capture_session());
  // An entry is a newline, "> ", the command and a newline, then the output, which brings its own
  // leading newline. SELECT prints nothing, so its entry is directly followed by the next one.
  EXPECT_EQ("\n> SHOW OPTIONS\n" + kCaptureOptions + "\n> HELP\n" + help + "\n> " + kSelectMasked + "\n" +
                "\n> LS MANAGER\n" + kManagerShown + "\n> ADD\n" + kIncomplete + "\n> LS VDISK\n" +
                "\nError: Command not valid until a system is selected (SELECT SYSTEM)" +
                "\n> REGRESSION CAPTURE EXIT\n",
            file_text(reference_));
}

TEST_F(RegressionRunTest, ReplayOfTheCaptureFindsNoDifference) {
  capture_session();
  // The reference keeps the password masked: the tester selects the manager with it first.
  const TolvixRun run = run_tolvix({}, kSelectTyped + "\nREGRESSION TEST " + reference_ + "\nEXIT\n\n");
  // The first two prompts belong to SELECT, which is silent, and to REGRESSION TEST; the one after
  // the result belongs to EXIT. The empty last input line answers the wait for return.
  EXPECT_EQ(kBannerText + kPrompt + kPrompt + replayed("SHOW OPTIONS") + replayed("HELP") +
                replayed(kSelectMasked) + replayed("LS MANAGER") + replayed("ADD") + replayed("LS VDISK") +
                replayed("REGRESSION CAPTURE EXIT") + "\n\n\nNo regression differences found\n" + kPrompt +
                "\nTotal regression differences = 0" + kPressReturn,
            run.output);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(std::string::npos, file_text(reference_).find("Wint3r!"));
}

// Lines that fail before or after their password are stored masked, and their carets point into the
// masked line, so the replay of the reference, which runs the masked lines, prints the same carets.
TEST_F(RegressionRunTest, FailedLinesKeepTheirPasswordsOutOfTheReferenceAndReplayAlike) {
  const std::vector<std::string> typed = {
      "SELECT MANAGER 127.0.9.1 BOGUS PASSWORD=secret1", "SELECT MANAGER PASSWORD=secret4",
      "SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=averyverylongsecret BOGUS"};
  const std::vector<std::string> masked = {"SELECT MANAGER 127.0.9.1 BOGUS PASSWORD=********",
                                           "SELECT MANAGER PASSWORD=********",
                                           "SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=******** BOGUS"};
  const TolvixRun capture =
      run_tolvix({}, "REGRESSION CAPTURE " + reference_ + "\n" + typed[0] + "\n" + typed[1] + "\n" +
                         typed[2] + "\nREGRESSION CAPTURE EXIT\nEXIT\n");
  EXPECT_EQ(0, capture.exit_code);
  // "RegressionTest> " is 16 characters.
  const auto error_at = [](int column) {
    // The column counts from 0 in the masked line. In the third line BOGUS stands at 58 behind
    // eight stars; behind the 19 characters typed it would stand at 69. The prompt's width is
    // added even in the file, where the command follows a shorter "> ".
    return std::string(16 + column, ' ') + "^\nError: Syntax error at or near here";
  };
  EXPECT_EQ("\n> " + masked[0] + "\n" + error_at(25) + "\n> " + masked[1] + "\n" + error_at(23) + "\n> " +
                masked[2] + "\n" + error_at(58) + "\n> REGRESSION CAPTURE EXIT\n",
            file_text(reference_));

  // No manager is selected first, since the recorded SELECT lines all fail anyway.
  const TolvixRun replay = run_tolvix({}, "REGRESSION TEST " + reference_ + "\nEXIT\n\n");
  EXPECT_EQ(kBannerText + kPrompt + replayed(masked[0]) + replayed(masked[1]) + replayed(masked[2]) +
                replayed("REGRESSION CAPTURE EXIT") + "\n\n\nNo regression differences found\n" + kPrompt +
                "\nTotal regression differences = 0" + kPressReturn,
            replay.output);
}

TEST_F(RegressionRunTest, EditedReferenceShowsTheDifferingBlocks) {
  capture_session();
  std::string reference = file_text(reference_);
  // The three edits cover a changed line, a placeholder and a removed output. LS MANAGER still
  // counts as equal with ##IGNORE## in place of the user name. A text that is not found makes
  // replace throw, so an edit cannot silently do nothing.
  reference.replace(reference.find("RETRIES = 4"), 11, "RETRIES = 5");
  reference.replace(reference.find("Username: admin"), 15, "Username: ##IGNORE##");
  reference.replace(reference.find(kIncomplete), kIncomplete.size(), "");
  write_file(reference_, reference);

  const TolvixRun run = run_tolvix({kSelectTyped, "REGRESSION TEST " + reference_}, "\n");
  // Differences are counted per command, not per line: SHOW OPTIONS and ADD make 2. Stars run from
  // the first differing line to the end of the block, so SAFE_DELETE is starred though equal. The
  // leading empty line comes from the newline that opens an output.
  EXPECT_EQ(kBannerText + kPrompt + kSelectMasked + "\n" + kPrompt + "REGRESSION TEST " + reference_ + "\n" +
                replayed("SHOW OPTIONS") +
                "\nReference:"
                "\n   "
                "\n   Options:"
                "\n       NOCOMMAND_DELAY"
                "\n       DISPLAY_WIDTH = 2048"
                "\n       ON_ERROR = CONTINUE"
                "\n *     RETRIES = 5 (minutes)"
                "\n *     SAFE_DELETE"
                "\n\nSystem under test:"
                "\n   "
                "\n   Options:"
                "\n       NOCOMMAND_DELAY"
                "\n       DISPLAY_WIDTH = 2048"
                "\n       ON_ERROR = CONTINUE"
                "\n *     RETRIES = 4 (minutes)"
                "\n *     SAFE_DELETE"
                "\n" +
                replayed("HELP") + replayed(kSelectMasked) + replayed("LS MANAGER") + replayed("ADD") +
                "\nReference:"
                "\n   "
                "\n\nSystem under test:"
                "\n   "
                "\n * Error: Incomplete command"
                "\n" +
                replayed("LS VDISK") + replayed("REGRESSION CAPTURE EXIT") +
                "\n\n\nNumber of regression differences found: 2\n" + "\nTotal regression differences = 2" +
                kPressReturn,
            run.output);
  EXPECT_EQ(0, run.exit_code);
}

TEST_F(RegressionRunTest, TestDuringACaptureIsRefused) {
  const TolvixRun run =
      run_tolvix({}, "REGRESSION CAPTURE " + reference_ + "\nREGRESSION TEST " + reference_ +
                         "\nREGRESSION CAPTURE EXIT\nREGRESSION CAPTURE EXIT\nSHOW OPTIONS\n");
  EXPECT_EQ(kBannerText + kPrompt + kCapturePrompt + "\nError: Regression in some form is already running" +
                kCapturePrompt + kPrompt + "\nError: Regression capture is not already in progress" +
                kPrompt + kCaptureOptions + kPrompt + kEndOfInput,
            run.output);
  // The refusal went to the terminal; the file keeps the refused command with no output.
  EXPECT_EQ("\n> REGRESSION TEST " + reference_ + "\n\n> REGRESSION CAPTURE EXIT\n", file_text(reference_));
  EXPECT_EQ(0, run.exit_code);
}

class CaptureValidateTest : public RegressionRunTest {
 protected:
  /// A step file as the capture writes it, finished by the trailer writer the capture uses.
  void write_step_file(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "w+");
    // The assertion leaves this method before a null stream is used, which requires a void return
    // type.
    ASSERT_NE(nullptr, file);
    std::fputs(
        "! \n! Tolvix CAPTURE script checksum start\n! \n"
        "! CAPTURE CONFIGURATION Step1A on Mon Dec 21 10:40:18 2026\n! \n! Manager: 127.0.9.1:12301\n"
        "! System: lab01\n! \n! Tolvix Build 12 for Quenda Version 4.1\n! \n"
        "SET OPTIONS ON_ERROR=HALT_ON_ERROR\nADD DISK_GROUP \"g1\" DEVICE_COUNT=8\n",
        file);
    // The trailer goes through the same stream after the body, so this must come before fclose,
    // which also flushes the file for its readers.
    EXPECT_TRUE(write_checksum_trailer(file, stderr));
    std::fclose(file);
  }
};

TEST_F(CaptureValidateTest, WrittenFilePassesAndAnEditedCopyFails) {
  const std::string written = directory_ + "/lab_Step1A.txt";
  const std::string edited = directory_ + "/lab_Step1A_edited.txt";
  write_step_file(written);
  std::string text = file_text(written);
  text.replace(text.find("COUNT=8"), 7, "COUNT=6");
  write_file(edited, text);

  // With EXIT_ON_ERROR the modified copy ends the run with code 1, so the last validation is never
  // echoed. The edit keeps the file's length, so a single changed digit is enough to be noticed.
  const TolvixRun run = run_tolvix({"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", "CAPTURE VALIDATE " + written,
                                    "CAPTURE VALIDATE " + edited, "CAPTURE VALIDATE " + written});
  EXPECT_EQ(kBannerText + kPrompt + "SET OPTIONS ON_ERROR=EXIT_ON_ERROR\n" + kPrompt + "CAPTURE VALIDATE " +
                written + "\n" + "\nUnmodified CAPTURE script between checksum start and end" + kPrompt +
                "CAPTURE VALIDATE " + edited + "\n" + "\nError: CAPTURE script has been modified",
            run.output);
  EXPECT_EQ(1, run.exit_code);
}

TEST_F(CaptureValidateTest, FilesThatAreNoStepFiles) {
  const std::string script = directory_ + "/plain.tlx";
  const std::string missing = directory_ + "/missing.txt";
  write_file(script, "SHOW OPTIONS\n");
  // ON_ERROR is left at its start value, so the second file is tried after the first is refused
  // and the exit code stays 0.
  const TolvixRun run = run_tolvix({"CAPTURE VALIDATE " + script, "CAPTURE VALIDATE " + missing});
  EXPECT_EQ(kBannerText + kPrompt + "CAPTURE VALIDATE " + script + "\n" +
                "\nError: Not a CAPTURE generated script" + kPrompt + "CAPTURE VALIDATE " + missing + "\n" +
                "\nError: Open of " + missing + " failed, No such file or directory",
            run.output);
  EXPECT_EQ(0, run.exit_code);
}

}  // namespace

}  // namespace tolvix
