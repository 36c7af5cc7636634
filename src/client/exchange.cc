#include "client/exchange.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/allocation_boundary.h"
#include "client/debug_log.h"
#include "client/http_answer.h"
#include "client/transport.h"

namespace tolvix {

namespace {

constexpr std::chrono::milliseconds kPoolWait(1000);
constexpr int32_t kDefaultRetries = 6;
/// Room is made ahead for an announced answer up to this size; a larger one grows as it arrives.
constexpr size_t kLargestReservedAnswer = 64 * 1024 * 1024;

/// A text kept for the next exchange keeps its block up to this size; a larger one (a long list) is let go.
constexpr size_t kKeptTextCapacity = 64 * 1024;

/// The wrapped request and the received answer of the one exchange that runs at a time, kept from request
/// to request: their blocks are reused instead of being allocated again for every request.
struct ExchangeTexts {
  std::string wrapped;
  std::string raw;
};

ExchangeTexts& Texts() {
  static ExchangeTexts texts;
  return texts;
}

/// One of the kept texts for the length of an exchange: empty at the start. A block grown past
/// kKeptTextCapacity (a long list) is let go at the end, not kept while the answer is worked on.
class ScratchText {
 public:
  explicit ScratchText(std::string& text) : text_(text) { text_.clear(); }
  ~ScratchText() {
    if (text_.capacity() > kKeptTextCapacity) std::string().swap(text_);
  }
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;

  std::string& text() { return text_; }

