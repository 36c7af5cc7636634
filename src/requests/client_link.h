#pragma once
// The run's one client library as the request layer and the layers above it reach it: handed down from
// start-up inside every exchange's settings, never looked up.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolvix {

class ClientLibrary;

/// Hands one request text to the management server and fills in the answer payload; returns the client
/// library's code, 0 for success.
using CommandSender = std::function<int(const char* request, std::string& answer)>;

/// The client library the program made: its exchanges, its error texts, its retry rule and its trace. A
/// scripted server may stand in for its exchanges (tests and benchmarks); everything else stays the
/// library's.
class ClientLink {
 public:
  /// `scripted` unset: every exchange goes through `library`.
  explicit ClientLink(ClientLibrary& library, CommandSender scripted = {});

  /// One request; the library's own resends on passing conditions stay at its default. The payload comes
  /// straight into `answer`, without a copy in between. The library's code, 0 for success.
  int send(const char* request, std::string& answer);
  /// One exchange of a request that only reads, within `limit`: no resend, no wait for the pool.
  int send_once(const char* request, std::string& answer, std::chrono::milliseconds limit);
  /// What a failed call says: "\nError: " and the library's text. Empty for a call given up for Ctrl-C:
  /// the command reports the interruption.
  std::string failure_message(int code);
  /// The status for which the program sends the answer's request again, or 0.
  int32_t retry_status(const std::string& answer) const;
  /// The name of a server status, or "no description available".
  std::string status_name(int32_t status) const;
  /// The library's trace level (and log level): 1, or 2 for the full trace.
  void set_trace_level(int level);
  /// The trace the DEBUG VEXA_FLAGS value asks for: the full trace for "111", level 1 for any other
  /// value; an empty value leaves the trace as it is.
  void set_trace_for_flags(std::string_view vexa_flags);
  /// The library itself, for its ready-made operations.
  ClientLibrary& library() { return library_; }

 private:
  /// The library's text for a failed call.
  std::string error_text(int code);

  ClientLibrary& library_;
  CommandSender scripted_;
};

}  // namespace tolvix
