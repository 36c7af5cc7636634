#pragma once
// The characters that shape a command line: what separates its words, quotes a value, asks for help, and
// which bytes a line may hold. The matcher and completion read a line by the same ones.

namespace tolvix::command_characters {

inline constexpr char kBlank = ' ';
inline constexpr char kEquals = '=';
inline constexpr char kQuote = '"';
inline constexpr char kOpenParenthesis = '(';
inline constexpr char kCloseParenthesis = ')';
inline constexpr char kHelpRequest = '?';
inline constexpr unsigned char kFirstPrintable = 32;
inline constexpr unsigned char kLastPrintable = 126;

}  // namespace tolvix::command_characters
