#include "shell/capture_diff.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/owned_file.h"
#include "capture/checksum.h"
#include "capture/comparison.h"
#include "capture/comparison_json.h"
#include "capture/step_file.h"
#include "capture/step_objects.h"
#include "shell/command_grammar.h"
#include "shell/json_lines.h"
#include "shell/script_check.h"

namespace tolvix {

namespace {

/// The validation's verdicts, as CAPTURE VALIDATE words them.
constexpr std::string_view kModifiedVerdict = "\nError: CAPTURE script has been modified";
constexpr std::string_view kNotCaptureVerdict = "\nError: Not a CAPTURE generated script";
constexpr std::string_view kErrorLead = "\nError: ";

/// The number of steps a capture writes, Step1A to Step3.
constexpr uint32_t kCaptureSteps = 5;
/// The start marker stands in a step file's second line; the first is an empty comment.
constexpr int kStartMarkerLines = 2;
/// The two characters before a marker in its line ("! ").
constexpr size_t kMarkerIndent = 2;

/// What the validation of one step file printed, kept to be judged.
class ValidationText {
 public:
  ValidationText() : stream_(open_memstream(&text_, &size_)) {}
  ~ValidationText() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(text_);
  }
  ValidationText(const ValidationText&) = delete;
  ValidationText& operator=(const ValidationText&) = delete;

  /// Where the validation prints; the standard error itself should no memory be had.
  std::FILE* stream() const { return stream_ != nullptr ? stream_ : stderr; }
  std::string text() {
    if (stream_ == nullptr) return {};
    std::fflush(stream_);
    return text_ != nullptr ? std::string(text_, size_) : std::string();
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

/// An existing file that begins with a step file's checksum start: the marker in one of its first lines,
/// after the two characters a comment line begins with.
bool begins_as_step_file(const std::string& name) {
  const OwnedFile file(std::fopen(name.c_str(), "rb"));
  if (!file) return false;
  char line[kMaxLineLength + 1];
  for (int number = 0; number < kStartMarkerLines && std::fgets(line, sizeof line, file.get()) != nullptr;
       ++number) {
    const std::string_view text(line);
    if (text.size() > kMarkerIndent && text.substr(kMarkerIndent).starts_with(kChecksumStartMarker))
      return true;
  }
  return false;
}

/// A file of that name, readable or not: one that cannot be read is reported by its validation.
bool file_exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

/// The step files a capture name stands for: the file itself when it is one, else those of its capture
/// that exist, in step order. A file that cannot be opened stands for itself, so that it is reported.
std::vector<std::string> step_files_of(const std::string& name) {
  if (begins_as_step_file(name) || (file_exists(name) && !OwnedFile(std::fopen(name.c_str(), "rb"))))
    return {name};
  std::vector<std::string> files;
  for (uint32_t step = 0; step < kCaptureSteps; ++step) {
    std::string file = step_file_name(name, step);
    if (file_exists(file)) files.push_back(std::move(file));
  }
  return files;
}

class CaptureDiff {
 public:
  // The lines are read as objects with the language the check reads them with.
  CaptureDiff(CommandContext& ctx, std::FILE* messages)
      : ctx_(ctx),
        messages_(messages),
        reader_(ctx.state().program.grammar_root != nullptr ? ctx.state().program.grammar_root
                                                            : command_grammar_root()) {}

  /// Reads one capture's step files into `configuration`; false after trouble has been reported.
  bool read_capture(const std::vector<std::string>& files, CapturedConfiguration& configuration);
  /// Validates each step file; false after trouble (a file that cannot be read) has been reported.
  bool validate(const std::vector<std::string>& files);

 private:
  CommandContext& ctx_;
  std::FILE* messages_;
  StepObjectReader reader_;
};

bool CaptureDiff::validate(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    ValidationText verdict;
    if (validate_capture_script(file, verdict.stream()) == 0) continue;
    const std::string text = verdict.text();
    if (text == kModifiedVerdict) {
      std::fprintf(messages_, "tolvix: warning: %s was modified after its capture\n", file.c_str());
    } else if (text == kNotCaptureVerdict) {
      std::fprintf(messages_, "tolvix: warning: %s is not a capture step file\n", file.c_str());
    } else {
      const std::string_view message = std::string_view(text).starts_with(kErrorLead)
                                           ? std::string_view(text).substr(kErrorLead.size())
                                           : std::string_view(text);
      std::fprintf(messages_, "tolvix: %.*s\n", static_cast<int>(message.size()), message.data());
      return false;
    }
  }
  return true;
}

bool CaptureDiff::read_capture(const std::vector<std::string>& files, CapturedConfiguration& configuration) {
  bool readable = true;
  for (const std::string& file : files) {
    const bool passed = check_script_commands(ctx_, file, [&](size_t number, const char* line) {
      const StepLineEffect effect = reader_.read_line(line, configuration);
      if (effect == StepLineEffect::kNotFollowed) {
        std::fprintf(messages_, "tolvix: warning: %s:%zu: not compared: no capture writes such a line\n",
                     file.c_str(), number);
      } else if (effect == StepLineEffect::kUnreadable) {
        std::fprintf(messages_, "tolvix: %s:%zu: the line cannot be read as objects\n", file.c_str(), number);
        readable = false;
      }
    });
    if (!passed) readable = false;
  }
  return readable;
}

}  // namespace

int diff_captures(CommandContext& ctx, const std::string& old_name, const std::string& new_name,
                  std::FILE* messages) {
  constexpr int kNoDifferences = 0;
  constexpr int kDifferences = 1;
  constexpr int kTrouble = 2;
  const std::vector<std::string> old_files = step_files_of(old_name);
  const std::vector<std::string> new_files = step_files_of(new_name);
  bool found = true;
  for (const auto& [name, files] : {std::pair{&old_name, &old_files}, std::pair{&new_name, &new_files}}) {
    if (!files->empty()) continue;
    std::fprintf(messages, "tolvix: no step files for %s\n", name->c_str());
    found = false;
  }
  if (!found) return kTrouble;

  CaptureDiff diff(ctx, messages);
  if (!diff.validate(old_files) || !diff.validate(new_files)) return kTrouble;
  CapturedConfiguration old_capture;
  CapturedConfiguration new_capture;
  const bool old_read = diff.read_capture(old_files, old_capture);
  const bool new_read = diff.read_capture(new_files, new_capture);
  if (!old_read || !new_read) return kTrouble;

  const CaptureDifferences differences = compare_captures(old_capture, new_capture);
  if (JsonLines* json = ctx.state().program.json_lines) {
    json->write(differences_result(differences));
  } else {
    const std::string report = differences_text(differences);
    std::FILE* out = ctx.state().program.standard_output;
    std::fwrite(report.data(), 1, report.size(), out);
    std::fflush(out);
  }
  return differences.objects.empty() ? kNoDifferences : kDifferences;
}

}  // namespace tolvix
