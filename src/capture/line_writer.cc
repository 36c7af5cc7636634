#include "capture/line_writer.h"

#include <cerrno>
#include <cstring>

namespace tolvix {

namespace {

constexpr std::string_view kForbiddenCommentCharacters = "?\"/\\<>|:&+,%";

/// Control characters never reach a step file: a line end inside a value from the server would start a
/// command of its own when the file is replayed.
bool is_control(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

/// What the comment check of the replay refuses: codes below 32 (bytes of 128 and above among them) and 127.
bool is_non_printable(char c) {
  return static_cast<signed char>(c) < 32 || c == 127;
}

char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool CaptureLineWriter::begin_line(std::string_view word) {
  line_.clear();
  return append(word);
}

bool CaptureLineWriter::append_keyword(std::string_view text) {
  return append(" " + std::string(text));
}

bool CaptureLineWriter::append_quoted(std::string_view text) {
  return append(" \"" + std::string(text) + "\"");
}

bool CaptureLineWriter::append_setting(std::string_view keyword, std::string_view value) {
  return append(" " + std::string(keyword) + "=" + std::string(value));
}

bool CaptureLineWriter::append_quoted_setting(std::string_view keyword, std::string_view value) {
  return append(" " + std::string(keyword) + "=\"" + std::string(value) + "\"");
}

bool CaptureLineWriter::append(std::string_view piece) {
  if (line_.size() + piece.size() >= kCaptureLineCapacity) {
    std::fprintf(messages_, "\nError: Command becomes too long when adding %.*s.  Command so far:\n       %s",
                 static_cast<int>(piece.size()), piece.data(), line_.c_str());
    return false;
  }
  // Quoted names and comments keep their case; keywords and plain values are written in upper case.
  const bool quoted = piece.find('"') != std::string_view::npos;
  for (const char c : piece) {
    if (is_control(c)) continue;
    line_.push_back(quoted ? c : to_upper(c));
  }
  return true;
}

bool CaptureLineWriter::write_line() {
  return write_line(line_);
}

bool CaptureLineWriter::write_line(std::string_view line) {
  return write_text(std::string(line) + "\n");
}

bool CaptureLineWriter::write_comment(std::string_view text) {
  std::string rest;
  for (const char c : text) {
    if (!is_control(c)) rest.push_back(c);
  }
  while (rest.size() > kCommentLineTextLimit) {
    // Break at the last blank that still leaves the first part on one line, and drop that blank; a text
    // without such a blank is cut at the limit.
    const size_t blank = rest.rfind(' ', kCommentLineTextLimit);
    const size_t cut = blank == std::string::npos ? kCommentLineTextLimit : blank;
    if (!write_text("! " + rest.substr(0, cut) + "\n")) return false;
    rest.erase(0, blank == std::string::npos ? cut : cut + 1);
  }
  return write_text("! " + rest + "\n");
}

bool CaptureLineWriter::write_text(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), output_) != text.size() || std::ferror(output_)) {
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(messages_, "\nError: Cannot write ouput file.  Error detected:\n       %s",
                 std::strerror(error));
    return false;
  }
  return true;
}

std::string clean_comment(std::string_view text) {
  std::string cleaned;
  for (const char c : text) {
    if (is_non_printable(c) || kForbiddenCommentCharacters.find(c) != std::string_view::npos) continue;
    cleaned.push_back(c);
  }
  return cleaned;
}

}  // namespace tolvix
