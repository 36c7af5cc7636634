/*
 * Checks how a raw HTTP answer is recognised as finished while it is still arriving, and how its
 * bytes are then judged. Tables of literal answers go through ProgressOf, which shows a fresh
 * framing everything at once, or through FollowInPieces, which lets one framing see a buffer that
 * grows. Following a chunked answer rewrites that buffer, so those cases compare the bytes left
 * behind as well as the progress. The closing tests call the free functions for body start,
 * length, announced end and verdict directly.
 */
#include "client/http_answer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace tolvix {

namespace {

// One table row; the label is printed on failure because the bytes alone would not tell which rule
// broke.
struct FrameCase {
  const char* label;
  std::string bytes;
  // False stands for kIncomplete, so a row whose answer is rejected as kInvalid fails under either
  // value.
  bool complete;
};

/// Where a fresh framing stands with all the bytes at once.
AnswerProgress ProgressOf(std::string bytes) {
  AnswerFraming framing;
  return framing.Follow(bytes);
}

/// The bytes handed to one framing in pieces of `piece` bytes, as receives hand them over: the progress
/// after the last piece and the bytes as the framing left them.
std::pair<AnswerProgress, std::string> FollowInPieces(const std::string& sent, size_t piece) {
  // One framing must serve the whole loop: after a chunk is decoded, the buffer holds decoded data
  // followed by raw new bytes, and only the framing's own state tells where one ends and the other
  // begins.
  AnswerFraming framing;
  std::string bytes;
  AnswerProgress progress = AnswerProgress::kIncomplete;
  // Stops at the first verdict other than kIncomplete, so later pieces are never appended. The
  // last piece may be shorter, as substr cuts at the end of the string; an empty input returns
  // kIncomplete without a call.
  for (size_t at = 0; at < sent.size() && progress == AnswerProgress::kIncomplete; at += piece) {
    bytes += sent.substr(at, piece);
    progress = framing.Follow(bytes);
  }
  return {progress, bytes};
}

// Without a usable length, the first body byte completes the answer, which is also how the length
// "many" ends up complete. A length too big for 64 bits must keep waiting instead of wrapping
// round to a small number that the 25 bytes would satisfy.
TEST(AnswerFramingTest, CompleteByTheOrdinaryHttpRules) {
  const std::string body = "<?xml version=\"1.0\"?><r/>";  // 25 bytes
  const FrameCase table[] = {
      {"length reached", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n" + body, true},
      {"one byte short", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n" + body.substr(0, 24), false},
      {"extra bytes after the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + body, true},
      {"line feeds only, lower-case name", "HTTP/1.1 200 OK\ncontent-length:25\n\n" + body, true},
      {"lower-case length header", "HTTP/1.1 200 OK\nContent-length: 25\n\n" + body, true},
      {"header not ended", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n", false},
      {"header only, no length", "HTTP/1.1 200 OK\r\n\r\n", false},
      {"first body byte, no length", "HTTP/1.1 200 OK\r\n\r\n<", true},
      {"length zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
      {"refusal without a body", "HTTP/1.1 401 Unauthorized\r\n\r\n", true},
      {"declaration before any empty line", "HTTP/1.1 200 OK\nContent-Length: 25\n" + body, true},
      // A length counted from the declaration on, with a stray line before it, is reached all the same.
      {"stray line before the declaration", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n\r\n" + body, true},
      {"mixed line ends", "HTTP/1.1 200 OK\nContent-Length: 25\n\r\n" + body, true},
      {"huge length waits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n" + body,
       false},
      {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\n" + body, true},
      {"nothing yet", "", false},
  };
  for (const FrameCase& c : table) {
    EXPECT_EQ(c.complete ? AnswerProgress::kComplete : AnswerProgress::kIncomplete, ProgressOf(c.bytes))
        << c.label;
  }
}

// The bytes are held against the prefix "HTTP/", with case counting. "HTTP" could still become a
// match and waits, "S" fails at once, and "HTTPS" fails at its fifth byte.
TEST(AnswerFramingTest, PeerThatSendsNoHttpIsJudgedAtItsFirstBytes) {
  const struct {
    const char* bytes;
    AnswerProgress progress;
  } table[] = {
      {"SSH-2.0-OpenSSH_9.2p1\r\n", AnswerProgress::kInvalid},
      {"S", AnswerProgress::kInvalid},
      {"HTTP", AnswerProgress::kIncomplete},
      {"HTTP/", AnswerProgress::kIncomplete},
      {"http/1.1 200 OK\r\n", AnswerProgress::kInvalid},
      {"HTTPS", AnswerProgress::kInvalid},
      {"<?xml version=\"1.0\"?>", AnswerProgress::kInvalid},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.progress, ProgressOf(c.bytes)) << c.bytes;
}

/// One chunk: its size in hexadecimal (`upper` case digits), the size line's `extension`, `end` as line end.
std::string Chunk(const std::string& data, const std::string& extension = "", const std::string& end = "\r\n",
                  bool upper = false) {
  // Holds any size_t: 16 hexadecimal digits and the terminator at 64 bits. A chunk of 42 bytes
  // gives "2a", or "2A" with `upper`.
  char size[32];
  std::snprintf(size, sizeof size, upper ? "%zX" : "%zx", data.size());
  return size + extension + end + data + end;
}

// The header stays as sent, Transfer-Encoding included, while size lines, extensions, line ends
// and trailer vanish from the body. The 52 bytes of data split at 10 give the sizes "a" and "2a",
// so a letter digit is read in both chunks.
TEST(AnswerFramingTest, ChunkedBodyIsPutTogetherAsItArrives) {
  const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string data = "<?xml version=\"1.0\"?><r>chunked and put together</r>";
  const struct {
    const char* label;
    std::string body;
  } table[] = {
      {"two chunks", Chunk(data.substr(0, 5)) + Chunk(data.substr(5)) + "0\r\n\r\n"},
      {"extensions and a trailer", Chunk(data.substr(0, 10), ";piece=1") +
                                       Chunk(data.substr(10), " ; name=\"x;y\"") +
                                       "0;last\r\nX-Trace: kept out\r\nX-More: too\r\n\r\n"},
      {"line feeds only, upper-case digits",
       Chunk(data.substr(0, 10), "", "\n", true) + Chunk(data.substr(10), "", "\n", true) + "0\n\n"},
      {"bytes after the last chunk are dropped", Chunk(data) + "0\r\n\r\nHTTP/1.1 200 OK\r\n"},
  };
  for (const auto& c : table) {
    // Single bytes split each size line and line end, threes cut at shifting places, and 5120
    // hands over any of these answers in one call. Bytes after the last chunk reach the framing
    // only with the larger pieces, since the single-byte run stops at completion.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{5120}}) {
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
      const auto [progress, bytes] = FollowInPieces(header + c.body, piece);
      EXPECT_EQ(AnswerProgress::kComplete, progress);
      EXPECT_EQ(header + data, bytes);
    }
  }
}

TEST(AnswerFramingTest, ChunkedBodyEndsOnlyWithTheLastChunkAndTheTrailersEnd) {
  // Both headers are present on purpose: "3\r\nabc" already has more than 3 body bytes, yet must
  // still wait for the line end, the zero chunk and the empty line.
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n";
  const FrameCase table[] = {
      // The chunks count, not the length.
      {"length reached, chunk not", header + "a\r\n<?xml", false},
      {"data without its line end", header + "3\r\nabc", false},
      {"last chunk without the empty line", header + "3\r\nabc\r\n0\r\n", false},
      {"in the trailer", header + "3\r\nabc\r\n0\r\nX-Trace: 1\r\n", false},
      {"complete", header + "3\r\nabc\r\n0\r\nX-Trace: 1\r\n\r\n", true},
  };
  for (const FrameCase& c : table) {
    EXPECT_EQ(c.complete ? AnswerProgress::kComplete : AnswerProgress::kIncomplete, ProgressOf(c.bytes))
        << c.label;
  }
}

// Malformed chunks give kInvalid and not kIncomplete, because no further bytes could mend them.
// With size 3 and data "abcd", the "d" stands where the line end is due. The oversized number has
// more than 16 hexadecimal digits, so it exceeds 64 bits and must not wrap to a small size.
TEST(AnswerFramingTest, ChunksThatDoNotParseEndTheWait) {
  const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* label;
    std::string body;
  } table[] = {
      {"no size", "\r\nabc\r\n"},
      {"size that is no number", "<?xml version=\"1.0\"?>\r\n"},
      {"blank inside the size", "1 2\r\n"},
      {"data longer than its size", "3\r\nabcd\r\n0\r\n\r\n"},
      {"size too large for any answer", "1000000000000000000\r\n"},
  };
  for (const auto& c : table)
    EXPECT_EQ(AnswerProgress::kInvalid, ProgressOf(header + c.body)) << c.label;
}

TEST(AnswerFramingTest, BodyStartAndLength) {
  // The status line is 15 bytes long, so the body starts at 15 + 4 = 19 after two CRLFs and at 15
  // + 2 = 17 after two line feeds.
  EXPECT_EQ(19u, AnswerBodyStart("HTTP/1.1 200 OK\r\n\r\nbody"));
  EXPECT_EQ(17u, AnswerBodyStart("HTTP/1.1 200 OK\n\nbody"));
  // An XML declaration at the start of a line begins the body even without an empty line: 15 + 1 =
  // 16.
  EXPECT_EQ(16u, AnswerBodyStart("HTTP/1.1 200 OK\n<?xml version"));
  EXPECT_EQ(std::nullopt, AnswerBodyStart("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(42u, AnswerContentLength("X: 1\r\nContent-Length:   42\r\n"));
  // The name has to match from the start of its line, not as the tail of a longer one.
  EXPECT_EQ(std::nullopt, AnswerContentLength("X-Content-Length: 42\r\n"));
  EXPECT_TRUE(AnswerAnnouncesItsEnd("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"));
  // Past the empty line the same text is body and announces nothing.
  EXPECT_FALSE(AnswerAnnouncesItsEnd("HTTP/1.1 200 OK\r\n\r\nContent-Length: 5\r\n"));
  // Chunked counts only as the last coding listed, in any case and with blanks around it; followed
  // by gzip, as in the next check, it does not mark the end.
  EXPECT_TRUE(AnswerAnnouncesItsEnd("HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, CHUNKED \r\n"));
  EXPECT_FALSE(AnswerAnnouncesItsEnd("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n"));
  EXPECT_FALSE(AnswerAnnouncesItsEnd("HTTP/1.1 200 OK\r\nX-Transfer-Encoding: chunked\r\n"));
}

// An XML declaration in the body outranks the status, so a 401 that carries one is a success.
// Without it, a refusal is told apart from an answer that merely makes no sense.
TEST(AnswerFramingTest, JudgementOfTheWholeAnswer) {
  const struct {
    const char* bytes;
    EMClientAPIError result;
  } table[] = {
      {"HTTP/1.1 200 OK\r\n\r\n<?xml version=\"1.0\"?>", EMClientAPIError::EMCLIENTAPI_SUCCESS},
      {"HTTP/1.1 401 Unauthorized\r\n\r\n", EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR},
      {"HTTP/1.1 403 Forbidden\r\n\r\nUnauthorized", EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR},
      {"HTTP/1.1 200 OK\r\n\r\n<html>down</html>",
       EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR},
      {"garbage", EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR},
      {"HTTP/1.1 401 Unauthorized\r\n\r\n<?xml version=\"1.0\"?>", EMClientAPIError::EMCLIENTAPI_SUCCESS},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.result, JudgeAnswer(c.bytes)) << c.bytes;
}

}  // namespace

}  // namespace tolvix
