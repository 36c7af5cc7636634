// The command driver, the script loop, the prompt and argument loops and the flow commands, run against a
// small grammar of their own so that every matcher status and every action outcome can be provoked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "client/interruption.h"
#include "language/grammar_node.h"
#include "requests/composer.h"
#include "session/session.h"
#include "shell/builtin_commands.h"
#include "shell/driver.h"
#include "shell/option_recorders.h"
#include "test_support/captured_stream.h"
#include "test_support/scratch_folder.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using test_support::CapturedFile;
using test_support::CapturedStream;

// What the probe action saw of the session while it ran.
struct ProbeRecord {
  // True when the label is present and empty; an absent label counts as false, so the probe can
  // tell the two apart.
  bool list_label_empty = false;
  bool object_name_absent = false;
  bool overflow_handler_installed = false;
  InputMode input_mode = INPUT_NONE;
};
// Shared by the whole file, because an action is a plain function with no fixture to reach. SetUp
// empties it, so no test sees the records of another.
std::vector<ProbeRecord> probe_records;

// Prints the name the grammar stored in the command area, or "(nothing)" when none was stored, so
// the output shows which value reached the action.
int say_action(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nsaid %s", ctx.area().object_name.value_or("(nothing)").c_str());
  return 0;
}
// Fails by its return value and prints its own message. The driver adds nothing to it, so the
// tests expect exactly this text.
int fail_action(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nError: Failed on purpose");
  return 1;
}
// The second way to fail: the return value says success and CMD_FAILURE says otherwise. The driver
// must look at both, and prints no message for this one.
int flag_failure_action(CommandContext& ctx) {
  ctx.area().command_flags |= CMD_FAILURE;
  return 0;
}
int succeed_action(CommandContext&) {
  return 0;
}
/// A command during which Ctrl-C came: its exchange failed for it.
int interrupted_action(CommandContext&) {
  // The interruption is raised before the failing return, so it already stands when the driver
  // judges the failure and can be told from an ordinary error.
  RaiseInterruption();
  return 1;
}
// Copies the facts out while the command runs, since the driver releases the area afterwards and a
// later look would find nothing.
int probe_action(CommandContext& ctx) {
  const CommandArea& area = ctx.area();
  probe_records.push_back({area.list_label.has_value() && area.list_label->empty(),
                           !area.object_name.has_value(), static_cast<bool>(area.request.on_overflow),
                           ctx.state().program.input_mode});
  return 0;
}

// Runs while the line is matched and merely notes the action; the driver calls it after the whole
// line has matched. That is why "EXIT now" gives a syntax error and does not exit.
template <CommandOperation Action>
int choose(CommandContext& ctx) {
  ctx.area().action = Action;
  return 0;
}
// For nodes that take a value: the name is kept as a string of its own in the area, and the action
// reads it there once matching is over.
template <CommandOperation Action>
int store_name_and_choose(CommandContext& ctx) {
  ctx.area().object_name = std::string(ctx.value());
  ctx.area().action = Action;
  return 0;
}
int store_label(CommandContext& ctx) {
  ctx.area().list_label = std::string(ctx.value());
  return 0;
}
// Writes to the session during matching, not to the command area, so the name stays even when the
// command then fails. SelectionNeedsBothCredentials relies on this: "u" is still there after the
// refused selection.
int store_user_name(CommandContext& ctx) {
  ctx.state().user_name = std::string(ctx.value());
  return 0;
}
// Stored during matching like the user name, so select_manager finds both in the session when it
// runs, whether they came from this line or an earlier one.
int store_password(CommandContext& ctx) {
  ctx.state().password = std::string(ctx.value());
  return 0;
}
// Hands the number after STATUS= back to the matcher as this routine's own status. STATUS=5, for
// example, makes the driver see status 5 and print "Incomplete command".
int return_number(CommandContext& ctx) {
  return static_cast<int>(ctx.number);
}
/// Composes more than the request area holds.
int overflow_action(CommandContext& ctx) {
  // One character more than the capacity, so a single append to a fresh area is enough to call the
  // overflow handler.
  append_request_text(ctx.area().request, std::string(RequestArea::kCapacity + 1, 'x'));
  return 0;
}
// Replaces one staged value and leaves the rest as stage_options copied them when the OPTIONS
// keyword matched. apply_options writes the full set back, so without that earlier copy the other
// options would be overwritten with whatever the area held.
int stage_retries(CommandContext& ctx) {
  ctx.area().staged_retries = ctx.number;
  ctx.area().action = apply_options;
  return 0;
}

// The tables refer to one another before they are defined, and some in a circle (kManagerOptions
// to kPasswordTable and back), so no order of definitions would do without these declarations.
extern const GrammarNode kSayTable[];
extern const GrammarNode kFileTable[];
extern const GrammarNode kPauseTable[];
extern const GrammarNode kLabelTable[];
extern const GrammarNode kLsTable[];
extern const GrammarNode kSelectTable[];
extern const GrammarNode kManagerAddressTable[];
extern const GrammarNode kManagerOptions[];
extern const GrammarNode kPasswordTable[];
extern const GrammarNode kUserNameTable[];
extern const GrammarNode kSetTable[];
extern const GrammarNode kOptionsTable[];
extern const GrammarNode kAddTable[];

// A keyword written as NAME=n, where n is a decimal number that the routine reads from ctx.number.
constexpr uint16_t kEqualsDecimal = NODE_EQUALS | NODE_DECIMAL;

