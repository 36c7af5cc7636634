#pragma once
// The history file the editing prompt keeps across runs, read by the program itself: the editing library's
// own reader runs past its buffer on a line whose escapes are not its own (a file someone else wrote or
// edited), so the prompt reads the file here and hands the library only lines it decoded whole.

#include <cstdio>
#include <string>
#include <vector>

namespace tolvix {

/// The first line of every history file the editing library writes.
inline constexpr const char* kHistoryCookie = "_HiStOrY_V2_";

/// The lines of a history file, decoded from the library's escapes (a blank as \040, a backslash as \\,
/// a control character as \^X, a byte above 127 as \M-x or \M^X, any byte as three octal digits), oldest
/// first. A file that does not start with the cookie gives none; a line with an escape that is not one of
/// these, or without its line end, is left out.
std::vector<std::string> read_history_lines(std::FILE* file);

}  // namespace tolvix
