// TAB at the prompt over partial lines: completion walks the line through the command grammar, offers
// keywords, choices, file names (of a scratch directory holding a few files) and object names (the input's
// own, for every scope asked), and lays the candidates out in columns for a width. The replacement must
// stand where the unfinished word does, and the layout must keep within the width but for a single
// candidate longer than it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/completion.h"
#include "shell/command_grammar.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr size_t kMostNames = 32;

/// The input's names for every scope; now and then none, or a failed read.
class InputNames : public NameSource {
 public:
  InputNames(std::vector<std::string> names, uint8_t mode) : names_(std::move(names)), mode_(mode) {}
  ObjectNames names_of(const NameScope&) override {
    ObjectNames result;
    if (mode_ % 7 == 0) {
      result.read_failed = true;
    } else if (mode_ % 7 != 1) {
      result.names = names_;
    }
    return result;
  }

 private:
  std::vector<std::string> names_;
  uint8_t mode_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<std::string> lines =
      fuzz::split_lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), kMostNames + 1);
  const std::string line = lines.front();
  lines.erase(lines.begin());
  fuzz::ScratchDirectory scratch;
  fuzz::write_file("config.txt", "");
  fuzz::write_file("config_Step1A.txt", "");
  fuzz::write_file("regression.log", "");

  InputNames names(lines, mode);
  const Completion completion = complete_command(command_grammar_root(), line, &names);
  if (completion.word_start > line.size()) fuzz::report_fault("the word starts past the line", line);
  if (completion.replacement && completion.replacement->empty() && completion.candidates.empty())
    fuzz::report_fault("an empty replacement without candidates", line);

  const size_t width = 10 + mode % 120;
  const std::string list = format_completion_list(completion, width);
  size_t longest = 0;
  for (const std::string& candidate : completion.candidates)
    longest = std::max(longest, candidate.size());
  // Each line of the layout begins with a line break; the help text stands on a line of its own.
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start + 1);
    if (end == std::string::npos) end = list.size();
    const std::string_view shown = std::string_view(list).substr(start + 1, end - start - 1);
    if (shown.size() > std::max(width, longest) && shown != completion.help)
      fuzz::report_fault("a line of the candidates wider than the width", line);
    start = end;
  }
  return 0;
}
