#pragma once
// Character classes of the XML reader, fixed to the C locale: answers are read the same whatever locale the
// process runs in, and bytes above 127 are never letters, digits or blanks.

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
