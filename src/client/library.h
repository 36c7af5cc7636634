#pragma once
// The element-manager client library as one object: its connection pool, its caches, its debug log and
// its settings. The program makes one at start-up and hands it down; the documented entry points
// (client/emclientapi.h) work on an instance of their own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/connection.h"
#include "client/debug_log.h"
#include "client/errors.h"
#include "client/sstring.h"
#include "client/transport_caches.h"

namespace tolvix {

/// The port whose connections stay open between commands.
inline constexpr char kKeepAlivePort[] = "12301";

/// Waits the given time; replaced by tests so that retry delays cost nothing.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

/// Copies text into a new caller-owned buffer, tracing in `log`: 0, or 300 when there is nothing to copy,
/// 302 without memory.
EMClientAPIError CopyBufferEx(DebugLog& log, std::unique_ptr<char[]>& answer_out, const SString& text,
                              int32_t& length_out);

/// One client library: the connections it keeps to its one target, the caches of its transport, its
/// debug log and the settings its connections are made with.
class ClientLibrary {
 public:
  ClientLibrary() = default;
  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  /// Sends a complete request (its "Host:" line names host and port) and hands back a new copy of the
  /// answer's payload with its length. retries: most resends on a passing condition (0 or less: 6).
  EMClientAPIError SendCommand(const char* request, std::unique_ptr<char[]>& answer_out, int32_t& length_out,
                               int32_t retries);
  /// The same, handing the payload over in the caller's text (empty unless the result is 0).
  EMClientAPIError SendCommand(const char* request, std::string& answer_out, int32_t retries);
  /// One exchange of a request that only reads, for a caller that must not be held up: no resend on a
  /// passing condition, no wait for the pool, and connect, send and receive all within `limit`. A connection
  /// that fails or runs out of time is closed and discarded, so its late answer is never taken for another
  /// request's. A kept-alive connection that fails is replaced once within the same limit: the server may
  /// have closed it while idle. The payload comes in the caller's text, empty unless the result is 0.
  EMClientAPIError SendCommandOnce(const char* request, std::string& answer_out,
                                   std::chrono::milliseconds limit);
  /// Receives and pool waits of connections made afterwards never time out.
  void SetWaitForever(bool wait_forever) { wait_forever_ = wait_forever; }
  /// Closes and discards every pooled connection that is not in use.
  void CloseIdleConnections();
  /// The receive time-out of connections made afterwards (60 seconds at start).
  void SetReceiveTimeout(std::chrono::milliseconds timeout) { receive_timeout_ = timeout; }
  /// The sleeper for retry delays and pool waits; an empty one sleeps for real, until an interruption.
  void SetSleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }
  /// Called before every command's exchange, whose answer may be long in coming: the program writes out
  /// what it has printed, so that a run ended while it waits has lost none of it.
  void SetBeforeExchange(std::function<void()> before_exchange) {
    before_exchange_ = std::move(before_exchange);
  }
  size_t PooledConnectionCount() const { return connections_.size(); }

  DebugLog& Log() { return log_; }
  TransportCaches& Caches() { return caches_; }

 private:
  template <typename HandOver>
  EMClientAPIError SendAndHandOver(const char* request, int32_t retries, HandOver hand_over);
  EMClientAPIError OpenPool(const SString& host, const SString& port);
  EMClientAPIError AcquireConnection(const SString& host, const SString& port, SConnection*& acquired);
  std::unique_ptr<SConnection> MakeConnection();
  /// A free, open pooled connection to the target, taken out of the pool; none when the pool follows
  /// another target, is busy or has no such connection.
  std::unique_ptr<SConnection> TakeIdleConnection(const SString& host, const SString& port);
  /// Keeps a connection that completed its exchange for the commands to come; the pool follows its
  /// target from then on.
  void ReturnToPool(const SString& host, const SString& port, std::unique_ptr<SConnection> connection);
  /// A new connection to the target that gives up at the deadline.
  EMClientAPIError OpenByDeadline(const SString& host, const SString& port,
                                  std::chrono::steady_clock::time_point deadline,
                                  std::unique_ptr<SConnection>& opened);
  bool WaitForPool(int32_t steps, bool forever);
  int32_t PoolWaitSteps() const;
  void Sleep(std::chrono::milliseconds duration);
  /// Wrap, send, read the whole answer, take its payload out; the request's text is not changed. A
  /// connection the server has closed is reopened first. handed_over: the whole request went to the socket.
  EMClientAPIError ExchangeOnce(SConnection& connection, SMessage& request, std::string& payload,
                                bool& handed_over);
  /// ExchangeOnce for a request that reads, or (write) changes something: a write whose answer is lost
  /// after it went out ends with 114, its connection closed, and must not be sent again.
  EMClientAPIError Exchange(SConnection& connection, SMessage& request, std::string& payload, bool write);
  /// Exchange with one reconnect after a transport failure and the resends on passing conditions.
  EMClientAPIError SendWithRetry(SConnection& connection, SMessage& request, std::string& payload,
                                 int32_t retries);

  // Declared first, so destroyed last: the connections record their failures in it to the end.
  DebugLog log_;
  TransportCaches caches_;
  /// The wrapped request and the received answer of the one exchange that runs at a time: their blocks
  /// are reused from request to request.
  std::string wrapped_;
  std::string raw_;
  /// The pool follows one target (host and port) at a time.
  std::vector<std::unique_ptr<SConnection>> connections_;
  bool busy_ = false;
  bool ready_ = false;
  SString host_;
  SString port_;
  std::chrono::milliseconds receive_timeout_{60000};
  bool wait_forever_ = false;
  Sleeper sleeper_;
  std::function<void()> before_exchange_;
};

}  // namespace tolvix
