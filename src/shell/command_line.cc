#include "shell/command_line.h"

#include <utility>

namespace tolvix {

namespace {

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kCheckOption = "--check";
constexpr std::string_view kDiffOption = "--diff";
constexpr std::string_view kOutputOption = "--output";

constexpr std::string_view kUsage =
    "Usage: tolvix                   commands at the prompt, one per line\n"
    "       tolvix COMMAND...        each argument one whole command, run in order\n"
    "       tolvix --check FILE...   check scripts without a server\n"
    "       tolvix [--output json] --diff OLD NEW\n"
    "                                what changed between two captures\n"
    "       tolvix --help | --version\n"
    "\n"
    "Commands are the keywords of the command language (ADD, SET, DELETE, LS, SHOW, SELECT, ...); type\n"
    "HELP, or '?' anywhere in a command, at the prompt. A script of commands, one per line, runs with\n"
    "FILE script, at the prompt, as an argument or from another script.\n"
    "\n"
    "Options, recognised only as the first argument (\"--\" alone ends them; what follows is commands):\n"
    "  --check FILE...  match every line of each script against the command language with the checks made\n"
    "                   when a command is read (names, numbers, ranges, comments), following its FILE\n"
    "                   lines; nothing is sent and no command runs. Each failing line is shown as\n"
    "                   FILE:LINE: and the line as the prompt would echo it, then the message.\n"
    "  --diff OLD NEW   compare two captures object by object, without a server: each a step file, or a\n"
    "                   capture name standing for its step files (lisbon.txt for lisbon_Step1A.txt ...);\n"
    "                   every object added (+), removed (-) or changed (~), each changed property below it.\n"
    "  --output json    with --diff: the report as one JSON object\n"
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

CommandLine refused(std::string refusal) {
  CommandLine command_line;
  command_line.mode = CommandLine::Mode::kRefused;
  command_line.refusal = std::move(refusal);
  return command_line;
}

/// --diff OLD NEW from `at` on, the report as JSON when `json`.
CommandLine diff_command_line(int argc, int at, bool json) {
  if (argc - at != 3) return refused("tolvix: --diff needs two captures (tolvix --help shows how)");
  CommandLine command_line;
  command_line.mode = CommandLine::Mode::kDiff;
  command_line.first_argument = at + 1;
  command_line.json_output = json;
  return command_line;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine command_line;
  if (argc < 2) return command_line;
  const std::string_view first = argv[1];
  if (first.empty() || first.front() != '-') return command_line;
  if (first == kEndOfOptions) {
    command_line.first_argument = 2;
  } else if (first == kHelpOption) {
    command_line.mode = CommandLine::Mode::kHelp;
  } else if (first == kVersionOption) {
    command_line.mode = CommandLine::Mode::kVersion;
  } else if (first == kCheckOption) {
    if (argc < 3) return refused("tolvix: --check needs at least one script file (tolvix --help shows how)");
    command_line.mode = CommandLine::Mode::kCheck;
    command_line.first_argument = 2;
  } else if (first == kDiffOption) {
    return diff_command_line(argc, 1, false);
  } else if (first == kOutputOption && argc > 3 &&
             (std::string_view(argv[2]) == "json" || std::string_view(argv[2]) == "text") &&
             argv[3] == kDiffOption) {
    // Only the form --diff takes; the report's form is the one choice.
    return diff_command_line(argc, 3, std::string_view(argv[2]) == "json");
  } else {
    return refused("tolvix: unknown option " + std::string(first) + " (tolvix --help lists the options)");
  }
  return command_line;
}

std::string_view usage_text() {
  return kUsage;
}

}  // namespace tolvix
