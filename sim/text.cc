/*
 * Converts and checks small pieces of text: escaping, letter case, numbers, hex digits, object
 * names and character encoding. The functions share no state and leave their input unchanged. Two
 * parsers report bad input with an empty optional. hex_digits strips the dashes that group_by_four
 * puts in, so the two together bring an identifier into one uniform form.
 */
#include "text.h"

#include <cctype>

namespace sim {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (true) {
    // The search goes on behind each match, so inserted text is not searched again. `from` must
    // not be empty: it would be found at the same place forever.
    std::size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string escape_angles(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape_angles(std::string_view text) {
  // The order of the two passes does not matter, since neither can create an escape for the other.
  return replace_all(replace_all(text, "&lt;", "<"), "&gt;", ">");
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  // Nineteen digits always fit into 64 bits, so the sum below cannot overflow. Leading zeros count
  // towards the limit.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<std::string> hex_digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    // Dashes may stand anywhere: 5000-1fe1 gives 50001FE1. Text made of dashes alone gives
    // nothing.
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

std::string group_by_four(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Groups are counted from the left, so a remainder ends up last: 50001FE10 becomes
    // 5000-1FE1-0.
    if (i > 0 && i % 4 == 0) out += '-';
    out += digits[i];
  }
  return out;
}

std::string_view last_component(std::string_view name) {
  std::size_t at = name.rfind('\\');
  // The result is a view into `name` and must not outlive it. A name ending in a backslash, such
  // as a folder's, gives an empty view.
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

bool holds_markup(std::string_view value) {
  return value.find_first_of("<>&") != std::string_view::npos;
}

std::string utf8_to_latin1(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Only the lead bytes C2 and C3 encode U+0080 to U+00FF. For C3 A9, the low two bits of the
    // lead give C0 and the low six of the next byte 29, together E9.
    const bool two_byte_latin1 = (lead == 0xC2 || lead == 0xC3) && i + 1 < text.size() &&
                                 (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80;
    if (two_byte_latin1) {
      bytes.push_back(
          static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

}  // namespace sim
