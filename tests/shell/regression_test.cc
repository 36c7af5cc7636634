// REGRESSION CAPTURE and REGRESSION TEST with the command grammar itself, on commands that need no
// management server: the reference a capture writes, the replay of it, and the report of every kind of
// difference.

#include "shell/regression.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "session/session.h"
#include "shell/driver.h"
#include "test_support/captured_stream.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using test_support::CapturedStream;

// What SHOW OPTIONS prints during a capture or a replay: a width of 2048 and no command delay,
// whatever was set before. As with the other outputs here, each line starts with its line feed and
// the last has none after it.
const std::string kCaptureOptions =
    "\nOptions:\n    NOCOMMAND_DELAY\n    DISPLAY_WIDTH = 2048\n    ON_ERROR = CONTINUE\n"
    "    RETRIES = 4 (minutes)\n    SAFE_DELETE";
const std::string kManagerShown = "\nManager IP address 127.0.9.1:12301\nUsername: admin, password specified";
const std::string kIncomplete = "\nError: Incomplete command";
const std::string kNoDifferences = "\n\n\nNo regression differences found\n";
const std::string kNoManager = "\nError: Command not valid until a manager is selected (SELECT MANAGER)";

/// The session every test captures at the prompt, and the reference it gives.
const std::vector<std::string> kSession = {
    "SHOW OPTIONS",
    "SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=s3cret",
    "LS MANAGER",
    "ADD",
};
// Each block is a line with "> " and the command, followed by its output. SELECT MANAGER prints
// nothing, so only an empty line separates it from the next command. The password is masked in the
// file, and the command that ends the capture is recorded too.
const std::string kReference = "\n> SHOW OPTIONS\n" + kCaptureOptions +
                               "\n> SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********\n" +
                               "\n> LS MANAGER\n" + kManagerShown + "\n> ADD\n" + kIncomplete +
                               "\n> REGRESSION CAPTURE EXIT\n";

// How a replayed command is echoed on the terminal. Its output does not follow there unless the
// block differs.
std::string replayed(const std::string& command) {
  return "\nRegressionTest> " + command + "\n";
}
const std::string kReplayOfSession =
    replayed("SHOW OPTIONS") + replayed("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********") +
    replayed("LS MANAGER") + replayed("ADD") + replayed("REGRESSION CAPTURE EXIT");

// Gives each test a session whose output, input, sleeping and client are under its control, plus a
// directory of its own. Commands go in through run(), which bypasses the prompt, or through
// prompt(), which feeds the interactive loop. The difference matters for captures: the loop
// records the command lines, while run() leaves only the output in the capture file.
class RegressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
    // not a literal.
    char pattern[] = "/tmp/tolvix-regression-test-XXXXXX";
    directory_ = mkdtemp(pattern);
    // The work files of this test go to a directory of its own, where what is left behind can be seen.
    work_directory_ = directory_ + "/work";
    std::filesystem::create_directory(work_directory_);
    // The environment belongs to the whole process, so the old value is kept for TearDown. Leaving
    // the optional empty records that the variable was not set, which is different from being set
    // to an empty text.
    if (const char* tmpdir = std::getenv("TMPDIR")) saved_tmpdir_ = tmpdir;
    setenv("TMPDIR", work_directory_.c_str(), 1);
    session_.program.output_stream = terminal_.get();
    session_.program.standard_output = terminal_.get();
    // Sleeps are recorded instead of waited for, so tests can check the delays without taking the
    // time.
    session_.program.sleep_milliseconds = [this](uint32_t milliseconds) { sleeps_.push_back(milliseconds); };
    session_.program.client = &client_.link;
    ctx_.session = &session_;
  }
  void TearDown() override {
    // A test that stopped halfway may leave a capture open. It is ended here, while its directory
    // and the terminal stream still exist.
    if (session_.flags & REGRESSION_CAPTURE) run("REGRESSION CAPTURE EXIT");
    if (saved_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(directory_);
  }

  std::string path(const std::string& name) const { return directory_ + "/" + name; }
  void run(const std::string& line) { run_command(ctx_, line.c_str(), CommandPause::kNone); }
  void prompt(const std::string& input) {
    // The stream lives only as long as this call, so the session is pointed back at stdin before
    // returning and never keeps a pointer to a closed stream.
    CapturedStream in(input);
    session_.program.standard_input = in.get();
    run_interactive_loop(ctx_);
    session_.program.standard_input = stdin;
  }
  std::string read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_file(const std::string& name, const std::string& content) const {
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before a command opens it.
    std::ofstream(path(name), std::ios::binary) << content;
  }
  /// Captures the commands typed at the prompt into the reference `name`; returns the reference.
  std::string capture_at_prompt(const std::string& name, const std::vector<std::string>& commands) {
    std::string input = "REGRESSION CAPTURE " + path(name) + "\n";
    for (const std::string& command : commands)
      input += command + "\n";
    // The end of the capture is added here, so callers list only the commands between start and
    // end. The prompts shown meanwhile are then discarded.
    prompt(input + "REGRESSION CAPTURE EXIT\n");
    terminal_.take();
    return read_file(name);
  }
  /// REGRESSION TEST of the reference: what the terminal showed.
  std::string test_reference(const std::string& name) {
    // Drops what earlier steps printed, so the result holds the output of this test alone.
    terminal_.take();
    run("REGRESSION TEST " + path(name));
    return terminal_.take();
  }
  /// The password the masked SELECT MANAGER of a replayed reference keeps: the tester gives it first.
  void give_password() { run("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=s3cret"); }
  bool stopped() const { return (session_.flags & STOPPED_BY_ERROR) != 0; }

  // The session keeps raw pointers to the terminal and the client. Both are declared before it and
  // are therefore destroyed after it.
  CapturedStream terminal_;
  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  std::vector<uint32_t> sleeps_;
  std::string directory_;
  std::string work_directory_;
  std::optional<std::string> saved_tmpdir_;
};

