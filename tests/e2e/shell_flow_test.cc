// The command shell as its users meet it: the real program, run with arguments or at its prompt, compared
// by its whole output and its exit code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tolvix_process.h"
#include "language/matcher.h"
#include "language/syntax_help.h"
#include "session/session.h"
#include "shell/command_grammar.h"
#include "test_support/captured_stream.h"
#include "test_support/scratch_folder.h"

namespace {

const std::string kBannerText(kBanner);

// An argument is printed after the prompt as if it had been typed, so the expected text is the
// prompt, the line and a newline. Lines read from standard input are not printed back, which is
// why the prompt tests expect kPrompt alone.
std::string echo(const std::string& line) {
  return "\nNoSystemSelected> " + line + "\n";
}
// The caret row starts right after the newline that ends echo(), so its width counts the prompt as
// well: 18 visible characters for "NoSystemSelected> " plus the offset of the word in the echoed
// line. In "LS D" the D has offset 3, which gives carets(21).
std::string carets(int width) {
  return std::string(width, ' ') + "^";
}
const std::string kPrompt = "\nNoSystemSelected> ";
const std::string kEndOfInput = "\nError: Input stream error:\n       Success";
const std::string kPressReturn = "\n\nPress return to exit";
const std::string kIncomplete = "\nError: Incomplete command";
// The shell starts with a COMMAND_DELAY of 10 seconds. The runs that use FILE switch it off first,
// with this line or with a longer SET OPTIONS line that holds the same word.
const std::string kNoScriptDelay = "SET OPTIONS NOCOMMAND_DELAY";

// The delay, retries and delete entries come in as whole texts because a switched-off option is
// shown as a single word such as NORETRIES, without a value. Width and ON_ERROR are shown with a
// value in either case, so only the value is passed.
std::string options_text(const std::string& delay, unsigned width, const std::string& on_error,
                         const std::string& retries, const std::string& safe_delete) {
  return "\nOptions:\n    " + delay + "\n    DISPLAY_WIDTH = " + std::to_string(width) +
         "\n    ON_ERROR = " + on_error + "\n    " + retries + "\n    " + safe_delete;
}
const std::string kStartOptions =
    options_text("COMMAND_DELAY = 10 (seconds)", 80, "CONTINUE", "RETRIES = 4 (minutes)", "SAFE_DELETE");

/// Runs the arguments; the output is everything after the banner.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string output;
  int exit_code;
};

class ShellFlowTest : public ::testing::Test {
 protected:
  static void expect_run(const std::vector<std::string>& arguments, const std::string& input,
                         const std::string& output, int exit_code) {
    const TolvixRun run = run_tolvix(arguments, input);
    EXPECT_EQ(kBannerText + output, run.output);
    EXPECT_EQ(exit_code, run.exit_code);
  }

  // GoogleTest constructs the fixture anew for each test, so the two tests that both write
  // inner.tlx and outer.tlx do so through separate ScratchFolder objects.
  ScratchFolder scratch_{"tolvix-e2e"};
};

// Each case starts its own process, so options set in one case do not reach the next. The checks
// are EXPECT, which lets the remaining cases run after a failure, and the trace adds the case name
// to the failure message.
void run_cases(const std::vector<ArgumentCase>& cases) {
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TolvixRun run = run_tolvix(c.arguments, c.input);
    EXPECT_EQ(kBannerText + c.output, run.output);
    EXPECT_EQ(c.exit_code, run.exit_code);
  }
}

TEST_F(ShellFlowTest, PromptWithoutInputEndsNormally) {
  // Without arguments the shell goes to its prompt, and the first read meets the end of the input.
  // That prints the stream error but still counts as a normal end, with exit code 0.
  expect_run({}, "", kPrompt + kEndOfInput, 0);
}

