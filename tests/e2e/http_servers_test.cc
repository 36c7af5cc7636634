// The client's framing against HTTP servers nobody here wrote. nginx sends what it can: a canned answer
// with its length, the same in chunks, 204, 304, an empty body, "Connection: close", one request per
// connection, and Basic authentication against an htpasswd entry holding the credential the program sends.
// A peer of the tests' own sends what nginx cannot: an HTTP/1.0 answer that ends where the peer closes, an
// interim "100 Continue", a length that lies and chunks without end. Every server here keeps its
// connections open after an answer, so a command that waited past the end of one would not end: a watch
// ends such a run, and its output then lacks its end.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "client/loopback_server.h"
#include "client/sstring.h"
#include "client/transport.h"
#include "e2e/nginx_server.h"
#include "e2e/program_text.h"
#include "e2e/tolvix_process.h"
#include "test_support/answers.h"
#include "test_support/scratch_folder.h"

namespace tolvix {

namespace {

using namespace e2e;

const std::string kLisbonId = "4508100000000000000000000000000000000001";
const std::string kSystems = "\nSystems available on this Manager:\n  Lisbon";
const std::string kNoSoapAnswer =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR : Invalid Soap "
    "Server "
    "Response.\n";
const std::string kPermissionDenied =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_PERMISSIONDENIED_ERROR : Invalid username or password.\n";
const std::string kTooLarge =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_ANSWERTOOLARGE_ERROR : The server's answer exceeds the "
    "size "
    "limit of 256 MiB.\n";

/// A run that has not ended by then waits for something that never comes.
constexpr std::chrono::seconds kWatchLimit(30);

/// The transport answer to LS SYSTEM: the one system Lisbon, padded with `padding` bytes of comment.
std::string system_list_body(size_t padding = 0) {
  std::string inner = test_support::bridge_list({{"Lisbon", kLisbonId}});
  if (padding > 0) {
    const std::string end = "</object>";
    inner.insert(inner.find(end), "<comments>" + std::string(padding, 'x') + "</comments>");
  }
  return ServerAnswerBody(inner);
}

/// One command and what the program prints for it.
struct Step {
  std::string command;
  std::string output;
};

/// Runs tolvix with SELECT MANAGER of `address` (the demo user, or `password`) and the steps, killed by
/// the watch should it not end.
TolvixRun run_watched(const std::string& address, const std::vector<Step>& steps,
                      const std::string& password = "helmgate-demo") {
  std::vector<std::string> arguments = {kNoOptionWaits,
                                        "SELECT MANAGER " + address + " USERNAME=demo PASSWORD=" + password};
  for (const Step& step : steps)
    arguments.push_back(step.command);
  TolvixProcess program(arguments);
  std::atomic<bool> ended{false};
  std::thread watch([&] {
    const auto deadline = std::chrono::steady_clock::now() + kWatchLimit;
    while (!ended && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) kill(program.pid(), SIGKILL);
  });
  TolvixRun run = program.finish();
  ended = true;
  watch.join();
  return run;
}

/// What run_watched prints when every step prints its output.
std::string expected_output(const std::string& address, const std::vector<Step>& steps) {
  std::string text =
      std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) + select_manager_echo(address);
  for (const Step& step : steps)
    text += echo("NoSystemSelected", step.command) + step.output;
  return text;
}

/// The status line and header of the server's answer to one bare POST, for the check that the server
/// frames its answer as the case says; empty when none came within a few seconds.
std::string answer_head(const std::string& address) {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return "";
  const timeval limit{5, 0};
  setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(loopback::kManagerPort);
  inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  std::string bytes;
  const std::string request = "POST /qnbridge HTTP/1.1\r\nHost: " + address + "\r\nContent-Length: 0\r\n\r\n";
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
      ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char piece[4096];
    while (bytes.find("\r\n\r\n") == std::string::npos) {
      const ssize_t count = ::recv(descriptor, piece, sizeof piece, 0);
      if (count <= 0) break;
      bytes.append(piece, static_cast<size_t>(count));
    }
  }
  ::close(descriptor);
  return bytes.substr(0, bytes.find("\r\n\r\n"));
}

/// The htpasswd entry that accepts what the program sends for the demo user: nginx compares the part of
/// the Basic credential after the colon, the hash, with the entry's password.
std::string htpasswd_entry() {
  const std::string credential = BuildBasicCredential(SString("demo"), SString("helmgate-demo")).Text();
  return "demo:{PLAIN}" + credential.substr(credential.find(':') + 1) + "\n";
}

// ---------------------------------------------------------------------------------------------------------

