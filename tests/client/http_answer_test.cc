/*
 * Feeds handwritten HTTP answers to AnswerFraming and the free functions beside it, and checks
 * where an answer begins and ends and what its status, length and content mean. Follow is handed
 * the whole buffer received so far, says whether the answer is complete, incomplete, too large or
 * invalid, and takes the chunk framing out of that buffer in place. Start, EndsAtClose and
 * KeepsConnection are asked after a call of Follow. A framing remembers how far it has read from
 * one call to the next, so the table tests give each row a new one.
 */
#include "client/http_answer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace tolvix {

namespace {

// A row for ProgressOf. The bytes are a std::string so that rows can be joined from a header and a
// shared body; the label is printed when the row fails.
struct FrameCase {
  const char* label;
  std::string bytes;
  AnswerProgress progress;
};

constexpr AnswerProgress kComplete = AnswerProgress::kComplete;
constexpr AnswerProgress kIncomplete = AnswerProgress::kIncomplete;
constexpr AnswerProgress kTooLarge = AnswerProgress::kTooLarge;

/// Where a fresh framing stands with all the bytes at once.
AnswerProgress ProgressOf(std::string bytes) {
  // Follow may rewrite the string it is given, so the parameter is taken by value and the caller's
  // text stays as it was.
  AnswerFraming framing;
  return framing.Follow(bytes);
}

/// The bytes handed to one framing in pieces of `piece` bytes, as receives hand them over: the progress
/// after the last piece and the bytes as the framing left them.
std::pair<AnswerProgress, std::string> FollowInPieces(const std::string& sent, size_t piece) {
  AnswerFraming framing;
  std::string bytes;
  AnswerProgress progress = AnswerProgress::kIncomplete;
  // Follow sees everything gathered so far, not just the new piece. The loop stops at the first
  // verdict other than incomplete, so later pieces are never handed over; substr shortens the last
  // piece by itself. `piece` must be above zero or `at` would not move.
  for (size_t at = 0; at < sent.size() && progress == AnswerProgress::kIncomplete; at += piece) {
    bytes += sent.substr(at, piece);
    progress = framing.Follow(bytes);
  }
  return {progress, bytes};
}

TEST(AnswerFramingTest, CompleteByTheOrdinaryHttpRules) {
  const std::string body = "<?xml version=\"1.0\"?><r/>";  // 25 bytes
  // With an announced length, reaching it is enough: 10 of the 25 body bytes complete the third
  // row. A length that does not parse counts as none, so that body runs until the close. The bound
  // is 256 * 1024 * 1024 = 268435456 bytes, 10000000 in hexadecimal; exactly that much is still
  // waited for, and one more is refused, for a length and for a chunk size alike.
  const FrameCase table[] = {
      {"length reached", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n" + body, kComplete},
      {"one byte short", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n" + body.substr(0, 24), kIncomplete},
      {"extra bytes after the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + body, kComplete},
      {"line feeds only, lower-case name", "HTTP/1.1 200 OK\ncontent-length:25\n\n" + body, kComplete},
      {"lower-case length header", "HTTP/1.1 200 OK\nContent-length: 25\n\n" + body, kComplete},
      {"header not ended", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n", kIncomplete},
      // Without a length or chunks the body ends only where the server closes.
      {"header only, no length", "HTTP/1.1 200 OK\r\n\r\n", kIncomplete},
      {"body without a length", "HTTP/1.1 200 OK\r\n\r\n" + body, kIncomplete},
      {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\n" + body, kIncomplete},
      {"length zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", kComplete},
      {"refusal without a body", "HTTP/1.1 401 Unauthorized\r\n\r\n", kComplete},
      // No body belongs to these, whatever their header says.
      {"no content", "HTTP/1.1 204 No Content\r\nServer: nginx\r\n\r\n", kComplete},
      {"not modified with the length it would have",
       "HTTP/1.1 304 Not Modified\r\nContent-Length: 25\r\n\r\n", kComplete},
      {"no content that names chunks", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n",
       kComplete},
      {"declaration before any empty line", "HTTP/1.1 200 OK\nContent-Length: 25\n" + body, kComplete},
      // A length counted from the declaration on, with a stray line before it, is reached all the same.
      {"stray line before the declaration", "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n\r\n" + body,
       kComplete},
      {"mixed line ends", "HTTP/1.1 200 OK\nContent-Length: 25\n\r\n" + body, kComplete},
      // Interim answers come before the answer itself and are skipped.
      {"continue, then the answer",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n" + body, kComplete},
      {"two interim answers, then the answer",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 204 No "
       "Content\r\n\r\n",
       kComplete},
      {"continue alone", "HTTP/1.1 100 Continue\r\n\r\n", kIncomplete},
      {"continue, then part of the answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", kIncomplete},
      // The bound: an announced length past 256 MiB is refused at the header, not waited for.
      {"length past the bound", "HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\n" + body, kTooLarge},
      {"length at the bound", "HTTP/1.1 200 OK\r\nContent-Length: 268435456\r\n\r\n" + body, kIncomplete},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n" + body, kTooLarge},
      {"chunk past the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000001\r\n",
       kTooLarge},
      {"chunk at the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000\r\n",
       kIncomplete},
      {"nothing yet", "", kIncomplete},
  };
  for (const FrameCase& c : table)
    EXPECT_EQ(c.progress, ProgressOf(c.bytes)) << c.label;
}

// The start is the offset of the answer proper: "HTTP/1.1 100 Continue" has 21 characters and its
// two line ends 4, so the answer after it begins at 25. An answer ends with its connection when it
// has neither length nor chunks and its status lets a body follow; before the header has ended
// this is still false.
TEST(AnswerFramingTest, WhereTheAnswerBeginsAndWhetherItEndsWithTheConnection) {
  const struct {
    const char* label;
    std::string bytes;
    size_t start;
    bool ends_at_close;
  } table[] = {
      {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", 0, false},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 0, false},
      {"neither", "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml", 0, true},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 0, false},
      {"refusal", "HTTP/1.1 401 Unauthorized\r\n\r\n", 0, false},
      {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n<?xml", 25, true},
      {"header not ended", "HTTP/1.1 200 OK\r\n", 0, false},
  };
  for (const auto& c : table) {
    AnswerFraming framing;
    std::string bytes = c.bytes;
    framing.Follow(bytes);
    EXPECT_EQ(c.start, framing.Start()) << c.label;
    EXPECT_EQ(c.ends_at_close, framing.EndsAtClose()) << c.label;
  }
}

// HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes it unless told to keep it.
// An answer that ends with its connection overrides even keep-alive, and a refusal without a
// length does not keep it either, though it is complete at its header. The header of an interim
// answer has no say.
TEST(AnswerFramingTest, ConnectionKeptOnlyWhereTheAnswerAllowsIt) {
  const struct {
    const char* label;
    const char* bytes;
    bool keeps;
  } table[] = {
      {"HTTP/1.1", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
      {"HTTP/1.1, close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", false},
      {"close among other options, any case",
       "HTTP/1.1 200 OK\r\nconnection: Upgrade, CLOSE\r\nContent-Length: 0\r\n\r\n", false},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", false},
      {"HTTP/1.0, keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n",
       true},
      {"HTTP/1.1 chunked, close",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n0\r\n\r\n", false},
      {"ends with the connection", "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n", false},
      {"refusal without a length", "HTTP/1.1 401 Unauthorized\r\n\r\n", false},
      {"interim close, answer keeps",
       "HTTP/1.1 100 Continue\r\nConnection: close\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", true},
  };
  for (const auto& c : table) {
    AnswerFraming framing;
    std::string bytes = c.bytes;
    framing.Follow(bytes);
    EXPECT_EQ(c.keeps, framing.KeepsConnection()) << c.label;
  }
}

// A status is exactly three digits on the first line. Extra blanks before it are passed over, but
// the search does not go on to the second line, so the 200 there is not taken.
TEST(AnswerFramingTest, StatusOfTheStatusLine) {
  EXPECT_EQ(204, AnswerStatus("HTTP/1.1 204 No Content\r\n"));
  EXPECT_EQ(100, AnswerStatus("HTTP/1.1 100\r\n"));
  EXPECT_EQ(200, AnswerStatus("HTTP/1.0  200 OK\n"));
  EXPECT_EQ(std::nullopt, AnswerStatus("HTTP/1.1 20 OK\r\n"));
  EXPECT_EQ(std::nullopt, AnswerStatus("HTTP/1.1 2000 OK\r\n"));
  EXPECT_EQ(std::nullopt, AnswerStatus("HTTP/1.1\r\n200 OK\r\n"));
}

// The bytes are compared with "HTTP/" as far as they go, upper case required: "HTTP" may still
// become an answer, while "HTTPS" already differs at its fifth byte. The same test is made again
// after an interim answer.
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
      // A switch of protocols was never asked for: nothing HTTP comes after it.
      {"HTTP/1.1 101 Switching Protocols\r\n\r\n", AnswerProgress::kInvalid},
      {"HTTP/1.1 100 Continue\r\n\r\nSSH-2.0", AnswerProgress::kInvalid},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.progress, ProgressOf(c.bytes)) << c.bytes;
}

/// One chunk: its size in hexadecimal (`upper` case digits), the size line's `extension`, `end` as line end.
std::string Chunk(const std::string& data, const std::string& extension = "", const std::string& end = "\r\n",
                  bool upper = false) {
  char size[32];
  std::snprintf(size, sizeof size, upper ? "%zX" : "%zx", data.size());
  // Chunk("abc", ";x") gives "3;x\r\nabc\r\n". Empty data would write size 0, which is the mark of
  // the last chunk, so the tests write that one by hand.
  return size + extension + end + data + end;
}

TEST(AnswerFramingTest, ChunkedBodyIsPutTogetherAsItArrives) {
  const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string data = "<?xml version=\"1.0\"?><r>chunked and put together</r>";
  // The line-feed row has sizes with a letter in them, 10 and 42 bytes, written "A" and "2A", so
  // that upper-case digits are really read.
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
    // Pieces of one byte break each size line and line end apart; 5120 hands over any of these
    // answers in one call. Only then do all the bytes after the last chunk reach the framing,
    // which must cut them off.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{5120}}) {
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
      const auto [progress, bytes] = FollowInPieces(header + c.body, piece);
      EXPECT_EQ(AnswerProgress::kComplete, progress);
      // The header stays as sent, its Transfer-Encoding line included; size lines, extensions and
      // trailers are gone.
      EXPECT_EQ(header + data, bytes);
    }
  }
}

TEST(AnswerFramingTest, ChunkedBodyEndsOnlyWithTheLastChunkAndTheTrailersEnd) {
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Size "a" announces ten bytes, of which five are there: past the Content-Length of 3, yet short
  // of the chunk.
  const FrameCase table[] = {
      // The chunks count, not the length.
      {"length reached, chunk not", header + "a\r\n<?xml", kIncomplete},
      {"data without its line end", header + "3\r\nabc", kIncomplete},
      {"last chunk without the empty line", header + "3\r\nabc\r\n0\r\n", kIncomplete},
      {"in the trailer", header + "3\r\nabc\r\n0\r\nX-Trace: 1\r\n", kIncomplete},
      {"complete", header + "3\r\nabc\r\n0\r\nX-Trace: 1\r\n\r\n", kComplete},
  };
  for (const FrameCase& c : table)
    EXPECT_EQ(c.progress, ProgressOf(c.bytes)) << c.label;
}

TEST(AnswerFramingTest, ChunkedBodyHoldsOnlyItsDataWhileItArrives) {
  // Chunks of one byte, seven bytes of framing each: what is read of them and not kept takes no room.
  const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  AnswerFraming framing;
  std::string bytes = header;
  ASSERT_EQ(AnswerProgress::kIncomplete, framing.Follow(bytes));
  // Each round adds 6 bytes, of which one may stay. Handing the same string back each time also
  // shows that data already unpacked is not read again as a size line.
  for (int i = 0; i < 10000; ++i) {
    bytes += "1\r\nx\r\n";
    ASSERT_EQ(AnswerProgress::kIncomplete, framing.Follow(bytes));
  }
  // A size line cut before its line feed cannot be read yet, so its 2 bytes wait in the buffer
  // behind the 10000 data bytes; the next piece completes it.
  bytes += "1\r";
  ASSERT_EQ(AnswerProgress::kIncomplete, framing.Follow(bytes));
  EXPECT_EQ(header.size() + 10000 + 2, bytes.size());
  bytes += "\ny\r\n0\r\n\r\n";
  ASSERT_EQ(AnswerProgress::kComplete, framing.Follow(bytes));
  EXPECT_EQ(header + std::string(10000, 'x') + "y", bytes);
}

TEST(AnswerFramingTest, ChunksThatDoNotParseEndTheWait) {
  const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // After three announced bytes a line end must follow, so the "d" of "abcd" breaks the framing.
  // The last size needs more than 64 bits and is invalid, unlike 10000001 further up, which can be
  // read and is then too large.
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
  // The status line has 15 characters, so the body starts at 15 + 4 = 19 after two full line ends
  // and at 17 after two line feeds. An XML declaration starts the body without an empty line, at
  // 16.
  EXPECT_EQ(19u, AnswerBodyStart("HTTP/1.1 200 OK\r\n\r\nbody"));
  EXPECT_EQ(17u, AnswerBodyStart("HTTP/1.1 200 OK\n\nbody"));
  EXPECT_EQ(16u, AnswerBodyStart("HTTP/1.1 200 OK\n<?xml version"));
  EXPECT_EQ(std::nullopt, AnswerBodyStart("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(42u, AnswerContentLength("X: 1\r\nContent-Length:   42\r\n"));
  // A header name must match from the start of its line, so a longer name that ends in the same
  // words does not count.
  EXPECT_EQ(std::nullopt, AnswerContentLength("X-Content-Length: 42\r\n"));
  // Chunked has to be the last coding named; case and blanks around it do not matter.
  EXPECT_TRUE(AnswerIsChunked("HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, CHUNKED \r\n"));
  EXPECT_FALSE(AnswerIsChunked("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n"));
  EXPECT_FALSE(AnswerIsChunked("HTTP/1.1 200 OK\r\nX-Transfer-Encoding: chunked\r\n"));
}

TEST(AnswerFramingTest, JudgementOfTheWholeAnswer) {
  // The content decides, not the status number: an XML declaration makes even a 401 a success, and
  // without one the word "Unauthorized" means permission denied, as in the body of the 403 row.
  // Anything else is an invalid response.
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
