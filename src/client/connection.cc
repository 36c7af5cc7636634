#include "client/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/debug_log.h"
#include "client/interruption.h"

namespace tolvix {

namespace {

// A receive waits in slices, so that a silent server is noticed and an arriving answer is read at once.
constexpr std::chrono::milliseconds kWaitSlice(250);

struct AddressListFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Reads errno, so call it straight after the failing call, or put the saved number back first as
// the receive path does.
EMClientAPIError SocketFailure(DebugLog& log, EMClientAPIError code) {
  log.RecordSocketError(errno);
  return ReportError(log, code);
}

/// The dotted local address of a connected socket.
std::optional<std::string> SocketLocalAddress(int descriptor) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_family != AF_INET) {
    return std::nullopt;
  }
  char dotted[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &local.sin_addr, dotted, sizeof dotted) == nullptr) return std::nullopt;
  return std::string(dotted);
}

// Dotted text is taken as it is, without a lookup; for a name, the first IPv4 address found is
// used.
bool ResolveHost(const char* host, in_addr& address) {
  if (inet_pton(AF_INET, host, &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
  return true;
}

}  // namespace

// Closes the descriptor held so far before taking over the other's; without the self check, a
// self-move would close the socket it should keep.
SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    descriptor_ = other.Release();
  }
  return *this;
}

