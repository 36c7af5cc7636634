#include "base/utf8_or_latin1.h"

#include <cstdint>

namespace tolvix {

namespace {

/// The length of the UTF-8 sequence at the start of `bytes`, or 0 when none is valid there.
size_t sequence_length(std::string_view bytes) {
  const auto byte = [&](size_t index) { return static_cast<uint8_t>(bytes[index]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms of U+0000..U+07FF
    if (lead == 0xED) high = 0x9F;  // the surrogates U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // shorter forms of U+0000..U+FFFF
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t index = 2; index < length; ++index) {
    if (byte(index) < 0x80 || byte(index) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t length = sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

Utf8Text utf8_or_latin1(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return {std::string(bytes), false};
  Utf8Text converted{std::string(), true};
  converted.text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      converted.text.push_back(c);
    } else {
      converted.text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      converted.text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return converted;
}

}  // namespace tolvix
