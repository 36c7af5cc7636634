#include "shell/driver.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "allocation/operator_new.h"
#include "client/interruption.h"
#include "client/library.h"
#include "language/command_characters.h"
#include "language/matcher.h"
#include "language/syntax_help.h"
#include "objects/lookup.h"
#include "session/command_values.h"
#include "session/fatal_exit.h"
#include "session/version.h"
#include "shell/capture_diff.h"
#include "shell/command_grammar.h"
#include "shell/command_line.h"
#include "shell/completion_names.h"
#include "shell/json_lines.h"
#include "shell/line_editor.h"
#include "shell/script_check.h"

namespace tolvix {

namespace {

constexpr uint32_t kPictureRetries = 42;
constexpr int kPictureOdds = 5;

constexpr char kHiddenPicture[] =
    "\n                 .-----------------------------------------."
    "\n                 |  HELMGATE          o  o  o   [ready]    |"
    "\n                 |=========================================|"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 |-----------------------------------------|"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 |-----------------------------------------|"
    "\n                 |  ctrl A  :::::::  <=====>  ::::  ctrl B |"
    "\n                 |-----------------------------------------|"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 |-----------------------------------------|"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 | [####] [####] [####] [####] [####] [##] |"
    "\n                 '-----------------------------------------'"
    "\n                     ||                               ||"
    "\n                   __||_______________________________||__"
    "\n                  /                                       \\"
    "\n                 /    Q  U  E  N  D  A     4 2  minutes    \\"
    "\n                '-------------------------------------------'"
    "\n"
    "\n     Forty-two minutes of retries, and still the array waits for you:"
    "\n     the disks keep spinning, the controllers keep their mirrors warm,"
    "\n     and the manager answers every request it is sent, in its own time."
    "\n     Patience is a redundancy level of its own.   -- the Tolvix team at Helmgate";

const GrammarNode* active_grammar(const SessionState& session) {
  return session.program.grammar_root ? session.program.grammar_root : command_grammar_root();
}

/// The action every command starts with: a line whose keywords chose nothing is incomplete.
int incomplete_command(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nError: Incomplete command");
  return 1;
}

/// Blank lines and '!' comment lines do nothing; only the blank counts, not the tab.
bool is_blank_or_comment(const char* line) {
  while (*line == ' ')
    ++line;
  return *line == '\0' || *line == '!';
}

/// A fresh command area, with the default action and an empty list label, whose request area ends
/// the run through the session's fatal exit when it overflows; duplicate names are numbered anew.
void begin_command_area(SessionState& session) {
  CommandArea& area = session.command_area;
  area = CommandArea{};
  area.action = incomplete_command;
  area.list_label = std::string();
  area.request.on_overflow = session_fatal_exit(session);
  session.object_cache.restart_duplicate_numbers();
}

/// Releases everything the command collected, its numbering of duplicate names too. The hidden picture
/// looks back at the RETRIES value the last SET OPTIONS staged, so that one value outlives the command.
void end_command_area(SessionState& session) {
  const uint32_t staged_retries = session.command_area.staged_retries;
  session.command_area = CommandArea{};
  session.command_area.staged_retries = staged_retries;
  session.object_cache.restart_duplicate_numbers();
}

long long caret_offset(const CommandContext& ctx) {
  return ctx.cursor - ctx.line_start;
}

/// Prints the driver's message for a matcher status other than MATCH_OK; returns whether the
/// command failed.
bool report_match_status(CommandContext& ctx, int status) {
  std::FILE* out = ctx.out();
  switch (status) {
    case MATCH_CALLBACK_FAILED:
      return true;
    case MATCH_HELP_SHOWN:
      return false;
    case MATCH_NO_TOKEN:
      std::fprintf(out, "\nError: Token not found");
      return true;
    case MATCH_AMBIGUOUS:
      // Under the last character of the ambiguous keyword.
      print_caret_under(ctx, caret_offset(ctx) - 1);
      std::fprintf(out, "\nError: Ambiguous keyword at or before here");
      return true;
    case MATCH_INCOMPLETE:
      std::fprintf(out, "\nError: Incomplete command");
      return true;
    case MATCH_SYNTAX_ERROR:
      print_caret_under(ctx, caret_offset(ctx));
      std::fprintf(out, "\nError: Syntax error at or near here");
      return true;
    case MATCH_NO_RESOURCES:
      std::fprintf(out, "\nError: Insufficient resources");
      return true;
    default:
      std::fprintf(out, "\nInternal error: Bad drovex_parse status = %x (hex)",
                   static_cast<unsigned>(status));
      return true;
  }
}

void sleep_seconds(RunSettings& program, uint32_t seconds) {
  if (program.sleep_milliseconds) program.sleep_milliseconds(seconds * kMillisecondsPerSecond);
}

bool loop_must_end(const SessionState& session) {
  return (session.flags & (EXIT_REQUESTED | STOPPED_BY_ERROR)) != 0;
}

void maybe_show_hidden_picture(SessionState& session) {
  if (!(session.flags & RETRY_INFO) || session.command_area.staged_retries != kPictureRetries) return;
  if (session.program.random_number() % kPictureOdds == 0)
    std::fputs(kHiddenPicture, session.program.standard_output);
}

void echo_script_line(const SessionState& session, const char* line) {
  const std::string shown = shown_command_line(session, line);
  const std::string prompt = prompt_name(session);
  if (session.program.json_lines && !(session.flags & REGRESSION_CAPTURE)) {
    // The output stream is the capture of the FILE command running the script: echoes are no part of it.
    std::fprintf(session.program.json_lines->messages(), "\n%s%c %s\n", prompt.c_str(), '>', shown.c_str());
  } else if (session.flags & REGRESSION_CAPTURE) {
    std::fprintf(session.program.output_stream, "\n%s%s\n", "> ", shown.c_str());
    std::fprintf(session.program.standard_output, "\n%s%c %s\n", prompt.c_str(), '>', shown.c_str());
  } else {
    std::fprintf(session.program.output_stream, "\n%s%c %s\n", prompt.c_str(), '>', shown.c_str());
  }
}

/// Copies the command arguments for use, then covers every PASSWORD value in the argument vector
/// itself with '*', so that process listings of other users never show it.
std::vector<std::string> take_arguments(int argc, char** argv, int first, const GrammarNode* root) {
  std::vector<std::string> arguments;
  for (int index = first; index < argc; ++index)
    arguments.emplace_back(argv[index]);
  for (int index = first; index < argc; ++index) {
    for (const auto& [offset, length] : password_spans(root, argv[index])) {
      std::memset(argv[index] + offset, '*', length);
    }
  }
  return arguments;
}

/// A core file of the program would hold the passwords it was given, in the clear: it writes none, and
/// no other process of the user may read its memory by attaching to it.
void keep_memory_out_of_core_files() {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

/// While it lives, Ctrl-C (SIGINT) interrupts the command under way instead of ending the run. A run that
/// ignores the signal (started in the background) goes on ignoring it.
class InterruptsAtThePrompt {
 public:
  InterruptsAtThePrompt() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the terminal, a sleep or a wait for an answer that the signal breaks off
    // returns at once and looks at the interruption.
    if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) return;
    installed_ = sigaction(SIGINT, &action, nullptr) == 0;
  }
  ~InterruptsAtThePrompt() {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
    ClearInterruption();
  }
  InterruptsAtThePrompt(const InterruptsAtThePrompt&) = delete;
  InterruptsAtThePrompt& operator=(const InterruptsAtThePrompt&) = delete;