// LABEL, LOCATE and LS share their first letter so that "L" alone is ambiguous. The tables are
// passed as bare pointers, so NODE_LAST on the final entry marks the end; an entry added after
// STATUS must take that flag over.
const GrammarNode kRoot[] = {
    {0, nullptr, kAddTable, "ADD"},
    {0, choose<exit_command>, nullptr, "EXIT"},
    {0, choose<fail_action>, nullptr, "FAIL"},
    {0, nullptr, kFileTable, "FILE"},
    {0, choose<interrupted_action>, nullptr, "INTERRUPTED"},
    {0, choose<flag_failure_action>, nullptr, "FLAG"},
    {0, nullptr, kLabelTable, "LABEL"},
    {0, choose<succeed_action>, nullptr, "LOCATE"},
    {0, nullptr, kLsTable, "LS"},
    {0, choose<overflow_action>, nullptr, "OVERFLOW"},
    {0, nullptr, kPauseTable, "PAUSE"},
    {0, choose<probe_action>, nullptr, "PROBE"},
    {0, nullptr, kSayTable, "SAY"},
    {0, nullptr, kSelectTable, "SELECT"},
    {0, nullptr, kSetTable, "SET"},
    {NODE_LAST | kEqualsDecimal, return_number, nullptr, "STATUS"},
};
// ADD has no routine of its own and chooses no action, so the line "ADD" ends as an incomplete
// command and "ADD VDISK" succeeds.
const GrammarNode kAddTable[] = {{NODE_LAST, choose<succeed_action>, nullptr, "VDISK"}};
// One value and no table after it: a second word has nothing to match, which is how "SAY hello
// there" gets its caret under "there".
const GrammarNode kSayTable[] = {
    {NODE_LAST | NODE_VALUE, store_name_and_choose<say_action>, nullptr, "Words"}};
const GrammarNode kFileTable[] = {{NODE_LAST | NODE_VALUE | NODE_FILE_NAME, choose<run_script_file>, nullptr,
                                   "Script filename containing Tolvix commands"}};
const GrammarNode kPauseTable[] = {{NODE_LAST | NODE_VALUE, choose<pause_command>, nullptr, "Seconds"}};
const GrammarNode kLabelTable[] = {{NODE_LAST | NODE_VALUE, store_label, nullptr, "Label"}};
const GrammarNode kLsTable[] = {
    {0, choose<show_manager>, nullptr, "MANAGER"},
    {0, choose<show_options>, nullptr, "OPTIONS"},
    {NODE_LAST, choose<show_time>, nullptr, "TIME"},
};
const GrammarNode kSelectTable[] = {{NODE_LAST, nullptr, kManagerAddressTable, "MANAGER"}};
// The action is chosen as soon as the address matches, so the options behind it may be left out.
// Missing credentials are then the action's business, not the matcher's.
const GrammarNode kManagerAddressTable[] = {{NODE_LAST | NODE_VALUE, store_name_and_choose<select_manager>,
                                             kManagerOptions, "IP address of managing appliance"}};
// Both values lead back to this table, so PASSWORD and USERNAME may come in either order.
const GrammarNode kManagerOptions[] = {
    {NODE_EQUALS, nullptr, kPasswordTable, "PASSWORD"},
    {NODE_LAST | NODE_EQUALS, nullptr, kUserNameTable, "USERNAME"},
};
const GrammarNode kPasswordTable[] = {
    {NODE_LAST | NODE_VALUE | NODE_PASSWORD, store_password, kManagerOptions, "Password for SAN access"}};
const GrammarNode kUserNameTable[] = {
    {NODE_LAST | NODE_VALUE, store_user_name, kManagerOptions, "Username for SAN access"}};
// The options are staged when the keyword matches, before any option value is read; in the other
// order staging would overwrite the values just given. No action is chosen here, so a bare SET
// OPTIONS is incomplete.
const GrammarNode kSetTable[] = {{NODE_LAST, stage_options, kOptionsTable, "OPTIONS"}};
// Each option leads back to this table, so one line can set several. Each also chooses the action
// that applies them.
const GrammarNode kOptionsTable[] = {
    {kEqualsDecimal, stage_command_delay, kOptionsTable, "COMMAND_DELAY"},
    {NODE_LAST | kEqualsDecimal, stage_retries, kOptionsTable, "RETRIES"},
};

// Runs the real driver on a session whose streams, sleep, grammar and client are replaced. A test
// sets flags or program values, runs a line or a loop, then compares the full output, the recorded
// sleeps and the stop flag.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_records.clear();
    // Output and standard output are the same stream here, so echoes and prompts land in one text.
    // Tests of the capture file give standard_output a stream of its own, and the driver then
    // writes the two differently.
    session_.program.output_stream = output_.get();
    session_.program.standard_output = output_.get();
    // Records the pause instead of waiting, so a test of a 7 second delay takes no time and can
    // compare the exact milliseconds.
    session_.program.sleep_milliseconds = [this](uint32_t milliseconds) { sleeps_.push_back(milliseconds); };
    session_.program.grammar_root = kRoot;
    session_.program.client = &client_.link;
    ctx_.session = &session_;
  }
  // Runs without the command delay, so what sleeps_ holds after it comes from the command itself
  // or from the script it ran.
  void run(const std::string& line) { run_command(ctx_, line.c_str(), CommandPause::kNone); }
  std::string output() { return output_.text(); }
  // The flag that the script, prompt and argument loops obey; run_command sets it for a failure
  // under HALT_ON_ERROR.
  bool stopped() const { return (session_.flags & STOPPED_BY_ERROR) != 0; }

  // What the script and argument loops print ahead of a line while no system is selected. An empty
  // line is echoed as well, as the bare prompt and a line end.
  static std::string echo(const std::string& line) { return "\nNoSystemSelected> " + line + "\n"; }
  // The width counts the blanks before the caret, so it equals the zero-based column the caret
  // points at, prompt included.
  static std::string carets(int width) { return std::string(width, ' ') + "^"; }

  // Declared before the session, so the stream and the client outlive it; the session holds plain
  // pointers to both.
  CapturedStream output_;
  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  std::vector<uint32_t> sleeps_;
  ScratchFolder scratch_{"tolvix-driver"};
};

// One line with its complete expected output, and whether it leaves the run stopped under
// HALT_ON_ERROR.
struct StatusCase {
  const char* line;
  std::string output;
  bool failed;
};

// "NoSystemSelected" is 16 characters: a caret under column c of the line stands 18 + c blanks in.
const StatusCase kStatusCases[] = {
    {"LOCATE", "", false},
    {"ADD VDISK", "", false},
    {"ADD", "\nError: Incomplete command", true},
    {"SET", "\nError: Incomplete command", true},
    // An equals keyword without its value is incomplete too.
    {"SET OPTIONS RETRIES", "\nError: Incomplete command", true},
    {"FAIL", "\nError: Failed on purpose", true},
    {"FLAG", "", true},
    {"STATUS=1", "", true},
    {"STATUS=2", "", false},
    {"STATUS=3", "\nError: Token not found", true},
    {"L", std::string(18, ' ') + "^\nError: Ambiguous keyword at or before here", true},
    {"ls o x", std::string(23, ' ') + "^\nError: Syntax error at or near here", true},
    // Nothing may follow a complete command.
    {"EXIT now", std::string(23, ' ') + "^\nError: Syntax error at or near here", true},
    {"STATUS=5", "\nError: Incomplete command", true},
    {"STATUS=7", "\nError: Insufficient resources", true},
    {"STATUS=42", "\nInternal error: Bad drovex_parse status = 2a (hex)", true},
    {"NOSUCH", std::string(18, ' ') + "^\nError: Syntax error at or near here", true},
    {"\tLOCATE", std::string(18, ' ') + "^\nError: Syntax error at or near here", true},
    {"SAY hello there", std::string(28, ' ') + "^\nError: Syntax error at or near here", true},
    {"", "", false},
    {"    ", "", false},
    {"! a comment", "", false},
    {"   !FAIL", "", false},
};

