#pragma once
// The program's own options, recognised only as the first argument: --help, --version, --check and --diff
// (which --output may precede).
// Every other command line is commands (no command of the language starts with "-").

#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

/// The exit code of a command line the program refuses.
inline constexpr int kRefusedCommandLine = 2;

/// How the results of the commands are written on standard output.
enum class OutputFormat {
  /// As text for people to read.
  kText,
  /// One JSON object per command, one per line.
  kJson,
};

/// What the arguments ask for.
struct CommandLine {
  enum class Mode {
    /// Run the commands; none: the prompt.
    kCommands,
    kHelp,
    kVersion,
    /// Check the scripts named.
    kCheck,
    /// Compare the two captures named.
    kDiff,
    /// An option the program does not know, --check without a file, or --diff without two captures.
    kRefused,
  };
  Mode mode = Mode::kCommands;
  OutputFormat output = OutputFormat::kText;
  /// Where the commands (kCommands), the scripts (kCheck) or the captures (kDiff) start in the argument
  /// vector.
  int first_argument = 1;
  /// kRefused: the one line that says why.
  std::string refusal;
};

/// Reads the options off the front of the argument vector; "--" alone ends them.
CommandLine read_command_line(int argc, const char* const* argv);

/// What --help prints: the ways of giving commands, the options, the exit codes and where the manual is.
std::string_view usage_text();

}  // namespace tolvix