 private:
  std::string& text_;
};

std::string_view View(const SString& text) {
  return text.Text() ? std::string_view(text.Text()) : std::string_view();
}

/// The library-wide connection pool; it follows one target (host and port) at a time.
struct ConnectionPool {
  std::vector<std::unique_ptr<SConnection>> connections;
  bool busy = false;
  bool ready = false;
  SString host;
  SString port;
  std::chrono::milliseconds receive_timeout{60000};
  bool wait_forever = false;
  Sleeper sleeper;
};

ConnectionPool& Pool() {
  static ConnectionPool pool;
  return pool;
}

void Sleep(std::chrono::milliseconds duration) {
  const Sleeper& sleeper = Pool().sleeper;
  if (sleeper) {
    sleeper(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

/// Holds the pool's busy flag for as long as it lives, so that no way out of a pool operation leaves it set.
class PoolTurn {
 public:
  PoolTurn() { Pool().busy = true; }
  ~PoolTurn() { Pool().busy = false; }
  PoolTurn(const PoolTurn&) = delete;
  PoolTurn& operator=(const PoolTurn&) = delete;
};

/// Waits in pool-wait steps for the busy flag to come free; false when the budget ran out first.
bool WaitForPool(int32_t steps, bool forever) {
  ConnectionPool& pool = Pool();
  while (pool.busy) {
    if (!forever && steps-- <= 0) return false;
    Sleep(kPoolWait);
  }
  return true;
}

int32_t PoolWaitSteps() {
  return std::max<int32_t>(1, static_cast<int32_t>(2 * Pool().receive_timeout.count() / 1000));
}

void FlushPool() {
  Pool().connections.clear();
}

std::unique_ptr<SConnection> MakeConnection() {
  ConnectionPool& pool = Pool();
  return std::unique_ptr<SConnection>(new (std::nothrow)
                                          SConnection(pool.wait_forever, pool.receive_timeout));
}

/// Port of the request's "Host:" line; a missing one means the default port.
SString TargetPort(SMessage& request) {
  SString port = request.Port();
  return port.Length() > 0 ? port : SString(kKeepAlivePort);
}

EMClientAPIError OpenPool(const SString& host, const SString& port) {
  ConnectionPool& pool = Pool();
  if (pool.ready && pool.host.Equals(host) && pool.port.Equals(port))
    return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  FlushPool();
  std::unique_ptr<SConnection> connection = MakeConnection();
  if (!connection) return ReportError(EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  EMClientAPIError result = connection->Open(host, port);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  pool.connections.push_back(std::move(connection));
  pool.host = host;
  pool.port = port;
  pool.ready = true;
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

/// A free pooled connection marked in use, or a new one; discards one broken connection on the way.
EMClientAPIError AcquireConnection(const SString& host, const SString& port, SConnection*& acquired) {
  ConnectionPool& pool = Pool();
  if (!WaitForPool(PoolWaitSteps(), pool.wait_forever)) {
    return ReportError(EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR);
  }
  const PoolTurn turn;
  auto broken =
      std::find_if(pool.connections.begin(), pool.connections.end(),
                   [](const std::unique_ptr<SConnection>& connection) { return connection->Broken(); });
  if (broken != pool.connections.end()) pool.connections.erase(broken);
  for (std::unique_ptr<SConnection>& connection : pool.connections) {
    if (!connection->InUse()) {
      connection->MarkInUse(true);
      acquired = connection.get();
      return EMClientAPIError::EMCLIENTAPI_SUCCESS;
    }
  }
  std::unique_ptr<SConnection> connection = MakeConnection();
  if (!connection) return ReportError(EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  EMClientAPIError result = connection->Open(host, port);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  pool.connections.push_back(std::move(connection));
  pool.connections.back()->MarkInUse(true);
  acquired = pool.connections.back().get();
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

bool IsTransportFailure(EMClientAPIError code) {
  return code == EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR ||
         code == EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR ||
         code == EMClientAPIError::EMCLIENTAPISOCKET_RECEIVE_ERROR;
}

/// Reads pieces until the answer is complete into raw. The answer's text is raw itself unless a piece held
/// a NUL byte: then cut_text holds every piece up to its first NUL, as the library's texts end there (a
/// chunked answer, put together in raw, is cut at its first NUL). 1000, unreported, when the peer sends no
/// HTTP answer: it is judged at once, not waited for.
EMClientAPIError ReceiveAnswer(SConnection& connection, std::string& raw,
                               std::optional<std::string>& cut_text) {
  AnswerFraming framing;
  bool room_made = false;
  for (;;) {
    const size_t before = raw.size();
    EMClientAPIError result = connection.ReceiveAppend(raw);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
      // An answer without a length ends where the server closes the connection.
      bool ended_by_close = connection.ClosedByServer() && !raw.empty() && !AnswerAnnouncesItsEnd(raw);
      return ended_by_close ? EMClientAPIError::EMCLIENTAPI_SUCCESS : result;
    }
    if (!framing.Chunked()) {
      const std::string_view piece = std::string_view(raw).substr(before);
      const size_t nul = piece.find('\0');
      if (nul != std::string_view::npos && !cut_text) cut_text.emplace(raw, 0, before);
      if (cut_text) cut_text->append(piece.substr(0, nul));
    }
    switch (framing.Follow(raw)) {
      case AnswerProgress::kInvalid:
        return EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR;
      case AnswerProgress::kComplete:
        if (framing.Chunked()) {
          cut_text.reset();
          raw.resize(std::min(raw.size(), raw.find('\0')));
        }
        return EMClientAPIError::EMCLIENTAPI_SUCCESS;
      case AnswerProgress::kIncomplete:
        break;
    }
    if (!room_made && framing.Length()) {
      // A long list arrives in hundreds of pieces: room for all of them at once, not growth by doubling.
      room_made = true;
      if (*framing.Length() <= kLargestReservedAnswer) raw.reserve(*framing.BodyStart() + *framing.Length());
    }
  }
}

/// The payload into a new caller-owned buffer: 0, or 300 when it is empty, 302 without memory.
EMClientAPIError CopyPayload(std::unique_ptr<char[]>& answer_out, std::string_view payload,
                             int32_t& length_out) {
  if (payload.empty()) {
    length_out = 0;
    TraceLine(1, "CopyBufferEx: Data to copy is zero length.");
    return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  }
  length_out = static_cast<int32_t>(payload.size());
  std::unique_ptr<char[]> copy(new (std::nothrow) char[payload.size() + 1]);
  if (!copy) return ReportError(EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  std::memcpy(copy.get(), payload.data(), payload.size());
  copy[payload.size()] = '\0';
  answer_out = std::move(copy);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

/// What both forms of the entry point share: the target, the pool, a connection and the exchange with its
/// retries. hand_over gives the payload to the caller before the connection is released; its result is
/// the command's.
template <typename HandOver>
EMClientAPIError SendAndHandOver(const char* request, int32_t retries, HandOver hand_over) {
  SMessage message(request);
  SString host = message.Host();
  // Only port 12301 keeps its connection: every other port gets a fresh one for each command. The
  // decision reads the port as typed, so an empty port is not 12301 here, though it connects there.
  if (!message.Port().Equals(kKeepAlivePort)) FlushPool();
  SString port = TargetPort(message);

  EMClientAPIError result = OpenPool(host, port);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  SConnection* connection = nullptr;
  result = AcquireConnection(host, port, connection);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  if (TraceLevel() >= 2) PerformanceCheck("Start Command");

  ConnectionPool& pool = Pool();
  Sleeper sleeper = [](std::chrono::milliseconds duration) { Sleep(duration); };
  std::string payload;
  // An answer too large for the memory left fails here with 302 and leaves its rest unread on the
  // connection, which is given up like that of any failed exchange.
  result = GuardAllocations([&] {
    return SendWithRetry(*connection, message, payload, retries, pool.sleeper ? pool.sleeper : sleeper);
  });
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    connection->MarkBroken();
    connection->MarkInUse(false);
    return result;
  }
  result = GuardAllocations([&] { return hand_over(payload); });
  if (TraceLevel() >= 2) PerformanceCheck("End Command");
  connection->MarkInUse(false);
  return result;
}

}  // namespace

EMClientAPIError ExchangeOnce(SConnection& connection, SMessage& request, std::string& payload) {
  ScratchText wrapped_text(Texts().wrapped);
  std::string& wrapped = wrapped_text.text();
  EMClientAPIError result = WrapTextTransport(request, connection.LocalAddress(), wrapped);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  TraceLine(2, " ** Socket connection for sending request is open");
  TraceDump(1, " ** Request sent to server ->", wrapped);
  result = connection.Send(wrapped);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  TraceLine(2, " ** Request sent to server");

  ScratchText raw_text(Texts().raw);
  std::string& raw = raw_text.text();
  std::optional<std::string> cut_text;
  result = ReceiveAnswer(connection, raw, cut_text);
  // What came from a peer that answers no HTTP is traced and judged like an answer without XML.
  const bool framed = result == EMClientAPIError::EMCLIENTAPI_SUCCESS;
  if (!framed && result != EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR) return result;
  const std::string_view text = cut_text ? std::string_view(*cut_text) : std::string_view(raw);
  TraceLine(2, " ** Response from server received");
  TraceDump(1, " ** Response from server ->", text);
  if (framed) result = JudgeAnswer(raw);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return ReportError(result);

  result = UnwrapPayload(text, payload);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  TraceDump(1, " ** Client response ->", payload);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError SendWithRetry(SConnection& connection, SMessage& request, std::string& payload,
                               int32_t retries, const Sleeper& sleeper) {
  TraceDump(1, " ** Original received request from application ->", View(request));
  EMClientAPIError result = ExchangeOnce(connection, request, payload);
  if (IsTransportFailure(result)) {
    // A kept-alive connection the server dropped between commands is repaired here, once.
    result = connection.Open(request.Host(), TargetPort(request));
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    result = ExchangeOnce(connection, request, payload);
  }
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  TraceLine(2, " ** Request has been sent to server and response received");

  int32_t most = retries > 0 ? retries : kDefaultRetries;
  int32_t status = ClassifyRetryStatus(payload.c_str(), retries);
  for (int32_t made = 0; status != 0 && made < most;) {
    TraceLine(2, " ** Retrying to send the command due to a server condition.");
    ++made;
    sleeper(RetryDelay(status));
    result = ExchangeOnce(connection, request, payload);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    status = ClassifyRetryStatus(payload.c_str(), made);
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError CopyBufferEx(std::unique_ptr<char[]>& answer_out, const SString& text, int32_t& length_out) {
  if (text.Text() == nullptr) {
    TraceLine(1, "CopyBufferEx: No data to copy, response pointer null.");
    return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  }
  return CopyPayload(answer_out, text.Text(), length_out);
}

EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::unique_ptr<char[]>& answer_out,
                                           int32_t& length_out, int32_t retries) {
  answer_out.reset();
  length_out = 0;
  if (request == nullptr) return ReportError(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
  return GuardAllocations([&] {
    return SendAndHandOver(request, retries, [&](const std::string& payload) {
      return CopyPayload(answer_out, payload, length_out);
    });
  });
}

EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::string& answer_out, int32_t retries) {
  answer_out.clear();
  if (request == nullptr) return ReportError(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
  return GuardAllocations([&] {
    return SendAndHandOver(request, retries, [&](std::string& payload) {
      if (payload.empty()) {
        TraceLine(1, "CopyBufferEx: Data to copy is zero length.");
        return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
      }
      answer_out = std::move(payload);
      return EMClientAPIError::EMCLIENTAPI_SUCCESS;
    });
  });
}

void EMClientAPITNGSetWaitForever(int32_t flag) {
  Pool().wait_forever = flag != 0;
}

void EMClientAPITNGCloseIdleConnections() {
  ConnectionPool& pool = Pool();
  if (!WaitForPool(PoolWaitSteps() - 1, false)) return;
  const PoolTurn turn;
  std::erase_if(pool.connections,
                [](const std::unique_ptr<SConnection>& connection) { return !connection->InUse(); });
}

void EMClientAPITNGSetReceiveTimeout(std::chrono::milliseconds timeout) {
  Pool().receive_timeout = timeout;
}

void EMClientAPITNGSetSleeper(Sleeper sleeper) {
  Pool().sleeper = std::move(sleeper);
}

size_t PooledConnectionCount() {
  return Pool().connections.size();
}

}  // namespace tolvix
