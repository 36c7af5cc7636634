#include "session/numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tolvix {

int convert_number(std::FILE* messages, uint32_t& out, const char* text, int base) {
  const char* start = text;
  while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
    ++start;
  const bool negative = *start == '-';
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, base);
  if (end == text) {
    std::fprintf(messages, "\nError: Cannot convert %s to a number", text);
    return 1;
  }
  // A 32-bit unsigned conversion: too large a number gives the largest value instead of wrapping round to a
  // small one that a later range check would pass; a negative number is negated in 32 bits.
  constexpr unsigned long long kMax = std::numeric_limits<uint32_t>::max();
  const unsigned long long magnitude = negative ? 0ULL - value : value;
  if (errno == ERANGE || magnitude > kMax) {
    out = std::numeric_limits<uint32_t>::max();
  } else {
    out = negative ? 0U - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
  }
  return 0;
}

int parse_hex_words(const char* text, uint32_t* words, size_t count) {
  if (count == 0) return 1;
  while (*text == ' ')
    ++text;
  if (*text == '\0') return 1;
  for (size_t i = 0; i < count; ++i)
    words[i] = 0;
  for (; *text != '\0' && *text != ' '; ++text) {
    if (*text == '-') continue;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 1;
    }
    if (words[count - 1] > 0x0FFFFFFF) return 1;
    for (size_t i = count - 1; i > 0; --i)
      words[i] = (words[i] << 4) | (words[i - 1] >> 28);
    words[0] = (words[0] << 4) | digit;
  }
  while (*text == ' ')
    ++text;
  return *text == '\0' ? 0 : 1;
}

}  // namespace tolvix
