/*
 * Turns the argument vector into a CommandLine record and holds the text printed for --help.
 * Reading moves one index forward: an optional --output pair shifts it by two, then at most one
 * further option picks the mode, and whatever follows is left unread for the caller, starting at
 * first_argument. Nothing is printed or run here; a refusal travels back as a mode with its
 * message. The functions share no state beyond the constant strings.
 */
#include "shell/command_line.h"

#include <optional>
#include <utility>

namespace tolvix {

namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kCheckOption = "--check";
constexpr std::string_view kDiffOption = "--diff";
constexpr std::string_view kOutputOption = "--output";

// Kept by hand alongside read_command_line and kRefusedCommandLine: a new option, output format or
// exit code has to be added here too, since nothing generates this text from the code.
constexpr std::string_view kUsage =
    "Usage: tolvix                   commands at the prompt, one per line\n"
    "       tolvix COMMAND...        each argument one whole command, run in order\n"
    "       tolvix --check FILE...   check scripts without a server\n"
    "       tolvix --diff OLD NEW    what changed between two captures\n"
    "       tolvix --output json ... the same, each command's result as one JSON object per line\n"
    "       tolvix --help | --version\n"
    "\n"
    "Commands are the keywords of the command language (ADD, SET, DELETE, LS, SHOW, SELECT, ...); type\n"
    "HELP, or '?' anywhere in a command, at the prompt. A script of commands, one per line, runs with\n"
    "FILE script, at the prompt, as an argument or from another script.\n"
    "\n"
    "Options, recognised only as the first argument, or after --output FORMAT (\"--\" alone ends them;\n"
    "what follows is commands):\n"
    "  --check FILE...  match every line of each script against the command language with the checks made\n"
    "                   when a command is read (names, numbers, ranges, comments), following its FILE\n"
    "                   lines; nothing is sent and no command runs. Each failing line is shown as\n"
    "                   FILE:LINE: and the line as the prompt would echo it, then the message.\n"
    "  --diff OLD NEW   compare two captures object by object, without a server: each a step file, or a\n"
    "                   capture name standing for its step files (lisbon.txt for lisbon_Step1A.txt ...);\n"
    "                   every object added (+), removed (-) or changed (~), each changed property below it.\n"
    "  --output FORMAT  text (the default), or json: standard output carries one JSON object per command\n"
    "                   run (per failing line with --check, the whole report with --diff) and nothing else;\n"
    "                   the banner, echoes, prompts, progress, questions and fatal messages go to standard\n"
    "                   error.\n"
    "  --help           print this text\n"
    "  --version        print the program's name and version\n"
    "\n"
    "Exit codes:\n"
    "  0  the commands ran (failures under ON_ERROR=CONTINUE included); --check: every line passed\n"
    "  1  a command failed under ON_ERROR=HALT_ON_ERROR or EXIT_ON_ERROR, or a fatal condition ended the\n"
    "     run; --check: a line failed\n"
    "  2  the command line was refused\n"
    "  --diff: 0 no differences, 1 differences, 2 trouble (no step files, a file that cannot be read, a\n"
    "     line the command language cannot read)\n"
    "\n"
    "The manual: man tolvix (docs/tolvix.1 in the source).\n";

// Starts from a fresh record, so whatever was read before the refusal is dropped: after --output
// json, a refused line still reports kText.
CommandLine refused(std::string refusal) {
  CommandLine command_line;
  command_line.mode = CommandLine::Mode::kRefused;
  command_line.refusal = std::move(refusal);
  return command_line;
}

// Matches the exact lower-case word; "JSON" gives nullopt, which the caller turns into a refusal.
std::optional<OutputFormat> output_format(std::string_view word) {
  if (word == "json") return OutputFormat::kJson;
  if (word == "text") return OutputFormat::kText;
  return std::nullopt;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine command_line;
  int option = 1;
  if (argc > option && argv[option] == kOutputOption) {
    // The bounds test comes first, so a trailing --output with no word after it does not read past
    // the arguments.
    const std::string_view word = argc > option + 1 ? argv[option + 1] : "";
    const std::optional<OutputFormat> format = output_format(word);
    if (!format) {
      // The trailing space belongs to the word, so the message has single spacing with or without
      // one: xml gives "unknown output format xml (json or text)".
      const std::string shown = word.empty() ? std::string() : std::string(word) + " ";
      return refused("tolvix: unknown output format " + shown + "(json or text)");
    }
    command_line.output = *format;
    // Later tests are relative to this index. For "tolvix --output json --diff a b", argc is 6 and
    // option becomes 3, so --diff is read there and the captures start at 4.
    option += 2;
    command_line.first_argument = option;
  }
  // With no arguments left, first_argument equals argc and the mode stays kCommands, which means
  // the prompt.
  if (argc <= option) return command_line;
  const std::string_view first = argv[option];
  // The empty test must come before front(), which is undefined on an empty view. An empty
  // argument therefore counts as a command.
  if (first.empty() || first.front() != '-') return command_line;
  // The mode stays kCommands, so a later word such as --help is handed on as a command.
  if (first == kEndOfOptions) {
    command_line.first_argument = option + 1;
  } else if (first == kHelpOption) {
    command_line.mode = CommandLine::Mode::kHelp;
  } else if (first == kVersionOption) {
    command_line.mode = CommandLine::Mode::kVersion;
  } else if (first == kCheckOption) {
    if (argc < option + 2) {
      return refused("tolvix: --check needs at least one script file (tolvix --help shows how)");
    }
    command_line.mode = CommandLine::Mode::kCheck;
    command_line.first_argument = option + 1;
  } else if (first == kDiffOption) {
    // Exactly three: the option itself and two captures. An extra argument is refused as well as a
    // missing one.
    if (argc - option != 3) return refused("tolvix: --diff needs two captures (tolvix --help shows how)");
    command_line.mode = CommandLine::Mode::kDiff;
    command_line.first_argument = option + 1;
  } else {
    // A lone "-" ends up here, and so does a second --output, because that option is looked for
    // only once.
    return refused("tolvix: unknown option " + std::string(first) + " (tolvix --help lists the options)");
  }
  return command_line;
}

std::string_view usage_text() {
  return kUsage;
}

}  // namespace tolvix
