#pragma once
// How a request went, as every result of the request road and of the lists above it carries it: the
// status, the client library's code, and what the caller prints.

#include <string>

namespace tolvix {

/// The part every request's result shares. A layer that fails says why in `message` and leaves the
/// printing to its caller.
struct RequestOutcome {
  /// 0, or 1 with the message.
  int status = 0;
  /// The client library's code when its call failed, else 0.
  int client_error = 0;
  /// What the caller prints; empty when there is nothing to say (an exchange given up for Ctrl-C says
  /// nothing: the command reports the interruption).
  std::string message;

  bool ok() const { return status == 0; }
};

}  // namespace tolvix
