#pragma once
// The checksum that guards a capture step file: its markers and constants, the fold, the trailer that
// CAPTURE CONFIGURATION ends every step file with, and the check CAPTURE VALIDATE makes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvix {

/// The comment text that opens the checked range of a step file; it stands in line 2 as "! " and the text.
inline constexpr std::string_view kChecksumStartMarker = "Tolvix CAPTURE script checksum start";
/// The comment text that closes the checked range; the checksum follows it in lower-case hexadecimal.
inline constexpr std::string_view kChecksumEndMarker = "Tolvix CAPTURE script checksum end: ";

/// Where every checksum starts: "TLVX" in ASCII. Step files carry checksums made with this value, so
/// changing it makes every step file written before the change "modified".
inline constexpr uint32_t kChecksumSeed = 0x544C5658;
/// How many bits the checksum turns left after each byte (1 to 31); fixed for the same reason as the seed.
/// Seven is prime to 32, so a byte's bits travel through every position before they line up again.
inline constexpr unsigned kChecksumRotation = 7;

/// Folds one byte into the checksum: XOR, then a left rotation by kChecksumRotation within 32 bits.
constexpr uint32_t fold_checksum_byte(uint32_t checksum, unsigned char byte) {
  const uint32_t mixed = checksum ^ byte;
  return (mixed << kChecksumRotation) | (mixed >> (32 - kChecksumRotation));
}

/// The checksum of step file lines, fed in the pieces they are read in. A line end counts as one newline
/// however the file stores it: a carriage return right before a newline is not folded.
class ScriptChecksum {
 public:
  /// Folds the next piece: a part of a line, or the rest of a line with its line end.
  void add(std::string_view piece);
  /// The checksum of everything added so far.
  uint32_t value() const;

 private:
  uint32_t checksum_ = kChecksumSeed;
  /// A carriage return at the end of the last piece: part of a "\r\n" line end if a newline comes next.
  bool carriage_return_held_ = false;
};

/// The last line of a step file for `checksum`: "! ", the end marker, the checksum, a newline.
std::string checksum_end_line(uint32_t checksum);

/// Ends a step file that is open for reading and writing, positioned anywhere: appends the empty comment,
/// folds every line after the first (the start marker line first, that empty comment last) and appends
/// checksum_end_line. A failed read or write prints its message to `out` and returns false; the capture
/// then deletes the file.
bool write_checksum_trailer(std::FILE* step_file, std::FILE* out);

/// CAPTURE VALIDATE: checks the file named `name` against the checksum in its end line and prints the
/// verdict to `out`. 0 when the checked range is unmodified, 1 after the message otherwise.
int validate_capture_script(const std::string& name, std::FILE* out);

}  // namespace tolvix