// Masking affects the file only: the session still holds the real password after the capture. The
// capture flag must be cleared and the output stream returned to the terminal, or later output
// would go on missing the terminal.
TEST_F(RegressionTest, CaptureRecordsEveryCommandWithItsOutputAndTheMask) {
  const std::string reference = capture_at_prompt("ref.txt", kSession);
  EXPECT_EQ(kReference, reference);
  EXPECT_EQ(0u, session_.flags & REGRESSION_CAPTURE);
  EXPECT_EQ(terminal_.get(), session_.program.output_stream);
  EXPECT_EQ("s3cret", session_.password.value_or("(none)"));
  // The reference holds every command and its output: only its owner may read it.
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status(path("ref.txt")).permissions());
}

// Typed input is not echoed, so the terminal shows bare prompts. The prompt changes for the one
// command read during the capture. The final SHOW OPTIONS reports no delay and a width of 2048,
// not the 5 and 100 set at the start.
TEST_F(RegressionTest, CapturePromptsAsRegressionTestAndKeepsItsDelayAndWidthAfterward) {
  prompt("SET OPTIONS COMMAND_DELAY=5 DISPLAY_WIDTH=100\nREGRESSION CAPTURE " + path("ref.txt") +
         "\nREGRESSION CAPTURE EXIT\nSHOW OPTIONS\nEXIT\n");
  EXPECT_EQ("\nNoSystemSelected> \nNoSystemSelected> \nRegressionTest> \nNoSystemSelected> " +
                kCaptureOptions + "\nNoSystemSelected> ",
            terminal_.take());
  EXPECT_EQ("\n> REGRESSION CAPTURE EXIT\n", read_file("ref.txt"));
}

// Lines from a script are echoed behind the prompt, unlike typed ones. The errors of LS MANAGER
// and ADD go to the reference alone, while the command lines appear on both sides. The line that
// starts the capture is missing from the reference because recording begins after it.
TEST_F(RegressionTest, CaptureFromAScriptEchoesOnBothSides) {
  write_file("script.tlx",
             "REGRESSION CAPTURE " + path("ref.txt") + "\nLS MANAGER\nADD\nREGRESSION CAPTURE EXIT\n");
  run("FILE " + path("script.tlx"));
  EXPECT_EQ("\nNoSystemSelected> REGRESSION CAPTURE " + path("ref.txt") + "\n" + replayed("LS MANAGER") +
                replayed("ADD") + replayed("REGRESSION CAPTURE EXIT") + "\nNoSystemSelected> \n",
            terminal_.take());
  EXPECT_EQ("\n> LS MANAGER\n" + kNoManager + "\n> ADD\n" + kIncomplete + "\n> REGRESSION CAPTURE EXIT\n",
            read_file("ref.txt"));
}

