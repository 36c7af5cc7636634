#pragma once
// The characters that shape a command line: what separates its words, quotes a value, asks for help, and
// which bytes a line may hold. The matcher and completion read a line by the same ones.

#include <cstddef>
#include <string_view>

namespace tolvix::command_characters {

inline constexpr char kBlank = ' ';
inline constexpr char kEquals = '=';
inline constexpr char kQuote = '"';
inline constexpr char kOpenParenthesis = '(';
inline constexpr char kCloseParenthesis = ')';
inline constexpr char kHelpRequest = '?';
inline constexpr unsigned char kFirstPrintable = 32;
inline constexpr unsigned char kLastPrintable = 126;
inline constexpr unsigned char kDelete = 127;
/// The UTF-8 byte-order mark that editors of some systems write at the start of a text file: it is no part
/// of the line, neither for running nor for masking.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

/// Where the line's own text begins: after a byte-order mark, else at its start.
inline size_t byte_order_mark_length(std::string_view line) {
  return line.starts_with(kByteOrderMark) ? std::string_view(kByteOrderMark).size() : 0;
}

}  // namespace tolvix::command_characters
