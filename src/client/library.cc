#include "client/library.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/allocation_boundary.h"
#include "client/debug_log.h"
#include "client/http_answer.h"
#include "client/interruption.h"
#include "client/request_kind.h"
#include "client/transport.h"

namespace tolvix {

namespace {

constexpr std::chrono::milliseconds kPoolWait(1000);
constexpr int32_t kDefaultRetries = 6;
/// Room is made ahead for an announced answer up to this size; a larger one grows as it arrives.
constexpr size_t kLargestReservedAnswer = 64 * 1024 * 1024;

/// A text kept for the next exchange keeps its block up to this size; a larger one (a long list) is let go.
constexpr size_t kKeptTextCapacity = 64 * 1024;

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

/// Port of the request's "Host:" line; a missing one means the default port.
SString TargetPort(SMessage& request) {
  SString port = request.Port();
  return port.Length() > 0 ? port : SString(kKeepAlivePort);
}

/// Failures of the connection that one reconnect may repair.
bool IsTransportFailure(EMClientAPIError code) {
  return code == EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR ||
         code == EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR ||
         code == EMClientAPIError::EMCLIENTAPISOCKET_RECEIVE_ERROR;
}

/// Failures of the connection after the request went out: the answer, if the server gave one, is lost.
bool IsLostAnswer(EMClientAPIError code) {
  return IsTransportFailure(code) || code == EMClientAPIError::EMCLIENTAPISOCKET_SETSOCKETOPTION_ERROR ||
         code == EMClientAPIError::EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR;
}

/// Room for the next piece without growing past what the answer may still take: a block of twice the
/// bound is never asked for.
void MakeRoomForPiece(std::string& raw, const AnswerFraming& framing) {
  const size_t needed = raw.size() + kReceivePieceSize;
  if (raw.capacity() >= needed) return;
  raw.reserve(std::max(needed, std::min(2 * raw.capacity(), framing.MostBytes() + kReceivePieceSize)));
}

/// The answer's text as the library's texts hold it: each piece up to its first NUL byte. cuts are the
/// ranges, from a NUL to the end of its piece, that the text leaves out.
std::string TextWithoutCuts(std::string_view raw, const std::vector<std::pair<size_t, size_t>>& cuts) {
  std::string text;
  size_t at = 0;
  for (const auto& [from, to] : cuts) {
    text.append(raw.substr(at, from - at));
    at = to;
  }
  text.append(raw.substr(at));
  return text;
}

/// What the received answer says beyond its bytes.
struct AnswerEnd {
  /// The connection may carry the next request.
  bool keeps_connection = false;
};

/// Reads pieces until the answer is complete into raw, interim answers dropped from its front. The
/// answer's text is raw itself unless a piece held a NUL byte: then cut_text holds every piece up to its
/// first NUL, as the library's texts end there (a chunked answer, put together in raw, is cut at its first
/// NUL). 1000, unreported, when the peer sends no HTTP answer: it is judged at once, not waited for; 303,
/// unreported, for an answer past the bound.
EMClientAPIError ReceiveAnswer(SConnection& connection, std::string& raw,
                               std::optional<std::string>& cut_text, AnswerEnd& end) {
  AnswerFraming framing;
  std::vector<std::pair<size_t, size_t>> cuts;
  bool room_made = false;
  for (;;) {
    MakeRoomForPiece(raw, framing);
    const size_t before = raw.size();
    const EMClientAPIError result = connection.ReceiveAppend(raw);
    AnswerProgress progress;
    if (result == EMClientAPIError::EMCLIENTAPI_SUCCESS) {
      if (!framing.Chunked()) {
        const size_t nul = raw.find('\0', before);
        if (nul != std::string::npos) cuts.emplace_back(nul, raw.size());
      }
      progress = framing.Follow(raw);
    } else if (connection.ClosedByServer() && framing.EndsAtClose()) {
      // An answer without a length or chunks ends where the server closes the connection.
      progress = AnswerProgress::kComplete;
    } else {
      return result;
    }
    switch (progress) {
      case AnswerProgress::kInvalid:
        if (!cuts.empty()) cut_text = TextWithoutCuts(raw, cuts);
        return EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR;
      case AnswerProgress::kTooLarge:
        return EMClientAPIError::EMCLIENTAPI_ANSWERTOOLARGE_ERROR;
      case AnswerProgress::kComplete:
        if (framing.Chunked()) {
          raw.resize(std::min(raw.size(), raw.find('\0')));
        } else if (!cuts.empty()) {
          cut_text = TextWithoutCuts(raw, cuts);
          // No piece of an answer that matters holds a NUL before the answer itself begins.
          cut_text->erase(0, std::min(framing.Start(), cut_text->size()));
        }
        raw.erase(0, framing.Start());
        end.keeps_connection = framing.KeepsConnection() && !connection.ClosedByServer();
        return EMClientAPIError::EMCLIENTAPI_SUCCESS;
      case AnswerProgress::kIncomplete:
        break;
    }
    if (!room_made && framing.Length()) {
      // A long list arrives in hundreds of pieces: room for all of them at once (and for the last piece's
      // receive), not growth by doubling.
      room_made = true;
      if (*framing.Length() <= kLargestReservedAnswer)
        raw.reserve(*framing.BodyStart() + *framing.Length() + kReceivePieceSize);
    }
  }
}

/// Holds a busy flag for as long as it lives, so that no way out of a pool operation leaves it set.
class BusyTurn {
 public:
  explicit BusyTurn(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyTurn() { busy_ = false; }
  BusyTurn(const BusyTurn&) = delete;
  BusyTurn& operator=(const BusyTurn&) = delete;

 private:
  bool& busy_;
};

/// The payload into a new caller-owned buffer: 0, or 300 when it is empty, 302 without memory.
EMClientAPIError CopyPayload(DebugLog& log, std::unique_ptr<char[]>& answer_out, std::string_view payload,
                             int32_t& length_out) {
  if (payload.empty()) {
    length_out = 0;
    log.Trace(1, "CopyBufferEx: Data to copy is zero length.");
    return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  }
  length_out = static_cast<int32_t>(payload.size());
  std::unique_ptr<char[]> copy(new (std::nothrow) char[payload.size() + 1]);
  if (!copy) return ReportError(log, EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  std::memcpy(copy.get(), payload.data(), payload.size());
  copy[payload.size()] = '\0';
  answer_out = std::move(copy);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

}  // namespace

void ClientLibrary::Sleep(std::chrono::milliseconds duration) {
  if (sleeper_) {
    sleeper_(duration);
  } else {
    SleepUnlessInterrupted(duration);
  }
}

/// Waits in pool-wait steps for the busy flag to come free; false when the budget ran out first.
bool ClientLibrary::WaitForPool(int32_t steps, bool forever) {
  while (busy_) {
    if (!forever && steps-- <= 0) return false;
    Sleep(kPoolWait);
  }
  return true;
}

int32_t ClientLibrary::PoolWaitSteps() const {
  return std::max<int32_t>(1, static_cast<int32_t>(2 * receive_timeout_.count() / 1000));
}

std::unique_ptr<SConnection> ClientLibrary::MakeConnection() {
  return std::unique_ptr<SConnection>(new (std::nothrow) SConnection(log_, wait_forever_, receive_timeout_));
}

EMClientAPIError ClientLibrary::OpenPool(const SString& host, const SString& port) {
  if (ready_ && host_.Equals(host) && port_.Equals(port)) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  connections_.clear();
  std::unique_ptr<SConnection> connection = MakeConnection();
  if (!connection) return ReportError(log_, EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  EMClientAPIError result = connection->Open(host, port);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  connections_.push_back(std::move(connection));
  host_ = host;
  port_ = port;
  ready_ = true;
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

/// A free pooled connection marked in use, or a new one; discards one broken connection on the way.
EMClientAPIError ClientLibrary::AcquireConnection(const SString& host, const SString& port,
                                                  SConnection*& acquired) {
  if (!WaitForPool(PoolWaitSteps(), wait_forever_)) {
    return ReportError(log_, EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR);
  }
  const BusyTurn turn(busy_);
  auto broken =
      std::find_if(connections_.begin(), connections_.end(),
                   [](const std::unique_ptr<SConnection>& connection) { return connection->Broken(); });
  if (broken != connections_.end()) connections_.erase(broken);
  for (std::unique_ptr<SConnection>& connection : connections_) {
    if (!connection->InUse()) {
      connection->MarkInUse(true);
      acquired = connection.get();
      return EMClientAPIError::EMCLIENTAPI_SUCCESS;
    }
  }
  std::unique_ptr<SConnection> connection = MakeConnection();
  if (!connection) return ReportError(log_, EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  EMClientAPIError result = connection->Open(host, port);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  connections_.push_back(std::move(connection));
  connections_.back()->MarkInUse(true);
  acquired = connections_.back().get();
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

/// What both forms of SendCommand share: the target, the pool, a connection and the exchange with its
/// retries. hand_over gives the payload to the caller before the connection is released; its result is
/// the command's.
template <typename HandOver>
EMClientAPIError ClientLibrary::SendAndHandOver(const char* request, int32_t retries, HandOver hand_over) {
  if (before_exchange_) before_exchange_();
  // An interrupted command sends nothing more.
  if (InterruptionRaised()) return GiveUpForInterruption(log_, false);
  SMessage message(request);
  SString host = message.Host();
  // Only port 12301 keeps its connection: every other port gets a fresh one for each command. The
  // decision reads the port as typed, so an empty port is not 12301 here, though it connects there.
  if (!message.Port().Equals(kKeepAlivePort)) connections_.clear();
  SString port = TargetPort(message);

  EMClientAPIError result = OpenPool(host, port);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    return InterruptionRaised() ? GiveUpForInterruption(log_, false) : result;
  }
  SConnection* connection = nullptr;
  result = AcquireConnection(host, port, connection);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    return InterruptionRaised() ? GiveUpForInterruption(log_, false) : result;
  }
  if (log_.TraceLevel() >= 2) log_.PerformanceCheck("Start Command");

  std::string payload;
  // An answer too large for the memory left fails here with 302 and leaves its rest unread on the
  // connection, which is given up like that of any failed exchange.
  result = GuardAllocations(log_, [&] { return SendWithRetry(*connection, message, payload, retries); });
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    connection->MarkBroken();
    connection->MarkInUse(false);
    return result;
  }
  result = GuardAllocations(log_, [&] { return hand_over(payload); });
  if (log_.TraceLevel() >= 2) log_.PerformanceCheck("End Command");
  connection->MarkInUse(false);
  return result;
}

EMClientAPIError ClientLibrary::ExchangeOnce(SConnection& connection, SMessage& request, std::string& payload,
                                             bool& handed_over) {
  handed_over = false;
  // A kept connection that the server closed while it was idle is reopened before anything goes out on
  // it: afterwards the request could not be told apart from one the server may have carried out.
  if (!connection.ReadyForRequest()) {
    EMClientAPIError reopened = connection.Open(request.Host(), TargetPort(request));
    if (reopened != EMClientAPIError::EMCLIENTAPI_SUCCESS) return reopened;
  }
  ScratchText wrapped_text(wrapped_);
  std::string& wrapped = wrapped_text.text();
  EMClientAPIError result = WrapTextTransport(log_, caches_, request, connection.LocalAddress(), wrapped);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  log_.Trace(2, " ** Socket connection for sending request is open");
  log_.Dump(1, " ** Request sent to server ->", wrapped);
  result = connection.Send(wrapped);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  handed_over = true;
  log_.Trace(2, " ** Request sent to server");

  ScratchText raw_text(raw_);
  std::string& raw = raw_text.text();
  std::optional<std::string> cut_text;
  AnswerEnd end;
  result = ReceiveAnswer(connection, raw, cut_text, end);
  if (result == EMClientAPIError::EMCLIENTAPI_ANSWERTOOLARGE_ERROR) {
    // Whatever more the server sends is never read: the connection goes with it.
    connection.Close();
    return ReportError(log_, result);
  }
  // What came from a peer that answers no HTTP is traced and judged like an answer without XML.
  const bool framed = result == EMClientAPIError::EMCLIENTAPI_SUCCESS;
  // "Connection: close", an HTTP/1.0 answer, or one that ended with the connection: the next request
  // goes on a new one.
  if (framed && !end.keeps_connection) connection.Close();
  if (!framed && result != EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR) return result;
  const std::string_view text = cut_text ? std::string_view(*cut_text) : std::string_view(raw);
  log_.Trace(2, " ** Response from server received");
  log_.Dump(1, " ** Response from server ->", text);
  if (framed) result = JudgeAnswer(raw);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return ReportError(log_, result);

  result = UnwrapPayload(log_, text, payload);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  log_.Dump(1, " ** Client response ->", payload);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError ClientLibrary::Exchange(SConnection& connection, SMessage& request, std::string& payload,
                                         bool write) {
  bool handed_over = false;
  EMClientAPIError result = ExchangeOnce(connection, request, payload, handed_over);
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS && InterruptionRaised()) {
    // Given up for Ctrl-C: the connection goes at once, so that no answer arriving late is read on it. A
    // write the server has whole may have been carried out, and says so.
    connection.Close();
    return GiveUpForInterruption(log_, write && handed_over);
  }
  if (write && handed_over && IsLostAnswer(result)) {
    // The server has the whole request and may have carried it out: sending it again could make the
    // change twice, so the command ends here and the connection, with whatever may still come, goes.
    connection.Close();
    return ReportError(log_, EMClientAPIError::EMCLIENTAPISOCKET_ANSWERLOST_ERROR);
  }
  return result;
}

EMClientAPIError ClientLibrary::SendWithRetry(SConnection& connection, SMessage& request,
                                              std::string& payload, int32_t retries) {
  log_.Dump(1, " ** Original received request from application ->", View(request));
  const bool write = IsWriteRequest(View(request));
  EMClientAPIError result = Exchange(connection, request, payload, write);
  if (IsTransportFailure(result) && !InterruptionRaised()) {
    // A read whose connection failed, or a write that never left, is sent once more on a new connection.
    result = connection.Open(request.Host(), TargetPort(request));
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    result = Exchange(connection, request, payload, write);
  }
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  log_.Trace(2, " ** Request has been sent to server and response received");

  int32_t most = retries > 0 ? retries : kDefaultRetries;
  int32_t status = ClassifyRetryStatus(payload.c_str(), retries);
  for (int32_t made = 0; status != 0 && made < most;) {
    log_.Trace(2, " ** Retrying to send the command due to a server condition.");
    ++made;
    Sleep(RetryDelay(status));
    if (InterruptionRaised()) return GiveUpForInterruption(log_, false);
    result = Exchange(connection, request, payload, write);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    status = ClassifyRetryStatus(payload.c_str(), made);
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError ClientLibrary::SendCommand(const char* request, std::unique_ptr<char[]>& answer_out,
                                            int32_t& length_out, int32_t retries) {
  answer_out.reset();
  length_out = 0;
  if (request == nullptr) return ReportError(log_, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
  return GuardAllocations(log_, [&] {
    return SendAndHandOver(request, retries, [&](const std::string& payload) {
      return CopyPayload(log_, answer_out, payload, length_out);
    });
  });
}

EMClientAPIError ClientLibrary::SendCommand(const char* request, std::string& answer_out, int32_t retries) {
  answer_out.clear();
  if (request == nullptr) return ReportError(log_, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
  return GuardAllocations(log_, [&] {
    return SendAndHandOver(request, retries, [&](std::string& payload) {
      if (payload.empty()) {
        log_.Trace(1, "CopyBufferEx: Data to copy is zero length.");
        return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
      }
      answer_out = std::move(payload);
      return EMClientAPIError::EMCLIENTAPI_SUCCESS;
    });
  });
}

std::unique_ptr<SConnection> ClientLibrary::TakeIdleConnection(const SString& host, const SString& port) {
  if (busy_ || !ready_ || !host_.Equals(host) || !port_.Equals(port)) return nullptr;
  auto idle = std::find_if(connections_.begin(), connections_.end(),
                           [](const std::unique_ptr<SConnection>& connection) {
                             return !connection->InUse() && !connection->Broken() && connection->IsOpen();
                           });
  if (idle == connections_.end()) return nullptr;
  std::unique_ptr<SConnection> taken = std::move(*idle);
  connections_.erase(idle);
  return taken;
}

void ClientLibrary::ReturnToPool(const SString& host, const SString& port,
                                 std::unique_ptr<SConnection> connection) {
  if (busy_) return;
  if (!ready_ || !host_.Equals(host) || !port_.Equals(port)) {
    connections_.clear();
    host_ = host;
    port_ = port;
    ready_ = true;
  }
  connections_.push_back(std::move(connection));
}

EMClientAPIError ClientLibrary::OpenByDeadline(const SString& host, const SString& port,
                                               std::chrono::steady_clock::time_point deadline,
                                               std::unique_ptr<SConnection>& opened) {
  opened = MakeConnection();
  if (!opened) return ReportError(log_, EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  opened->LimitTo(deadline);
  return opened->Open(host, port);
}

EMClientAPIError ClientLibrary::SendCommandOnce(const char* request, std::string& answer_out,
                                                std::chrono::milliseconds limit) {
  answer_out.clear();
  if (request == nullptr) return ReportError(log_, EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  SMessage message(request);
  SString host = message.Host();
  SString port = TargetPort(message);
  std::unique_ptr<SConnection> connection = TakeIdleConnection(host, port);
  const bool kept_alive = connection != nullptr;
  EMClientAPIError result = EMClientAPIError::EMCLIENTAPI_SUCCESS;
  if (kept_alive) {
    connection->LimitTo(deadline);
  } else {
    result = OpenByDeadline(host, port, deadline, connection);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  }
  log_.Dump(1, " ** Original received request from application ->", View(message));
  const bool write = IsWriteRequest(View(message));
  std::string payload;
  result = Exchange(*connection, message, payload, write);
  if (kept_alive && IsTransportFailure(result)) {
    result = OpenByDeadline(host, port, deadline, connection);
    if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
    result = Exchange(*connection, message, payload, write);
  }
  // A failed connection goes with this scope: closed, and out of the pool already.
  if (result != EMClientAPIError::EMCLIENTAPI_SUCCESS) return result;
  if (payload.empty()) {
    log_.Trace(1, "CopyBufferEx: Data to copy is zero length.");
    return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  }
  connection->LimitTo(std::nullopt);
  // As for every command, only port 12301 as typed keeps its connection.
  if (message.Port().Equals(kKeepAlivePort)) ReturnToPool(host, port, std::move(connection));
  answer_out = std::move(payload);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

void ClientLibrary::CloseIdleConnections() {
  if (!WaitForPool(PoolWaitSteps() - 1, false)) return;
  const BusyTurn turn(busy_);
  std::erase_if(connections_,
                [](const std::unique_ptr<SConnection>& connection) { return !connection->InUse(); });
}

EMClientAPIError CopyBufferEx(DebugLog& log, std::unique_ptr<char[]>& answer_out, const SString& text,
                              int32_t& length_out) {
  if (text.Text() == nullptr) {
    log.Trace(1, "CopyBufferEx: No data to copy, response pointer null.");
    return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  }
  return CopyPayload(log, answer_out, text.Text(), length_out);
}

}  // namespace tolvix