// Running the capture's own file would run every line it writes in turn, without end.
TEST_F(RegressionTest, CaptureFileIsNoScriptWhileItIsWritten) {
  run("REGRESSION CAPTURE " + path("ref.txt"));
  run("LS MANAGER");
  run("FILE " + path("ref.txt"));
  run("REGRESSION CAPTURE EXIT");
  // These commands came through run(), so the file holds their output without any "> " lines.
  EXPECT_EQ(kNoManager + "\nError: " + path("ref.txt") + " is the regression capture file being written",
            read_file("ref.txt"));
}

// Every setting a replay changes is first given an unusual value, so one that is not restored
// shows up. The checks afterwards also cover the flags, the output stream and the work directory.
TEST_F(RegressionTest, ReplayOfAnUnchangedCaptureFindsNoDifference) {
  capture_at_prompt("ref.txt", kSession);
  // Differs from the captured password, so the later check can tell which of the two survived the
  // replay.
  run("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=current");
  session_.program.display_width = 132;
  session_.program.command_delay_seconds = 7;
  session_.program.input_mode = INPUT_INTERACTIVE;
  session_.command_area.list_label = "outer";
  terminal_.take();
  // Called directly because run() asks for no pause. The delay of 7 seconds must be back in force
  // when the command ends, which gives the single sleep of 7000 milliseconds.
  run_command(ctx_, ("REGRESSION TEST " + path("ref.txt")).c_str(), CommandPause::kCommandDelay);

  EXPECT_EQ(kReplayOfSession + kNoDifferences, terminal_.take());
  EXPECT_EQ(0, session_.program.regression_differences);
  // The masked password of the replayed SELECT MANAGER keeps the one in use.
  EXPECT_EQ("current", session_.password.value_or("(none)"));
  EXPECT_EQ(132u, session_.program.display_width);
  EXPECT_EQ(7u, session_.program.command_delay_seconds);
  EXPECT_EQ(INPUT_INTERACTIVE, session_.program.input_mode);
  EXPECT_EQ(0u, session_.flags & (REGRESSION_TEST | REGRESSION_CAPTURE | STOPPED_BY_ERROR));
  EXPECT_EQ(terminal_.get(), session_.program.output_stream);
  // The replayed commands pause for nothing; the REGRESSION command itself for its own delay.
  EXPECT_EQ(std::vector<uint32_t>{7000}, sleeps_);
  EXPECT_TRUE(std::filesystem::is_empty(work_directory_));
}

// The reference is written by hand without a closing command, so the end of the file ends the
// replay. The recorded width of 2048 matches only while the replay runs; before and after it the
// session has 80.
TEST_F(RegressionTest, ReplayRunsInScriptModeWithTheCaptureWidth) {
  write_file("ref.txt", "\n> SHOW OPTIONS\n" + kCaptureOptions);
  session_.program.input_mode = INPUT_ARGUMENTS;
  EXPECT_EQ(replayed("SHOW OPTIONS") + kNoDifferences, test_reference("ref.txt"));
  EXPECT_EQ(INPUT_ARGUMENTS, session_.program.input_mode);
  EXPECT_EQ(80u, session_.program.display_width);
}