TEST_F(DriverTest, StatusesPrintTheirMessageAndFailUnderHaltOnError) {
  for (const StatusCase& c : kStatusCases) {
    SCOPED_TRACE(c.line);
    CapturedStream out;
    session_.program.output_stream = out.get();
    // Assigned afresh for each case, which also drops a STOPPED_BY_ERROR left by the one before;
    // otherwise a success after a failure would still look stopped.
    session_.flags = HALT_ON_ERROR;
    run(c.line);
    EXPECT_EQ(c.output, out.text());
    EXPECT_EQ(c.failed, stopped());
  }
}

// "Tarnel> " is 8 characters. The L of the first line is at column 0, giving 8 blanks; in "SAY x
// L" the surplus word is at column 6, giving 14.
TEST_F(DriverTest, CaretWidthFollowsTheSelectedSystemName) {
  session_.system_name = "Tarnel";
  run("L");
  run("SAY x L");
  EXPECT_EQ(carets(8) + "\nError: Ambiguous keyword at or before here" + carets(14) +
                "\nError: Syntax error at or near here",
            output());
}

// Without HALT_ON_ERROR a failed command clears an old stop, while a successful one leaves the
// flag as it found it. With HALT_ON_ERROR set, alone or beside EXIT_ON_ERROR, a failure sets it.
TEST_F(DriverTest, FailureUnderContinueClearsTheStopAndSuccessLeavesIt) {
  session_.flags = STOPPED_BY_ERROR;
  run("LOCATE");
  EXPECT_TRUE(stopped());
  run("FAIL");
  EXPECT_FALSE(stopped());
  session_.flags = HALT_ON_ERROR | EXIT_ON_ERROR;
  run("ADD");
  EXPECT_TRUE(stopped());
}

TEST_F(DriverTest, EveryCommandStartsWithAFreshArea) {
  session_.command_area.object_name = "left over";
  // Made absent on purpose: the probe must find an empty label, which shows that the driver sets
  // it and does not merely leave it alone.
  session_.command_area.list_label.reset();
  run("PROBE");
  session_.command_area.object_name = "left over again";
  run("PROBE");
  ASSERT_EQ(2u, probe_records.size());
  for (const ProbeRecord& record : probe_records) {
    EXPECT_TRUE(record.list_label_empty);
    EXPECT_TRUE(record.object_name_absent);
    EXPECT_TRUE(record.overflow_handler_installed);
  }
  // What the command collected is released after it.
  run("SAY kept");
  EXPECT_FALSE(session_.command_area.object_name.has_value());
}

