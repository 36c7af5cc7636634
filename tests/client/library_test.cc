/*
 * Runs whole commands of the client library against scripted servers on loopback addresses and
 * checks what comes back, how many requests and connections it took and which delays were asked
 * for. A test scripts its replies in order, builds a request whose Host line names the server, and
 * passes it through the fixture's Send. The counts tell the cases apart: more requests than
 * commands means something was sent again, more connections means one was not reused. Retry delays
 * are recorded, not slept. The last tests use SConnection and CopyBufferEx directly, below the
 * command level.
 */
#include "client/library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "client/debug_log.h"
#include "client/emclientapi.h"
#include "client/interruption.h"
#include "client_test_support.h"
#include "loopback_server.h"

namespace tolvix {

namespace {

using std::chrono::milliseconds;

// The payload a caller should get back. ServerAnswer wraps it into a full HTTP answer and the
// library unwraps it again, so tests compare with this inner text. Status 0 asks for no retry.
constexpr char kInnerAnswer[] =
    "<Envelope><Header><version>3.2</version></Header><Body><statuscode>0</statuscode></Body></Envelope>";

std::string BridgeRequest(const std::string& address, const std::string& port = "12301") {
  return "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:" + address + ":" + port +
         "\nContent-Type: text/SOAP\nContent-Length: 0321\n"
         "SOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n\n"
         "<Envelope xmlns='urn:bridge'>\n<Header>\n<version>3.2</version>\n</Header>\n<Body>\n"
         "<username>admin</username>\n<userpassword>s3cret</userpassword>\n"
         "<NsaServerOperation>\n<getobjectlist>\n<objecttype>disk</objecttype>\n</getobjectlist>\n"
         "</NsaServerOperation>\n</Body>\n</Envelope>\n";
}

/// A bridge request that changes something on the server.
std::string WriteRequest(const std::string& address) {
  // Only the two tags differ from the read; that alone makes the library treat the request as a
  // write, whose lost answer is not fetched again.
  std::string request = BridgeRequest(address);
  for (const char* tag : {"<getobjectlist>", "</getobjectlist>"}) {
    const std::string from(tag);
    std::string to = from;
    // The name has 13 letters and starts one character later in the closing tag, hence the find.
    // The opening tag cannot match inside the closing one because of the slash.
    to.replace(to.find("getobjectlist"), 13, "createobject");
    request.replace(request.find(from), from.size(), to);
  }
  return request;
}

std::string StatusAnswer(int status) {
  return "<Envelope><Header><version>3.2</version></Header><Body><statuscode>" + std::to_string(status) +
         "</statuscode></Body></Envelope>";
}

ScriptedReply Reply(std::vector<std::string> pieces) {
  // The other fields keep their defaults; tests set delay, close_after, silent or endless on the
  // result where they need them.
  ScriptedReply reply;
  reply.pieces = std::move(pieces);
  return reply;
}

/// A client library of the test's own: no waiting forever, a short receive time-out and a sleeper that only
/// records.
class ExchangeTest : public ::testing::Test {
 protected:
  ExchangeTest() {
    client_.SetReceiveTimeout(milliseconds(5000));
    // The recorder returns at once, so a delay of 30000 ms costs a test nothing and can still be
    // compared exactly.
    client_.SetSleeper([this](milliseconds duration) { delays_.push_back(duration.count()); });
  }

  /// Sends the request; the payload text, or "" when the command failed.
  std::string Send(const std::string& request,
                   EMClientAPIError expected = EMClientAPIError::EMCLIENTAPI_SUCCESS, int32_t retries = 0) {
    std::unique_ptr<char[]> answer;
    // Starts at -1 so that a length the library failed to set is noticed: it must be 0 without an
    // answer, and otherwise the text's length without the terminating null.
    int32_t length = -1;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(expected, client_.SendCommand(request.c_str(), answer, length, retries));
    if (!answer) {
      EXPECT_EQ(0, length);
      return "";
    }
    EXPECT_EQ(static_cast<int32_t>(std::strlen(answer.get())), length);
    return answer.get();
  }