// From the first differing line to the end of the block all lines are marked, even those equal on
// both sides. The altered width therefore marks four lines but counts as one difference. The
// unmarked blank line at the top comes from the line feed that starts the output.
TEST_F(RegressionTest, DifferentLineIsReportedWithTheBlockOnBothSides) {
  give_password();
  std::string reference = kReference;
  // The first match lies in the SHOW OPTIONS block, and both numbers have four digits, so nothing
  // else in the reference moves.
  reference.replace(reference.find("2048"), 4, "2047");
  write_file("ref.txt", reference);
  EXPECT_EQ(replayed("SHOW OPTIONS") +
                "\nReference:"
                "\n   "
                "\n   Options:"
                "\n       NOCOMMAND_DELAY"
                "\n *     DISPLAY_WIDTH = 2047"
                "\n *     ON_ERROR = CONTINUE"
                "\n *     RETRIES = 4 (minutes)"
                "\n *     SAFE_DELETE"
                "\n\nSystem under test:"
                "\n   "
                "\n   Options:"
                "\n       NOCOMMAND_DELAY"
                "\n *     DISPLAY_WIDTH = 2048"
                "\n *     ON_ERROR = CONTINUE"
                "\n *     RETRIES = 4 (minutes)"
                "\n *     SAFE_DELETE"
                "\n" +
                replayed("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********") +
                replayed("LS MANAGER") + replayed("ADD") + replayed("REGRESSION CAPTURE EXIT") +
                "\n\n\nNumber of regression differences found: 1\n",
            test_reference("ref.txt"));
  EXPECT_EQ(1, session_.program.regression_differences);
}

/// An edit of the captured reference and the report of the block it touches.
struct EditCase {
  const char* name;
  std::string from;
  std::string to;
  std::string report;
};

// The LS MANAGER block as the replay prints it: "\n %c %s" per line, each side marked from the first
// line that differs.
std::string manager_report(const std::string& reference_lines, const std::string& output_lines) {
  // Both sides are passed with their markers already in place, since one side may have more lines
  // than the other.
  return "\nReference:" + reference_lines + "\n\nSystem under test:" + output_lines + "\n";
}
// The block with no line marked, for the case where the other side merely goes on longer.
const std::string kManagerLines =
    "\n   \n   Manager IP address 127.0.9.1:12301\n   Username: admin, password specified";

TEST_F(RegressionTest, EditsOfTheReference) {
  give_password();
  const std::string kUser = "\nUsername: admin, password specified";
  // A marker limits the comparison to the text before it. With "Manager IP address ##IGNORE##"
  // only the first 19 characters must agree, and a marker at the start of a line accepts any line
  // there. The output must be at least as long as the text before the marker. At the end of a line
  // a blank counts, but carriage returns, tabs and control characters do not.
  const std::vector<EditCase> cases = {
      {"a value ignored after the property name", "127.0.9.1:12301\n", "##IGNORE##\n", ""},
      {"a line ignored from its start", "\nUsername", "\n##IGNORE##Username", ""},
      {"the text before the marker must still match", "Manager IP address 127.0.9.1:12301",
       "Manager IP adress ##IGNORE##",
       manager_report(
           "\n   \n * Manager IP adress ##IGNORE##\n * Username: admin, password specified",
           "\n   \n * Manager IP address 127.0.9.1:12301\n * Username: admin, password specified")},
      {"an output line shorter than the text before the marker", "Manager IP address 127.0.9.1:12301",
       "Manager IP address 127.0.9.1:12301 and more##IGNORE##",
       manager_report(
           "\n   \n * Manager IP address 127.0.9.1:12301 and more##IGNORE##\n * Username: admin, "
           "password specified",
           "\n   \n * Manager IP address 127.0.9.1:12301\n * Username: admin, password specified")},
      {"a line more in the output", kUser, "",
       manager_report(
           "\n   \n   Manager IP address 127.0.9.1:12301",
           "\n   \n   Manager IP address 127.0.9.1:12301\n * Username: admin, password specified")},
      {"a line more in the reference", kUser, kUser + "\nSystem: none",
       manager_report(kManagerLines + "\n * System: none", kManagerLines)},
      {"a trailing blank is significant", kUser, kUser + " ",
       manager_report(
           "\n   \n   Manager IP address 127.0.9.1:12301\n * Username: admin, password specified ",
           "\n   \n   Manager IP address 127.0.9.1:12301\n * Username: admin, password specified")},
      {"trailing line ends and control characters are not", kUser, kUser + "\r\t\x01", ""},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reference = kReference;
    const size_t block = reference.find("\n> LS MANAGER\n");
    // Searching from the LS MANAGER heading keeps the edit inside the block whose report is
    // expected. The assertion stops the test before replace() is given a position that does not
    // exist.
    const size_t at = reference.find(c.from, block);
    ASSERT_NE(std::string::npos, at);
    write_file("ref.txt", reference.replace(at, c.from.size(), c.to));
    // An edit touches one block, so the count is one at most, however many lines are marked.
    const std::string summary =
        c.report.empty() ? kNoDifferences : "\n\n\nNumber of regression differences found: 1\n";
    EXPECT_EQ(replayed("SHOW OPTIONS") +
                  replayed("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********") +
                  replayed("LS MANAGER") + c.report + replayed("ADD") + replayed("REGRESSION CAPTURE EXIT") +
                  summary,
              test_reference("ref.txt"));
  }
}

