#pragma once
// Framing of the server's HTTP answer, over the bytes received so far: whether the peer answers HTTP at
// all, where the header ends, where the body ends (by its length, or by its chunks in the chunked transfer
// coding, which are put together on the way), and whether it carries XML at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "client/client_errors.h"

namespace tolvix {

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

/// True when the bytes so far announce where the answer ends (a length, or chunks); an answer that
/// announces neither ends where the server closes.
bool AnswerAnnouncesItsEnd(std::string_view bytes);

/// Judges a complete answer: 0 when its body holds "<?xml version", else 202 when "Unauthorized" appears
/// anywhere in it, else 1000.
EMClientAPIError JudgeAnswer(std::string_view bytes);

/// Where one answer stands after the bytes received so far.
enum class AnswerProgress {
  kIncomplete,  ///< more is to come
  kComplete,    ///< the whole answer has arrived
  kInvalid,     ///< no HTTP answer (another service's banner, chunks that do not parse): waiting is useless
};

/// A body in the chunked transfer coding, followed as its bytes arrive: each chunk's data is moved down to
/// join the data before it, chunk extensions are ignored and the trailer is read and dropped. Each call
/// reads on from where the last one stopped, so a long answer is walked once.
class ChunkedBody {
 public:
  explicit ChunkedBody(size_t body_start = 0) : read_(body_start), write_(body_start) {}

  /// Reads the bytes that arrived since the last call. kComplete leaves `bytes` as what came before the
  /// body followed by the chunks' data; bytes after the trailer are dropped.
  AnswerProgress Follow(std::string& bytes);

 private:
  enum class Part { kSizeLine, kData, kDataEnd, kTrailer, kDone };

  Part part_ = Part::kSizeLine;
  size_t read_;           ///< the next byte to read
  size_t write_;          ///< the end of the data put together so far
  size_t data_left_ = 0;  ///< bytes of the current chunk's data still to come
};

/// One answer, framed as its pieces arrive: call Follow after each piece with every byte received so far.
class AnswerFraming {
 public:
  /// Judges the bytes received so far (they only grow between calls). A chunked body is put together in
  /// place, so a complete answer is its header followed by its data, as without chunks.
  AnswerProgress Follow(std::string& bytes);
  /// True once the header has come and named the chunked transfer coding.
  bool Chunked() const { return chunked_; }
  /// The announced length of a body that is not chunked, once the header has come.
  std::optional<size_t> Length() const { return length_; }
  /// The start of the body, once the header has come.
  std::optional<size_t> BodyStart() const { return body_; }

 private:
  std::optional<size_t> body_;
  std::optional<size_t> length_;
  bool chunked_ = false;
  bool refusal_ = false;
  ChunkedBody chunks_;
};

}  // namespace tolvix
