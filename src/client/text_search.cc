/*
 * Searches by length through memmem, so neither text needs a terminating NUL.
 */
#include "client/text_search.h"

#include <string.h>

namespace tolvix {

size_t FindText(std::string_view text, std::string_view needle, size_t from) {
  // Must come first: text.size() - from would wrap around otherwise.
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* found = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

}  // namespace tolvix