// Lines ahead of the first command form a block of their own, reported before any command is
// echoed. The second marked line is the empty one in front of "> SHOW OPTIONS". The side without
// output is shown as a single empty line.
TEST_F(RegressionTest, LinesBeforeTheFirstCommandAreComparedWithNoOutput) {
  give_password();
  write_file("ref.txt", "recorded by hand\n" + kReference);
  EXPECT_EQ("\nReference:\n * recorded by hand\n * \n\nSystem under test:\n * \n" + kReplayOfSession +
                "\n\n\nNumber of regression differences found: 1\n",
            test_reference("ref.txt"));
}

// Two blocks are altered, SHOW OPTIONS and ADD. Each summary counts its own test and says 2, while
// the counter in the session adds them up to 4.
TEST_F(RegressionTest, DifferencesAddUpOverTests) {
  give_password();
  std::string reference = kReference;
  reference.replace(reference.find("2048"), 4, "80");
  reference.replace(reference.find("Incomplete"), 10, "Complete");
  write_file("ref.txt", reference);
  for (int run = 1; run <= 2; ++run) {
    const std::string shown = test_reference("ref.txt");
    EXPECT_TRUE(shown.ends_with("\n\n\nNumber of regression differences found: 2\n")) << shown;
  }
  EXPECT_EQ(4, session_.program.regression_differences);
}

TEST_F(RegressionTest, LongLinesAreComparedPieceByPiece) {
  // The open failure names the file: an output line of more than 2048 characters, read in two pieces.
  const std::string name = std::string(2030, 'n');
  // The line has 15 + 2030 + 27 = 2072 characters, so it is compared as one piece of 2048 and one
  // of 24.
  const std::string line = "Error: Open of " + name + " failed, File name too long";
  write_file("ref.txt", "\n> FILE " + name + "\n\n" + line);
  EXPECT_EQ(replayed("FILE " + name) + kNoDifferences, test_reference("ref.txt"));

  std::string edited = line;
  // Only the last four characters change, so the first piece still matches and is shown unmarked.
  // Both pieces get a report line of their own, yet the block counts as one difference.
  edited.replace(edited.size() - 4, 4, "LONG");
  write_file("ref.txt", "\n> FILE " + name + "\n\n" + edited);
  EXPECT_EQ(replayed("FILE " + name) + "\nReference:\n   \n   " + line.substr(0, 2048) + "\n * " +
                edited.substr(2048) + "\n\nSystem under test:\n   \n   " + line.substr(0, 2048) + "\n * " +
                line.substr(2048) + "\n" + "\n\n\nNumber of regression differences found: 1\n",
            test_reference("ref.txt"));
}

// A command line is read whole: the longest one runs as it stands, a longer one is refused and not shown.
TEST_F(RegressionTest, CommandLinesAreReadWhole) {
  // With the five characters of "FILE " this command is 2047 characters long and runs. The next
  // one has 2048 and is refused. The refusal goes into the block of the replay, where the
  // reference expects it, so no difference is found.
  const std::string longest = "FILE " + std::string(2042, 'n');
  const std::string too_long = "FILE " + std::string(2043, 'n');
  write_file("ref.txt", "\n> " + longest + "\n\nError: Open of " + std::string(2042, 'n') +
                            " failed, File name too long\n> " + too_long +
                            "\n\nError: Input line too long, limit 2048 characters");
  EXPECT_EQ(replayed(longest) + kNoDifferences, test_reference("ref.txt"));
}

