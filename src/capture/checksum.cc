#include "capture/checksum.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/owned_file.h"

namespace tolvix {

namespace {

/// Lines are read in pieces of at most this many characters, as the command loops read them.
constexpr size_t kMaxPieceLength = 2048;
/// The end marker stands from a line's third character on, after "! ".
constexpr size_t kMarkerColumn = 2;
constexpr const char* kEmptyComment = "! \n";

/// Reads a file piece by piece: each piece is a whole line with its line end, or, for a line longer than
/// kMaxPieceLength, a part of one. Every byte is kept, NUL bytes included.
class PieceReader {
 public:
  explicit PieceReader(std::FILE* file) : file_(file) {}

  /// The next piece; false at the end of the file or after a read error (then error() is non-zero).
  bool next(std::string& piece) {
    piece.clear();
    starts_line_ = at_line_start_;
    errno = 0;
    while (piece.size() < kMaxPieceLength) {
      const int c = std::getc(file_);
      if (c == EOF) break;
      piece.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (std::ferror(file_)) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    if (piece.empty()) return false;
    at_line_start_ = piece.back() == '\n';
    if (starts_line_) ++line_number_;
    return true;
  }

  /// The piece just read begins a line (it is not the continuation of a long one).
  bool starts_line() const { return starts_line_; }
  /// The number of the line the last piece belongs to, from 1; the line a read error struck is one more
  /// when the error came at a line start.
  unsigned line_number() const { return line_number_; }
  unsigned failed_line_number() const { return at_line_start_ ? line_number_ + 1 : line_number_; }
  int error() const { return error_; }

 private:
  std::FILE* file_;
  bool at_line_start_ = true;
  bool starts_line_ = true;
  unsigned line_number_ = 0;
  int error_ = 0;
};

bool holds_marker_at_third_character(std::string_view line, std::string_view marker) {
  return line.size() > kMarkerColumn && line.find(marker) == kMarkerColumn;
}

/// The end line holds the end marker from its third character on and is longer than the marker.
bool is_end_line(std::string_view line) {
  return line.size() > kChecksumEndMarker.size() &&
         line.compare(kMarkerColumn, kChecksumEndMarker.size(), kChecksumEndMarker) == 0;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The checksum written after the end marker, in either letter case, up to the first character that is
/// not a hexadecimal digit. An end line without digits, or with a number beyond 32 bits, can match no
/// checksum.
bool read_written_checksum(std::string_view line, uint32_t& checksum) {
  uint64_t value = 0;
  size_t digits = 0;
  for (size_t at = kMarkerColumn + kChecksumEndMarker.size(); at < line.size(); ++at) {
    const int digit = hex_digit_value(line[at]);
    if (digit < 0) break;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) return false;
    ++digits;
  }
  checksum = static_cast<uint32_t>(value);
  return digits > 0;
}

void print_input_stream_error(std::FILE* out, const char* indent, int error) {
  std::fprintf(out, "\nError: Input stream error:\n%s%s", indent, std::strerror(error));
}

void print_write_error(std::FILE* out, int error) {
  std::fprintf(out, "\nError: Cannot write ouput file.  Error detected:\n       %s", std::strerror(error));
}

bool write_text(std::FILE* file, const std::string& text, std::FILE* out) {
  errno = 0;
  if (std::fputs(text.c_str(), file) == EOF || std::fflush(file) != 0) {
    print_write_error(out, errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace

void ScriptChecksum::add(std::string_view piece) {
  for (const char c : piece) {
    if (carriage_return_held_) {
      carriage_return_held_ = false;
      if (c == '\n') {
        checksum_ = fold_checksum_byte(checksum_, '\n');
        continue;
      }
      checksum_ = fold_checksum_byte(checksum_, '\r');
    }
    if (c == '\r') {
      carriage_return_held_ = true;
    } else {
      checksum_ = fold_checksum_byte(checksum_, static_cast<unsigned char>(c));
    }
  }
}

uint32_t ScriptChecksum::value() const {
  return carriage_return_held_ ? fold_checksum_byte(checksum_, '\r') : checksum_;
}

std::string checksum_end_line(uint32_t checksum) {
  char digits[9] = {};
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(checksum));
  return "! " + std::string(kChecksumEndMarker) + digits + "\n";
}

bool write_checksum_trailer(std::FILE* step_file, std::FILE* out) {
  errno = 0;
  if (std::fseek(step_file, 0, SEEK_END) != 0) {
    print_write_error(out, errno != 0 ? errno : EIO);
    return false;
  }
  if (!write_text(step_file, kEmptyComment, out)) return false;

  errno = 0;
  if (std::fseek(step_file, 0, SEEK_SET) != 0) {
    print_input_stream_error(out, "   ", errno != 0 ? errno : EIO);
    return false;
  }
  // The first line, the empty comment before the start marker, is outside the checked range.
  PieceReader reader(step_file);
  ScriptChecksum checksum;
  std::string piece;
  while (reader.next(piece)) {
    if (reader.line_number() > 1) checksum.add(piece);
  }
  if (reader.error() != 0) {
    // A read error in the first two lines is said with the shorter indent, one in a later line with the
    // indent of every other input stream error.
    print_input_stream_error(out, reader.failed_line_number() <= 2 ? "   " : "       ", reader.error());
    return false;
  }

  errno = 0;
  if (std::fseek(step_file, 0, SEEK_END) != 0) {
    print_write_error(out, errno != 0 ? errno : EIO);
    return false;
  }
  return write_text(step_file, checksum_end_line(checksum.value()), out);
}

int validate_capture_script(const std::string& name, std::FILE* out) {
  errno = 0;
  const OwnedFile file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    std::fprintf(out, "\nError: Open of %s failed, %s", name.c_str(), std::strerror(errno));
    return 1;
  }
  PieceReader reader(file.get());
  std::string piece;
  bool start_found = false;
  while (!start_found && reader.next(piece)) {
    start_found = reader.starts_line() && holds_marker_at_third_character(piece, kChecksumStartMarker);
  }
  if (!start_found) {
    if (reader.error() != 0) {
      print_input_stream_error(out, "       ", reader.error());
    } else {
      std::fprintf(out, "\nError: Not a CAPTURE generated script");
    }
    return 1;
  }

  // Lines before the start marker are not checked, lines after the end line are not read.
  ScriptChecksum checksum;
  do {
    if (reader.starts_line() && is_end_line(piece)) {
      uint32_t written = 0;
      if (read_written_checksum(piece, written) && written == checksum.value()) {
        std::fprintf(out, "\nUnmodified CAPTURE script between checksum start and end");
        return 0;
      }
      std::fprintf(out, "\nError: CAPTURE script has been modified");
      return 1;
    }
    checksum.add(piece);
  } while (reader.next(piece));

  if (reader.error() != 0) {
    print_input_stream_error(out, "       ", reader.error());
  } else {
    std::fprintf(out, "\nError: CAPTURE script has been modified");
  }
  return 1;
}

}  // namespace tolvix
