/*
 * Parses one line of JSON output and compares it with the ResultValue it was written from,
 * reporting a fault at the first difference. parse_json_line checks the shape of the line and
 * resolves its "latin1" paths; check_json_of relies on that, since it reads "latin1" without
 * testing for it. Walk then goes through value and JSON side by side and collects a pointer to
 * each text that is not UTF-8. The collected pointers and the listed ones must agree in content
 * and order.
 */
#include "support/json_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8_or_latin1.h"
#include "support/fuzz_support.h"

namespace fuzz {

namespace {

using tolvix::ResultValue;
using Pointer = Json::json_pointer;

bool word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// The member or item a path of the "latin1" list names (name.name, [N], ["any name"]), read without
/// the writer's code; reports a fault when it is no such path.
Pointer pointer_of(const std::string& path) {
  // The path a.b[2]["x y"] gives the pointer /a/b/2/x y. An empty path gives the empty pointer,
  // which names the whole document.
  Pointer pointer;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '[' && at + 1 < path.size() && path[at + 1] == '"') {
      size_t end = at + 2;
      // A backslash takes the next character with it, so an escaped quote does not end the name.
      // This can carry the end past the text, which the next check catches.
      while (end < path.size() && path[end] != '"')
        end += path[end] == '\\' ? 2 : 1;
      if (end + 1 >= path.size() || path[end + 1] != ']') report_fault("a path with an unclosed name", path);
      // Cut from the opening quote through the closing one, so that the JSON parser undoes the
      // escapes. With exceptions off, a malformed name comes back discarded and fails the string
      // test.
      const Json name = Json::parse(path.substr(at + 1, end - at), nullptr, false);
      if (!name.is_string()) report_fault("a path with a name that is no JSON string", path);
      pointer.push_back(name.get<std::string>());
      at = end + 2;
    } else if (path[at] == '[') {
      const size_t end = path.find(']', at);
      if (end == std::string::npos || end == at + 1) report_fault("a path with an unclosed index", path);
      for (size_t digit = at + 1; digit < end; ++digit)
        if (path[digit] < '0' || path[digit] > '9')
          report_fault("a path with an index that is no number", path);
      // "[0]" passes, since its end is at + 2; "[01]" does not.
      if (path[at + 1] == '0' && end > at + 2) report_fault("a path with an index of a leading zero", path);
      pointer.push_back(path.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      // A dot must lead to a plain name, so "a..b", "a." and "a.[0]" all end in the empty name
      // fault below, while "a[0]b" fails for want of a dot.
      if (path[at] == '.') {
        if (pointer.empty()) report_fault("a path that begins with '.'", path);
        ++at;
      } else if (!pointer.empty()) {
        report_fault("a path whose names are not parted by '.'", path);
      }
      const size_t start = at;
      while (at < path.size() && word_character(path[at]))
        ++at;
      if (at == start) report_fault("a path with an empty plain name", path);
      pointer.push_back(path.substr(start, at - start));
    }
  }
  return pointer;
}

/// The Latin-1 encoding of a text of characters U+0000..U+00FF; false for any other character.
bool latin1_bytes(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (size_t at = 0; at < text.size(); ++at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
    } else if ((lead == 0xC2 || lead == 0xC3) && at + 1 < text.size()) {
      // Lead byte C2 covers U+0080 to U+00BF and C3 covers U+00C0 to U+00FF: C3 A9 gives (3 << 6)
      // | 0x29, the byte E9. The second byte is masked without a test, which relies on nlohmann's
      // parser accepting only valid UTF-8.
      bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (static_cast<uint8_t>(text[++at]) & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

/// A name as a member of the output: the bytes themselves when they are UTF-8, otherwise each byte the
/// character of its number.
std::string output_name(const std::string& bytes) {
  if (tolvix::is_valid_utf8(bytes)) return bytes;
  std::string text;
  for (char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      text.push_back(c);
    } else {
      // The reverse of latin1_bytes: E9 becomes C3 A9.
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

class Walk {
 public:
  std::vector<Pointer> latin1;

  void value(const ResultValue& value, const Json& json, const Pointer& at) {
    switch (value.kind) {
      case ResultValue::Kind::kText:
        return text(value.text, json, at);
      case ResultValue::Kind::kNumber:
        // A number written as 5.0 is a float to nlohmann and fails here, even where the values are
        // equal.
        if (!json.is_number_integer() || json.get<int64_t>() != value.number) fault("a number changed", at);
        return;
      case ResultValue::Kind::kTruth:
        if (!json.is_boolean() || json.get<bool>() != value.truth) fault("a truth value changed", at);
        return;
      case ResultValue::Kind::kNothing:
        if (!json.is_null()) fault("nothing became something", at);
        return;
      case ResultValue::Kind::kList:
        // The sizes are compared first because indexing a const array past its end is undefined.
        if (!json.is_array() || json.size() != value.items.size()) fault("a list changed its items", at);
        for (size_t index = 0; index < value.items.size(); ++index)
          this->value(value.items[index].value, json[index], at / index);
        return;
      case ResultValue::Kind::kMembers:
        return members(value, json, at);
    }
  }

 private:
  [[noreturn]] static void fault(std::string_view what, const Pointer& at) {
    report_fault(what, at.to_string());
  }

  void text(const std::string& bytes, const Json& json, const Pointer& at) {
    if (!json.is_string()) fault("a text became no string", at);
    const std::string& written = json.get_ref<const std::string&>();
    if (tolvix::is_valid_utf8(bytes)) {
      if (written != bytes) fault("a UTF-8 text changed", at);
      return;
    }
    std::string back;
    if (!latin1_bytes(written, back) || back != bytes)
      fault("a Latin-1 text does not map back to its bytes", at);
    // Recorded in the order of the walk, which the final comparison depends on. Names read as
    // Latin-1 are not recorded, only texts.
    latin1.push_back(at);
  }

  void members(const ResultValue& value, const Json& json, const Pointer& at) {
    if (!json.is_object()) fault("members became no object", at);
    // Names that read the same in the output are one member.
    std::vector<std::string> names;
    // The name bytes E9 and C3 A9 both come out as C3 A9 and so merge. Each name keeps the place
    // of its first appearance.
    for (const auto& item : value.items) {
      const std::string name = output_name(item.name);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (json.size() != names.size()) fault("an object lost or gained members", at);
    size_t position = 0;
    // ordered_json iterates in insertion order, so keys can be matched by position; the size check
    // above keeps the position in range.
    for (const auto& [key, member] : json.items()) {
      const std::string& name = names[position++];
      if (key != name) fault("a member's name changed, or its place", at);
      std::vector<const ResultValue*> same;
      for (const auto& item : value.items)
        if (output_name(item.name) == name) same.push_back(&item.value);
      if (same.size() == 1) {
        this->value(*same.front(), member, at / key);
        continue;
      }
      // Items a=1, b=2, a=3 must read {"a":[1,3],"b":2}, and texts under the repeated name get the
      // paths a[0] and a[1].
      if (!member.is_array() || member.size() != same.size()) fault("a repeated name lost values", at / key);
      for (size_t index = 0; index < same.size(); ++index)
        this->value(*same[index], member[index], at / key / index);
    }
  }
};

}  // namespace

Json parse_json_line(std::string_view line) {
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
    report_fault("a JSON line that is not exactly one line", line);
  Json json = Json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object()) report_fault("a JSON line that is no JSON object", line);
  if (!json.contains("latin1") || !json["latin1"].is_array())
    report_fault("a JSON line without its latin1 list", line);
  for (const Json& path : json["latin1"]) {
    if (!path.is_string()) report_fault("a latin1 path that is no string", line);
    const Pointer pointer = pointer_of(path.get<std::string>());
    // contains comes first because at throws on a pointer that does not resolve.
    if (!json.contains(pointer) || !json.at(pointer).is_string())
      report_fault("a latin1 path that names no text", path.get<std::string>());
  }
  return json;
}

void check_json_of(const ResultValue& object, const Json& json) {
  // The list is no member of the object, and members() would count it as one gained.
  Json rest = json;
  rest.erase("latin1");
  Walk walk;
  walk.value(object, rest, Pointer());
  std::vector<Pointer> listed;
  for (const Json& path : json["latin1"])
    listed.push_back(pointer_of(path.get<std::string>()));
  if (listed != walk.latin1) report_fault("the latin1 list names other texts than those taken as Latin-1");
}

}  // namespace fuzz
