#pragma once
// Small text helpers shared by the server's readers and writers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

/// Replaces every occurrence of `from` in `text` by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// The payload escaping of the text transport: '<' and '>' only, nothing else.
std::string escape_angles(std::string_view text);

/// Undoes escape_angles: "&lt;" and "&gt;" only.
std::string unescape_angles(std::string_view text);

/// Lower-case copy (ASCII).
std::string to_lower(std::string_view text);

/// Upper-case copy (ASCII).
std::string to_upper(std::string_view text);

/// Case-insensitive equality (ASCII).
bool equals_ignoring_case(std::string_view a, std::string_view b);

/// A whole non-negative decimal number, or nothing.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

/// The hexadecimal digits of `text` in upper case when it holds only hex digits and dashes.
std::optional<std::string> hex_digits(std::string_view text);

/// Hex digits grouped by four with dashes: "5000-1FE1-0015-0A60".
std::string group_by_four(std::string_view digits);

/// The part after the last backslash.
std::string_view last_component(std::string_view name);

/// `text` with every UTF-8 character U+0080..U+00FF replaced by its one Latin-1 byte; the rest as it is.
std::string utf8_to_latin1(std::string_view text);

/// True when a stored value could break the answer framing.
bool holds_markup(std::string_view value);

}  // namespace sim
