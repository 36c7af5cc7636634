#include "shell/regression.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/temporary_file.h"
#include "client/interruption.h"
#include "shell/driver.h"

namespace tolvix {

namespace {

/// A command line of a reference file: "> " and the command, as the capture echoes it.
constexpr std::string_view kCommandLinePrefix = "> ";
/// A reference line holding the marker is compared only up to it.
constexpr std::string_view kIgnoreMarker = "##IGNORE##";
/// Wide enough that the property display wraps no value in a reference file or in a replay.
constexpr uint32_t kRegressionDisplayWidth = 2048;
constexpr const char* kWorkFilePattern = "tolvix-regression-XXXXXX";

/// Drops trailing characters whose code, as a signed byte, is below 32: line ends and control characters,
/// and bytes of 128 and above. Blanks stay: they are part of what a command printed.
std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && static_cast<signed char>(line.back()) < ' ')
    line.remove_suffix(1);
  return line;
}

/// One line of at most kMaxLineLength characters; a longer line comes in several pieces.
bool read_piece(std::FILE* file, std::string& piece) {
  char buffer[kMaxLineLength + 1] = {};
  if (std::fgets(buffer, sizeof buffer, file) == nullptr) return false;
  piece.assign(buffer);
  return true;
}

/// The file each replayed command writes its output to. Its name comes from mkstemp, so no one can
/// guess it or put a file of their own in its place, and it leaves the directory as soon as it is open,
/// so it is gone on every path out of the test, also when the run ends in the middle of one.
class WorkFile {
 public:
  /// Creates the file in the temporary directory; false with errno set and `tried` holding the pattern.
  bool create(std::string& tried) {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) directory = "/tmp";
    std::string name = (directory / kWorkFilePattern).string();
    tried = name;
    file_ = OpenTemporaryFile(name, "w+");
    if (!file_) return false;
    unlink(name.c_str());
    return true;
  }

  std::FILE* get() const { return file_.get(); }

  /// Empties the file for the next command's output.
  void clear() {
    std::fflush(file_.get());
    // A file that cannot be emptied keeps the old output before the new, which the report then shows.
    if (ftruncate(fileno(file_.get()), 0) == 0) {
      std::rewind(file_.get());
    } else {
      std::fseek(file_.get(), 0, SEEK_END);
    }
  }

  /// Appends the line break with which the capture began the next command line.
  void end_with_line_break() { std::fputc('\n', file_.get()); }

  /// Every line the file holds, from its start.
  std::vector<std::string> lines() {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::vector<std::string> lines;
    std::string piece;
    while (read_piece(file_.get(), piece))
      lines.push_back(piece);
    return lines;
  }

 private:
  OwnedFile file_;
};

/// The reference lines of one block: the output recorded after a command (or before the first one), up
/// to the next command line or the end of the reference.
struct ReferenceBlock {
  std::vector<std::string> lines;
  std::optional<std::string> next_command;
};

/// Reads a reference file block by block; only a piece that begins a line can be a command line.
class ReferenceReader {
 public:
  ReferenceReader(std::FILE* reference, std::FILE* terminal) : reference_(reference), terminal_(terminal) {}

  ReferenceBlock next_block() {
    ReferenceBlock block;
    std::string piece;
    errno = 0;
    while (read_piece(reference_, piece)) {
      const bool starts_line = at_line_start_;
      at_line_start_ = !piece.empty() && piece.back() == '\n';
      if (starts_line && piece.starts_with(kCommandLinePrefix)) {
        // A command is read whole, however long: a piece of it is never run as a command of its own.
        std::string command = piece;
        while (!at_line_start_ && read_piece(reference_, piece)) {
          at_line_start_ = !piece.empty() && piece.back() == '\n';
          command += piece;
        }
        block.next_command = std::string(without_line_end(command).substr(kCommandLinePrefix.size()));
        return block;
      }
      block.lines.push_back(piece);
      errno = 0;
    }
    if (std::ferror(reference_)) {
      // The rest of the reference is out of reach: the test ends here rather than pass it by.
      std::fprintf(terminal_, "\nError: Input stream error:\n       %s",
                   std::strerror(errno != 0 ? errno : EIO));
    }
    return block;
  }