 private:
  // A signal handler writes nothing: what was printed before is written out before every wait.
  static void on_interrupt(int) { RaiseInterruption(); }

  struct sigaction previous_ {};
  bool installed_ = false;
};

void print_command_interrupted(std::FILE* out) {
  std::fputs("\nError: Command interrupted", out);
}

/// Standard output carries the command objects alone; every other line the run prints goes to standard
/// error.
void use_json_lines(SessionState& session, JsonLines& json) {
  RunSettings& program = session.program;
  program.json_lines = &json;
  program.output_stream = json.messages();
  program.standard_output = json.messages();
  program.before_fatal_stop = [&session, &json] { json.end_fatally(session); };
}

/// The end of the run after the loop: returns the exit code.
int end_run(std::unique_ptr<SessionState> session, ClientLibrary& library) {
  const uint32_t flags = session->flags;
  const int64_t regression_differences = session->program.regression_differences;
  std::FILE* standard_output = session->program.standard_output;
  std::FILE* standard_input = session->program.standard_input;
  session.reset();
  if (regression_differences != -1) {
    std::fprintf(standard_output, "\nTotal regression differences = %u",
                 static_cast<unsigned>(regression_differences));
  }
  const bool halted = (flags & STOPPED_BY_ERROR) && !(flags & EXIT_ON_ERROR);
  if (halted || regression_differences != -1) {
    std::fprintf(standard_output, "\n\nPress return to exit");
    std::fflush(standard_output);
    std::fgetc(standard_input);
  }
  // The pooled connections to the manager are closed.
  library.CloseIdleConnections();
  std::fflush(standard_output);
  return (flags & STOPPED_BY_ERROR) ? 1 : 0;
}

}  // namespace

