#include "client/http_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvix {

namespace {

struct FrameCase {
  const char* label;
  std::string bytes;
  bool complete;
};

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
  for (const FrameCase& c : table)
    EXPECT_EQ(c.complete, AnswerComplete(c.bytes)) << c.label;
}

TEST(AnswerFramingTest, BodyStartAndLength) {
  EXPECT_EQ(19u, AnswerBodyStart("HTTP/1.1 200 OK\r\n\r\nbody"));
  EXPECT_EQ(17u, AnswerBodyStart("HTTP/1.1 200 OK\n\nbody"));
  EXPECT_EQ(16u, AnswerBodyStart("HTTP/1.1 200 OK\n<?xml version"));
  EXPECT_EQ(std::nullopt, AnswerBodyStart("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(42u, AnswerContentLength("X: 1\r\nContent-Length:   42\r\n"));
  EXPECT_EQ(std::nullopt, AnswerContentLength("X-Content-Length: 42\r\n"));
  EXPECT_TRUE(AnswerAnnouncesLength("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"));
  EXPECT_FALSE(AnswerAnnouncesLength("HTTP/1.1 200 OK\r\n\r\nContent-Length: 5\r\n"));
}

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