// The death test runs the line in a child process, so the output goes to a captured file that the
// parent can read after the child has exited.
TEST_F(DriverTest, ARequestThatOverflowsItsAreaEndsTheRunOnTheFatalPath) {
  CapturedFile output;
  CapturedFile input;
  // Answers "Press return to exit", which would otherwise wait for input.
  input.give("\n");
  session_.program.output_stream = output.get();
  session_.program.standard_input = input.get();
  // The empty pattern accepts any text on standard error; the exit code and the captured file
  // carry the check.
  EXPECT_EXIT(run("OVERFLOW"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ("\nError: SOAP buffer exceeded when building SOAP command\n\nPress return to exit",
            output.text());
}

// The pause depends on the match, not on success: LOCATE, FAIL and FLAG give three sleeps of 3000,
// while the unknown word, the failed match and the comment give none.
TEST_F(DriverTest, DelayFollowsEveryMatchedCommandOnly) {
  session_.program.command_delay_seconds = 3;
  run_command(ctx_, "LOCATE", CommandPause::kCommandDelay);
  run_command(ctx_, "FAIL", CommandPause::kCommandDelay);
  run_command(ctx_, "FLAG", CommandPause::kCommandDelay);
  run_command(ctx_, "NOSUCH", CommandPause::kCommandDelay);
  run_command(ctx_, "STATUS=1", CommandPause::kCommandDelay);
  run_command(ctx_, "! comment", CommandPause::kCommandDelay);
  run_command(ctx_, "LOCATE", CommandPause::kNone);
  session_.program.command_delay_seconds = 0;
  // A delay of zero skips the sleep call altogether, unlike PAUSE 0, which does call it with 0.
  run_command(ctx_, "LOCATE", CommandPause::kCommandDelay);
  EXPECT_EQ((std::vector<uint32_t>{3000, 3000, 3000}), sleeps_);
}

// The pause is read once the line has run: a SET OPTIONS COMMAND_DELAY=n line is followed by its own n.
TEST_F(DriverTest, ScriptPauseIsTheDelayAsItStandsAfterEachLine) {
  session_.program.command_delay_seconds = 7;
  const std::string path = scratch_.write(
      "s.tlx", "LOCATE\nSET OPTIONS COMMAND_DELAY=2\nLOCATE\nSET OPTIONS COMMAND_DELAY=0\nLOCATE\n");
  // The sleeps are 7000 after the first LOCATE, 2000 after the line that sets 2, 2000 after the
  // next LOCATE, and none once the delay is 0. The FILE command adds none, because run() asks for
  // no pause.
  run("FILE " + path);
  EXPECT_EQ((std::vector<uint32_t>{7000, 2000, 2000}), sleeps_);
}

TEST_F(DriverTest, ScriptEchoesEachLineAndAnEmptyOneAfterTheLastLineEnd) {
  // Blanks and the carriage return at the end of the first line are cut before the echo. The text
  // behind the last line end is an empty line, hence the closing bare prompt.
  const std::string path = scratch_.write("s.tlx", "SAY one   \r\nSAY two\n");
  run("FILE " + path);
  EXPECT_EQ(echo("SAY one") + "\nsaid one" + echo("SAY two") + "\nsaid two" + echo(""), output());
}

// The last line runs without a line end, and since nothing follows it there is no bare prompt. The
// comment is echoed although it does nothing.
TEST_F(DriverTest, ScriptWithoutFinalLineEndShowsNoEmptyEcho) {
  const std::string path = scratch_.write("s.tlx", "SAY one\n! note\nSAY two");
  run("FILE " + path);
  EXPECT_EQ(echo("SAY one") + "\nsaid one" + echo("! note") + echo("SAY two") + "\nsaid two", output());
}

TEST_F(DriverTest, EmptyScriptRunsOneEmptyLine) {
  const std::string path = scratch_.write("s.tlx", "");
  run("FILE " + path);
  EXPECT_EQ(echo(""), output());
}

// The inner loop uses up the exit request when it ends, so the outer script goes on with "SAY c"
// and the flag is clear at the end.
TEST_F(DriverTest, ExitEndsOnlyTheScriptThatRunsIt) {
  const std::string inner = scratch_.write("inner.tlx", "SAY b\nEXIT\nSAY never\n");
  const std::string outer = scratch_.write("outer.tlx", "SAY a\nFILE " + inner + "\nSAY c");
  run("FILE " + outer);
  EXPECT_EQ(echo("SAY a") + "\nsaid a" + echo("FILE " + inner) + echo("SAY b") + "\nsaid b" + echo("EXIT") +
                echo("SAY c") + "\nsaid c",
            output());
  EXPECT_EQ(0u, session_.flags & EXIT_REQUESTED);
}

// The stop flag is not used up by the inner loop: it ends the outer one too. Neither later line is
// echoed, nor is the empty line behind the last line end.
TEST_F(DriverTest, HaltingFailureInANestedScriptStopsEveryLevel) {
  const std::string inner = scratch_.write("inner.tlx", "FAIL\nSAY never\n");
  const std::string outer = scratch_.write("outer.tlx", "FILE " + inner + "\nSAY never either\n");
  session_.flags = HALT_ON_ERROR;
  run("FILE " + outer);
  EXPECT_EQ(echo("FILE " + inner) + echo("FAIL") + "\nError: Failed on purpose", output());
  EXPECT_TRUE(stopped());
}

TEST_F(DriverTest, FailuresInAScriptGoOnUnderContinue) {
  const std::string path = scratch_.write("s.tlx", "FAIL\nSAY after");
  run("FILE " + path);
  EXPECT_EQ(echo("FAIL") + "\nError: Failed on purpose" + echo("SAY after") + "\nsaid after", output());
  EXPECT_FALSE(stopped());
}

TEST_F(DriverTest, ScriptThatRunsItselfEndsAtTheDepthLimit) {
  // The path is needed before the file is written, because the script contains its own name.
  const std::string path = scratch_.file("self.tlx");
  scratch_.write("self.tlx", "FILE " + path + "\n");
  run("FILE " + path);
  std::string levels;
  // The run() call starts level 1, and each level echoes its FILE line before starting the next.
  // The 64th level echoes too, and its FILE is the one refused.
  for (int level = 0; level < 64; ++level)
    levels += echo("FILE " + path);
  const std::string refusal = "\nError: Script files nested too deeply, limit 64 levels";
  std::string expected = levels + refusal;
  // Under CONTINUE the refusal is an ordinary failure, so the 64 levels each go on to the empty
  // line behind their line end as they unwind.
  for (int level = 0; level < 64; ++level)
    expected += echo("");
  EXPECT_EQ(expected, output());
  EXPECT_FALSE(stopped());
  // The limit counts levels that are running, not scripts run so far.
  run("FILE " + scratch_.write("plain.tlx", "SAY fine"));
  // The captured text grows from run to run, so the earlier output is expected again in front of
  // the new one.
  EXPECT_EQ(expected + echo("SAY fine") + "\nsaid fine", output());

  // The script the limit refuses is not run: under HALT_ON_ERROR that stops every level.
  output_.take();
  session_.flags = HALT_ON_ERROR;
  run("FILE " + path);
  // The same echoes and refusal, but no bare prompts behind them: the halt keeps each level from
  // reaching its empty last line.
  EXPECT_EQ(levels + refusal, output_.take());
  EXPECT_TRUE(stopped());
}

// Two of the five lines match a command, LOCATE and FAIL, so there are two pauses; the unknown
// word, the empty line and the comment add none.
TEST_F(DriverTest, CommandDelayFollowsScriptCommandsThatMatched) {
  session_.program.command_delay_seconds = 7;
  const std::string path = scratch_.write("s.tlx", "LOCATE\nNOSUCH\nFAIL\n\n! note\n");
  run("FILE " + path);
  EXPECT_EQ((std::vector<uint32_t>{7000, 7000}), sleeps_);
}

// No part of an over-long line runs: not the rest beyond the limit, which would otherwise pass for a line.
TEST_F(DriverTest, ScriptLineOfTheLimitIsRefusedWhole) {
  // 4 + 2043 = 2047 characters, the longest line that still runs; 2048 is already refused.
  const std::string longest_run = "SAY " + std::string(2043, 'y');
  // The first line has 2048 characters before "SAY rest", so a reader that cut lines at the limit
  // would run that rest. The second has exactly 2048, the third runs, and the last is 5000 long
  // with no line end. Refused lines are not echoed.
  const std::string path =
      scratch_.write("s.tlx", "! " + std::string(2046, 'x') + "SAY rest\n" + std::string(2048, 'x') + "\n" +
                                  longest_run + "\n" + std::string(5000, 'x'));
  run("FILE " + path);
  EXPECT_EQ(
      "\nError: Input line too long, limit 2048 characters"
      "\nError: Input line too long, limit 2048 characters" +
          echo(longest_run) + "\nsaid " + std::string(2043, 'y') +
          "\nError: Input line too long, limit 2048 characters",
      output());
}

// Editors of some systems begin a file with a byte-order mark; the first line runs all the same.
TEST_F(DriverTest, ByteOrderMarkAtTheStartOfAScriptLineIsPassedOver) {
  // The mark also stands before the second line, so passing it over is not tied to the start of
  // the file. Under HALT_ON_ERROR a mark taken for a word would stop the run.
  const std::string path = scratch_.write("s.tlx", "\xEF\xBB\xBFSAY first\n\xEF\xBB\xBF! comment\n");
  session_.flags = HALT_ON_ERROR;
  run("FILE " + path);
  EXPECT_EQ(echo("SAY first") + "\nsaid first" + echo("! comment") + echo(""), output());
  EXPECT_FALSE(stopped());
}

// In a script an over-long line counts as a failed command. At the prompt it does not: there the
// loop goes on even under HALT_ON_ERROR.
TEST_F(DriverTest, OverlongScriptLineStopsTheRunUnderHaltOnError) {
  const std::string path = scratch_.write("s.tlx", std::string(3000, 'x') + "\nSAY never\n");
  session_.flags = HALT_ON_ERROR;
  run("FILE " + path);
  EXPECT_EQ("\nError: Input line too long, limit 2048 characters", output());
  EXPECT_TRUE(stopped());
}

TEST_F(DriverTest, ScriptRunsInScriptModeAndRestoresTheMode) {
  // A mode other than script mode, so that the restored value can be told from the one the script
  // set. The third probe, after the inner script, shows that the inner one gave script mode back
  // to the outer.
  session_.program.input_mode = INPUT_ARGUMENTS;
  const std::string inner = scratch_.write("inner.tlx", "PROBE\n");
  const std::string outer = scratch_.write("outer.tlx", "PROBE\nFILE " + inner + "\nPROBE\n");
  run("FILE " + outer);
  ASSERT_EQ(3u, probe_records.size());
  for (const ProbeRecord& record : probe_records)
    EXPECT_EQ(INPUT_SCRIPT, record.input_mode);
  EXPECT_EQ(INPUT_ARGUMENTS, session_.program.input_mode);
}

// With the capture flag and two separate streams the echo is written twice, with a different
// prompt on each. What the command prints goes to the output stream alone.
TEST_F(DriverTest, RegressionCaptureEchoesScriptLinesToBothStreams) {
  CapturedStream terminal;
  session_.program.standard_output = terminal.get();
  session_.flags = REGRESSION_CAPTURE;
  const std::string path = scratch_.write("s.tlx", "SAY one");
  run("FILE " + path);
  EXPECT_EQ("\n> SAY one\n\nsaid one", output());
  EXPECT_EQ("\nRegressionTest> SAY one\n", terminal.text());
}

// The mask is eight asterisks whatever the password's length. The quotes belong to the command
// line and are not part of the stored value.
TEST_F(DriverTest, ScriptEchoMasksThePasswordButTheCommandUsesIt) {
  const std::string path = scratch_.write("s.tlx", "SELECT MANAGER h1 USERNAME=admin PASSWORD=\"s3 cret\"");
  run("FILE " + path);
  EXPECT_EQ(echo("SELECT MANAGER h1 USERNAME=admin PASSWORD=********"), output());
  EXPECT_EQ("s3 cret", session_.password.value_or("(none)"));
  EXPECT_EQ("h1:12301", session_.manager_address.value_or("(none)"));
}

// A script that is not run fails its FILE command: under HALT_ON_ERROR the run stops there, under CONTINUE it
// goes on.
TEST_F(DriverTest, FileRefusalsFailTheCommand) {
  // 2049 characters fail the command's own length check. 2048 pass it and are refused by the
  // system when the file is opened, so the message there is the system's text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FILE " + std::string(2049, 'f'), "\nError: Filename too long, limit 2048 characters"},
      {"FILE " + std::string(2048, 'f'),
       "\nError: Open of " + std::string(2048, 'f') + " failed, File name too long"},
      {"FILE " + scratch_.file("missing.tlx"),
       "\nError: Open of " + scratch_.path() + "/missing.tlx failed, No such file or directory"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line.substr(0, 40));
    for (const uint32_t on_error : {0u, static_cast<uint32_t>(HALT_ON_ERROR)}) {
      // Sets the error mode and at the same time clears the stop left by the round before, so both
      // modes start alike for each line.
      session_.flags = on_error;
      run(line);
      EXPECT_EQ(message, output_.take());
      EXPECT_EQ(on_error != 0, stopped());
    }
  }
}

// Ctrl-C ends the script and the scripts that ran it, and the command that failed for it does not stop the
// run, whatever ON_ERROR says.
TEST_F(DriverTest, InterruptionEndsEveryScriptLevelAndStopsNothing) {
  const std::string inner = scratch_.write("inner.tlx", "INTERRUPTED\nSAY never\n");
  const std::string outer = scratch_.write("outer.tlx", "FILE " + inner + "\nSAY never\n");
  session_.flags = HALT_ON_ERROR;
  run("FILE " + outer);
  // The script loops end on the interruption but leave it raised for their caller. It is not part
  // of the session, so the test clears it before it can reach the next one.
  EXPECT_TRUE(InterruptionRaised());
  ClearInterruption();
  EXPECT_EQ(echo("FILE " + inner) + echo("INTERRUPTED"), output());
  EXPECT_FALSE(stopped());
}

// Adds a scripted keyboard to the driver fixture. The typed text itself does not appear in the
// output, because nothing echoes it.
class InteractiveTest : public DriverTest {
 protected:
  void run_prompt(std::string input) {
    CapturedStream in(std::move(input));
    session_.program.standard_input = in.get();
    run_interactive_loop(ctx_);
    // The stream ends with this function, so the session must not keep its pointer.
    session_.program.standard_input = stdin;
  }
};

// Four prompts for four lines read: the command, the empty line, the comment and EXIT. The line
// behind EXIT is not read.
TEST_F(InteractiveTest, PromptsRunsAndStopsAtExit) {
  run_prompt("SAY hi\n\n  ! note\nEXIT\nSAY never\n");
  EXPECT_EQ("\nNoSystemSelected> \nsaid hi\nNoSystemSelected> \nNoSystemSelected> \nNoSystemSelected> ",
            output());
}

// A last line without a line end still runs. The next read finds the end of input and reports it
// with the system's text for "no error", and this does not count as a failed command.
TEST_F(InteractiveTest, EndOfInputEndsTheLoop) {
  run_prompt("SAY hi");
  EXPECT_EQ("\nNoSystemSelected> \nsaid hi\nNoSystemSelected> \nError: Input stream error:\n       Success",
            output());
  EXPECT_FALSE(stopped());
}

TEST_F(InteractiveTest, HaltingFailureEndsTheLoop) {
  session_.flags = HALT_ON_ERROR;
  run_prompt("FAIL\nSAY never\n");
  EXPECT_EQ("\nNoSystemSelected> \nError: Failed on purpose", output());
  EXPECT_TRUE(stopped());
}

// The prompt loop handles an interruption itself: it reports it, clears it and prompts again, so
// the test has nothing to clear. HALT_ON_ERROR shows that the failed command does not end the
// loop.
TEST_F(InteractiveTest, InterruptedCommandIsReportedAndThePromptComesBack) {
  session_.flags = HALT_ON_ERROR;
  run_prompt("INTERRUPTED\nSAY after\nEXIT\n");
  EXPECT_EQ(
      "\nNoSystemSelected> \nError: Command interrupted\nNoSystemSelected> \nsaid after\nNoSystemSelected> ",
      output());
  EXPECT_FALSE(stopped());
  EXPECT_FALSE(InterruptionRaised());
}

TEST_F(InteractiveTest, LineOf2048CharactersIsRefusedWholeAnd2047IsRun) {
  const std::string longest = "SAY " + std::string(2043, 'z');
  session_.flags = HALT_ON_ERROR;
  // The first line has 2048 characters and is refused. The second ends in EXIT, so a reader that
  // took its tail for a new line would leave the loop before the third, which runs.
  run_prompt("SAY " + std::string(2044, 'z') + "\n! " + std::string(3000, 'z') + "EXIT\n" + longest +
             "\nEXIT\n");
  EXPECT_EQ("\nNoSystemSelected> \nError: Input line too long, limit 2048 characters" +
                std::string("\nNoSystemSelected> \nError: Input line too long, limit 2048 characters") +
                "\nNoSystemSelected> \nsaid " + std::string(2043, 'z') + "\nNoSystemSelected> ",
            output());
  EXPECT_FALSE(stopped());
}

TEST_F(InteractiveTest, TrailingControlAndHighBytesAreTrimmed) {
  run_prompt("SAY hi \t\r\x80\xff\nEXIT\n");
  EXPECT_EQ("\nNoSystemSelected> \nsaid hi\nNoSystemSelected> ", output());
}

// When the output is not the terminal it is a capture file: it gets each command behind a short
// prompt, masked, while the terminal shows just the prompts.
TEST_F(InteractiveTest, CaptureFileRecordsEachCommandWithTheMask) {
  CapturedStream terminal;
  session_.program.standard_output = terminal.get();
  run_prompt("SELECT MANAGER h1 USERNAME=u PASSWORD=pw\nEXIT\n");
  EXPECT_EQ("\n> SELECT MANAGER h1 USERNAME=u PASSWORD=********\n\n> EXIT\n", output());
  EXPECT_EQ("\nNoSystemSelected> \nNoSystemSelected> ", terminal.text());
  EXPECT_EQ("pw", session_.password.value_or("(none)"));
}

// "SELECT MANAGER h PASSWORD=" is 26 characters; the mask adds 8 and a blank makes 35, where BOGUS
// stands in the masked line. In the typed line it stands at 46, which would give away the 19
// characters of the password.
TEST_F(InteractiveTest, CaretOfALineReadFromAPipeHidesThePasswordsLength) {
  run_prompt("SELECT MANAGER h PASSWORD=averyverylongsecret BOGUS\n");
  EXPECT_EQ("\nNoSystemSelected> " + carets(18 + 35) + "\nError: Syntax error at or near here" +
                "\nNoSystemSelected> \nError: Input stream error:\n       Success",
            output());
}

// What the random source returns (drawn) and how often it must be asked (draws). The count
// separates "not triggered" from "triggered, but the number did not fit".
struct PictureCase {
  const char* title;
  bool retry_reports;
  const char* retries;
  int drawn;
  bool shown;
  int draws;
};

TEST_F(InteractiveTest, HiddenPictureAppearsAtThePromptOnlyUnderItsTrigger) {
  const std::string prompt = "\nNoSystemSelected> ";
  // The picture is drawn at the prompt right after a SET OPTIONS that staged RETRIES=42 with retry
  // reports on, and shows when the draw is a multiple of 5; the next command's prompt draws no more.
  const PictureCase cases[] = {
      {"drawn 0", true, "42", 0, true, 1},
      {"drawn 5", true, "42", 5, true, 1},
      {"drawn 4", true, "42", 4, false, 1},
      {"drawn 6", true, "42", 6, false, 1},
      {"retry reports off", false, "42", 0, false, 0},
      {"other retries", true, "41", 0, false, 0},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.title);
    CapturedStream out;
    session_.program.output_stream = out.get();
    session_.program.standard_output = out.get();
    session_.flags = c.retry_reports ? static_cast<uint32_t>(RETRY_INFO) : 0u;
    // Clears what an earlier round staged, so that a case can be triggered just by its own line.
    session_.command_area.staged_retries = 0;
    int draws = 0;
    // Counts the calls and returns the case's number. It refers to variables of this round, so
    // each round installs its own before it runs the prompt.
    session_.program.random_number = [&draws, &c] {
      ++draws;
      return c.drawn;
    };
    // Three lines give three prompts; a picture can come only before the second, right after SET
    // OPTIONS. SAY x follows to show that the trigger is spent.
    run_prompt(std::string("SET OPTIONS RETRIES=") + c.retries + "\nSAY x\nEXIT\n");
    EXPECT_EQ(c.draws, draws);
    const std::string printed = out.text();
    if (!c.shown) {
      EXPECT_EQ(prompt + prompt + "\nsaid x" + prompt, printed);
      continue;
    }
    // The picture stands between the first and the second prompt, and nowhere else.
    ASSERT_EQ(0u, printed.find(prompt));
    // The search starts behind the first prompt, so what lies between the two positions is the
    // picture and nothing else.
    const size_t second = printed.find(prompt, prompt.size());
    ASSERT_NE(std::string::npos, second);
    const std::string picture = printed.substr(prompt.size(), second - prompt.size());
    // Puts the output together again from its parts, which proves that nothing else was printed
    // and that the picture is not repeated later.
    EXPECT_EQ(prompt + picture + prompt + "\nsaid x" + prompt, printed);
    // 27 lines of ASCII art, 1631 characters, each line begun by its line break.
    EXPECT_EQ('\n', picture.front());
    EXPECT_EQ(1631u, picture.size());
    EXPECT_EQ(27, std::count(picture.begin(), picture.end(), '\n'));
    // Line breaks and printable ASCII are allowed, which rules out tabs and carriage returns.
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(),
                            [](char k) { return k == '\n' || (k >= ' ' && k <= '~'); }));
  }
}
// Parentheses enclose a value with a blank in it, as quotes do, and are not stored. EXIT is echoed
// before it ends the loop; the argument behind it is not.
TEST_F(DriverTest, ArgumentsAreEchoedMaskedAndStopAtExit) {
  run_argument_loop(ctx_, {"SAY one", "SELECT MANAGER h2 USERNAME=u PASSWORD=(x y)", "EXIT", "SAY never"});
  EXPECT_EQ(
      echo("SAY one") + "\nsaid one" + echo("SELECT MANAGER h2 USERNAME=u PASSWORD=********") + echo("EXIT"),
      output());
  EXPECT_EQ("x y", session_.password.value_or("(none)"));
}

