#pragma once
// Messages made as texts: a layer that says what went wrong hands its words to the caller, who prints them.

#include <string>

namespace tolvix {

/// The text std::printf would print for the format and its arguments: a "%s" or "%.*s" argument ends at its
/// first NUL byte, as it does on a stream.
std::string message_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tolvix