 private:
  std::FILE* reference_;
  std::FILE* terminal_;
  bool at_line_start_ = true;
};

/// Line comparison: a reference line holding "##IGNORE##" needs only the text before the marker at the
/// beginning of the output line; any other line must equal it, without line ends on either side.
bool lines_match(std::string_view reference, std::string_view output) {
  reference = without_line_end(reference);
  output = without_line_end(output);
  const size_t marker = reference.find(kIgnoreMarker);
  if (marker == std::string_view::npos) return reference == output;
  return output.substr(0, marker) == reference.substr(0, marker);
}

/// Where the block first differs from the output: a reference line that does not match or has no output
/// line, or the first output line beyond the reference lines. None when the block matches.
std::optional<size_t> first_difference(const std::vector<std::string>& reference,
                                       const std::vector<std::string>& output) {
  for (size_t index = 0; index < reference.size(); ++index) {
    if (index >= output.size() || !lines_match(reference[index], output[index])) return index;
  }
  if (output.size() > reference.size()) return reference.size();
  return std::nullopt;
}

void print_marked_lines(std::FILE* terminal, const std::vector<std::string>& lines, size_t first_differing) {
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string shown(without_line_end(lines[index]));
    std::fprintf(terminal, "\n %c %s", index < first_differing ? ' ' : '*', shown.c_str());
  }
}

/// Compares the next block of the reference with the output in the work file and reports a difference
/// on the terminal. Returns the next command to run, none at the end of the reference.
std::optional<std::string> compare_block(ReferenceReader& reference, WorkFile& work, std::FILE* terminal,
                                         unsigned& differences) {
  const ReferenceBlock block = reference.next_block();
  // The capture ended each output with the line break that begins the next command line's echo; the
  // last output of a reference, and the lines before its first command, have none of their own.
  if (block.next_command) work.end_with_line_break();
  const std::vector<std::string> output = work.lines();
  if (const std::optional<size_t> first = first_difference(block.lines, output)) {
    std::fprintf(terminal, "\nReference:");
    print_marked_lines(terminal, block.lines, *first);
    std::fprintf(terminal, "\n\nSystem under test:");
    print_marked_lines(terminal, output, *first);
    std::fprintf(terminal, "\n");
    ++differences;
  }
  return block.next_command;
}

/// Replays the commands of the reference, each one's output into the work file, and compares it with
/// the block recorded after the command. Failed commands do not stop the test; EXIT does. Returns the
/// number of blocks that differ.
unsigned compare_with_reference(CommandContext& ctx, std::FILE* reference, WorkFile& work) {
  SessionState& session = ctx.state();
  RunSettings& program = session.program;
  std::FILE* terminal = program.standard_output;
  unsigned differences = 0;
  ReferenceReader reader(reference, terminal);

  program.output_stream = work.get();
  std::optional<std::string> command = compare_block(reader, work, terminal, differences);
  // EXIT in the reference ends the test, and so does an interruption.
  while (command && !(session.flags & EXIT_REQUESTED) && !InterruptionRaised()) {
    work.clear();
    program.output_stream = work.get();
    if (command->size() >= kMaxLineLength) {
      // Refused whole, as the prompt and the scripts refuse such a line: not run, not shown.
      print_line_too_long(work.get());
    } else {
      // The terminal shows the command as the capture stored it; a hand-edited password stays hidden.
      std::fprintf(terminal, "\n%s> %s\n", prompt_name(session).c_str(),
                   shown_command_line(session, *command).c_str());
      run_command(ctx, command->c_str(), CommandPause::kCommandDelay);
    }
    command = compare_block(reader, work, terminal, differences);
  }
  program.output_stream = program.standard_output;
  return differences;
}

/// The file-name check REGRESSION CAPTURE and TEST share with FILE.
bool file_name_too_long(CommandContext& ctx) {
  if (ctx.value_length <= kMaxFileNameLength) return false;
  std::fprintf(ctx.out(), "\nError: Filename too long, limit %u characters",
               static_cast<unsigned>(kMaxFileNameLength));
  return true;
}

enum class ReferenceUse { kReplay, kCapture };