bool line_too_long(const char* line) {
  const size_t length = std::strlen(line);
  return length >= kMaxLineLength && line[kMaxLineLength - 1] != '\n';
}

void print_line_too_long(std::FILE* out) {
  std::fprintf(out, "\nError: Input line too long, limit %d characters", static_cast<int>(kMaxLineLength));
}

void print_input_stream_error(std::FILE* out, int error) {
  std::fprintf(out, "\nError: Input stream error:\n       %s", std::strerror(error));
}

const char* prepare_line(char* line) {
  // Blanks, line ends, control characters and every byte of 128 and above.
  size_t length = std::strlen(line);
  while (length > 0 && static_cast<signed char>(line[length - 1]) <= ' ')
    --length;
  line[length] = '\0';
  return line + command_characters::byte_order_mark_length(line);
}

ScriptRead read_script_line(std::FILE* script, char (&buffer)[kMaxLineLength + 1], const char*& line) {
  buffer[0] = '\0';
  line = buffer;
  errno = 0;
  if (std::fgets(buffer, sizeof buffer, script) == nullptr && !std::feof(script)) return ScriptRead::kFailed;
  if (line_too_long(buffer)) {
    drop_rest_of_line(script);
    buffer[0] = '\0';
    return ScriptRead::kTooLong;
  }
  line = prepare_line(buffer);
  return ScriptRead::kLine;
}

std::string banner_text() {
  return std::string(kProductName) + " " + kTolvixVersion + " [v4.1." + kTolvixBuild + "]";
}

std::string shown_command_line(const SessionState& session, std::string_view line) {
  return mask_passwords(active_grammar(session), line);
}

void apply_failure_rule(SessionState& session) {
  if (session.flags & HALT_ON_ERROR) {
    session.flags |= STOPPED_BY_ERROR;
  } else {
    session.flags &= ~static_cast<uint32_t>(STOPPED_BY_ERROR);
  }
}

namespace {

/// Drops the lists of the kinds the matched command may change the names or ids of: everywhere, and on the
/// systems other than the selected one.
void drop_changed_lists(CommandContext& ctx) {
  SessionState& session = ctx.state();
  const CommandArea& area = session.command_area;
  cache_drop_changed(session.object_cache, area.changed_kinds);
  cache_drop_changed_elsewhere(session.object_cache, selected_system(session), area.changed_elsewhere);
}

}  // namespace