  // Declared before the client, so it is destroyed after it: the sleeper the client holds writes
  // into this vector.
  std::vector<int64_t> delays_;
  ClientLibrary client_;
};

TEST_F(ExchangeTest, KeepAlivePortUsesOneSocketForTwoCommands) {
  LoopbackServer server({Reply({ServerAnswer(kInnerAnswer)}), Reply({ServerAnswer("<second/>")})});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
  EXPECT_EQ("<second/>", Send(BridgeRequest(server.address())));
  // Two requests over one connection, which stays in the pool after the second for a third.
  EXPECT_EQ(1, server.connections());
  EXPECT_EQ(2u, server.requests().size());
  EXPECT_EQ(1u, client_.PooledConnectionCount());
}

// The read of completion: one exchange within its limit. A silent server costs the limit and the
// connection, whose late answer never reaches the next command; an answer keeps it for the commands to come;
// a passing condition is no reason to send again.
TEST_F(ExchangeTest, OneExchangeReadGivesUpAtItsLimitAndDiscardsItsConnection) {
  // The program waits for the server without end; the read's limit holds all the same.
  client_.SetWaitForever(true);
  ScriptedReply late = Reply({ServerAnswer("<late/>")});
  // The answer comes 400 ms after the limit of 200 ms. Were the connection kept, the next command
  // would read "<late/>" as its own answer.
  late.delay = milliseconds(600);
  LoopbackServer server({late, Reply({ServerAnswer(StatusAnswer(38))}), Reply({ServerAnswer("<next/>")})});
  ASSERT_TRUE(server.listening());
  // Filled beforehand to show that a failed command empties the caller's string.
  std::string answer = "stale";
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR,
            client_.SendCommandOnce(BridgeRequest(server.address()).c_str(), answer, milliseconds(200)));
  EXPECT_EQ("", answer);
  EXPECT_TRUE(server.WaitForClientCloses(1));
  EXPECT_EQ(0u, client_.PooledConnectionCount());

  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            client_.SendCommandOnce(BridgeRequest(server.address()).c_str(), answer, milliseconds(2000)));
  // Status 38 is a passing condition that SendCommand can wait out and send again; here it is
  // handed back at once with no delay recorded.
  EXPECT_EQ(StatusAnswer(38), answer);
  EXPECT_TRUE(delays_.empty());
  EXPECT_EQ(1u, client_.PooledConnectionCount());
  // The command after it takes the kept connection and gets its own answer.
  EXPECT_EQ("<next/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(2, server.connections());
  EXPECT_EQ(3u, server.requests().size());
}

TEST_F(ExchangeTest, EachClientLibraryKeepsItsOwnPoolAndLogAndTheEntryPointsTheirOwn) {
  LoopbackServer server({Reply({ServerAnswer(kInnerAnswer)}), Reply({ServerAnswer("<second/>")})});
  ASSERT_TRUE(server.listening());
  // A third library beside the fixture's and the one behind the free functions, so that a pool or
  // trace level shared between any of them would show up in the counts below.
  ClientLibrary mine;
  mine.SetWaitForever(false);
  mine.SetReceiveTimeout(milliseconds(5000));
  std::string answer;
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            mine.SendCommand(BridgeRequest(server.address()).c_str(), answer, 0));
  EXPECT_EQ(kInnerAnswer, answer);
  EXPECT_EQ(1u, mine.PooledConnectionCount());
  // Neither the fixture's library nor the entry points' own has connected to anything.
  EXPECT_EQ(0u, client_.PooledConnectionCount());
  EXPECT_EQ(0u, PooledConnectionCount());
  // Tracing is raised on this library alone; the free TraceLevel and the fixture's log must still
  // say 0.
  mine.Log().SetDebug(1, nullptr);
  EXPECT_EQ(0, TraceLevel());
  EXPECT_EQ(0, client_.Log().TraceLevel());
  mine.Log().SetDebug(0, nullptr);
  // The entry points send through their own instance, on a connection of its own.
  std::unique_ptr<char[]> second;
  int32_t length = 0;
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            EMClientAPITNGSendCommand(BridgeRequest(server.address()).c_str(), second, length, 0));
  EXPECT_STREQ("<second/>", second.get());
  EXPECT_EQ(2, server.connections());
  EXPECT_EQ(1u, PooledConnectionCount());
  // The entry points' library does not go away with the test as the other two do, so its
  // connection is closed here; the other library's pool must not be touched by it.
  EMClientAPITNGCloseIdleConnections();
  EXPECT_EQ(0u, PooledConnectionCount());
  EXPECT_EQ(1u, mine.PooledConnectionCount());
}

TEST_F(ExchangeTest, OtherPortGetsAFreshConnectionForEveryCommand) {
  LoopbackServer server({Reply({ServerAnswer("<first/>")}), Reply({ServerAnswer("<second/>")})}, 2301);
  ASSERT_TRUE(server.listening());
  EXPECT_EQ("<first/>", Send(BridgeRequest(server.address(), "2301")));
  EXPECT_EQ("<second/>", Send(BridgeRequest(server.address(), "2301")));
  // A connection to another port is not closed when its command ends but when the next one begins.
  // That is why one is still counted in the pool at the end.
  EXPECT_EQ(2, server.connections());
  EXPECT_TRUE(server.WaitForClientCloses(1));  // the first was discarded before the second command
  EXPECT_EQ(1u, client_.PooledConnectionCount());
}

// "10.0.0.5:" selects port 12301 for every connection it opens, yet it is not the port typed as "12301",
// so it keeps no connection between commands.
TEST_F(ExchangeTest, EmptyPortConnectsToTheKeepAlivePortWithAFreshConnectionPerCommand) {
  const std::string answer = ServerAnswer(kInnerAnswer);
  // Ten bytes short, then closed: the library sees an incomplete answer and repairs it. The three
  // connections are the cut one, its repair and the one for the second command.
  ScriptedReply cut = Reply({answer.substr(0, answer.size() - 10)});
  cut.close_after = true;
  LoopbackServer server({cut, Reply({answer}), Reply({ServerAnswer("<second/>")})});
  ASSERT_TRUE(server.listening());
  // The answer cut short is fetched again over a reconnect, which also goes to 12301.
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address(), "")));
  EXPECT_EQ("<second/>", Send(BridgeRequest(server.address(), "")));
  EXPECT_EQ(3, server.connections());
  EXPECT_TRUE(server.WaitForClientCloses(1));  // the reconnected one, discarded before the second command
  EXPECT_EQ(1u, client_.PooledConnectionCount());
}

