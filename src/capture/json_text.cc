/*
 * Judges a text as a whole: one malformed sequence anywhere makes the conversion treat it all as
 * Latin-1, so even its well-formed multibyte sequences are re-encoded byte by byte. Text that
 * passes is copied unchanged.
 */
#include "capture/json_text.h"

#include <cstdint>

namespace tolvix {

namespace {

/// Whether `text` is well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
/// beyond U+10FFFF.
bool valid_utf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The least value refuses overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes
    // must reach.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string json_text(std::string_view text, bool& latin1) {
  latin1 = !valid_utf8(text);
  if (!latin1) return std::string(text);
  std::string converted;
  // A Latin-1 byte becomes at most two UTF-8 bytes, so this capacity suffices.
  converted.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      converted.push_back(c);
    } else {
      // 0xE9 becomes C3 A9: its top two bits go into the lead byte, its low six into the
      // continuation byte.
      converted.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      converted.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return converted;
}

}  // namespace tolvix
