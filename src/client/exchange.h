#pragma once
// The library's single entry point for requests: the connection pool (port 12301 keeps its connection
// between commands), one exchange of a request and its answer, and the retries on passing conditions.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/client_errors.h"
#include "client/sstring.h"

namespace tolvix {

/// The port whose connections stay open between commands.
inline constexpr char kKeepAlivePort[] = "12301";

/// Waits the given time; replaced by tests so that retry delays cost nothing.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// The entry points below work on the default client library (client/client_library.h).

/// Sends a complete request (its "Host:" line names host and port) and hands back a new copy of the
/// answer's payload with its length. retries: most resends on a passing condition (0 or less: 6).
EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::unique_ptr<char[]>& answer_out,
                                           int32_t& length_out, int32_t retries);
/// The same, handing the payload over in the caller's text (empty unless the result is 0): a caller that
/// keeps answers as texts is spared a copy of every answer.
EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::string& answer_out, int32_t retries);

/// ClientLibrary::SendCommandOnce: one exchange of a request that only reads, within `limit`, its
/// connection discarded when it fails.
EMClientAPIError EMClientAPITNGSendCommandOnce(const char* request, std::string& answer_out,
                                               std::chrono::milliseconds limit);

/// flag 1: receives and pool waits never time out (the program sets this at start-up). Connections
/// made afterwards copy it.
void EMClientAPITNGSetWaitForever(int32_t flag);

/// Closes and discards every pooled connection that is not in use; called before the program ends.
void EMClientAPITNGCloseIdleConnections();

/// Copies text into a new caller-owned buffer: 0, or 300 when there is nothing to copy, 302 without memory.
EMClientAPIError CopyBufferEx(std::unique_ptr<char[]>& answer_out, const SString& text, int32_t& length_out);

/// Number of connections in the pool.
size_t PooledConnectionCount();

}  // namespace tolvix
