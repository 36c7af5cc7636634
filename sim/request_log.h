#pragma once
// The request log: one JSON line per request, in arrival order, without credentials.
#include <cstdint>
#include <fstream>
#include <string>

#include "request.h"

namespace sim {

/// Appends one line per request to a file; does nothing when no file was asked for.
class RequestLog {
 public:
  /// Opens (truncates) the file; false with a message when it cannot be written.
  bool open(const std::string& path, std::string& error);
  /// Writes one request, how it was answered ("ok", "failure", "unauthorized", a fault name...) and the
  /// address it came from.
  void write(const Request* request, const std::string& answer, int status, const std::string& peer);

 private:
  std::ofstream out_;
  std::uint64_t sequence_ = 0;
};

}  // namespace sim