const std::string kSyntaxError = "\nError: Syntax error at or near here";

TEST_F(DriverTest, CaretsPointIntoTheMaskedEcho) {
  run_argument_loop(ctx_,
                    {"SELECT MANAGER h PASSWORD=averyverylongsecret BOGUS", "SELECT MANAGER h PASSWORD=a NO",
                     "SELECT MANAGER h PASSWORD=ab=cd", "SELECT MANAGER h BOGUS PASSWORD=x"});
  // With the real password "a" the word NO stands at 28, yet the caret is at 35, as in the line
  // before: positions behind the password move with the mask. In the third line column 28 lies
  // inside the password, so the caret falls back to the mask's start at 26. In the last, BOGUS
  // comes before the password and keeps its 17.
  EXPECT_EQ(echo("SELECT MANAGER h PASSWORD=******** BOGUS") + carets(18 + 35) + kSyntaxError +
                echo("SELECT MANAGER h PASSWORD=******** NO") + carets(18 + 35) + kSyntaxError +
                // The matcher stops at the second '=', inside what the echo hides.
                echo("SELECT MANAGER h PASSWORD=********") + carets(18 + 26) + kSyntaxError +
                echo("SELECT MANAGER h BOGUS PASSWORD=********") + carets(18 + 17) + kSyntaxError,
            output());
}

