// The driver under --output json: one object per command run, a FILE command's after those of its lines,
// the messages between commands on the message stream, and a fatal stop that first writes every command
// it ends.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/interruption.h"
#include "language/grammar_node.h"
#include "requests/composer.h"
#include "session/session.h"
#include "shell/builtin_commands.h"
#include "shell/driver.h"
#include "shell/json_lines.h"
#include "test_support/captured_stream.h"
#include "test_support/scratch_folder.h"

namespace tolvix {

namespace {

using test_support::CapturedStream;

// Matching a node only stores the operation in the command's area. It runs once the whole line has
// been accepted: in "SAY hi there" the node for hi matches, but the word after it is a syntax
// error and nothing is said.
template <CommandOperation Action>
int choose(CommandContext& ctx) {
  ctx.area().action = Action;
  return 0;
}
// Prints a plain line and a warning, so that one command fills both lists of its object: "said hi"
// goes to text and "said twice", without its prefix, to warnings.
int say_action(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nsaid %s\nWarning: said twice", std::string(ctx.value()).c_str());
  return 0;
}
// The second line is indented to stand under the message's first word. In the object the two
// become one error, joined by a line end and without the indent.
int fail_action(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nError: Failed on purpose:\n       for the test");
  return 1;
}
/// A command during which Ctrl-C came: its exchange failed for it.
int interrupted_action(CommandContext&) {
  RaiseInterruption();
  return 1;
}
int overflow_action(CommandContext& ctx) {
  std::fputs("\nhalf done", ctx.out());
  // One byte more than the request area holds, which ends the process, so the return below isn't
  // reached. The text printed before it must still turn up in the command's object.
  append_request_text(ctx.area().request, std::string(RequestArea::kCapacity + 1, 'x'));
  return 0;
}

// The root table points to these tables before they are defined, and a const array can be declared
// ahead of its definition only with extern.
extern const GrammarNode kSayTable[];
extern const GrammarNode kFileTable[];

// NODE_LAST marks the final entry of each table. A word that needs a value after it has no action
// of its own, only the table to go on with.
const GrammarNode kRoot[] = {
    {0, choose<fail_action>, nullptr, "FAIL"},
    {0, nullptr, kFileTable, "FILE"},
    {0, choose<interrupted_action>, nullptr, "INTERRUPTED"},
    {0, choose<overflow_action>, nullptr, "OVERFLOW"},
    {NODE_LAST, nullptr, kSayTable, "SAY"},
};
const GrammarNode kSayTable[] = {{NODE_LAST | NODE_VALUE, choose<say_action>, nullptr, "Words"}};
const GrammarNode kFileTable[] = {{NODE_LAST | NODE_VALUE | NODE_FILE_NAME, choose<run_script_file>, nullptr,
                                   "Script filename containing Tolvix commands"}};

class JsonDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.program.json_lines = &json_;
    session_.program.output_stream = messages_.get();
    session_.program.standard_output = messages_.get();
    session_.program.grammar_root = kRoot;
    // A fatal stop ends the process, so the objects of the commands still running have to be
    // written from this hook.
    session_.program.before_fatal_stop = [this] { json_.end_fatally(session_); };
    ctx_.session = &session_;
  }
  void run(const std::string& line) { run_command(ctx_, line.c_str(), CommandPause::kNone); }
  /// Runs the line, its objects written to the file `objects` and its messages to standard error, until
  /// the fatal stop ends the process.
  void run_to_fatal_stop(const std::string& line, const std::string& objects) {
    // The process that stops is a child of the test, and what it captured in memory would be lost
    // with it. A named file can still be read by the parent.
    std::FILE* written = std::fopen(objects.c_str(), "w");
    // The fatal stop asks for a return key; an empty input ends that wait at once.
    std::FILE* nothing_typed = std::fopen("/dev/null", "r");
    JsonLines json(written, stderr);
    session_.program.json_lines = &json;
    session_.program.output_stream = stderr;
    session_.program.standard_input = nothing_typed;
    // Replaces the hook from SetUp, which would end the commands of json_ and not those of the
    // writer used here.
    session_.program.before_fatal_stop = [this, &json] { json.end_fatally(session_); };
    run(line);
  }

  CapturedStream objects_;
  CapturedStream messages_;
  // Members are built in the order they are declared, so both streams must stand above the writer
  // that takes them.
  JsonLines json_{objects_.get(), messages_.get()};
  SessionState session_;
  CommandContext ctx_;
  ScratchFolder scratch_{"tolvix-json-driver"};
};

