#pragma once
// Framing of the requests the benchmarks' own servers receive.

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

namespace bench {

/// Length of the whole request at the front of bytes, once it has arrived (LF or CRLF header lines, then
/// Content-Length bytes).
inline std::optional<size_t> whole_request(const std::string& bytes) {
  const size_t lf = bytes.find("\n\n");
  const size_t crlf = bytes.find("\r\n\r\n");
  size_t body;
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
    body = crlf + 4;
  } else if (lf != std::string::npos) {
    body = lf + 2;
  } else {
    return std::nullopt;
  }
  size_t length = 0;
  for (const char* name : {"Content-Length:", "content-length:"}) {
    const size_t field = bytes.find(name);
    if (field != std::string::npos && field < body)
      length = std::strtoul(bytes.c_str() + field + 15, nullptr, 10);
  }
  if (bytes.size() < body + length) return std::nullopt;
  return body + length;
}

}  // namespace bench
