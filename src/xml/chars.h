#pragma once
// Character classes of the XML reader, fixed to the C locale: answers are read the same whatever locale the
// process runs in, and bytes above 127 are never letters, digits or blanks.

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvix {

namespace xml_chars {

/// What the C library's isspace accepts in the C locale.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
/// Letters, digits, "-", ".", ":" and "_": the characters of tag and attribute names.
constexpr bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == ':' || c == '_';
}
constexpr char to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The classes of every byte at once, for the reader's scanning loops: one look-up per character.
enum CharClass : uint8_t {
  kBlank = 1,
  kNameChar = 2,
  kNameStart = 4,  ///< what a valid tag name begins with: a letter or "_"
  kTextStop = 8,   ///< where plain text stops: "<", "&" and the NUL that ends the text
};

constexpr std::array<uint8_t, 256> make_char_classes() {
  std::array<uint8_t, 256> classes{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    uint8_t bits = 0;
    if (is_blank(c)) bits |= kBlank;
    if (is_name_char(c)) bits |= kNameChar;
    if (is_letter(c) || c == '_') bits |= kNameStart;
    if (c == '<' || c == '&' || c == '\0') bits |= kTextStop;
    classes[static_cast<size_t>(byte)] = bits;
  }
  return classes;
}

inline constexpr std::array<uint8_t, 256> kCharClasses = make_char_classes();

constexpr bool has_class(char c, CharClass wanted) {
  return (kCharClasses[static_cast<unsigned char>(c)] & wanted) != 0;
}

/// Element names are looked up without regard to case, as the C library's strcasecmp does.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

}  // namespace xml_chars

}  // namespace tolvix