TEST_F(ExchangeTest, NewTargetClosesThePooledConnections) {
  // Two servers with addresses of their own. The pool serves one target at a time, so going to the
  // second closes what was open to the first, leaving one connection rather than two.
  LoopbackServer first({Reply({ServerAnswer("<a/>")})});
  LoopbackServer second({Reply({ServerAnswer("<b/>")})});
  ASSERT_TRUE(first.listening() && second.listening());
  EXPECT_EQ("<a/>", Send(BridgeRequest(first.address())));
  EXPECT_EQ("<b/>", Send(BridgeRequest(second.address())));
  EXPECT_TRUE(first.WaitForClientCloses(1));
  EXPECT_EQ(1u, client_.PooledConnectionCount());
}

TEST_F(ExchangeTest, AnswerSplitAnywhereIsReadWhole) {
  std::string answer = ServerAnswer(kInnerAnswer);
  size_t body = answer.find("<?xml");
  // The splits fall between header and body, after "<?x" within the declaration, and twice within
  // the first 40 bytes. One connection for all three shows that each answer was read to its exact
  // end, with nothing left over for the next.
  ScriptedReply header_then_body = Reply({answer.substr(0, body), answer.substr(body)});
  ScriptedReply inside_declaration = Reply({answer.substr(0, body + 3), answer.substr(body + 3)});
  ScriptedReply inside_header = Reply({answer.substr(0, 10), answer.substr(10, 30), answer.substr(40)});
  LoopbackServer server({header_then_body, inside_declaration, inside_header});
  ASSERT_TRUE(server.listening());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address()))) << i;
  EXPECT_EQ(1, server.connections());
}

