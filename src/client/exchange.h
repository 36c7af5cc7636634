#pragma once
// What the exchange of the client library shares with its callers: the port that keeps its connections,
// the sleeper of its waits and the copy of an answer into a caller-owned buffer. The exchange itself (the
// connection pool, one exchange of a request and its answer, the retries on passing conditions) is
// ClientLibrary's (client/library.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/errors.h"
#include "client/sstring.h"

namespace tolvix {

/// The port whose connections stay open between commands.
inline constexpr char kKeepAlivePort[] = "12301";

/// Waits the given time; replaced by tests so that retry delays cost nothing.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

/// Copies text into a new caller-owned buffer, tracing in `log`: 0, or 300 when there is nothing to copy,
/// 302 without memory.
EMClientAPIError CopyBufferEx(DebugLog& log, std::unique_ptr<char[]>& answer_out, const SString& text,
                              int32_t& length_out);

}  // namespace tolvix