// The caller owns the descriptor afterwards and must close it; this handle is left empty.
int SocketHandle::Release() {
  int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

// The number is forgotten even when close fails, so it is not closed a second time after the
// system may have given it to another file. An empty handle counts as success.
bool SocketHandle::Reset() {
  if (descriptor_ < 0) return true;
  int result = ::close(descriptor_);
  descriptor_ = -1;
  return result == 0;
}

SConnection::SConnection(DebugLog& log, bool wait_forever, std::chrono::milliseconds timeout)
    : m_log(log), m_bWaitForever(wait_forever), m_timeout(timeout) {}

EMClientAPIError SConnection::Open(const SString& host, const SString& port) {
  if (m_bOpen) Close();
  m_bClosedByServer = false;
  m_bLastPieceFull = false;
  m_receiveWait = std::chrono::milliseconds(0);
  m_localAddress.reset();
  SocketHandle socket_handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket_handle) return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_CREATESOCKET_ERROR);

  const char* port_text = port.Text() ? port.Text() : "";
  bool service = std::strcmp(port_text, "wbem") == 0;
  const servent* wbem = service ? getservbyname("wbem", nullptr) : nullptr;
  if (service && wbem == nullptr) {
    return ReportError(m_log, EMClientAPIError::EMCLIENTAPISOCKET_FINDWBEMSERVICEPORT_ERROR);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (!ResolveHost(host.Text() ? host.Text() : "", address.sin_addr)) {
    return ReportError(m_log, EMClientAPIError::EMCLIENTAPISOCKET_RESOLVESERVERNAME_ERROR);
  }
  address.sin_port =
      service ? static_cast<in_port_t>(wbem->s_port) : htons(static_cast<uint16_t>(std::atoi(port_text)));

  int result;
  if (m_deadline) {
    result = ConnectByDeadline(socket_handle.get(), address);
  } else {
    do {
      result = ::connect(socket_handle.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR && !InterruptionRaised());
  }
  if (result != 0) return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR);
  // The address the requests leave from is what the server sees: it goes into their "<hostip>".
  m_localAddress = SocketLocalAddress(socket_handle.get());
  m_socket = std::move(socket_handle);
  m_bOpen = true;
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError SConnection::Close() {
  // Cleared before anything can fail, so the connection counts as closed even when an error is
  // returned.
  m_bOpen = false;
  if (!m_socket) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  ::shutdown(m_socket.get(), SHUT_RDWR);
  if (!m_socket.Reset()) return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_CLOSE_ERROR);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

// The text ends at its first NUL, and null text is sent as no bytes.
EMClientAPIError SConnection::Send(const SString& text) {
  return Send(text.Text() ? std::string_view(text.Text()) : std::string_view());
}

EMClientAPIError SConnection::Send(std::string_view bytes) {
  if (!m_bOpen) return ReportError(m_log, EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR);
  // The server needs a moment for the answer to a new request: its first piece is waited for.
  m_bLastPieceFull = false;
  ssize_t sent;
  do {
    // A server that closed its end must fail the send, not end the process with SIGPIPE.
    sent = ::send(m_socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR && !InterruptionRaised());
  if (sent < 0 || static_cast<size_t>(sent) < bytes.size()) {
    return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR);
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

bool SConnection::ReadyForRequest() {
  if (!m_bOpen) return false;
  pollfd entry{m_socket.get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // Between answers nothing is due from the server: anything readable is its close, a reset or stray bytes.
  return ready == 0;
}

EMClientAPIError SConnection::ReceiveChunk(std::string& piece) {
  piece.clear();
  return ReceiveAppend(piece);
}

EMClientAPIError SConnection::ReceiveAppend(std::string& bytes) {
  if (!m_bOpen) return ReportError(m_log, EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR);
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + m_timeout;
  if (m_deadline) deadline = m_bWaitForever ? *m_deadline : std::min(deadline, *m_deadline);
  const bool waits_forever = m_bWaitForever && !m_deadline;
  // After a full piece the rest of a long answer is usually waiting already: read without waiting first.
  bool read_first = m_bLastPieceFull;
  for (;;) {
    int flags = MSG_DONTWAIT;
    if (!read_first) {
      std::chrono::milliseconds slice = kWaitSlice;
      if (!waits_forever) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
          return ReportError(m_log, EMClientAPIError::EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR);
        slice = std::min(slice, left);
      }
      // The receive itself waits at most one slice: one call per piece instead of a poll and a receive.
      if (!WaitAtMost(slice))
        return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_SETSOCKETOPTION_ERROR);
      flags = 0;
    }
    read_first = false;
    const size_t before = bytes.size();
    bytes.resize(before + kReceivePieceSize);
    ssize_t received = ::recv(m_socket.get(), bytes.data() + before, kReceivePieceSize, flags);
    const int receive_error = errno;
    bytes.resize(before + static_cast<size_t>(std::max<ssize_t>(received, 0)));
    if (received > 0) {
      m_bLastPieceFull = static_cast<size_t>(received) == kReceivePieceSize;
      return EMClientAPIError::EMCLIENTAPI_SUCCESS;
    }
    m_bLastPieceFull = false;
    if (received == 0) {
      // The server has closed the connection: nothing more will come on it.
      m_bClosedByServer = true;
      errno = ECONNRESET;
      return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_RECEIVE_ERROR);
    }
    // Nothing within the slice (or a signal): the wait goes on, or runs out above, or ends at an
    // interruption.
    if ((receive_error != EAGAIN && receive_error != EWOULDBLOCK && receive_error != EINTR) ||
        InterruptionRaised()) {
      errno = receive_error;
      return SocketFailure(m_log, EMClientAPIError::EMCLIENTAPISOCKET_RECEIVE_ERROR);
    }
  }
}

int SConnection::ConnectByDeadline(int descriptor, const sockaddr_in& address) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  int result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *m_deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        errno = ETIMEDOUT;
        return -1;
      }
      pollfd writable{descriptor, POLLOUT, 0};
      const int ready = ::poll(&writable, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR && !InterruptionRaised()) continue;
      if (ready < 0) return -1;
      if (ready == 0) continue;
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
      errno = error;
      result = error == 0 ? 0 : -1;
      break;
    }
  }
  const int connect_error = errno;
  // The receives wait in slices of their own; the socket blocks again as every other connection's does.
  if (::fcntl(descriptor, F_SETFL, flags) != 0) return -1;
  errno = connect_error;
  return result;
}

bool SConnection::WaitAtMost(std::chrono::milliseconds slice) {
  // Repeated slices of the same length cost no further system call.
  if (slice == m_receiveWait) return true;
  timeval wait{};
  wait.tv_sec = static_cast<time_t>(slice.count() / 1000);
  wait.tv_usec = static_cast<suseconds_t>((slice.count() % 1000) * 1000);
  if (::setsockopt(m_socket.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) return false;
  m_receiveWait = slice;
  return true;
}

}  // namespace tolvix