// What each matcher status prints is the driver's table (tests/shell/driver_test.cc); here the argument
// loop echoes each line, puts the caret under the real grammar's word, and goes on or stops.
TEST_F(ShellFlowTest, ArgumentLoopAndDriverStatuses) {
  // A run ends after its last argument even without EXIT: no further prompt is expected. In the
  // first case LS OPTIONS has no echo because EXIT ends the loop before the next line is printed.
  // Failed lines leave the exit code at 0 here, since ON_ERROR starts as CONTINUE.
  run_cases({
      {"exit stops the arguments", {"EXIT", "LS OPTIONS"}, "", echo("EXIT"), 0},
      {"keywords in any case and abbreviated",
       {"ls opt", "exi"},
       "",
       echo("ls opt") + kStartOptions + echo("exi"),
       0},
      {"blank and comment lines do nothing under HALT_ON_ERROR",
       {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "", "    ", "! a comment", "   !ADD", "EXIT"},
       "",
       echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + echo("") + echo("    ") + echo("! a comment") +
           echo("   !ADD") + echo("EXIT"),
       0},
      {"ambiguous deeper in the line",
       {"LS D"},
       "",
       echo("LS D") + carets(21) + "\nError: Ambiguous keyword at or before here",
       0},
      {"failures under CONTINUE keep going",
       {"ADD", "FROB", "LS OPTIONS"},
       "",
       echo("ADD") + kIncomplete + echo("FROB") + carets(18) + "\nError: Syntax error at or near here" +
           echo("LS OPTIONS") + kStartOptions,
       0},
  });
}

