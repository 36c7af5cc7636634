#pragma once
// The byte rule of the program's JSON output: how a text of any bytes becomes a JSON string that maps
// back to the same bytes.

#include <string>
#include <string_view>

namespace tolvix {

/// A text made fit for a JSON string.
struct Utf8Text {
  /// Valid UTF-8 in every case.
  std::string text;
  /// The bytes were not valid UTF-8 and were taken whole as Latin-1: each byte is the character of the
  /// same number (U+0000..U+00FF), so encoding the text as Latin-1 gives the bytes back.
  bool latin1 = false;
};

/// Whether `bytes` are valid UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

/// The text as it stands when it is valid UTF-8; otherwise every byte taken as a Latin-1 character.
Utf8Text utf8_or_latin1(std::string_view bytes);

}  // namespace tolvix