TEST_F(DriverTest, ArgumentsStopAtAHaltingFailure) {
  session_.flags = HALT_ON_ERROR;
  run_argument_loop(ctx_, {"FAIL", "SAY never"});
  EXPECT_EQ(echo("FAIL") + "\nError: Failed on purpose", output());
}

class OptionsTest : public DriverTest {};

// SetUp touches none of these options, so the listing shows the values a new SessionState starts
// with.
TEST_F(OptionsTest, StartValuesAreShown) {
  run("LS OPTIONS");
  EXPECT_EQ(
      "\nOptions:\n    COMMAND_DELAY = 10 (seconds)\n    DISPLAY_WIDTH = 80\n    ON_ERROR = CONTINUE"
      "\n    RETRIES = 4 (minutes)\n    SAFE_DELETE",
      output());
}

// Zero turns the delay and the retries into their NO forms. With both error flags set the listing
// names EXIT_ON_ERROR, so that flag is looked at first.
TEST_F(OptionsTest, OtherValuesAreShownInTheirOwnWords) {
  struct Case {
    uint32_t flags, delay, width, retries;
    bool safe_delete;
    std::string expected;
  };
  const Case cases[] = {
      {HALT_ON_ERROR, 0, 70, 0, false,
       "\nOptions:\n    NOCOMMAND_DELAY\n    DISPLAY_WIDTH = 70\n    ON_ERROR = HALT_ON_ERROR\n    NORETRIES"
       "\n    NOSAFE_DELETE"},
      {HALT_ON_ERROR | EXIT_ON_ERROR, 300, 500, 120, true,
       "\nOptions:\n    COMMAND_DELAY = 300 (seconds)\n    DISPLAY_WIDTH = 500\n    ON_ERROR = EXIT_ON_ERROR"
       "\n    RETRIES = 120 (minutes)\n    SAFE_DELETE"},
  };
  for (const Case& c : cases) {
    CapturedStream out;
    session_.program.output_stream = out.get();
    session_.flags = c.flags;
    session_.program.command_delay_seconds = c.delay;
    session_.program.display_width = c.width;
    session_.program.retries_minutes = c.retries;
    session_.program.safe_delete = c.safe_delete;
    show_options(ctx_);
    EXPECT_EQ(c.expected, out.text());
  }
}