TEST_F(ShellFlowTest, FailureRuleAndExitCodes) {
  // The input tells the two stopping rules apart: HALT_ON_ERROR gets a newline to answer its wait,
  // while EXIT_ON_ERROR gets nothing and expects no kPressReturn. Under both, the LS OPTIONS that
  // follows is not even echoed. The caret for "LS OPTIONS now" stands under "now", at 18 + 11 =
  // 29.
  run_cases({
      {"HALT_ON_ERROR stops, waits for return and exits with 1",
       {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "ADD", "LS OPTIONS"},
       "\n",
       echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + echo("ADD") + kIncomplete + kPressReturn,
       1},
      {"EXIT_ON_ERROR stops without waiting",
       {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", "LS OPTIONS now", "LS OPTIONS"},
       "",
       echo("SET OPTIONS ON_ERROR=EXIT_ON_ERROR") + echo("LS OPTIONS now") + carets(29) +
           "\nError: Syntax error at or near here",
       1},
      {"help is no failure",
       {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "EXIT ?", "EXIT"},
       "",
       echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + echo("EXIT ?") +
           "\n  This command has no additional keywords or parameters" + echo("EXIT"),
       0},
      {"a failed option under HALT_ON_ERROR stops the run",
       {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "SET OPTIONS DISPLAY_WIDTH=501"},
       "\n",
       echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + echo("SET OPTIONS DISPLAY_WIDTH=501") +
           "\nError: DISPLAY_WIDTH must be 70 to 500" + kPressReturn,
       1},
  });
}

TEST_F(ShellFlowTest, HaltedRunAtThePromptWaitsForReturn) {
  // The first prompt belongs to SET OPTIONS, which prints nothing, and the second to the failing
  // ADD. LS OPTIONS is still in the input when the shell halts; neither a third prompt nor the
  // options may appear.
  expect_run({}, "SET OPTIONS ON_ERROR=HALT_ON_ERROR\nADD\nLS OPTIONS\n",
             kPrompt + kPrompt + kIncomplete + kPressReturn, 1);
}

TEST_F(ShellFlowTest, SetAndShowOptions) {
  // A SET OPTIONS line takes effect as a whole or not at all: with RETRIES=0 refused, the valid
  // DISPLAY_WIDTH=100 before it is dropped too and the width stays 80. Options that a line does
  // not name keep their value, so EXIT_ON_ERROR survives the second line of the limits case. A
  // COMMAND_DELAY of 0 is shown as NOCOMMAND_DELAY.
  run_cases({
      {"start values", {"SHOW OPTIONS"}, "", echo("SHOW OPTIONS") + kStartOptions, 0},
      {"SET OPTIONS alone changes nothing",
       {"SET OPTIONS", "SHOW OPTIONS"},
       "",
       echo("SET OPTIONS") + kIncomplete + echo("SHOW OPTIONS") + kStartOptions,
       0},
      {"one refused option applies none",
       {"SET OPTIONS DISPLAY_WIDTH=100 RETRIES=0", "SHOW OPTIONS"},
       "",
       echo("SET OPTIONS DISPLAY_WIDTH=100 RETRIES=0") +
           "\nError: RETRIES must be 1 to 120 (total minutes to retry the command)" + echo("SHOW OPTIONS") +
           kStartOptions,
       0},
      {"the last ON_ERROR wins",
       {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR ON_ERROR=CONTINUE", "LS OPTIONS", "ADD", "LS OPTIONS"},
       "",
       echo("SET OPTIONS ON_ERROR=EXIT_ON_ERROR ON_ERROR=CONTINUE") + echo("LS OPTIONS") + kStartOptions +
           echo("ADD") + kIncomplete + echo("LS OPTIONS") + kStartOptions,
       0},
      {"every option changed",
       {"SET OPTIONS NOCOMMAND_DELAY DISPLAY_WIDTH=132 ON_ERROR=HALT_ON_ERROR NORETRIES NOSAFE_DELETE",
        "SHOW OPTIONS"},
       "",
       echo("SET OPTIONS NOCOMMAND_DELAY DISPLAY_WIDTH=132 ON_ERROR=HALT_ON_ERROR NORETRIES NOSAFE_DELETE") +
           echo("SHOW OPTIONS") +
           options_text("NOCOMMAND_DELAY", 132, "HALT_ON_ERROR", "NORETRIES", "NOSAFE_DELETE"),
       0},
      {"the range limits themselves are accepted",
       {"SET OPTIONS COMMAND_DELAY=300 DISPLAY_WIDTH=500 RETRIES=120 ON_ERROR=EXIT_ON_ERROR SAFE_DELETE",
        "SET OPTIONS DISPLAY_WIDTH=70 RETRIES=1 COMMAND_DELAY=0", "SHOW OPTIONS"},
       "",
       echo(
           "SET OPTIONS COMMAND_DELAY=300 DISPLAY_WIDTH=500 RETRIES=120 ON_ERROR=EXIT_ON_ERROR SAFE_DELETE") +
           echo("SET OPTIONS DISPLAY_WIDTH=70 RETRIES=1 COMMAND_DELAY=0") + echo("SHOW OPTIONS") +
           options_text("NOCOMMAND_DELAY", 70, "EXIT_ON_ERROR", "RETRIES = 1 (minutes)", "SAFE_DELETE"),
       0},
      {"out of range values",
       {"SET OPTIONS COMMAND_DELAY=301", "SET OPTIONS DISPLAY_WIDTH=69", "SET OPTIONS RETRIES=121",
        "SHOW OPTIONS"},
       "",
       echo("SET OPTIONS COMMAND_DELAY=301") + "\nError: COMMAND_DELAY must be 0 to 300" +
           echo("SET OPTIONS DISPLAY_WIDTH=69") + "\nError: DISPLAY_WIDTH must be 70 to 500" +
           echo("SET OPTIONS RETRIES=121") +
           "\nError: RETRIES must be 1 to 120 (total minutes to retry the command)" + echo("SHOW OPTIONS") +
           kStartOptions,
       0},
  });
}

TEST_F(ShellFlowTest, ScriptsNestAndExitEndsOnlyItsOwnScript) {
  const std::string inner = scratch_.write("inner.tlx", "! inner script\nPAUSE 0\nEXIT\nLS OPTIONS\n");
  const std::string outer = scratch_.write("outer.tlx", "FILE " + inner + "\nPAUSE 5s\n");
  // EXIT in the inner script skips its LS OPTIONS and returns to the outer script, which goes on
  // with PAUSE 5s. A script that runs to its end adds one empty echo, hence the single echo("")
  // for the outer script and none for the inner one. The EXIT among the arguments then ends the
  // run before the last LS OPTIONS.
  expect_run({kNoScriptDelay, "FILE " + outer, "PAUSE 0", "EXIT", "LS OPTIONS"}, "",
             echo(kNoScriptDelay) + echo("FILE " + outer) + echo("FILE " + inner) + echo("! inner script") +
                 echo("PAUSE 0") + echo("EXIT") + echo("PAUSE 5s") +
                 "\nError: Pause time in seconds is non-numeric value." + echo("") + echo("PAUSE 0") +
                 echo("EXIT"),
             0);
}

TEST_F(ShellFlowTest, HaltingFailureInAScriptStopsEveryLevel) {
  const std::string inner =
      scratch_.write("inner.tlx", "SET OPTIONS ON_ERROR=HALT_ON_ERROR\nADD\nLS OPTIONS\n");
  const std::string outer = scratch_.write("outer.tlx", "FILE " + inner + "\nLS OPTIONS\n");
  // ON_ERROR set inside a script governs the whole run. After the failed ADD, the LS OPTIONS lines
  // of the inner script, the outer script and the arguments all stay without an echo, and the wait
  // for return comes once rather than once for each level.
  expect_run({kNoScriptDelay, "FILE " + outer, "LS OPTIONS"}, "\n",
             echo(kNoScriptDelay) + echo("FILE " + outer) + echo("FILE " + inner) +
                 echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + echo("ADD") + kIncomplete + kPressReturn,
             1);
}

// A script that is not run fails its FILE command: a mistyped name in a job that exits on errors ends it with
// exit code 1 there; under CONTINUE the run goes on.
TEST_F(ShellFlowTest, ScriptRefusalsFailTheFileCommand) {
  // Only the path is made here. The file must not be written, because the expected message is the
  // one for a file that does not exist.
  const std::string missing = scratch_.file("missing.tlx");
  // The path is needed before the file is written, since the script's only line names the script
  // itself.
  const std::string self = scratch_.file("self.tlx");
  scratch_.write("self.tlx", "FILE " + self);
  // The FILE argument opens level 1, and the line read at each level tries to open the next one.
  // Levels 1 to 64 therefore each echo the line once, and the echo from level 64 is followed by
  // the refusal of level 65. With the argument's own echo that makes 65 in all.
  std::string nested;
  for (int level = 0; level < 64; ++level)
    nested += echo("FILE " + self);
  // EXIT_ON_ERROR gives exit code 1 without a wait for return, so these cases need no input.
  const std::string exit_on_error = "SET OPTIONS NOCOMMAND_DELAY ON_ERROR=EXIT_ON_ERROR";
  const std::string missing_message = "\nError: Open of " + missing + " failed, No such file or directory";
  run_cases({
      {"a script that cannot be opened",
       {exit_on_error, "FILE " + missing, "LS OPTIONS"},
       "",
       echo(exit_on_error) + echo("FILE " + missing) + missing_message,
       1},
      {"a script that runs itself",
       {exit_on_error, "FILE " + self, "LS OPTIONS"},
       "",
       echo(exit_on_error) + echo("FILE " + self) + nested +
           "\nError: Script files nested too deeply, limit 64 levels",
       1},
      {"a script name too long",
       {exit_on_error, "FILE " + std::string(2049, 'n'), "LS OPTIONS"},
       "",
       echo(exit_on_error) + echo("FILE " + std::string(2049, 'n')) +
           "\nError: Filename too long, limit 2048 characters",
       1},
      {"under CONTINUE",
       {"SET OPTIONS NOCOMMAND_DELAY", "FILE " + missing, "FILE ?", "EXIT"},
       "",
       echo("SET OPTIONS NOCOMMAND_DELAY") + echo("FILE " + missing) + missing_message + echo("FILE ?") +
           "\n  The only option is:\n    Script filename containing Tolvix commands" + echo("EXIT"),
       0},
  });
}

TEST_F(ShellFlowTest, PauseMessages) {
  // HALT_ON_ERROR is set so that a PAUSE error counted as a failure would stop the run. The run
  // reaches EXIT with code 0 instead, so a refused pause prints its message and nothing more. The
  // message for a value that is too large is the same for 2049 digits as for ten.
  run_cases({
      {"pauses that do not wait or cannot",
       {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "PAUSE 0", "PAUSE 5s", "PAUSE " + std::string(2049, '9'),
        "PAUSE 9999999999", "EXIT"},
       "",
       echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + echo("PAUSE 0") + echo("PAUSE 5s") +
           "\nError: Pause time in seconds is non-numeric value." + echo("PAUSE " + std::string(2049, '9')) +
           "\nError: Pause time in seconds is too large." + echo("PAUSE 9999999999") +
           "\nError: Pause time in seconds is too large." + echo("EXIT"),
       0},
  });
}

TEST_F(ShellFlowTest, ManagerSelection) {
  const std::string not_selected = "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
  // The user name is asked for before the password, and a refused SELECT MANAGER leaves no manager
  // selected. A later SELECT MANAGER without credentials keeps the earlier ones, so mgr2 is shown
  // with admin. An address without a port gets 12301. The refused address has 2049 characters, one
  // more than the limit.
  run_cases({
      {"nothing selected at start", {"SHOW MANAGER"}, "", echo("SHOW MANAGER") + not_selected, 0},
      {"credentials are needed",
       {"SELECT MANAGER 10.1.1.1", "SELECT MANAGER 10.1.1.1 USERNAME=admin", "LS MANAGER"},
       "",
       echo("SELECT MANAGER 10.1.1.1") + "\nError: Username must be specified on SELECT MANAGER" +
           echo("SELECT MANAGER 10.1.1.1 USERNAME=admin") +
           "\nError: Password must be specified on SELECT MANAGER" + echo("LS MANAGER") + not_selected,
       0},
      {"default port, then kept credentials and a typed port",
       {"SELECT MANAGER 10.1.1.1 USERNAME=admin PASSWORD=pw", "LS MANAGER", "SELECT MANAGER mgr2:2372",
        "SHOW MANAGER FULL"},
       "",
       echo("SELECT MANAGER 10.1.1.1 USERNAME=admin PASSWORD=********") + echo("LS MANAGER") +
           "\nManager IP address 10.1.1.1:12301\nUsername: admin, password specified" +
           echo("SELECT MANAGER mgr2:2372") + echo("SHOW MANAGER FULL") +
           "\nManager IP address mgr2:2372\nUsername: admin, password specified",
       0},
      {"an over-long address is refused",
       {"SELECT MANAGER " + std::string(2049, 'a') + " USERNAME=u PASSWORD=p", "LS MANAGER"},
       "",
       echo("SELECT MANAGER " + std::string(2049, 'a') + " USERNAME=u PASSWORD=********") +
           "\nError: Manager address too long, limit 2048 characters" + echo("LS MANAGER") + not_selected,
       0},
  });
}

TEST_F(ShellFlowTest, PasswordsAreMaskedInEveryEcho) {
  const std::string script =
      scratch_.write("login.tlx", "SELECT MANAGER m1 PASSWORD=\"two words\" USERNAME=ops\nLS MANAGER\n");
  // The mask replaces the whole value, including quotes or parentheses and the spaces inside them,
  // and leaves the words after it in place, as USERNAME=ops shows. It is eight stars whatever the
  // length, so an echo does not tell how long the password is.
  expect_run({kNoScriptDelay, "FILE " + script, "SELECT MANAGER m2 PASSWORD=(in parens)"}, "",
             echo(kNoScriptDelay) + echo("FILE " + script) +
                 echo("SELECT MANAGER m1 PASSWORD=******** USERNAME=ops") + echo("LS MANAGER") +
                 "\nManager IP address m1:12301\nUsername: ops, password specified" + echo("") +
                 echo("SELECT MANAGER m2 PASSWORD=********"),
             0);
}

// Linux lists the arguments in this file with a zero byte after each one. The process must still
// be running, because the list reads as empty once it has ended.
std::string read_command_line(pid_t pid) {
  return file_text("/proc/" + std::to_string(pid) + "/cmdline");
}

TEST_F(ShellFlowTest, ProcessListingNeverShowsThePassword) {
  // The halted run waits for return, which holds the process while its command line is read.
  TolvixProcess process({"SET OPTIONS ON_ERROR=HALT_ON_ERROR",
                         "SELECT MANAGER m1 USERNAME=ops PASSWORD=\"top secret\"", "ADD"});
  // The order matters: the wait must be reached before the command line is read, and the newline
  // that lets the process end may only be sent afterwards.
  process.read_until(kPressReturn);
  const std::string command_line = read_command_line(process.pid());
  process.write_input("\n");
  const TolvixRun run = process.finish();
  // In the process's own arguments the password is covered character by character, so the length
  // stays: "top secret" with its quotes gives 12 stars, where the echo shows eight. The zero bytes
  // are added as characters, because a string literal would end at the first one.
  EXPECT_EQ(std::string(TOLVIX_BINARY) + '\0' + "SET OPTIONS ON_ERROR=HALT_ON_ERROR" + '\0' +
                "SELECT MANAGER m1 USERNAME=ops PASSWORD=************" + '\0' + "ADD" + '\0',
            command_line);
  EXPECT_EQ(kBannerText + echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") +
                echo("SELECT MANAGER m1 USERNAME=ops PASSWORD=********") + echo("ADD") + kIncomplete +
                kPressReturn,
            run.output);
  EXPECT_EQ(1, run.exit_code);
}

const std::string kSyntaxError = "\nError: Syntax error at or near here";

// The words of a line hide its password also where the matcher stops before it, and the caret points into
// the line as it is echoed.
TEST_F(ShellFlowTest, LinesThatFailBeforeTheirPasswordHideItAndPointIntoTheMaskedEcho) {
  const std::string script = scratch_.write("typo.tlx", "sel man m1 bogus pa=\"secret 2\" x\n");
  // Offsets count in the masked line. In the third SELECT line BOGUS stands at 18 + 9 + 8 + 1 =
  // 36, after "SELECT MANAGER m1 ", "PASSWORD=", eight stars and a space; counted with the 19
  // letters typed it would be 47. Where the manager name is left out, the caret stands at offset
  // 23, under the equals sign after PASSWORD.
  expect_run({kNoScriptDelay, "SELECT MANAGER m1 BOGUS PASSWORD=secret1", "SELECT MANAGER PASSWORD=secret4",
              "SELECT MANAGER m1 PASSWORD=averyverylongsecret BOGUS", "FILE " + script},
             "",
             echo(kNoScriptDelay) + echo("SELECT MANAGER m1 BOGUS PASSWORD=********") + carets(18 + 18) +
                 kSyntaxError + echo("SELECT MANAGER PASSWORD=********") + carets(18 + 23) + kSyntaxError +
                 echo("SELECT MANAGER m1 PASSWORD=******** BOGUS") + carets(18 + 36) + kSyntaxError +
                 echo("FILE " + script) + echo("sel man m1 bogus pa=******** x") + carets(18 + 11) +
                 kSyntaxError + echo(""),
             0);
}

TEST_F(ShellFlowTest, ProcessListingNeverShowsThePasswordOfALineThatFails) {
  TolvixProcess process({"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "SELECT MANAGER PASSWORD=secret4",
                         "SELECT MANAGER m1 BOGUS PASSWORD=(two words)"});
  // The second argument fails and halts the run, so the third is never echoed, yet its password
  // must already be covered when the command line is read here.
  process.read_until(kPressReturn);
  const std::string command_line = read_command_line(process.pid());
  process.write_input("\n");
  const TolvixRun run = process.finish();
  // The argument that never ran is covered too: every argument is covered at the start.
  EXPECT_EQ(std::string(TOLVIX_BINARY) + '\0' + "SET OPTIONS ON_ERROR=HALT_ON_ERROR" + '\0' +
                "SELECT MANAGER PASSWORD=*******" + '\0' + "SELECT MANAGER m1 BOGUS PASSWORD=***********" +
                '\0',
            command_line);
  EXPECT_EQ(kBannerText + echo("SET OPTIONS ON_ERROR=HALT_ON_ERROR") +
                echo("SELECT MANAGER PASSWORD=********") + carets(18 + 23) + kSyntaxError + kPressReturn,
            run.output);
  EXPECT_EQ(1, run.exit_code);
}

/// What the language prints for HELP, or for a line that asks for help on the command grammar. The texts
/// themselves are pinned where they are made (the language's and the grammar's tests); the prompt shows
/// them and goes on.
std::string help_shown(const std::string& line) {
  test_support::CapturedStream out;
  tolvix::SessionState session;
  // The matcher and the help command write to the session's output stream, so pointing it at the
  // capture collects the text without starting a process.
  session.program.output_stream = out.get();
  tolvix::CommandContext ctx;
  ctx.session = &session;
  if (line == "HELP") {
    EXPECT_EQ(0, tolvix::help_command(ctx));
  } else {
    // The context points into the caller's string instead of holding a copy, so line must stay
    // alive and unchanged while it is matched. The length leaves out the closing zero byte.
    ctx.line_start = ctx.cursor = line.c_str();
    ctx.remaining = static_cast<uint32_t>(line.size());
    EXPECT_EQ(tolvix::MATCH_HELP_SHOWN, tolvix::match_command(tolvix::command_grammar_root(), ctx)) << line;
  }
  return out.text();
}

TEST_F(ShellFlowTest, HelpAtThePrompt) {
  const std::vector<std::string> asked = {"?", "FILE ?", "EXIT ?", "HELP", "SET OPTIONS ON_ERROR=?"};
  std::string input;
  // The text starts with the first prompt, and each help text is followed by the next one, so five
  // questions give six prompts. The last prompt takes the EXIT, which prints nothing.
  std::string shown = kPrompt;
  for (const std::string& line : asked) {
    input += line + "\n";
    shown += help_shown(line) + kPrompt;
  }
  expect_run({}, input + "EXIT\n", shown, 0);
}

TEST_F(ShellFlowTest, PromptLineLimit) {
  // "LS OPTIONS" has 10 characters, so this line has 10 + 2037 = 2047, or 2048 with its newline.
  // The line below has one space more, which puts its EXIT just after the first 2048 characters.
  const std::string longest = "LS OPTIONS" + std::string(2037, ' ');
  // What stands beyond the limit is no line of its own: the EXIT at the end of the long line never runs.
  const std::string too_long = "LS OPTIONS" + std::string(2038, ' ') + "EXIT";
  // Three prompts are expected: one for the refused line, one for the longest line, which still
  // shows the options, and one for the real EXIT. Had the tail of the long line run as a command,
  // the output would end after the error.
  expect_run(
      {}, too_long + "\n" + longest + "\nEXIT\n",
      kPrompt + "\nError: Input line too long, limit 2048 characters" + kPrompt + kStartOptions + kPrompt, 0);
}

TEST_F(ShellFlowTest, TimeIsPrinted) {
  const TolvixRun run = run_tolvix({"LS TIME", "SHOW TIME"});
  const std::string prefix = kBannerText + echo("LS TIME");
  // Each time takes 25 characters, a newline and 24 of text. Its value changes from run to run, so
  // only its length and the text around it are checked. The size is an ASSERT because the indexing
  // and substr calls below rely on it.
  ASSERT_EQ(prefix.size() + 25 + echo("SHOW TIME").size() + 25, run.output.size()) << run.output;
  EXPECT_EQ(prefix, run.output.substr(0, prefix.size()));
  EXPECT_EQ('\n', run.output[prefix.size()]);
  EXPECT_EQ(echo("SHOW TIME"), run.output.substr(prefix.size() + 25, echo("SHOW TIME").size()));
  EXPECT_EQ(0, run.exit_code);
}

}  // namespace