// SHOW OPTIONS after the EXIT is neither run nor counted as a difference. The exit flag stays set
// after the test, so the loop that started it ends too.
TEST_F(RegressionTest, ExitInTheReferenceEndsTheTestAndTheLoopAbove) {
  write_file("ref.txt", "\n> ADD\n" + kIncomplete + "\n> EXIT\n\n> SHOW OPTIONS\n" + kCaptureOptions);
  EXPECT_EQ(replayed("ADD") + replayed("EXIT") + kNoDifferences, test_reference("ref.txt"));
  EXPECT_NE(0u, session_.flags & EXIT_REQUESTED);
}

// Even with HALT_ON_ERROR set the second command is replayed after the first has failed. The stop
// takes effect only after the test: the flag is still set although each failure was the expected
// one.
TEST_F(RegressionTest, FailedCommandsDoNotStopTheTest) {
  session_.flags = HALT_ON_ERROR;
  write_file("ref.txt", "\n> ADD\n" + kIncomplete + "\n> LS MANAGER\n" + kNoManager);
  EXPECT_EQ(replayed("ADD") + replayed("LS MANAGER") + kNoDifferences, test_reference("ref.txt"));
  EXPECT_TRUE(stopped());
}

// Outside a capture this closing command is an error, as the refusals below show. Each captured
// reference ends with it, so if the replay treated it as a failure, every unchanged capture would
// stop the caller under HALT_ON_ERROR.
TEST_F(RegressionTest, ReplayedEndOfCaptureIsNoFailure) {
  session_.flags = HALT_ON_ERROR;
  capture_at_prompt("ref.txt", {"SHOW OPTIONS"});
  EXPECT_EQ(replayed("SHOW OPTIONS") + replayed("REGRESSION CAPTURE EXIT") + kNoDifferences,
            test_reference("ref.txt"));
  EXPECT_FALSE(stopped());
}

// The echo is masked whatever the file holds, but the session receives the password as written
// there.
TEST_F(RegressionTest, PasswordTypedIntoAReferenceIsUsedButNotShown) {
  write_file("ref.txt", "\n> SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=hunter2\n");
  EXPECT_EQ(replayed("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********") + kNoDifferences,
            test_reference("ref.txt"));
  EXPECT_EQ("hunter2", session_.password.value_or("(none)"));
}

// The mask means "keep the password in use" and is not taken as a password itself. None was given
// here, so the command fails and the session still has none. The recorded block is empty, so the
// reference side of the report shows no lines.
TEST_F(RegressionTest, MaskedPasswordNeedsOneGivenBeforeTheTest) {
  write_file("ref.txt", "\n> SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********\n");
  EXPECT_EQ(replayed("SELECT MANAGER 127.0.9.1 USERNAME=admin PASSWORD=********") +
                "\nReference:\n\nSystem under test:\n * \n * Error: Password must be specified on SELECT "
                "MANAGER\n\n\n\nNumber of regression differences found: 1\n",
            test_reference("ref.txt"));
  EXPECT_FALSE(session_.password.has_value());
}

// The counter becomes 0, which tells a test without differences from no test at all, where it is
// -1.
TEST_F(RegressionTest, EmptyReferenceRunsNothing) {
  write_file("ref.txt", "");
  EXPECT_EQ(kNoDifferences, test_reference("ref.txt"));
  EXPECT_EQ(0, session_.program.regression_differences);
}

/// A REGRESSION command that is refused, with what it prints and whether it fails.
struct RefusalCase {
  const char* name;
  std::string line;
  std::string output;
  bool failed;
};

