#include "shell/json_lines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "base/utf8_or_latin1.h"
#include "shell/captured_output.h"

namespace tolvix {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kErrorWord = "Error: ";
constexpr std::string_view kWarningWord = "Warning: ";
/// Continuation lines of a message stand under its text, behind as many blanks as "Error: " has.
constexpr std::string_view kContinuationIndent = "       ";

bool blank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

/// The position of the caret when the line is a caret line.
std::optional<size_t> caret_in(std::string_view line) {
  const size_t caret = line.find_first_not_of(' ');
  if (caret == std::string_view::npos || line[caret] != '^' || caret + 1 != line.size()) return std::nullopt;
  return caret;
}

/// The lines of a printed text, between its line feeds.
std::vector<std::string_view> split_lines(std::string_view printed) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= printed.size();) {
    const size_t end = std::min(printed.find('\n', start), printed.size());
    lines.push_back(printed.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool plain_word(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
  }
  return !(name.front() >= '0' && name.front() <= '9');
}

std::string item_path(std::string_view parent, size_t index) {
  return std::string(parent) + "[" + std::to_string(index) + "]";
}

/// A text as a JSON string, by the byte rule; its path is listed when it was taken as Latin-1.
Json json_text(std::string_view bytes, const std::string& path, std::vector<std::string>& latin1) {
  Utf8Text converted = utf8_or_latin1(bytes);
  if (converted.latin1) latin1.push_back(path);
  return Json(std::move(converted.text));
}

Json to_json(const ResultValue& value, const std::string& path, std::vector<std::string>& latin1);

/// Named members, a name that repeats holding its values as a list in their order.
Json members_to_json(const ResultValue& value, const std::string& path, std::vector<std::string>& latin1) {
  Json object = Json::object();
  // A name is a member's name in the output, bytes and all: it goes by the same rule, unlisted. Names
  // that the rule makes one (Latin-1 "Caf\xE9" and UTF-8 "Caf\xC3\xA9") are one member, so neither is lost.
  std::vector<std::string> keys;
  for (const ResultMember& item : value.items)
    keys.push_back(utf8_or_latin1(item.name).text);
  std::vector<std::string_view> done;
  for (size_t index = 0; index < value.items.size(); ++index) {
    const std::string& key = keys[index];
    if (std::find(done.begin(), done.end(), key) != done.end()) continue;
    done.push_back(key);
    std::vector<const ResultValue*> same;
    for (size_t other = index; other < value.items.size(); ++other) {
      if (keys[other] == key) same.push_back(&value.items[other].value);
    }
    const std::string key_path = member_path(path, value.items[index].name);
    if (same.size() == 1) {
      object[key] = to_json(*same.front(), key_path, latin1);
      continue;
    }
    Json list = Json::array();
    for (size_t item = 0; item < same.size(); ++item)
      list.push_back(to_json(*same[item], item_path(key_path, item), latin1));
    object[key] = std::move(list);
  }
  return object;
}

Json to_json(const ResultValue& value, const std::string& path, std::vector<std::string>& latin1) {
  switch (value.kind) {
    case ResultValue::Kind::kText:
      return json_text(value.text, path, latin1);
    case ResultValue::Kind::kNumber:
      return Json(value.number);
    case ResultValue::Kind::kTruth:
      return Json(value.truth);
    case ResultValue::Kind::kNothing:
      return Json(nullptr);
    case ResultValue::Kind::kList: {
      Json list = Json::array();
      for (size_t index = 0; index < value.items.size(); ++index)
        list.push_back(to_json(value.items[index].value, item_path(path, index), latin1));
      return list;
    }
    case ResultValue::Kind::kMembers:
      break;
  }
  return members_to_json(value, path, latin1);
}

ResultValue text_list(const std::vector<std::string>& lines) {
  ResultValue list = ResultValue::list();
  for (const std::string& line : lines)
    list.append(ResultValue::of_text(line));
  return list;
}

}  // namespace

CommandMessages read_messages(std::string_view printed) {
  CommandMessages messages;
  const std::vector<std::string_view> lines = split_lines(printed);
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    if (blank(line) || caret_in(line)) continue;
    const bool error = line.starts_with(kErrorWord);
    if (!error && !line.starts_with(kWarningWord)) {
      messages.lines.emplace_back(line);
      continue;
    }
    std::string text(line.substr(error ? kErrorWord.size() : kWarningWord.size()));
    while (index + 1 < lines.size() && lines[index + 1].starts_with(kContinuationIndent) &&
           !blank(lines[index + 1]) && !caret_in(lines[index + 1])) {
      text += "\n";
      text += lines[++index].substr(kContinuationIndent.size());
    }
    if (!error) {
      messages.warnings.push_back(std::move(text));
      continue;
    }
    // Only the last error is the command's; one before it is kept among the lines, as printed.
    if (messages.error) messages.lines.push_back(std::string(kErrorWord) + *messages.error);
    messages.error = std::move(text);
  }
  return messages;
}