// The two halves of SET OPTIONS, called directly: the first fills the staged copy from the
// session, the second writes the copy back.
TEST_F(OptionsTest, StagingCopiesEveryOptionAndApplyingCopiesThemBack) {
  session_.flags = RETRY_INFO | HALT_ON_ERROR;
  session_.program.command_delay_seconds = 0;
  session_.program.safe_delete = false;
  stage_options(ctx_);
  const CommandArea& area = session_.command_area;
  EXPECT_EQ(RETRY_INFO | HALT_ON_ERROR, area.staged_flags);
  EXPECT_EQ(80u, area.staged_display_width);
  EXPECT_EQ(4u, area.staged_retries);
  EXPECT_EQ(0u, area.staged_command_delay);
  EXPECT_FALSE(area.staged_safe_delete);

  session_.command_area.staged_flags = EXIT_ON_ERROR | HALT_ON_ERROR;
  session_.command_area.staged_display_width = 132;
  session_.command_area.staged_retries = 9;
  session_.command_area.staged_command_delay = 2;
  session_.command_area.staged_safe_delete = true;
  apply_options(ctx_);
  // The flags are replaced, not merged: RETRY_INFO was set before and is gone, because the staged
  // flags lack it.
  EXPECT_EQ(EXIT_ON_ERROR | HALT_ON_ERROR, session_.flags);
  EXPECT_EQ(132u, session_.program.display_width);
  EXPECT_EQ(9u, session_.program.retries_minutes);
  EXPECT_EQ(2u, session_.program.command_delay_seconds);
  EXPECT_TRUE(session_.program.safe_delete);
}

