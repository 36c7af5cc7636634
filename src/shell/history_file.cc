/*
 * Turns a saved history file back into the lines that were typed. The reader splits the stream at
 * each '\n', checks the first line against the cookie, and passes each later line through the
 * decoder, which undoes its backslash escapes. A line that does not decode is left out and reading
 * goes on.
 */
#include "shell/history_file.h"

#include <optional>
#include <string_view>

namespace tolvix {

namespace {

constexpr char kDelete = 0x7f;
constexpr unsigned char kMeta = 0x80;
constexpr unsigned char kControlBits = 0x1f;

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

/// The control character \^X stands for.
char control_of(char c) {
  // '?' needs its own case, since the mask would make it 0x1f; 'A' (0x41) gives 0x01.
  return c == '?' ? kDelete : static_cast<char>(c & kControlBits);
}

/// One line of the file, without its line end, decoded; none when one of its escapes is not the library's.
std::optional<std::string> decode(std::string_view line) {
  std::string decoded;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '\\') {
      decoded.push_back(line[at]);
      continue;
    }
    // Each branch skips the characters after the backslash, and the loop's ++at accounts for one
    // more. An escape cut short by the line's end fails the size checks and rejects the line.
    const std::string_view rest = line.substr(at + 1);
    if (rest.starts_with('\\')) {
      decoded.push_back('\\');
      at += 1;
    } else if (rest.size() >= 3 && is_octal(rest[0]) && is_octal(rest[1]) && is_octal(rest[2])) {
      // \040 gives (0 << 6) | (4 << 3) | 0 = 32, a blank.
      decoded.push_back(static_cast<char>(((rest[0] - '0') << 6) | ((rest[1] - '0') << 3) | (rest[2] - '0')));
      at += 3;
    } else if (rest.size() >= 2 && rest[0] == '^') {
      decoded.push_back(control_of(rest[1]));
      at += 2;
    } else if (rest.size() >= 3 && rest[0] == 'M' && rest[1] == '-') {
      decoded.push_back(static_cast<char>(static_cast<unsigned char>(rest[2]) | kMeta));
      at += 3;
    } else if (rest.size() >= 3 && rest[0] == 'M' && rest[1] == '^') {
      decoded.push_back(static_cast<char>(static_cast<unsigned char>(control_of(rest[2])) | kMeta));
      at += 3;
    } else {
      return std::nullopt;
    }
  }
  return decoded;
}

}  // namespace

std::vector<std::string> read_history_lines(std::FILE* file) {
  std::vector<std::string> lines;
  std::string line;
  bool first = true;
  // A line counts only once its '\n' is read; bytes after the last one are not returned.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (first) {
      // The cookie is compared undecoded, and a mismatch yields no lines at all.
      if (line != kHistoryCookie) return {};
      first = false;
    } else if (std::optional<std::string> decoded = decode(line)) {
      lines.push_back(std::move(*decoded));
    }
    line.clear();
  }
  return lines;
}

}  // namespace tolvix
