#pragma once
// Start-up, the interactive and argument loops, the command driver and the end of the run.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace tolvix {

/// Delays and pauses are given in seconds and slept in milliseconds.
inline constexpr uint32_t kMillisecondsPerSecond = 1000;

/// How the line being run stands above the carets its refusal prints.
enum class LineShown {
  /// Echoed by the program, every password masked: the carets point into the masked line.
  kMasked,
  /// Typed at the terminal the carets go to, which shows it as typed.
  kAsTyped,
};

/// What follows a command that ran.
enum class CommandPause {
  /// Nothing: the prompt and the program's arguments go on at once.
  kNone,
  /// The script pause: COMMAND_DELAY as it stands once the command has run, so that a script's SET OPTIONS
  /// COMMAND_DELAY=n is followed by the pause it sets.
  kCommandDelay,
};

/// Runs one command line, then pauses as `pause` says when it matched.
void run_command(CommandContext& ctx, const char* line, CommandPause pause,
                 LineShown shown = LineShown::kMasked);

/// Matches one command line as run_command does, with the match-time checks, but runs no action: a line
/// that chose one is handed to `follow` before the command area is released, and `follow` says whether it
/// fails. True when the line fails: the driver's message for a refused match, the default action's
/// "Incomplete command" for a line that chose no action, or what `follow` reports.
bool check_command(CommandContext& ctx, const char* line, const std::function<bool(CommandContext&)>& follow);

/// A line that fills the whole read buffer without its line end: the limit is 2048 characters.
bool line_too_long(const char* line);
/// The line as it is echoed, run and stored, inside `line`: trailing bytes that are, as signed bytes, 32 or
/// less dropped, and a byte-order mark at its start passed over.
const char* prepare_line(char* line);
void print_line_too_long(std::FILE* out);

/// What reading one line of a script gave.
enum class ScriptRead {
  /// A line, empty at the end of the file.
  kLine,
  /// A line of 2048 characters or more, read to its end and dropped whole: no part of it runs.
  kTooLong,
  /// The read failed before the end of the file; errno says why.
  kFailed,
};

/// Reads the next physical line of the script into `buffer`; `line` is then the line as prepare_line
/// gives it (empty unless kLine).
ScriptRead read_script_line(std::FILE* script, char (&buffer)[kMaxLineLength + 1], const char*& line);
void print_input_stream_error(std::FILE* out, int error);

/// The banner's text without its line breaks: "Tolvix for Morvane Vantrel Helmgate Quenda 4.1 [v4.1.12]".
std::string banner_text();

/// Runs the lines of an open script until its end, EXIT or a halting failure.
void run_script_loop(CommandContext& ctx, std::FILE* script);

/// Reads, trims and runs lines from standard input until EXIT, a halting failure or a failed read.
void run_interactive_loop(CommandContext& ctx);

/// Runs each argument as one whole command until EXIT or a halting failure.
void run_argument_loop(CommandContext& ctx, const std::vector<std::string>& arguments);

/// A failed command stops the run exactly when ON_ERROR halts: STOPPED_BY_ERROR := HALT_ON_ERROR.
void apply_failure_rule(SessionState& session);

/// The line as it may be shown or stored: every PASSWORD value replaced by the mask.
std::string shown_command_line(const SessionState& session, std::string_view line);

/// The program: banner, loop chosen by the arguments, end of run. Returns the exit code.
int run_program(int argc, char** argv);

}  // namespace tolvix