TEST_F(RegressionTest, RefusalsAndFileErrors) {
  // The directory in this path does not exist, so neither creating nor opening the file can
  // succeed.
  const std::string missing = path("missing/ref.txt");
  const std::vector<RefusalCase> cases = {
      {"end without a capture", "REGRESSION CAPTURE EXIT",
       "\nError: Regression capture is not already in progress", true},
      {"a capture file name too long", "REGRESSION CAPTURE " + std::string(2049, 'f'),
       "\nError: Filename too long, limit 2048 characters", true},
      {"a test file name too long", "REGRESSION TEST " + std::string(2049, 'f'),
       "\nError: Filename too long, limit 2048 characters", true},
      {"a capture file that cannot be created", "REGRESSION CAPTURE " + missing,
       "\nError: Open of " + missing + " failed, No such file or directory", true},
      {"a reference that cannot be opened", "REGRESSION TEST " + missing,
       "\nError: Open of " + missing + " failed, No such file or directory", true},
      {"a capture file that is a link", "REGRESSION CAPTURE " + path("link.txt"),
       "\nError: Open of " + path("link.txt") + " failed, Too many levels of symbolic links", true},
  };
  // The link leads to an existing file that could be written. Its content is checked at the end to
  // show that the refused capture did not reach it.
  write_file("target.txt", "not a reference\n");
  ASSERT_EQ(0, symlink(path("target.txt").c_str(), path("link.txt").c_str()));
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning the whole word also clears the stop flag left by the row before, so each row has
    // to set it anew.
    session_.flags = HALT_ON_ERROR;
    terminal_.take();
    run(c.line);
    EXPECT_EQ(c.output, terminal_.take());
    EXPECT_EQ(c.failed, stopped());
    EXPECT_EQ(0u, session_.flags & (REGRESSION_CAPTURE | REGRESSION_TEST));
    // A refused command must leave the counter at its starting value. A 0 here would claim that a
    // test had run and found nothing.
    EXPECT_EQ(-1, session_.program.regression_differences);
    EXPECT_EQ(terminal_.get(), session_.program.output_stream);
  }
  EXPECT_EQ("not a reference\n", read_file("target.txt"));
}

// The reference tries to start both kinds of regression while it is being replayed, and the second
// half tries the same during a capture. Neither attempt may disturb the one that is running.
TEST_F(RegressionTest, OneRegressionAtATime) {
  write_file("ref.txt", "\n> REGRESSION TEST " + path("ref.txt") + "\n\n> REGRESSION CAPTURE " +
                            path("other.txt") + "\n");
  const std::string kRunning = "\nError: Regression in some form is already running";
  // Refused on the terminal, so the blocks themselves match.
  EXPECT_EQ(replayed("REGRESSION TEST " + path("ref.txt")) + kRunning +
                replayed("REGRESSION CAPTURE " + path("other.txt")) + kRunning + kNoDifferences,
            test_reference("ref.txt"));
  EXPECT_FALSE(std::filesystem::exists(path("other.txt")));

  run("REGRESSION CAPTURE " + path("cap.txt"));
  run("REGRESSION TEST " + path("ref.txt"));
  run("REGRESSION CAPTURE " + path("other.txt"));
  EXPECT_EQ(kRunning + kRunning, terminal_.take());
  // The output still goes to the capture after both refusals. Their messages went to the terminal,
  // which is why the captured file is empty in the end.
  EXPECT_NE(terminal_.get(), session_.program.output_stream);
  run("REGRESSION CAPTURE EXIT");
  EXPECT_EQ("", read_file("cap.txt"));
}

TEST_F(RegressionTest, WorkFileHasAnUnguessableNameAndLeavesTheDirectoryAtOnce) {
  // PAUSE in the reference looks at the output stream while the replay runs.
  std::vector<std::string> seen;
  // Replaces the recording sleep of the fixture. It runs in the middle of the replay, the only
  // moment when the work file is the output stream.
  session_.program.sleep_milliseconds = [&](uint32_t) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(session_.program.output_stream));
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    // readlink adds no terminator and returns -1 on failure, so the length decides how much is
    // used. A failure gives an empty text, which the pattern below rejects.
    seen.emplace_back(target, length > 0 ? static_cast<size_t>(length) : 0);
    seen.push_back(std::filesystem::is_empty(work_directory_) ? "empty" : "not empty");
  };
  write_file("ref.txt", "\n> PAUSE 1\n");
  EXPECT_EQ(replayed("PAUSE 1") + kNoDifferences, test_reference("ref.txt"));
  // One pause adds two entries, so this also shows that the replay slept just once. It must hold
  // before the entries are read by index.
  ASSERT_EQ(2u, seen.size());
  // Linux adds " (deleted)" to the link of an open file whose name has been removed. The six word
  // characters are the generated part of the name.
  EXPECT_TRUE(
      std::regex_match(seen[0], std::regex(work_directory_ + "/tolvix-regression-\\w{6} \\(deleted\\)")))
      << seen[0];
  EXPECT_EQ("empty", seen[1]);
}

}  // namespace

}  // namespace tolvix
