#pragma once
// One TCP connection to the management server, with the receive that waits for data in short slices.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <netinet/in.h>

#include "client/errors.h"
#include "client/sstring.h"

namespace tolvix {

/// Owns a socket descriptor.
class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(int descriptor) : descriptor_(descriptor) {}
  ~SocketHandle() { Reset(); }
  SocketHandle(SocketHandle&& other) noexcept : descriptor_(other.Release()) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept;
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  int Release();
  /// Closes the descriptor; false when the close failed (the descriptor is forgotten all the same).
  bool Reset();

 private:
  int descriptor_ = -1;
};

class DebugLog;

/// The most one receive hands over.
inline constexpr size_t kReceivePieceSize = 5120;

/// One connection of the pool; its failures are recorded in the debug log of the library that made it.
class SConnection {
 public:
  /// wait_forever: receives never count their time-out down.
  SConnection(DebugLog& log, bool wait_forever, std::chrono::milliseconds timeout);
  ~SConnection() { Close(); }
  SConnection(const SConnection&) = delete;
  SConnection& operator=(const SConnection&) = delete;

  /// Connects to host (dotted or a name) and port (decimal or "wbem"); closes an open socket first.
  /// 102, 103, 104 or 105 on failure (105 also when the connect does not complete by the deadline).
  EMClientAPIError Open(const SString& host, const SString& port);
  /// Shuts both directions down and closes; 106 when the close failed.
  EMClientAPIError Close();
  /// Sends the text in one call; 107 when not open, 108 when the send fails or is short.
  EMClientAPIError Send(const SString& text);
  EMClientAPIError Send(std::string_view bytes);
  /// Waits for the next piece of the answer (at most 5120 bytes) and puts its bytes into piece.
  /// 107 when not open, 109 when the receive fails or the server has closed the connection, 111 when
  /// nothing arrived within the time-out.
  EMClientAPIError ReceiveChunk(std::string& piece);
  /// ReceiveChunk appending the piece to bytes, which are left as they were on failure.
  EMClientAPIError ReceiveAppend(std::string& bytes);

  /// Until cleared, a connect and every receive end by the deadline, whatever the wait-forever setting:
  /// for an exchange that must not hold the program up.
  void LimitTo(std::optional<std::chrono::steady_clock::time_point> deadline) { m_deadline = deadline; }

  bool IsOpen() const { return m_bOpen; }
  /// Looks without waiting whether an open connection can carry a request: false once the server has
  /// closed or reset it, or has sent bytes nobody asked for (they would be taken for the next answer).
  bool ReadyForRequest();
  /// The dotted local address the connection leaves from, read when it opened; none when it could not be
  /// read.
  const std::optional<std::string>& LocalAddress() const { return m_localAddress; }
  /// True when the last receive found the connection closed by the server.
  bool ClosedByServer() const { return m_bClosedByServer; }
  void MarkInUse(bool in_use) { m_bInUse = in_use; }
  bool InUse() const { return m_bInUse; }
  void MarkBroken() { m_bBroken = true; }
  bool Broken() const { return m_bBroken; }

 private:
  /// Lets a receive wait at most slice for data; false when the socket refuses the setting.
  bool WaitAtMost(std::chrono::milliseconds slice);
  /// connect() that gives up at m_deadline; 0, or -1 with errno set.
  int ConnectByDeadline(int descriptor, const sockaddr_in& address);

  DebugLog& m_log;
  SocketHandle m_socket;
  bool m_bOpen = false;
  bool m_bWaitForever;
  std::chrono::milliseconds m_timeout;
  bool m_bInUse = false;
  bool m_bBroken = false;
  bool m_bClosedByServer = false;
  /// The last piece filled the whole receive buffer, so more of the answer is probably waiting.
  bool m_bLastPieceFull = false;
  /// How long a receive on the socket waits for data; 0 until set (a receive then waits without end).
  std::chrono::milliseconds m_receiveWait{0};
  std::optional<std::string> m_localAddress;
  std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

}  // namespace tolvix
