#pragma once
// The line writer of CAPTURE CONFIGURATION: the command line under construction with its length limit
// and letter case, and the command and comment lines it writes to the step's output.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvix {

/// The line buffer holds a command line and its terminator: at most 2047 characters.
constexpr size_t kCaptureLineCapacity = 2048;
/// The longest comment text on one line: "! " and the text must fit the 2047 characters the script reader
/// takes for one line, or the replay of the step file stops at that line.
constexpr size_t kCommentLineTextLimit = kCaptureLineCapacity - 1 - 2;

/// Writes the command and comment lines of one step. Every operation returns false after it has printed
/// its message; the emitter then fails its step.
class CaptureLineWriter {
 public:
  /// Lines go to `output`, messages to `messages`.
  CaptureLineWriter(std::FILE* output, std::FILE* messages) : output_(output), messages_(messages) {}

  /// Empties the line, then appends `word`.
  bool begin_line(std::string_view word);
  /// Appends a blank and the text.
  bool append_keyword(std::string_view text);
  /// Appends a blank and the text in double quotes.
  bool append_quoted(std::string_view text);
  /// Appends a blank and keyword=value.
  bool append_setting(std::string_view keyword, std::string_view value);
  /// Appends a blank and keyword="value".
  bool append_quoted_setting(std::string_view keyword, std::string_view value);
  /// Writes the line under construction and a newline.
  bool write_line();
  /// Writes a finished line, composed earlier, and a newline.
  bool write_line(std::string_view line);
  /// Writes "! " and the text as comment lines, broken at blanks where the text is too long for one.
  bool write_comment(std::string_view text);

  /// The line under construction.
  const std::string& line() const { return line_; }
  std::FILE* output() const { return output_; }

 private:
  bool append(std::string_view piece);
  bool write_text(std::string_view text);

  std::FILE* output_;
  std::FILE* messages_;
  std::string line_;
};

/// A comment value as the capture writes it: every non-printable character and every character of
/// ?"/\<>|:&+,% removed, so that the COMMENT replays through the comment check. May come out empty.
std::string clean_comment(std::string_view text);

}  // namespace tolvix
