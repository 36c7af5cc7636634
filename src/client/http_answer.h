#pragma once
// Framing of the server's HTTP answer, over the bytes received so far, by HTTP's rules: whether the peer
// answers HTTP at all, interim answers (1xx) skipped, where the header ends, where the body ends (by its
// length, by its chunks in the chunked transfer coding, which are put together on the way, at the header
// for answers that carry no body, or where the server closes), whether the connection may carry the next
// request, the bound on an answer's size, and whether it carries XML at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "client/errors.h"

namespace tolvix {

/// The largest answer taken: the largest real answers (100,000 objects) are about 10 MB. A longer one, by
/// its announced length, its chunks or the bytes that came, ends the exchange with 303.
inline constexpr size_t kLargestAnswer = size_t{256} << 20;

/// True while the first bytes received (five at most) agree with the start of "HTTP/": a peer that sends
/// anything else first (the banner of another service on the port) is no HTTP server.
bool AnswerStartsAsHttp(std::string_view bytes);

/// Start of the body: after the first empty line (LF LF, CRLF CRLF or a mix), or at the XML declaration
/// when that comes first. None while neither has arrived.
std::optional<size_t> AnswerBodyStart(std::string_view bytes);

/// The number of a "Content-Length" header line (name in any case), when the header has one.
std::optional<size_t> AnswerContentLength(std::string_view header);

/// True when a "Transfer-Encoding" header line (name and coding in any case) ends with the coding
/// "chunked": the body then announces its own end, and a Content-Length does not count.
bool AnswerIsChunked(std::string_view header);

/// The status code of a status line ("HTTP/1.1 204 No Content" gives 204); none when it has no
/// three-digit code.
std::optional<int> AnswerStatus(std::string_view header);

/// True when the header lets the connection carry another request: HTTP/1.1 unless a "Connection" header
/// names "close", HTTP/1.0 only when it names "keep-alive".
bool AnswerKeepsConnection(std::string_view header);

/// Judges a complete answer: 0 when its body holds "<?xml version", else 202 when "Unauthorized" appears
/// anywhere in it, else 1000.
EMClientAPIError JudgeAnswer(std::string_view bytes);

/// Where one answer stands after the bytes received so far.
enum class AnswerProgress {
  kIncomplete,  ///< more is to come
  kComplete,    ///< the whole answer has arrived
  kInvalid,     ///< no HTTP answer (another service's banner, chunks that do not parse): waiting is useless
  kTooLarge,    ///< the answer announces or has passed kLargestAnswer: waiting is useless
};

/// A body in the chunked transfer coding, followed as its bytes arrive: each chunk's data is moved down to
/// join the data before it, chunk extensions are ignored and the trailer is read and dropped. Each call
/// reads on from where the last one stopped, so a long answer is walked once.
class ChunkedBody {
 public:
  explicit ChunkedBody(size_t body_start = 0) : start_(body_start), read_(body_start), write_(body_start) {}

  /// Reads the bytes that arrived since the last call. kComplete leaves `bytes` as what came before the
  /// body followed by the chunks' data; bytes after the trailer are dropped. Meanwhile `bytes` holds the
  /// data so far and what is still to be read, so chunk sizes and line ends take no room; kTooLarge once the
  /// data announced passes kLargestAnswer.
  AnswerProgress Follow(std::string& bytes);

 private:
  enum class Part { kSizeLine, kData, kDataEnd, kTrailer, kDone };

  /// Follow without giving back the room of what was read.
  AnswerProgress FollowChunks(std::string& bytes);

  Part part_ = Part::kSizeLine;
  size_t start_;          ///< where the data begins
  size_t read_;           ///< the next byte to read
  size_t write_;          ///< the end of the data put together so far
  size_t data_left_ = 0;  ///< bytes of the current chunk's data still to come
};

/// One answer, framed as its pieces arrive: call Follow after each piece with every byte received so far.
class AnswerFraming {
 public:
  /// Judges the bytes received so far (only new bytes are added between calls). A chunked body is put
  /// together in place, so a complete answer is its header followed by its data, as without chunks.
  AnswerProgress Follow(std::string& bytes);
  /// True once the header has come for an answer that announces neither a length nor chunks and carries a
  /// body: it ends where the server closes the connection.
  bool EndsAtClose() const { return ends_at_close_; }
  /// True once the header has come and named the chunked transfer coding.
  bool Chunked() const { return chunked_; }
  /// Where the answer begins: after the interim answers skipped so far.
  size_t Start() const { return start_; }
  /// The announced length of a body that is not chunked (0 for an answer that carries none), once the
  /// header has come.
  std::optional<size_t> Length() const { return length_; }
  /// The start of the body, once the header has come.
  std::optional<size_t> BodyStart() const { return body_; }
  /// The most bytes, interim answers included, that the answer can take before it is complete or passes
  /// the bound (a piece may bring a few more).
  size_t MostBytes() const;
  /// True when the connection may carry the next request once this answer is read: the header allows it
  /// and the answer did not end with the connection.
  bool KeepsConnection() const { return keeps_connection_; }

 private:
  /// Reads the header that ends at body_ (interim or final).
  AnswerProgress ReadHeader(std::string_view header);

  size_t start_ = 0;
  std::optional<size_t> body_;
  std::optional<size_t> length_;
  bool chunked_ = false;
  bool refusal_ = false;
  bool ends_at_close_ = false;
  bool keeps_connection_ = true;
  ChunkedBody chunks_;
};

}  // namespace tolvix