TEST_F(ExchangeTest, ContentLengthCountsTheBodyFromTheDeclarationOn) {
  // The length is taken from the body as it begins with the XML declaration, the point from which
  // the library counts.
  std::string body = ServerAnswerBody(kInnerAnswer);
  std::string header = "HTTP/1.1 200 OK\nContent-length: " + std::to_string(body.size()) + "\n\n";
  // The body in three pieces: the answer is complete only with the last one.
  ScriptedReply pieces = Reply({header + body.substr(0, 40), body.substr(40, 40), body.substr(80)});
  // Bytes after the announced length in the same piece stay in the answer.
  ScriptedReply extra = Reply({header + body + "<!-- trailing -->"});
  LoopbackServer server({pieces, extra, Reply({ServerAnswer("<next/>")})});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
  // The trailing bytes of the answer before must not turn up here: this command uses the same
  // connection and has to start with its own answer.
  EXPECT_EQ("<next/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(1, server.connections());
}

TEST_F(ExchangeTest, AnswerWithoutLengthOrChunksIsReadToTheCloseAndItsConnectionNotReused) {
  // An HTTP/1.0 server writes a long answer in parts and then closes: all of it is the answer.
  const std::string inner = "<list>" + std::string(40000, 'x') + "</list>";
  const std::string body = ServerAnswerBody(inner);
  // With neither length nor chunks, the close is the regular end and not a lost answer. Two
  // requests for two commands show that nothing was fetched again, although the close came while
  // the library was still reading.
  ScriptedReply in_parts = Reply({"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + body.substr(0, 100),
                                  body.substr(100, 20000), body.substr(20100)});
  in_parts.close_after = true;
  LoopbackServer server({in_parts, Reply({ServerAnswer("<next/>")})});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ(inner, Send(BridgeRequest(server.address())));
  EXPECT_EQ("<next/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(2, server.connections());
  EXPECT_EQ(2u, server.requests().size());
}

TEST_F(ExchangeTest, AnswersWithoutXmlAreRefusals) {
  // The replies are used up in this order, one for each Send below. The last has an XML
  // declaration and so passes as an answer in spite of its 401, but holds no payload, which is a
  // different error from the four refusals.
  std::vector<ScriptedReply> replies = {
      Reply({"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n"}),
      Reply({"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"}),
      Reply({"HTTP/1.1 500 Error\r\nContent-Length: 5\r\n\r\n", "oops!"}),
      Reply({"HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n<html>down</html>"}),
      Reply({"HTTP/1.1 401 Unauthorized\r\nContent-Length: 20\r\n\r\n<?xml version='1.0'?>"}),
  };
  LoopbackServer server(replies);
  ASSERT_TRUE(server.listening());
  std::string request = BridgeRequest(server.address());
  Send(request, EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR);
  Send(request, EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR);
  Send(request, EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR);
  Send(request, EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR);
  Send(request, EMClientAPIError::EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR);
  // No refusal is sent again; each failed command leaves its connection to be discarded.
  EXPECT_EQ(5u, server.requests().size());
  EXPECT_TRUE(delays_.empty());
}

TEST_F(ExchangeTest, PeerThatIsNoHttpServerEndsTheExchangeAtOnce) {
  // Another service on the port greets with its banner and waits: the exchange does not wait with it for
  // the end of an HTTP header (here a time-out of five seconds; the program itself waits forever).
  ScriptedReply banner = Reply({"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"});
  // The single "S" arrives first and already settles it, since no HTTP answer begins that way.
  ScriptedReply one_byte = Reply({"S", "SH-2.0-OpenSSH_9.2p1\r\n"});
  LoopbackServer server({banner, one_byte, Reply({ServerAnswer("<after/>")})});
  ASSERT_TRUE(server.listening());
  const auto started = std::chrono::steady_clock::now();
  Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR);
  Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR);
  // Below the time-out of five seconds, so even one of the two commands waiting it out would fail
  // the test.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  // Neither is resent; each failed command leaves its connection to be discarded.
  EXPECT_EQ("<after/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(3, server.connections());
  EXPECT_EQ(3u, server.requests().size());
}

TEST_F(ExchangeTest, ChunkedAnswerIsPutTogetherAndTheConnectionKept) {
  const std::string body = ServerAnswerBody(kInnerAnswer);
  const std::string header =
      "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunk boundaries inside the declaration and the payload; piece boundaries inside a size line and
  // inside the trailer.
  const std::string first = body.substr(0, 3);
  const std::string second = body.substr(3, 100);
  const std::string third = body.substr(103);
  char sizes[64];
  // The first chunk has 3 bytes and the second 100, which is 64 in hexadecimal, so the text begins
  // 3|64;ext="1"| and ends with the size of the third. The bars only mark where to cut it apart
  // again.
  std::snprintf(sizes, sizeof sizes, "%zx|%zx;ext=\"1\"|%zx", first.size(), second.size(), third.size());
  const std::string size_lines(sizes);
  const size_t bar = size_lines.find('|');
  const size_t second_bar = size_lines.find('|', bar + 1);
  ScriptedReply chunked =
      Reply({header + size_lines.substr(0, bar) + "\r\n" + first + "\r\n" + size_lines.substr(bar + 1, 2),
             size_lines.substr(bar + 3, second_bar - bar - 3) + "\r\n" + second + "\r\n" +
                 size_lines.substr(second_bar + 1) + "\r\n" + third + "\r\n0\r\nX-Tr",
             "ace: done\r\n\r\n"});
  LoopbackServer server({chunked, Reply({ServerAnswer("<next/>")})});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
  EXPECT_EQ("<next/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(1, server.connections());
}

TEST_F(ExchangeTest, KeepAliveConnectionClosedByTheServerIsRepairedWithinTheCommand) {
  ScriptedReply first = Reply({ServerAnswer("<first/>")});
  first.close_after = true;
  LoopbackServer server({first, Reply({ServerAnswer("<second/>")})});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ("<first/>", Send(BridgeRequest(server.address())));
  std::this_thread::sleep_for(milliseconds(50));  // let the close arrive before the next command
  EXPECT_EQ("<second/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(2, server.connections());
  // The closed connection is noticed and replaced before the request counts as sent, so the server
  // sees the second request once.
  EXPECT_EQ(2u, server.requests().size());
}

TEST_F(ExchangeTest, AnswerCutShortByTheServerIsSentAgainOnANewConnection) {
  std::string answer = ServerAnswer(kInnerAnswer);
  ScriptedReply cut = Reply({answer.substr(0, answer.size() - 10)});
  cut.close_after = true;
  LoopbackServer server({cut, Reply({answer})});
  ASSERT_TRUE(server.listening());
  // The request is a read, so the library may send it again without changing anything on the
  // server; the caller sees only the whole answer.
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
  EXPECT_EQ(2, server.connections());
}

TEST_F(ExchangeTest, AnswerWithoutLengthEndsWhereTheServerCloses) {
  ScriptedReply header_only = Reply({"HTTP/1.1 503 Service Unavailable\r\n\r\n"});
  header_only.close_after = true;
  // This one has no status line at all. Both replies give an invalid response instead of a lost
  // answer, so neither is requested a second time.
  ScriptedReply page = Reply({"<html>restarting"});
  page.close_after = true;
  LoopbackServer server({header_only, page});
  ASSERT_TRUE(server.listening());
  Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR);
  Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR);
  EXPECT_EQ(2u, server.requests().size());
}

// Every case below leaves its connection open after its answer: none may be waited for past its end.
TEST_F(ExchangeTest, AnswersThatCarryNoBodyAreJudgedAtTheirHeader) {
  // Waiting for the 512 bytes the 304 mentions would end in a receive time-out instead of the
  // result given here. In the last row the word that means permission denied stands in a header
  // line of a 204, and is found there.
  const struct {
    const char* answer;
    EMClientAPIError result;
  } table[] = {
      {"HTTP/1.1 204 No Content\r\nServer: nginx\r\n\r\n",
       EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 512\r\n\r\n",
       EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR},
      {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
       EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR},
      {"HTTP/1.1 204 No Content\r\nWWW-Authenticate: Basic realm=\"Unauthorized\"\r\n\r\n",
       EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR},
  };
  std::vector<ScriptedReply> replies;
  for (const auto& c : table)
    replies.push_back(Reply({c.answer}));
  LoopbackServer server(replies);
  ASSERT_TRUE(server.listening());
  for (const auto& c : table)
    Send(BridgeRequest(server.address()), c.result);
  EXPECT_EQ(4u, server.requests().size());
}

TEST_F(ExchangeTest, InterimAnswersBeforeTheAnswerAreSkipped) {
  const std::string inner = "<list>" + std::string(20000, 'x') + "</list>";
  const std::string body = ServerAnswerBody(kInnerAnswer);
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  ScriptedReply before_chunks =
      Reply({"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                  std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n"});
  const std::string large = ServerAnswer(inner);
  // Here the interim answer and the start of the real one share a piece, and the length belongs to
  // the second header. Measuring from the start of the buffer would go wrong in an answer this
  // long.
  ScriptedReply before_a_long_answer =
      Reply({"HTTP/1.1 100 Continue\r\n\r\n" + large.substr(0, 3000), large.substr(3000)});
  LoopbackServer server({before_chunks, before_a_long_answer});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
  EXPECT_EQ(inner, Send(BridgeRequest(server.address())));
  EXPECT_EQ(1, server.connections());
}

TEST_F(ExchangeTest, AnswerThatEndsItsConnectionHasTheNextRequestSentOnANewOne) {
  const std::string busy = ServerAnswerBody(StatusAnswer(18034));
  // Ends with the empty line, so it has to be the last header line before the body.
  const std::string length = "Content-Length: " + std::to_string(busy.size()) + "\r\n\r\n";
  // The library's own resend of a passing condition goes on a new connection, not the closed one.
  ScriptedReply closing = Reply({"HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + busy});
  closing.close_after = true;
  // HTTP/1.0 keeps a connection only when it says so, whatever the server then does.
  ScriptedReply old_server = Reply({"HTTP/1.0 200 OK\r\n" + length + busy});
  ScriptedReply old_server_kept = Reply({"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n" + length + busy});
  LoopbackServer server({closing, Reply({ServerAnswer(StatusAnswer(0))}), old_server,
                         Reply({ServerAnswer(StatusAnswer(0))}), old_server_kept,
                         Reply({ServerAnswer(StatusAnswer(0))})});
  ASSERT_TRUE(server.listening());
  // The first resend opens connection 2. The plain HTTP/1.0 answer arrives on it and its resend
  // opens connection 3. The one with keep-alive stays on 3, so the total does not grow.
  for (int connections : {2, 3, 3}) {
    EXPECT_EQ(StatusAnswer(0), Send(BridgeRequest(server.address())));
    EXPECT_EQ(connections, server.connections());
  }
  EXPECT_EQ((std::vector<int64_t>{1000, 1000, 1000}), delays_);
  EXPECT_EQ(6u, server.requests().size());
}

TEST_F(ExchangeTest, LostAnswerOfAWriteIsNeverSentAgainWhileAReadIsSentOnce) {
  const std::string answer = ServerAnswer(kInnerAnswer);
  ScriptedReply no_answer;
  no_answer.close_after = true;
  ScriptedReply cut = Reply({answer.substr(0, 200)});
  cut.close_after = true;
  ScriptedReply header_cut = Reply({answer.substr(0, 30)});
  header_cut.close_after = true;
  // The server has received the request in all three faults, so it may have carried it out;
  // sending a write again could do it twice. The fault is scripted twice, once for the write,
  // which stops there, and once for the read, which then gets the whole answer as the third
  // request.
  for (const ScriptedReply& fault : {no_answer, cut, header_cut}) {
    // The size of the first piece names the fault: 0, 200 or 30 bytes.
    SCOPED_TRACE(fault.pieces.empty() ? 0 : fault.pieces[0].size());
    LoopbackServer server({fault, fault, Reply({answer})});
    ASSERT_TRUE(server.listening());
    Send(WriteRequest(server.address()), EMClientAPIError::EMCLIENTAPISOCKET_ANSWERLOST_ERROR);
    EXPECT_EQ(1u, server.requests().size());
    // The next command (a read) goes on a new connection; its own lost answer is fetched again.
    EXPECT_EQ(kInnerAnswer, Send(BridgeRequest(server.address())));
    EXPECT_EQ(3u, server.requests().size());
    EXPECT_EQ(3, server.connections());
  }
}

TEST_F(ExchangeTest, WriteOnAConnectionTheServerClosedWhileIdleGoesOutOnceOnANewOne) {
  ScriptedReply first = Reply({ServerAnswer("<first/>")});
  first.close_after = true;
  LoopbackServer server(
      {first, Reply({ServerAnswer(StatusAnswer(18034))}), Reply({ServerAnswer("<made/>")})});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ("<first/>", Send(BridgeRequest(server.address())));
  std::this_thread::sleep_for(milliseconds(50));  // let the close arrive before the next command
  // A passing condition the server reports is still waited out and the write sent again.
  EXPECT_EQ("<made/>", Send(WriteRequest(server.address())));
  // One request for the first command and two for the write: the replaced connection cost no extra
  // request, only the reported status did. The resend stays on the new connection, so there are
  // two.
  EXPECT_EQ(3u, server.requests().size());
  EXPECT_EQ(2, server.connections());
  EXPECT_EQ(std::vector<int64_t>{1000}, delays_);
}

TEST_F(ExchangeTest, AnswerPastTheBoundEndsAtOnceAndItsConnectionGoes) {
  const std::string block(64 * 1024, 'x');
  char size[16];
  // 64 KiB is 10000 in hexadecimal. No single chunk comes near the bound; 4096 of them reach the
  // 256 MiB, so the sum has to be watched as well.
  std::snprintf(size, sizeof size, "%zx\r\n", block.size());
  const std::string declaration = "<?xml version=\"1.0\"?><r><xmlPayload>";
  ScriptedReply lying = Reply({"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n" + declaration});
  lying.endless = block;
  ScriptedReply endless_chunks = Reply({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"});
  endless_chunks.endless = size + block + "\r\n";
  // No length to refuse at the header and no chunk sizes to add up: here the bytes received so far
  // must be held against the bound.
  ScriptedReply endless_until_close = Reply({"HTTP/1.0 200 OK\r\n\r\n" + declaration});
  endless_until_close.endless = block;
  LoopbackServer server({lying, endless_chunks, endless_until_close, Reply({ServerAnswer("<after/>")})});
  ASSERT_TRUE(server.listening());
  for (int i = 0; i < 3; ++i)
    Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPI_ANSWERTOOLARGE_ERROR);
  EXPECT_TRUE(server.WaitForClientCloses(3));
  // None is sent again; the next command connects anew.
  EXPECT_EQ("<after/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(4, server.connections());
  EXPECT_EQ(4u, server.requests().size());
}

TEST_F(ExchangeTest, SilentServerTimesOutWhenNotWaitingForever) {
  // Shorter than the fixture's five seconds, to keep the test quick.
  client_.SetReceiveTimeout(milliseconds(300));
  ScriptedReply silent;
  silent.silent = true;
  LoopbackServer server({silent, Reply({ServerAnswer("<after/>")})});
  ASSERT_TRUE(server.listening());
  Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR);
  EXPECT_EQ(1u, server.requests().size());  // a time-out is not repaired by a reconnect
  // The broken connection is discarded: the next command connects anew.
  EXPECT_EQ("<after/>", Send(BridgeRequest(server.address())));
  EXPECT_EQ(2, server.connections());
}

TEST_F(ExchangeTest, WaitingForeverOutlastsTheTimeOut) {
  client_.SetReceiveTimeout(milliseconds(250));
  client_.SetWaitForever(true);
  ScriptedReply late = Reply({ServerAnswer("<late/>")});
  // Almost five times the time-out, which would end the command with a receive time-out if waiting
  // forever were off.
  late.delay = milliseconds(1200);
  LoopbackServer server({late});
  ASSERT_TRUE(server.listening());
  EXPECT_EQ("<late/>", Send(BridgeRequest(server.address())));
}

// Ctrl-C while the server holds its answer: the exchange gives up at its next slice, its connection is
// closed at once, and nothing more is sent while the interruption stands. The read says nothing of its own;
// the write the server has whole reports its answer lost. Once the interruption is cleared, commands go out.
TEST_F(ExchangeTest, InterruptionGivesUpTheExchangeAndItsConnection) {
  client_.SetWaitForever(true);
  ScriptedReply silent;
  silent.silent = true;
  LoopbackServer server({silent, silent, Reply({ServerAnswer("<after/>")})});
  ASSERT_TRUE(server.listening());
  struct Case {
    const char* name;
    std::string request;
    EMClientAPIError code;
    bool says_nothing;
  };
  const std::vector<Case> cases = {
      {"a read", BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR, true},
      {"a write", WriteRequest(server.address()), EMClientAPIError::EMCLIENTAPISOCKET_ANSWERLOST_ERROR,
       false},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.name);
    // Raises the interruption only once the server holds the request, so that it falls into the
    // wait for the answer and not before the send. Earlier, the write would fail with a send error
    // instead of a lost answer.
    std::thread interrupt([&server, index] {
      while (server.requests().size() <= index)
        std::this_thread::sleep_for(milliseconds(10));
      RaiseInterruption();
    });
    Send(c.request, c.code);
    interrupt.join();
    // Asked while the interruption still stands: the same send error is no longer put down to an
    // interruption after it is cleared, as the check below the loop shows.
    EXPECT_EQ(c.says_nothing, GivenUpForInterruption(c.code));
    EXPECT_TRUE(server.WaitForClientCloses(static_cast<int>(index) + 1));
    // With the interruption standing, even the write gives a send error, because nothing went out.
    // The request count must stay where it was.
    Send(c.request, EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR);
    EXPECT_EQ(index + 1, server.requests().size());
    // The interruption belongs to the process, not to one library; left standing, it would stop
    // the next case and later tests.
    ClearInterruption();
  }
  EXPECT_FALSE(GivenUpForInterruption(EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR));
  EXPECT_EQ("<after/>", Send(BridgeRequest(server.address())));
}

TEST_F(ExchangeTest, RefusedConnection) {
  // Holds an address at which nothing listens, so the connect is refused there.
  loopback::ReservedAddress nobody_listens;
  Send(BridgeRequest(nobody_listens.address()), EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR);
  char text[2048];
  EMClientAPITNGGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, text, sizeof text);
  EXPECT_STREQ(
      "EMClientAPITNG error ->\nEMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with "
      "the "
      "server.\n",
      text);
}

// A retry count of 0 leaves it to the library, which starts only when the first status is 18034
// and then sends again at most six times. A count above 0 applies to passing conditions from the
// first answer on.
struct RetryCase {
  const char* label;
  std::vector<int> statuses;  // of the answers in order
  int32_t retries;
  size_t requests;
  std::vector<int64_t> delays;
  int last_status;  // of the answer handed back
};

TEST_F(ExchangeTest, PassingConditionsAreSentAgainAfterTheirDelay) {
  // The delay belongs to the status: 18034 waits 1000 ms, 38 waits 10000, 18018 waits 5000 and
  // 12003 waits 30000. In the third row seven requests are one try and six retries, so the final 0
  // is never fetched. With a count of 2, the third 38 is handed back after two delays.
  const RetryCase table[] = {
      {"access first, then every passing status",
       {18034, 38, 18018, 12003, 0},
       0,
       5,
       {1000, 10000, 5000, 30000},
       0},
      {"another status first is not retried", {38, 0}, 0, 1, {}, 38},
      {"at most six retries",
       {18034, 18034, 18034, 18034, 18034, 18034, 18034, 0},
       0,
       7,
       {1000, 1000, 1000, 1000, 1000, 1000},
       18034},
      {"the caller's retry count, full mode at once", {38, 38, 38, 0}, 2, 3, {10000, 10000}, 38},
      {"9042 is left to the caller", {18034, 9042, 0}, 0, 2, {1000}, 9042},
  };
  for (const RetryCase& c : table) {
    SCOPED_TRACE(c.label);
    std::vector<ScriptedReply> replies;
    for (int status : c.statuses)
      replies.push_back(Reply({ServerAnswer(StatusAnswer(status))}));
    // Each case a separate server on an address of its own.
    LoopbackServer server(replies);
    ASSERT_TRUE(server.listening());
    // The fixture is shared by all rows, so the delays of the row before have to go.
    delays_.clear();
    // The command counts as a success even when the last status is not 0: a status is part of the
    // payload and is left for the caller to read.
    EXPECT_EQ(StatusAnswer(c.last_status),
              Send(BridgeRequest(server.address()), EMClientAPIError::EMCLIENTAPI_SUCCESS, c.retries));
    EXPECT_EQ(c.requests, server.requests().size());
    EXPECT_EQ(c.delays, delays_);
    EXPECT_EQ(1, server.connections());
  }
}

TEST_F(ExchangeTest, WrappedRequestOnTheWire) {
  LoopbackServer server({Reply({ServerAnswer("<ok/>")})});
  ASSERT_TRUE(server.listening());
  Send(BridgeRequest(server.address()));
  ASSERT_EQ(1u, server.requests().size());
  const std::string request = server.requests()[0];
  // The library replaces the caller's path and header with its own. The expected text stops before
  // the credentials, whose value is not checked here.
  std::string expected_start = std::string("POST /qnbridge HTTP/1.1\nHost:") + server.address() +
                               ":12301\nUser-Agent: SoapClient 1.0\nAuthorization: Basic ";
  EXPECT_EQ(expected_start, request.substr(0, expected_start.size()));
  EXPECT_EQ(std::string::npos, request.find("s3cret"));
  EXPECT_EQ(std::string::npos, request.find("ResEltTlxEmber"));
  // The caller's XML travels as escaped text inside another envelope, and no longer holds the
  // password in clear.
  EXPECT_NE(std::string::npos, request.find("<xmlPayload>&lt;Envelope xmlns='urn:bridge'&gt;\n"));
}

TEST_F(ExchangeTest, TraceNeverShowsThePassword) {
  ScopedWorkingDirectory directory;
  // The trace can be steered by these variables, so they are fixed here to keep the surroundings
  // of the test run from changing what is written.
  ScopedEnvironment level("LOG_LEVEL", std::nullopt);
  ScopedEnvironment size("FILE_SIZE", "0");
  ScopedEnvironment name("FILE_NAME", std::nullopt);
  std::string log = directory.path() + "/trace.txt";
  client_.Log().SetDebug(2, log.c_str());
  LoopbackServer server({Reply({ServerAnswer("<ok/>")})});
  ASSERT_TRUE(server.listening());
  Send(BridgeRequest(server.address()));
  // Tracing is switched off before the file is read, so that the text is complete.
  client_.Log().SetDebug(0, nullptr);
  std::string trace = file_text(log);
  for (const char* line : {" ** Original received request from application ->",
                           " ** Username password pair build for MD5 hashing ->", "admin:********",
                           " ** Request sent to server ->", "Authorization: Basic ********\n",
                           "<userpassword>********</userpassword>", " ** Response from server ->",
                           " ** Client response ->\n", "<ok/>", "Start Command", "End Command"}) {
    EXPECT_NE(std::string::npos, trace.find(line)) << line;
  }
  EXPECT_EQ(std::string::npos, trace.find("s3cret"));
  // The value really sent is cut out of what the server received: from behind "Basic ", 6
  // characters, to the end of that line. It is derived from the password, so it must not show in
  // the trace either.
  std::string authorization = server.requests()[0];
  size_t value = authorization.find("Basic ") + 6;
  authorization = authorization.substr(value, authorization.find('\n', value) - value);
  // An empty text is found in any string, so the next check would fail for a reason that has
  // nothing to do with the trace.
  ASSERT_FALSE(authorization.empty());
  EXPECT_EQ(std::string::npos, trace.find(authorization));
}

TEST_F(ExchangeTest, CloseIdleConnectionsClosesTheKeptAliveSocket) {
  LoopbackServer server({Reply({ServerAnswer("<ok/>")})});
  ASSERT_TRUE(server.listening());
  Send(BridgeRequest(server.address()));
  EXPECT_EQ(1u, client_.PooledConnectionCount());
  client_.CloseIdleConnections();
  EXPECT_EQ(0u, client_.PooledConnectionCount());
  // The count alone would not prove that the socket was closed; the server has to see it too.
  EXPECT_TRUE(server.WaitForClientCloses(1));
}

TEST(ConnectionTest, SendingToASocketTheServerClosedFailsWithoutEndingTheProcess) {
  ScriptedReply closing = Reply({ServerAnswer("<ok/>")});
  closing.close_after = true;
  LoopbackServer server({closing});
  ASSERT_TRUE(server.listening());
  // Declared before the connection that is given it, so it is still there when the connection is
  // destroyed.
  DebugLog log;
  SConnection connection(log, false, milliseconds(2000));
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            connection.Open(SString(server.address().c_str()), SString("12301")));
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, connection.Send(SString("POST / HTTP/1.1\n\n")));
  std::string piece;
  EMClientAPIError received = EMClientAPIError::EMCLIENTAPI_SUCCESS;
  // The answer may come in several pieces before the close is seen, so receiving goes on until it
  // fails. The limit of 100 keeps the test from running on if it never does.
  for (int i = 0; i < 100 && received == EMClientAPIError::EMCLIENTAPI_SUCCESS; ++i) {
    received = connection.ReceiveChunk(piece);
  }
  // The close is a receive failure at once, not a wait for the time-out.
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_RECEIVE_ERROR, received);
  EXPECT_TRUE(connection.ClosedByServer());
  EMClientAPIError result = EMClientAPIError::EMCLIENTAPI_SUCCESS;
  // TCP can accept a first send after the other side has closed, and fails only once the reset has
  // come back. So it is tried up to 100 times, 5 ms apart. On POSIX systems such a write can raise
  // SIGPIPE, which would end the test program.
  for (int i = 0; i < 100 && result == EMClientAPIError::EMCLIENTAPI_SUCCESS; ++i) {
    result = connection.Send(SString("more"));
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_SEND_ERROR, result);
}

TEST(ConnectionTest, OperationsOnAClosedConnection) {
  DebugLog log;
  SConnection connection(log, false, milliseconds(100));
  std::string piece;
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR, connection.Send(SString("x")));
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR, connection.ReceiveChunk(piece));
  // Closing what was never opened is no error, so callers need not keep track of it.
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, connection.Close());
  // The top-level name "invalid" is reserved and does not resolve, so this fails at the name and
  // not at the connect.
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_RESOLVESERVERNAME_ERROR,
            connection.Open(SString("no-such-host.invalid"), SString("12301")));
}

TEST(CopyBufferExTest, CopiesOrRefuses) {
  std::unique_ptr<char[]> copy;
  int32_t length = -1;
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, CopyBufferEx(copy, SString("abc"), length));
  EXPECT_STREQ("abc", copy.get());
  EXPECT_EQ(3, length);
  std::unique_ptr<char[]> empty;
  // An empty text is refused, not copied as an empty string: the length goes from the 3 of the
  // copy before to 0, and the pointer stays null.
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR, CopyBufferEx(empty, SString(""), length));
  EXPECT_EQ(0, length);
  EXPECT_EQ(nullptr, empty.get());
}

}  // namespace

}  // namespace tolvix