std::optional<size_t> caret_position(std::string_view printed) {
  for (const std::string_view line : split_lines(printed)) {
    if (const std::optional<size_t> caret = caret_in(line)) return caret;
  }
  return std::nullopt;
}

std::string member_path(std::string_view parent, std::string_view name) {
  if (plain_word(name))
    return parent.empty() ? std::string(name) : std::string(parent) + "." + std::string(name);
  return std::string(parent) + "[" + Json(utf8_or_latin1(name).text).dump() + "]";
}

std::string json_line(const ResultValue& object) {
  std::vector<std::string> latin1;
  Json json = to_json(object, "", latin1);
  Json paths = Json::array();
  for (std::string& path : latin1)
    paths.push_back(std::move(path));
  json["latin1"] = std::move(paths);
  // Every text is valid UTF-8 by now; a replacement character is the last resort should one not be.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

struct JsonLines::OpenCommand {
  // Standard output carries objects alone: what cannot be held back goes to the messages.
  explicit OpenCommand(std::FILE* messages) : printed(messages) {}
  std::string shown;
  std::optional<ScriptPlace> source;
  CapturedOutput printed;
  std::FILE* kept_stream = nullptr;
};

JsonLines::JsonLines(std::FILE* out, std::FILE* messages) : out_(out), messages_(messages) {}

JsonLines::~JsonLines() = default;

void JsonLines::begin_command(RunSettings& program, std::string shown) {
  auto command = std::make_unique<OpenCommand>(messages_);
  command->shown = std::move(shown);
  if (!scripts_.empty()) command->source = scripts_.back();
  command->kept_stream = program.output_stream;
  program.output_stream = command->printed.stream();
  open_.push_back(std::move(command));
}

void JsonLines::end_command(SessionState& session, bool ok, bool help) {
  if (open_.empty()) return;
  std::unique_ptr<OpenCommand> command = std::move(open_.back());
  open_.pop_back();
  finish(*command, session, ok, help, false, true);
}

void JsonLines::end_fatally(SessionState& session) {
  bool innermost = true;
  while (!open_.empty()) {
    std::unique_ptr<OpenCommand> command = std::move(open_.back());
    open_.pop_back();
    finish(*command, session, false, false, true, innermost);
    innermost = false;
  }
  session.program.output_stream = messages_;
}

void JsonLines::finish(OpenCommand& command, SessionState& session, bool ok, bool help, bool fatal,
                       bool innermost) {
  RunSettings& program = session.program;
  const std::string printed = command.printed.text();
  // A command that pointed the output stream elsewhere itself (a regression capture begun or ended)
  // keeps its choice; otherwise the stream from before the command comes back.
  const bool stream_kept = program.output_stream == command.printed.stream();
  if (stream_kept) program.output_stream = command.kept_stream;
  // A regression reference and its replay record the text of every command, in text mode's words.
  const bool kept_is_open_command = !open_.empty() && open_.back()->printed.stream() == command.kept_stream;
  const bool records_text = (session.flags & (REGRESSION_CAPTURE | REGRESSION_TEST)) != 0;
  if (stream_kept && command.kept_stream != messages_ && (!kept_is_open_command || records_text))
    print_text(command.kept_stream, printed);

  const CommandMessages messages = read_messages(printed);
  const CommandArea& area = session.command_area;
  ResultValue object;
  object.add("command", ResultValue::of_text(command.shown));
  if (command.source) {
    ResultValue& source = object.add("source", ResultValue::members());
    source.add("file", ResultValue::of_text(command.source->file));
    source.add("line", ResultValue::of_number(static_cast<int64_t>(command.source->line)));
  }
  object.add("ok", ResultValue::of_truth(ok));
  if (fatal) object.add("fatal", ResultValue::of_truth(true));
  if (messages.error) {
    object.add("error", ResultValue::of_text(*messages.error));
    if (innermost && area.caret_column) object.add("column", ResultValue::of_number(*area.caret_column));
  }
  object.add("warnings", text_list(messages.warnings));
  if (innermost) {
    for (const auto& [name, value] : area.result.items)
      object.add(name, value);
  }
  object.add(help ? "help" : "text", text_list(messages.lines));
  write(object);
}

void JsonLines::enter_script(std::string file) {
  scripts_.push_back({std::move(file), 0});
}

void JsonLines::leave_script() {
  if (!scripts_.empty()) scripts_.pop_back();
}

void JsonLines::count_script_line() {
  if (!scripts_.empty()) ++scripts_.back().line;
}

void JsonLines::write(const ResultValue& object) {
  const std::string line = json_line(object);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace tolvix