struct NginxCase {
  const char* name;
  std::string directives;  ///< inside the server block; "FOLDER" stands for the test's scratch folder
  std::string head_holds;  ///< what the header of nginx's answer holds (nothing checked when empty)
  std::vector<Step> steps;
};

/// Names the case in test listings.
void PrintTo(const NginxCase& c, std::ostream* out) {
  *out << c.name;
}

/// The canned answer to every request, in nginx's single-quoted form.
std::string canned(const std::string& extra = "") {
  return "keepalive_timeout 3600s;\n" + extra + "location = /qnbridge { return 200 '" + system_list_body() +
         "'; }";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// The canned answer behind Basic authentication. The check comes before the content: nginx passes the
/// request on to a location of its own that gives the answer ("return" would answer before any check).
const std::string kAuthenticated =
    "keepalive_timeout 3600s;\nlocation = /qnbridge {\n  auth_basic \"Helmgate\";\n"
    "  auth_basic_user_file FOLDER/htpasswd;\n  proxy_pass http://ADDRESS/canned;\n}\n"
    "location = /canned { return 200 '" +
    system_list_body() + "'; }";

class AgainstNginx : public ::testing::TestWithParam<NginxCase> {};

TEST_P(AgainstNginx, CommandEndsWithItsOutcome) {
  const NginxCase& c = GetParam();
  const ScratchFolder files("tolvix-nginx-files");
  files.write("htpasswd", htpasswd_entry());
  const NginxServer nginx(replaced(c.directives, "FOLDER", files.path()));
  // Never skipped: scripts/deps installs nginx, so a missing one is a fault of the machine.
  ASSERT_TRUE(nginx.ready()) << nginx.problem();
  if (!c.head_holds.empty()) {
    EXPECT_NE(std::string::npos, answer_head(nginx.address()).find(c.head_holds));
  }

  const TolvixRun run = run_watched(nginx.address(), c.steps);

  EXPECT_EQ(expected_output(nginx.address(), c.steps), run.output);
  EXPECT_EQ(0, run.exit_code);
}

const Step kList = {"LS SYSTEM", kSystems};
const Step kListRefused = {"LS SYSTEM", kNoSoapAnswer};

INSTANTIATE_TEST_SUITE_P(
    HttpServers, AgainstNginx,
    ::testing::Values(NginxCase{"CannedAnswerWithItsLength", canned(), "Content-Length: ", {kList, kList}},
                      // A body filter leaves the length unknown: nginx sends the answer in chunks.
                      NginxCase{"CannedAnswerInChunks",
                                canned("sub_filter_types *;\nsub_filter '<xmlPayload>' '<xmlPayload>';\n"),
                                "Transfer-Encoding: chunked",
                                {kList, kList}},
                      // No body belongs to these: each is judged at the end of its header.
                      NginxCase{"NoContent",
                                "keepalive_timeout 3600s;\nlocation = /qnbridge { return 204; }",
                                "HTTP/1.1 204",
                                {kListRefused}},
                      NginxCase{"NotModified",
                                "keepalive_timeout 3600s;\nlocation = /qnbridge { return 304; }",
                                "HTTP/1.1 304",
                                {kListRefused}},
                      NginxCase{"EmptyBody",
                                "keepalive_timeout 3600s;\nlocation = /qnbridge { return 200 ''; }",
                                "Content-Length: 0",
                                {kListRefused}},
                      // nginx closes each connection after its answer: every command reopens it.
                      NginxCase{"ConnectionClose",
                                "keepalive_timeout 0;\nlocation = /qnbridge { return 200 '" +
                                    system_list_body() + "'; }",
                                "Connection: close",
                                {kList, kList}},
                      NginxCase{"OneRequestPerConnection",
                                canned("keepalive_requests 1;\n"),
                                "Connection: close",
                                {kList, kList, kList}},
                      NginxCase{"BasicAuthenticationAcceptsTheCredential",
                                kAuthenticated,
                                "HTTP/1.1 401 Unauthorized",
                                {kList, kList}}),
    [](const ::testing::TestParamInfo<NginxCase>& row) { return std::string(row.param.name); });

TEST(HttpServers, NginxBasicAuthenticationRefusesAnotherPassword) {
  const ScratchFolder files("tolvix-nginx-files");
  files.write("htpasswd", htpasswd_entry());
  const NginxServer nginx(replaced(kAuthenticated, "FOLDER", files.path()));
  ASSERT_TRUE(nginx.ready()) << nginx.problem();
  const std::vector<Step> steps = {{"LS SYSTEM", kPermissionDenied}, {"LS SYSTEM", kPermissionDenied}};

  const TolvixRun run = run_watched(nginx.address(), steps, "not-the-password");

  EXPECT_EQ(expected_output(nginx.address(), steps), run.output);
}

// ---------------------------------------------------------------------------------------------------------

struct PeerCase {
  const char* name;
  ScriptedReply reply;  ///< to the first request; every later one gets the canned answer
  std::string first_output;
};

/// Names the case in test listings.
void PrintTo(const PeerCase& c, std::ostream* out) {
  *out << c.name;
}

ScriptedReply Pieces(std::vector<std::string> pieces, bool close_after = false) {
  ScriptedReply reply;
  reply.pieces = std::move(pieces);
  reply.close_after = close_after;
  return reply;
}

ScriptedReply Endless(std::string start, std::string endless) {
  ScriptedReply reply = Pieces({std::move(start)});
  reply.endless = std::move(endless);
  return reply;
}

/// One chunk of the chunked transfer coding.
std::string OneChunk(const std::string& data) {
  char line[32];
  std::snprintf(line, sizeof line, "%zx\r\n", data.size());
  return line + data + "\r\n";
}

/// The body in chunks of `size` bytes, then the last chunk.
std::string Chunked(const std::string& body, size_t size) {
  std::string coded;
  for (size_t at = 0; at < body.size(); at += size)
    coded += OneChunk(body.substr(at, size));
  return coded + "0\r\n\r\n";
}

const std::string kLongBody = system_list_body(40000);
const std::string kBlock(64 * 1024, 'x');

class AgainstOwnPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(AgainstOwnPeer, CommandEndsWithItsOutcomeAndTheNextGoesThrough) {
  const PeerCase& c = GetParam();
  const std::string canned = ServerAnswer(test_support::bridge_list({{"Lisbon", kLisbonId}}));
  LoopbackServer peer({c.reply, Pieces({canned})});
  ASSERT_TRUE(peer.listening());
  const std::vector<Step> steps = {{"LS SYSTEM", c.first_output}, kList};

  const TolvixRun run = run_watched(peer.address(), steps);

  EXPECT_EQ(expected_output(peer.address(), steps), run.output);
  EXPECT_EQ(2u, peer.requests().size());
}

INSTANTIATE_TEST_SUITE_P(
    HttpServers, AgainstOwnPeer,
    ::testing::Values(
        // An HTTP/1.0 answer without a length, written in parts, ends where the peer closes: all of it is
        // read.
        PeerCase{"Http10AnswerEndsWhereThePeerCloses",
                 Pieces({"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + kLongBody.substr(0, 1000),
                         kLongBody.substr(1000, 15000), kLongBody.substr(16000)},
                        true),
                 kSystems},
        PeerCase{
            "ContinueBeforeChunks",
            Pieces({"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                         Chunked(system_list_body(), 50)}),
            kSystems},
        PeerCase{"ContinueBeforeALongAnswer",
                 Pieces({"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " +
                             std::to_string(kLongBody.size()) + "\r\n\r\n" + kLongBody.substr(0, 3000),
                         kLongBody.substr(3000)}),
                 kSystems},
        PeerCase{"RefusalWithoutABody",
                 Pieces({"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Helmgate\"\r\n"
                         "Content-Length: 0\r\n\r\n"}),
                 kPermissionDenied},
        PeerCase{"NotModifiedWithALength",
                 Pieces({"HTTP/1.1 304 Not Modified\r\nContent-Length: 4000\r\n\r\n"}), kNoSoapAnswer},
        // Past the bound of 256 MiB the command ends at once, its connection dropped.
        PeerCase{
            "LengthThatLies",
            Endless("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n<?xml version=\"1.0\"?>", kBlock),
            kTooLarge},
        PeerCase{"ChunksWithoutEnd",
                 Endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", OneChunk(kBlock)),
                 kTooLarge}),
    [](const ::testing::TestParamInfo<PeerCase>& row) { return std::string(row.param.name); });

TEST(HttpServers, AnswerPastTheBoundEndsTheSystemLookupWithoutTheSecondList) {
  // Were the name looked up a second time, through the object interface, the peer's list would find it.
  LoopbackServer peer({Endless("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", kBlock),
                       Pieces({ServerAnswer(test_support::object_list({{"Lisbon", kLisbonId}}))})});
  ASSERT_TRUE(peer.listening());
  const std::vector<Step> steps = {{"SELECT SYSTEM Lisbon", kTooLarge}};

  const TolvixRun run = run_watched(peer.address(), steps);

  EXPECT_EQ(expected_output(peer.address(), steps), run.output);
  EXPECT_EQ(1u, peer.requests().size());
}

}  // namespace

}  // namespace tolvix
