#pragma once
// Finding a marker in a request or answer text. The texts are XML, full of '<': a search that stops at
// every '<' to compare the rest of a tag costs several times more than one that skips through the text.

#include <cstddef>
#include <string_view>

namespace tolvix {

/// Position of the first needle in text at or after from, or std::string_view::npos. An empty needle
/// is found at from (when from lies inside the text or at its end).
size_t FindText(std::string_view text, std::string_view needle, size_t from = 0);

/// True when needle occurs in text.
inline bool ContainsText(std::string_view text, std::string_view needle) {
  return FindText(text, needle) != std::string_view::npos;
}

}  // namespace tolvix