/// The reference to replay, or to write: a reference records every command and its output, so one the
/// capture creates is its owner's alone, and it is never written through a link in its place.
OwnedFile open_or_report(CommandContext& ctx, const std::string& name, ReferenceUse use) {
  errno = 0;
  OwnedFile file = use == ReferenceUse::kCapture ? OpenPrivateFile(name.c_str(), false)
                                                 : OwnedFile(std::fopen(name.c_str(), "r"));
  if (!file) std::fprintf(ctx.out(), "\nError: Open of %s failed, %s", name.c_str(), std::strerror(errno));
  return file;
}

}  // namespace

int refuse_running_regression(CommandContext& ctx) {
  if ((ctx.state().flags & (REGRESSION_CAPTURE | REGRESSION_TEST)) == 0) return 0;
  // Standard output: during a capture the output stream is the reference file itself.
  std::fprintf(ctx.state().program.standard_output, "\nError: Regression in some form is already running");
  return 1;
}

int start_regression_capture(CommandContext& ctx) {
  // A capture that cannot record fails, as a script that cannot be run does.
  if (file_name_too_long(ctx)) return 1;
  OwnedFile file = open_or_report(ctx, std::string(ctx.value()), ReferenceUse::kCapture);
  if (!file) return 1;
  SessionState& session = ctx.state();
  RunSettings& program = session.program;
  program.regression_capture_file.reset(file.release());
  session.flags |= REGRESSION_CAPTURE;
  program.output_stream = program.regression_capture_file.get();
  // A capture neither pauses between script commands nor wraps values, and a replay does the same.
  program.command_delay_seconds = 0;
  program.display_width = kRegressionDisplayWidth;
  return 0;
}

int end_regression_capture(CommandContext& ctx) {
  SessionState& session = ctx.state();
  RunSettings& program = session.program;
  // Every reference made at the prompt ends with the line that closed its capture; replayed, it has
  // nothing to close and is no failure.
  if (session.flags & REGRESSION_TEST) return 0;
  if (!(session.flags & REGRESSION_CAPTURE)) {
    std::fprintf(program.standard_output, "\nError: Regression capture is not already in progress");
    return 1;
  }
  session.flags &= ~static_cast<uint32_t>(REGRESSION_CAPTURE);
  program.output_stream = program.standard_output;
  program.regression_capture_file.reset();
  // The delay and the width stay as the capture set them, until SET OPTIONS changes them.
  return 0;
}

int run_regression_test(CommandContext& ctx) {
  SessionState& session = ctx.state();
  RunSettings& program = session.program;
  const uint32_t display_width = program.display_width;
  const InputMode input_mode = program.input_mode;
  const uint32_t command_delay_seconds = program.command_delay_seconds;

  // A test that cannot compare anything fails: it must not pass for one that found no difference.
  if (file_name_too_long(ctx)) return 1;
  const OwnedFile reference = open_or_report(ctx, std::string(ctx.value()), ReferenceUse::kReplay);
  if (!reference) return 1;
  WorkFile work;
  std::string work_name;
  if (!work.create(work_name)) {
    std::fprintf(ctx.out(), "\nError: Open of %s failed, %s", work_name.c_str(), std::strerror(errno));
    return 1;
  }

  program.command_delay_seconds = 0;
  program.display_width = kRegressionDisplayWidth;
  if (program.regression_differences == -1) program.regression_differences = 0;
  program.input_mode = INPUT_SCRIPT;
  session.flags |= REGRESSION_TEST;

  // The replay is a script run: its lookups reuse its lists as a FILE script's do.
  const ScriptRunLists run_lists(session.object_cache);
  const unsigned differences = compare_with_reference(ctx, reference.get(), work);
  if (ResultValue* result = json_result(session)) {
    result->add("regression", ResultValue::members()).add("differences", ResultValue::of_number(differences));
  }
  if (differences != 0) {
    std::fprintf(program.standard_output, "\n\n\nNumber of regression differences found: %u\n", differences);
    program.regression_differences += differences;
  } else {
    std::fprintf(program.standard_output, "\n\n\nNo regression differences found\n");
  }

  session.flags &= ~static_cast<uint32_t>(REGRESSION_TEST);
  program.input_mode = input_mode;
  program.display_width = display_width;
  program.command_delay_seconds = command_delay_seconds;
  return 0;
}

}  // namespace tolvix