void run_command(CommandContext& ctx, const char* line, CommandPause pause, LineShown shown) {
  if (is_blank_or_comment(line)) return;
  SessionState& session = ctx.state();
  JsonLines* const json = session.program.json_lines;
  if (json) {
    // The object's "column" counts in its "command", the line with its passwords masked.
    shown = LineShown::kMasked;
    json->begin_command(session.program, shown_command_line(session, line));
  }
  ctx.cursor = line;
  ctx.remaining = static_cast<uint32_t>(std::strlen(line));
  ctx.masked_spans.clear();
  if (shown == LineShown::kMasked) ctx.masked_spans = password_spans(active_grammar(session), line);
  begin_command_area(session);

  const int status = match_command(active_grammar(session), ctx);
  bool failed = false;
  bool help = status == MATCH_HELP_SHOWN;
  if (status == MATCH_OK) {
    help = session.command_area.action == help_command;
    // A command that may change names or ids reads them afresh, and what it read before its change
    // serves no later lookup, whatever came of the change.
    drop_changed_lists(ctx);
    const CommandOperation action = session.command_area.action;
    failed = action(ctx) != 0 || (session.command_area.command_flags & CMD_FAILURE) != 0;
    drop_changed_lists(ctx);
    const uint32_t delay = session.program.command_delay_seconds;
    if (pause == CommandPause::kCommandDelay && delay != 0) sleep_seconds(session.program, delay);
  } else {
    failed = report_match_status(ctx, status);
  }
  // An interrupted command does not stop the run, whatever ON_ERROR says: the prompt comes back.
  if (failed && !InterruptionRaised()) apply_failure_rule(session);
  // The prompt says so after a command it gave up; under JSON that is the command's own error.
  if (json && InterruptionRaised() && session.program.input_mode == INPUT_INTERACTIVE)
    print_command_interrupted(session.program.output_stream);
  if (json) json->end_command(session, !failed, help);
  end_command_area(session);
}

bool check_command(CommandContext& ctx, const char* line,
                   const std::function<bool(CommandContext&)>& follow) {
  if (is_blank_or_comment(line)) return false;
  SessionState& session = ctx.state();
  ctx.cursor = line;
  ctx.remaining = static_cast<uint32_t>(std::strlen(line));
  ctx.masked_spans = password_spans(active_grammar(session), line);
  begin_command_area(session);
  // What an overflow of the request area would mean is the follower's to report; here it must not end
  // the run.
  session.command_area.request.on_overflow = [](std::string_view) {};

  const int status = match_command(active_grammar(session), ctx);
  bool failed = false;
  if (status != MATCH_OK) {
    failed = report_match_status(ctx, status);
  } else if (session.command_area.action == incomplete_command) {
    failed = incomplete_command(ctx) != 0;
  } else {
    failed = follow(ctx);
  }
  end_command_area(session);
  return failed;
}

void run_script_loop(CommandContext& ctx, std::FILE* script) {
  SessionState& session = ctx.state();
  if (!std::feof(script)) {
    // An interruption ends the script, and every script that ran it.
    while (!loop_must_end(session) && !InterruptionRaised()) {
      char buffer[kMaxLineLength + 1];
      const char* line = nullptr;
      flush_output(session.program);
      const ScriptRead read = read_script_line(script, buffer, line);
      if (session.program.json_lines) session.program.json_lines->count_script_line();
      if (read == ScriptRead::kFailed) {
        print_input_stream_error(session.program.output_stream, errno);
        apply_failure_rule(session);
        break;
      }
      if (read == ScriptRead::kTooLong) {
        print_line_too_long(session.program.output_stream);
        apply_failure_rule(session);
      } else {
        echo_script_line(session, line);
        run_command(ctx, line, CommandPause::kCommandDelay);
      }
      if (std::feof(script)) break;
    }
  }
  // EXIT ends this script only; a halting failure stays and stops every level.
  session.flags &= ~static_cast<uint32_t>(EXIT_REQUESTED);
}

void run_interactive_loop(CommandContext& ctx) {
  SessionState& session = ctx.state();
  RunSettings& program = session.program;
  CompletionNames names(ctx, *program.client);
  const std::unique_ptr<LineReader> reader = make_line_reader(program, active_grammar(session), &names);
  const bool typed = typed_at_terminal(program);
  // Ctrl-C at an interactive prompt gives up the command, not the run.
  std::optional<InterruptsAtThePrompt> interrupts;
  if (typed) interrupts.emplace();
  while (!loop_must_end(session)) {
    maybe_show_hidden_picture(session);
    names.next_command();
    char buffer[kMaxLineLength + 1] = {};
    flush_output(program);
    ClearInterruption();
    const bool read = reader->read_line(prompt_name(session), buffer, sizeof buffer);
    if (InterruptionRaised() || (!read && errno == EINTR)) {
      // Ctrl-C while the line was typed: it is dropped, nothing runs, and a fresh prompt shows.
      continue;
    }
    if (!read) {
      print_input_stream_error(program.output_stream, errno);
      break;
    }
    if (line_too_long(buffer)) {
      // The reader has dropped the rest of the line: none of it runs, and the flags stay as they are.
      print_line_too_long(program.output_stream);
      continue;
    }
    const char* line = prepare_line(buffer);
    // A capture file records the command along with its output, and its carets point into that copy.
    if (program.output_stream != program.standard_output) {
      std::fprintf(program.output_stream, "\n%s%s\n", "> ", shown_command_line(session, line).c_str());
      run_command(ctx, line, CommandPause::kNone);
    } else {
      run_command(ctx, line, CommandPause::kNone, typed ? LineShown::kAsTyped : LineShown::kMasked);
    }
    if (InterruptionRaised() && !program.json_lines) print_command_interrupted(program.output_stream);
  }
}

