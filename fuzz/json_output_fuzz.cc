// The JSON output over what it reads from outside: the text a command printed (sorted into its error,
// warnings and lines, the caret found), and a result tree of any bytes and shape (server names and texts,
// nesting, names that repeat). Every object written must be one line of JSON that keeps every text: its
// bytes when they are UTF-8, otherwise their Latin-1 reading, listed in "latin1" by a path that names it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/command_result.h"
#include "shell/json_lines.h"
#include "support/fuzz_support.h"
#include "support/json_check.h"

using namespace tolvix;

namespace {

constexpr int kMostDepth = 6;
constexpr size_t kMostItems = 8;

/// Names a server gives that meet the byte rule's edge: é as UTF-8 and as Latin-1, a name that is no
/// plain word, one that is a path's own punctuation, the empty name and the output's own list's name.
const std::vector<std::string> kNames = {"Comment", "\xC3\xA9", "\xE9",   "Port-A",
                                         "a.b[0]",  "",         "latin1", "0x"};

/// The members a command's object holds besides its results, which the program names, not a server.
const std::vector<std::string> kCommandMembers = {"objects", "properties", "systems", "result", "Comment"};

std::string name_from(FuzzedDataProvider& input) {
  const size_t choice = input.ConsumeIntegralInRange<size_t>(0, kNames.size());
  return choice < kNames.size() ? kNames[choice] : input.ConsumeRandomLengthString(16);
}

ResultValue tree_from(FuzzedDataProvider& input, int depth) {
  switch (input.ConsumeIntegralInRange<int>(0, depth < kMostDepth ? 5 : 3)) {
    case 0:
      return ResultValue::of_text(input.ConsumeRandomLengthString(64));
    case 1:
      return ResultValue::of_number(input.ConsumeIntegral<int64_t>());
    case 2:
      return ResultValue::of_truth(input.ConsumeBool());
    case 3:
      return ResultValue::nothing();
    case 4: {
      ResultValue list = ResultValue::list();
      for (size_t count = input.ConsumeIntegralInRange<size_t>(0, kMostItems); count > 0; --count)
        list.append(tree_from(input, depth + 1));
      return list;
    }
    default: {
      ResultValue members = ResultValue::members();
      for (size_t count = input.ConsumeIntegralInRange<size_t>(0, kMostItems); count > 0; --count) {
        const std::string name = name_from(input);
        members.add(name, tree_from(input, depth + 1));
      }
      return members;
    }
  }
}

bool caret_line(std::string_view line) {
  return !line.empty() && line.back() == '^' && line.find_first_not_of(' ') == line.size() - 1;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

size_t line_feeds(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// Every line printed is kept once, but for blank and caret lines; the error is the last one printed.
void check_messages(std::string_view printed, const CommandMessages& messages) {
  size_t kept = 0;
  std::optional<std::string_view> last_error;
  std::optional<size_t> first_caret;
  for (size_t start = 0; start <= printed.size();) {
    const size_t end = std::min(printed.find('\n', start), printed.size());
    const std::string_view line = printed.substr(start, end - start);
    start = end + 1;
    if (caret_line(line) && !first_caret) first_caret = line.size() - 1;
    if (blank(line) || caret_line(line)) continue;
    ++kept;
    if (line.starts_with("Error: ")) last_error = line.substr(7);
  }
  size_t read = messages.error ? 1 + line_feeds(*messages.error) : 0;
  for (const std::string& warning : messages.warnings)
    read += 1 + line_feeds(warning);
  for (const std::string& line : messages.lines) {
    if (blank(line) || caret_line(line)) fuzz::report_fault("a blank or caret line kept", line);
    read += 1 + line_feeds(line);
  }
  if (read != kept) fuzz::report_fault("printed lines lost or doubled", printed);
  if (last_error.has_value() != messages.error.has_value() ||
      (last_error && !messages.error->starts_with(*last_error)))
    fuzz::report_fault("the error is not the last one printed", printed);
  if (caret_position(printed) != first_caret) fuzz::report_fault("the caret found elsewhere", printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string printed = input.ConsumeRandomLengthString(1024);
  const CommandMessages messages = read_messages(printed);
  check_messages(printed, messages);

  // The object as a command's end writes it, its results a tree from the input.
  ResultValue object;
  object.add("command", ResultValue::of_text(input.ConsumeRandomLengthString(64)));
  object.add("ok", ResultValue::of_truth(!messages.error));
  if (messages.error) object.add("error", ResultValue::of_text(*messages.error));
  ResultValue& warnings = object.add("warnings", ResultValue::list());
  for (const std::string& warning : messages.warnings)
    warnings.append(ResultValue::of_text(warning));
  for (size_t count = input.ConsumeIntegralInRange<size_t>(0, 3); count > 0; --count) {
    const std::string& name =
        kCommandMembers[input.ConsumeIntegralInRange<size_t>(0, kCommandMembers.size() - 1)];
    object.add(name, tree_from(input, 1));
  }
  ResultValue& text = object.add("text", ResultValue::list());
  for (const std::string& line : messages.lines)
    text.append(ResultValue::of_text(line));

  fuzz::check_json_of(object, fuzz::parse_json_line(json_line(object)));
  return 0;
}