TEST_F(JsonDriverTest, EachCommandGivesOneObjectWithItsOutcomeMessagesAndLines) {
  // Five lines give three objects, as the empty line and the comment run no command. The column
  // counts from 1: in "SAY hi there" the t of there is the eighth character.
  for (const char* line : {"SAY hi", "", "  ! a comment", "FAIL", "SAY hi there"})
    run(line);
  EXPECT_EQ(
      "{\"command\":\"SAY hi\",\"ok\":true,\"warnings\":[\"said twice\"],\"text\":[\"said "
      "hi\"],\"latin1\":[]}\n"
      "{\"command\":\"FAIL\",\"ok\":false,\"error\":\"Failed on purpose:\\nfor the test\",\"warnings\":[],"
      "\"text\":[],\"latin1\":[]}\n"
      "{\"command\":\"SAY hi there\",\"ok\":false,\"error\":\"Syntax error at or near here\",\"column\":8,"
      "\"warnings\":[],\"text\":[],\"latin1\":[]}\n",
      objects_.text());
  // What the commands print is theirs alone: nothing of it reaches the message stream.
  EXPECT_EQ("", messages_.text());
  EXPECT_EQ(session_.program.output_stream, messages_.get());
}

TEST_F(JsonDriverTest, ScriptLinesCarryTheirPlaceAndTheFileCommandFollowsThem) {
  const std::string inner = scratch_.write("inner.tlx", "SAY in\n");
  const std::string outer = scratch_.write("outer.tlx", "SAY one\n\n! skipped\nFILE " + inner + "\nFAIL\n");
  run("FILE " + outer);
  const std::string place = "\"source\":{\"file\":\"";
  EXPECT_EQ(
      "{\"command\":\"SAY one\"," + place + outer +
          "\",\"line\":1},\"ok\":true,\"warnings\":[\"said twice\"],\"text\":[\"said one\"],\"latin1\":[]}\n"
          "{\"command\":\"SAY in\"," +
          place + inner +
          "\",\"line\":1},\"ok\":true,\"warnings\":[\"said twice\"],\"text\":[\"said in\"],\"latin1\":[]}\n"
          "{\"command\":\"FILE " +
          inner + "\"," + place + outer +
          "\",\"line\":4},\"ok\":true,\"warnings\":[],\"text\":[],\"latin1\":[]}\n"
          "{\"command\":\"FAIL\"," +
          place + outer +
          "\",\"line\":5},\"ok\":false,\"error\":\"Failed on purpose:\\nfor the test\",\"warnings\":[],"
          "\"text\":[],\"latin1\":[]}\n"
          "{\"command\":\"FILE " +
          outer + "\",\"ok\":true,\"warnings\":[],\"text\":[],\"latin1\":[]}\n",
      objects_.text());
  // The echoes of the script's lines go to the message stream, not into the FILE command's object.
  EXPECT_NE(std::string::npos, messages_.text().find("NoSystemSelected> SAY in\n"));
}

TEST_F(JsonDriverTest, CommandGivenUpAtThePromptHasTheInterruptionAsItsError) {
  session_.program.input_mode = INPUT_INTERACTIVE;
  // With halting on, an ordinary error would stop the run, which gives the check of
  // STOPPED_BY_ERROR below its meaning.
  session_.flags |= HALT_ON_ERROR;
  run("INTERRUPTED");
  // The interruption is kept outside the session, so it would otherwise still be raised for the
  // tests that follow.
  ClearInterruption();
  EXPECT_EQ(
      "{\"command\":\"INTERRUPTED\",\"ok\":false,\"error\":\"Command interrupted\",\"warnings\":[],"
      "\"text\":[],\"latin1\":[]}\n",
      objects_.text());
  // An interruption does not stop the run, whatever ON_ERROR says.
  EXPECT_EQ(0u, session_.flags & STOPPED_BY_ERROR);
}

TEST_F(JsonDriverTest, FatalStopWritesEveryCommandItEndsFirst) {
  const std::string script = scratch_.write("fatal.tlx", "OVERFLOW\nSAY never\n");
  const std::string written = scratch_.file("objects.jsonl");
  EXPECT_EXIT(run_to_fatal_stop("FILE " + script, written), ::testing::ExitedWithCode(1),
              "\nError: SOAP buffer exceeded when building SOAP command\n\nPress return to exit$");
  // The innermost command comes first, then the FILE command that was running it, both marked
  // fatal. "SAY never" has no object because the stop came before its line.
  EXPECT_EQ("{\"command\":\"OVERFLOW\",\"source\":{\"file\":\"" + script +
                "\",\"line\":1},\"ok\":false,\"fatal\":true,\"warnings\":[],\"text\":[\"half "
                "done\"],\"latin1\":[]}\n"
                "{\"command\":\"FILE " +
                script + "\",\"ok\":false,\"fatal\":true,\"warnings\":[],\"text\":[],\"latin1\":[]}\n",
            file_text(written));
}

}  // namespace

}  // namespace tolvix