void run_argument_loop(CommandContext& ctx, const std::vector<std::string>& arguments) {
  SessionState& session = ctx.state();
  for (const std::string& argument : arguments) {
    const char* line = argument.c_str() + command_characters::byte_order_mark_length(argument);
    std::fprintf(session.program.output_stream, "\n%s%c %s\n", prompt_name(session).c_str(), '>',
                 shown_command_line(session, line).c_str());
    run_command(ctx, line, CommandPause::kNone);
    if (loop_must_end(session)) break;
  }
}

int run_program(int argc, char** argv) {
  keep_memory_out_of_core_files();
  const CommandLine command_line = read_command_line(argc, argv);
  switch (command_line.mode) {
    case CommandLine::Mode::kHelp:
      std::fwrite(usage_text().data(), 1, usage_text().size(), stdout);
      return 0;
    case CommandLine::Mode::kVersion:
      std::printf("%s\n", banner_text().c_str());
      return 0;
    case CommandLine::Mode::kRefused:
      std::fprintf(stderr, "%s\n", command_line.refusal.c_str());
      return kRefusedCommandLine;
    case CommandLine::Mode::kCheck:
    case CommandLine::Mode::kDiff:
    case CommandLine::Mode::kCommands:
      break;
  }
  // Made before the session and ended after it: a fatal stop writes the open commands through it.
  std::optional<JsonLines> json;
  if (command_line.output == OutputFormat::kJson) json.emplace(stdout, stderr);
  auto session = std::make_unique<SessionState>();
  // The run's one client library, handed down to every exchange.
  ClientLibrary library;
  ClientLink client(library);
  RunSettings& program = session->program;
  program.client = &client;
  // Nothing printed before a wait is lost should the run end during it.
  library.SetBeforeExchange([&program] { flush_output(program); });
  program.sleep_milliseconds = [&program](uint32_t milliseconds) {
    flush_output(program);
    SleepUnlessInterrupted(std::chrono::milliseconds(milliseconds));
  };
  session->vexa_flags = std::string();
  CommandContext ctx;
  ctx.session = session.get();
  {
    // Until the loops end, running out of memory ends the run on the session's fatal path.
    const FatalExit fatal = session_fatal_exit(*session);
    const MemoryExhaustionWatch watch(fatal);
    const std::vector<std::string> arguments =
        take_arguments(argc, argv, command_line.first_argument, active_grammar(*session));

    if (json) use_json_lines(*session, *json);
    if (command_line.mode == CommandLine::Mode::kCheck || command_line.mode == CommandLine::Mode::kDiff) {
      session->program.checking_only = true;
      session->program.input_mode = INPUT_SCRIPT;
      if (command_line.mode == CommandLine::Mode::kCheck) return check_scripts(ctx, arguments);
      return diff_captures(ctx, arguments[0], arguments[1], stderr);
    }
    // Answers from the management server may take as long as the server needs: the library waits for
    // them without a time-out.
    library.SetWaitForever(true);
    std::fprintf(session->program.output_stream, "\n\n%s\n", banner_text().c_str());
    if (arguments.empty()) {
      session->program.input_mode = INPUT_INTERACTIVE;
      run_interactive_loop(ctx);
    } else {
      session->program.input_mode = INPUT_ARGUMENTS;
      run_argument_loop(ctx, arguments);
    }
  }
  library.SetBeforeExchange({});
  return end_run(std::move(session), library);
}

}  // namespace tolvix