TEST_F(OptionsTest, SetOptionsWithoutAnOptionChangesNothing) {
  session_.program.retries_minutes = 11;
  // Matching stages the options but chooses no action, so nothing is written back and the 11
  // stands until the next line sets 12.
  run("SET OPTIONS");
  run("SET OPTIONS RETRIES=12");
  EXPECT_EQ("\nError: Incomplete command", output());
  EXPECT_EQ(12u, session_.program.retries_minutes);
}

struct PauseCase {
  std::string value;
  std::string output;
  std::vector<uint32_t> sleeps;
};

TEST_F(DriverTest, PauseSleepsOrSaysWhyNot) {
  // The sleep takes 32-bit milliseconds. 4294967 seconds make 4294967000, which fits below
  // 4294967295; one second more makes 4294968000, which does not. Leading zeros are accepted, and
  // a sign or a letter is reported as non-numeric.
  const PauseCase cases[] = {
      {"0", "", {0}},
      {"2", "", {2000}},
      {"0042", "", {42000}},
      {"4294967", "", {4294967000u}},
      {"4294968", "\nError: Pause time in seconds is too large.", {}},
      {"99999999999999999999999", "\nError: Pause time in seconds is too large.", {}},
      {std::string(2049, '1'), "\nError: Pause time in seconds is too large.", {}},
      {"5s", "\nError: Pause time in seconds is non-numeric value.", {}},
      {"-1", "\nError: Pause time in seconds is non-numeric value.", {}},
  };
  session_.flags = HALT_ON_ERROR;
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.value);
    CapturedStream out;
    session_.program.output_stream = out.get();
    sleeps_.clear();
    run("PAUSE " + c.value);
    EXPECT_EQ(c.output, out.text());
    EXPECT_EQ(c.sleeps, sleeps_);
    // A refused pause prints its error but does not count as a failed command, so it does not stop
    // the run even under HALT_ON_ERROR.
    EXPECT_FALSE(stopped());
  }
}

// The time goes to standard output even when the output stream is another one, so a captured file
// stays free of it.
TEST_F(DriverTest, TimeIsTheFixedFormOnStandardOutput) {
  CapturedStream terminal;
  session_.program.standard_output = terminal.get();
  run("LS TIME");
  EXPECT_EQ("", output());
  const std::string time = terminal.text();
  // The pattern must match the whole text, so a line end behind the year would fail the test. The
  // day has two digits, with a zero in front where needed.
  EXPECT_TRUE(
      std::regex_match(time, std::regex("\n[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                        "[0-9]{4}")))
      << time;
}

class ManagerTest : public DriverTest {};

// The user name is checked first, so a line with neither credential names just that one. The
// second line supplies it and gets as far as the password.
TEST_F(ManagerTest, SelectionNeedsBothCredentials) {
  run("SELECT MANAGER h1");
  run("SELECT MANAGER h1 USERNAME=u");
  EXPECT_EQ(
      "\nError: Username must be specified on SELECT MANAGER"
      "\nError: Password must be specified on SELECT MANAGER",
      output());
  EXPECT_FALSE(session_.manager_address.has_value());
  EXPECT_EQ("u", session_.user_name.value_or("(none)"));
}

TEST_F(ManagerTest, SelectionAddsTheDefaultPortAndForgetsTheSystem) {
  struct Case {
    std::string line, address;
  };
  // The cases build on one another: the second gives no credentials and uses those of the first,
  // and the third changes the password alone. The default port is added where the address has
  // none.
  const Case cases[] = {
      {"SELECT MANAGER 10.0.0.5 USERNAME=u PASSWORD=p", "10.0.0.5:12301"},
      {"SELECT MANAGER host.example:8080", "host.example:8080"},
      {"SELECT MANAGER hm PASSWORD=q", "hm:12301"},
  };
  for (const Case& c : cases) {
    // Planted anew for each case, because a successful selection drops the system chosen under the
    // manager before it.
    session_.system_name = "sys";
    session_.system_id = "id";
    run(c.line);
    EXPECT_EQ(c.address, session_.manager_address.value_or("(none)"));
    EXPECT_FALSE(session_.system_name.has_value());
    EXPECT_FALSE(session_.system_id.has_value());
  }
  EXPECT_EQ("", output());
  EXPECT_EQ("q", session_.password.value_or("(none)"));
}

TEST_F(ManagerTest, OverlongAddressIsRefusedAndChangesNothing) {
  session_.user_name = "u";
  session_.password = "p";
  session_.manager_address = "old:12301";
  session_.system_id = "id";
  session_.flags = HALT_ON_ERROR;
  // The length is checked before anything is replaced, so the old address and the selected system
  // both stay.
  run("SELECT MANAGER " + std::string(2049, 'a'));
  EXPECT_EQ("\nError: Manager address too long, limit 2048 characters", output());
  EXPECT_EQ("old:12301", session_.manager_address.value_or("(none)"));
  EXPECT_EQ("id", session_.system_id.value_or("(none)"));
  EXPECT_TRUE(stopped());
  // The limit applies to the address as typed; the port is added afterwards and makes it longer
  // than 2048. The line runs although the stop flag is still set, since the loops heed that flag
  // and run_command does not.
  run("SELECT MANAGER " + std::string(2048, 'a'));
  EXPECT_EQ(std::string(2048, 'a') + ":12301", session_.manager_address.value_or("(none)"));
}

// The password is reported as present or absent and its text is not printed. Without a user name
// the listing says that neither is specified, even if a password is stored.
TEST_F(ManagerTest, ShowManagerNamesAddressAndUserButNeverThePassword) {
  struct Case {
    OptionalText user, password;
    std::string expected;
  };
  const Case cases[] = {
      {"admin", "secret", "\nManager IP address h:12301\nUsername: admin, password specified"},
      {"admin", std::nullopt, "\nManager IP address h:12301\nUsername: admin, no password specified"},
      {std::nullopt, "secret", "\nManager IP address h:12301\nNo username or password specified"},
  };
  session_.manager_address = "h:12301";
  for (const Case& c : cases) {
    CapturedStream out;
    session_.program.output_stream = out.get();
    session_.user_name = c.user;
    session_.password = c.password;
    EXPECT_EQ(0, show_manager(ctx_));
    EXPECT_EQ(c.expected, out.text());
  }
}

}  // namespace

}  // namespace tolvix
