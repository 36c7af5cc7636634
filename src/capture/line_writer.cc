/*
 * Builds a command line as text with a parallel list of pieces, whose offsets must keep matching
 * that text. The appending methods all go through append, which checks the length, drops control
 * characters and sets the letter case; drop_piece takes a piece out and shifts the ones behind it.
 * Finished lines and comments go through write_text, which either writes to the output or, while a
 * later part is current, collects the text until write_held. Notes take the same route, so they
 * keep the order of the written lines.
 */
#include "capture/line_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "session/name_checks.h"

namespace tolvix {

namespace {

/// Control characters never reach a step file: a line end inside a value from the server would start a
/// command of its own when the file is replayed.
bool is_control(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 letters
  // would count as control characters.
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool CaptureLineWriter::begin_line(std::string_view word) {
  line_.clear();
  pieces_.clear();
  return append(word, LinePiece::Form::Word, Need::Required, word);
}

bool CaptureLineWriter::append_keyword(std::string_view text, Need need) {
  return append(" " + std::string(text), LinePiece::Form::Word, need, text);
}

bool CaptureLineWriter::append_quoted(std::string_view text) {
  return append(" \"" + std::string(text) + "\"", LinePiece::Form::Quoted, Need::Required, text);
}

bool CaptureLineWriter::append_setting(std::string_view keyword, std::string_view value, Need need) {
  return append(" " + std::string(keyword) + "=" + std::string(value), LinePiece::Form::Setting, need, value);
}

bool CaptureLineWriter::append_quoted_setting(std::string_view keyword, std::string_view value, Need need) {
  return append(" " + std::string(keyword) + "=\"" + std::string(value) + "\"",
                LinePiece::Form::QuotedSetting, need, value);
}

std::string_view CaptureLineWriter::piece_text(size_t index) const {
  const LinePiece& piece = pieces_.at(index);
  // The view points into the line, so it holds only until the line next changes.
  return std::string_view(line_).substr(piece.begin, piece.end - piece.begin);
}

std::string_view CaptureLineWriter::piece_keyword(size_t index) const {
  const LinePiece& piece = pieces_.at(index);
  if (piece.form != LinePiece::Form::Setting && piece.form != LinePiece::Form::QuotedSetting) {
    return piece_text(index);
  }
  // The value begins one past the '=', hence the 1 taken off: in SET LUN=5 the piece begins at 4
  // and its value at 8, which leaves the three characters LUN.
  return std::string_view(line_).substr(piece.begin, piece.value_begin - 1 - piece.begin);
}

void CaptureLineWriter::drop_piece(size_t index) {
  const LinePiece dropped = pieces_.at(index);
  // The piece goes with the blank before it (the first piece has none, the blank after it goes instead).
  const size_t from = index == 0 ? 0 : dropped.begin - 1;
  const size_t to = index == 0 && pieces_.size() > 1 ? pieces_[1].begin : dropped.end;
  line_.erase(from, to - from);
  pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(index));
  // After the erase, this index holds the piece that followed. Dropping LUN from ADD LUN 5 removes
  // four characters, so the 5 moves from offset 8 to 4.
  for (size_t later = index; later < pieces_.size(); ++later) {
    LinePiece& piece = pieces_[later];
    piece.begin -= to - from;
    piece.end -= to - from;
    // Words and quoted pieces keep 0 here; the minimum stops the unsigned subtraction from
    // wrapping.
    piece.value_begin -= std::min(piece.value_begin, to - from);
  }
}

bool CaptureLineWriter::append(std::string_view piece, LinePiece::Form form, Need need,
                               std::string_view given) {
  // Counts the piece before control characters are dropped, its leading blank included. After 2040
  // characters a piece of 7 fits and one of 8 is refused, with line and pieces left as they were.
  if (line_.size() + piece.size() >= kCaptureLineCapacity) {
    std::fprintf(messages_, "\nError: Command becomes too long when adding %.*s.  Command so far:\n       %s",
                 static_cast<int>(piece.size()), piece.data(), line_.c_str());
    return false;
  }
  LinePiece noted;
  noted.form = form;
  noted.need = need;
  noted.given = std::string(given);
  noted.begin = line_.size() + (piece.starts_with(' ') ? 1 : 0);
  // Quoted names and comments keep their case; keywords and plain values are written in upper case.
  const bool quoted = piece.find('"') != std::string_view::npos;
  const bool setting = form == LinePiece::Form::Setting || form == LinePiece::Form::QuotedSetting;
  for (const char c : piece) {
    if (is_control(c)) continue;
    // The keyword of a setting ends at its first '='.
    if (setting && c == '=' && noted.value_begin == 0) noted.value_begin = line_.size() + 1;
    // The offsets come from the line as it grows, not from the piece given, so dropped characters
    // don't shift them.
    line_.push_back(quoted ? c : to_upper(c));
  }
  noted.end = line_.size();
  pieces_.push_back(noted);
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
  // The search may find a blank right at the limit, which still leaves a first part of full
  // length. Each round removes at least one character, so the loop ends.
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

bool CaptureLineWriter::write_note(std::string_view text) {
  // A note whose comment line fails to be written isn't recorded.
  if (!write_comment(text)) return false;
  hear(text);
  return true;
}

void CaptureLineWriter::hear(std::string_view text) {
  HeldPart* held = held_part();
  (held != nullptr ? held->notes : notes_).emplace_back(text);
}

StepPart CaptureLineWriter::begin_part(StepPart part) {
  return std::exchange(part_, part);
}

bool CaptureLineWriter::write_held() {
  // With the creations current, write_text goes to the output; otherwise it would add the text to
  // a held part again.
  const StepPart part = begin_part(StepPart::Creations);
  bool written = true;
  for (HeldPart& held : held_) {
    // After a failed write the remaining texts are skipped, yet their notes are still passed on
    // and the parts emptied.
    written = written && (held.text.empty() || write_text(held.text));
    notes_.insert(notes_.end(), std::make_move_iterator(held.notes.begin()),
                  std::make_move_iterator(held.notes.end()));
    held = HeldPart();
  }
  begin_part(part);
  return written;
}

CaptureLineWriter::HeldPart* CaptureLineWriter::held_part() {
  if (part_ == StepPart::Creations) return nullptr;
  // The creations have no slot, so the adapters, numbered 1, take slot 0 and the presentations,
  // numbered 3, take slot 2.
  return &held_[static_cast<size_t>(part_) - 1];
}

bool CaptureLineWriter::write_text(std::string_view text) {
  if (HeldPart* held = held_part()) {
    held->text += text;
    return true;
  }
  // Cleared so that the message can't name an earlier call's error; if the failed write sets none,
  // EIO stands in.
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
    if (is_non_printable(c) || kForbiddenNameCharacters.find(c) != std::string_view::npos) continue;
    cleaned.push_back(c);
  }
  return cleaned;
}

}  // namespace tolvix
