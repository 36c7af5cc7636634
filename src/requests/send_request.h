#pragma once
// The exchange of one finished request with the management server: the minute-based retry loop over
// the client library, its progress messages, the server-down verdict and the traffic dump.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "requests/client_link.h"
#include "requests/outcome.h"

namespace tolvix {

/// A blocking wait of so many milliseconds.
using SleepFunction = std::function<void(uint32_t milliseconds)>;

/// What rules one exchange: the retry and dump options, where the traffic dump and the retry progress go,
/// how to wait, and the client library that sends. The caller gives every value; nothing else is read but
/// the interruption that Ctrl-C raises (client/interruption.h), which no caller could hand in.
struct ExchangeSettings {
  uint32_t retries_minutes = 0;
  /// The request and the answer are printed on `dump` around the exchange.
  bool dump_traffic = false;
  /// Each retry names the server's status instead of printing a progress dot.
  bool retry_info = false;
  /// The DEBUG flags that switch the client library's trace on ("111" for the full trace).
  std::string_view client_trace_flags;
  /// The traffic dump: the command's output stream.
  std::FILE* dump = nullptr;
  /// Retry progress: standard output, whatever the output stream is.
  std::FILE* progress = nullptr;
  /// Unset: no wait between tries.
  const SleepFunction* sleep = nullptr;
  /// The run's client library: every exchange, error text, retry verdict and trace setting goes through
  /// it. Never null where a request is sent.
  ClientLink* client = nullptr;
};

/// What one exchange gave back. A failed exchange says the library's error text, or that the server is
/// down.
struct ExchangeResult : RequestOutcome {
  /// The answer text: the last one should the retries run out; empty after a failed call.
  std::string answer;
};

/// Sends the finished request text, retrying as the settings say, and returns what came back. The retry
/// progress and the traffic dump are printed while they happen, on the streams the settings give.
ExchangeResult send_request(const ExchangeSettings& settings, const std::string& request);

/// The request or answer text with the text of every password element shown as the log's mask.
std::string mask_request_passwords(std::string_view text);

}  // namespace tolvix
