#pragma once
// Number conversion of command values: unsigned numbers in a base and long hexadecimal words.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tolvix {

/// Unsigned conversion in `base`; prints "\nError: Cannot convert %s to a number" on `messages` when nothing
/// converts.
int convert_number(std::FILE* messages, uint32_t& out, const char* text, int base);
/// A hexadecimal number of up to 32 * count bits, least significant word first. 0 or 1, no message.
int parse_hex_words(const char* text, uint32_t* words, size_t count);

}  // namespace tolvix
