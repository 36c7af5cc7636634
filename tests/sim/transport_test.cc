// The text transport as the program speaks it: framing, keep-alive, credentials, the request log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "sim_support.h"
#include "test_support/loopback_address.h"

// Runs the helmgate-sim binary as a process of its own and checks over real loopback sockets how
// it starts, listens, answers and ends. The usual path is to start a ServerProcess, open a
// Connection to its address, send a request and judge the HTTP answer, sometimes down to the
// objects in its payload. Two lifetime tests use an Orphan instead: its server was started by a
// process that is already gone, so the end of its output pipe is the sign that it ended. Start-up
// refusals go through run_to_exit, which yields the exit status and the error text.
extern char** environ;

namespace simtest {
namespace {

// Serves as the standard request wherever a test only needs something the server answers with 200;
// the kAllSystems id keeps it free of any system's own id.
std::string storagecell_list() {
  return bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}});
}

/// A server started by a process that ended once the server was ready.
struct Orphan {
  // Stays -1 when the starter could not report a server. Check that it is above 0 before passing
  // it to kill, where -1 addresses every process the caller may signal.
  pid_t pid = -1;
  int output = -1;  ///< the read end of the server's standard output, which nobody else holds
  // Has no line feed, and is empty or cut short when the server did not finish the line in time.
  std::string ready_line;
};

/// Reads up to the first line feed within the limit; the line without it.
std::string first_line(int descriptor, int limit_ms) {
  std::string text;
  char c = 0;
  pollfd wait_for_output{descriptor, POLLIN, 0};
  // Reading one byte at a time leaves whatever follows the line feed in the pipe for later
  // readers. The limit applies to each wait for a byte, not to the whole line. A timeout, an end
  // of file or an error stops the loop and hands back what arrived so far.
  while (text.find('\n') == std::string::npos && poll(&wait_for_output, 1, limit_ms) > 0 &&
         ::read(descriptor, &c, 1) == 1)
    text += c;
  // Without a line feed, find gives npos and substr returns the whole text.
  return text.substr(0, text.find('\n'));
}

/// Starts helmgate-sim with these arguments from a child process that ends as soon as the server has said
/// it is ready, as a test that fails after starting its server does.
Orphan start_from_a_parent_that_ends(const std::vector<std::string>& args) {
  // The caller owns the returned output descriptor and must close it. If a pipe cannot be made,
  // the fields keep their -1 and the tests stop at their check of output.
  Orphan orphan;
  int output[2];
  int report[2];
  // Close-on-exec keeps the pipe ends out of the server. A stray write end inherited there would
  // keep a pipe open, and its reader would wait for an end that does not come.
  if (pipe2(output, O_CLOEXEC) != 0) return orphan;
  if (pipe2(report, O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    return orphan;
  }
  std::vector<std::string> words = {HELMGATE_SIM_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  // Holds pointers into the strings of words, so words must neither change nor go away before the
  // spawn. The null pointer added last ends the list, as posix_spawn requires.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t starter = fork();
  if (starter == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not carry the close-on-exec flag, so it is the one
    // pipe end that survives into the server.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t server = -1;
    if (posix_spawn(&server, HELMGATE_SIM_BINARY, &actions, nullptr, argv.data(), environ) != 0) _exit(1);
    ::close(output[1]);
    // The starter waits for the ready line before it ends, so the server loses its parent only
    // after it is up. The line feed is put back because the reader at the other end of the report
    // pipe stops at one.
    const std::string line = first_line(output[0], 20000) + "\n";
    (void)!::write(report[1], &server, sizeof server);
    (void)!::write(report[1], line.data(), line.size());
    // Leaves without running exit handlers or flushing stdio buffers, both of which are copies of
    // the test program's own after fork.
    _exit(0);
  }
  ::close(output[1]);
  ::close(report[1]);
  // With the write end closed in this process and in the starter, the server's standard output is
  // the last one, so end of file here means that the server has ended.
  orphan.output = output[0];
  // The pid is read before the line, in the order the starter writes them. If the spawn failed,
  // the starter exits without writing, the read returns 0 and the pid becomes -1.
  if (::read(report[0], &orphan.pid, sizeof orphan.pid) != sizeof orphan.pid) orphan.pid = -1;
  orphan.ready_line = first_line(report[0], 20000);
  ::close(report[0]);
  // Reaps the starter, so its death is certain before the caller begins to watch the server.
  waitpid(starter, nullptr, 0);
  return orphan;
}

/// True when the server's output ends (so the server has ended) within the limit.
bool output_ends(int output, std::chrono::milliseconds limit) {
  // One deadline covers the whole wait, so output that keeps trickling in cannot extend it. With a
  // limit of 300 ms and some output after 100 ms, the next poll waits about 200 ms.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[256];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait_for_output{output, POLLIN, 0};
    // A remainder below one millisecond is cut to 0 and counts as expired.
    if (left.count() <= 0 || poll(&wait_for_output, 1, static_cast<int>(left.count())) <= 0) return false;
    // A closed pipe also wakes poll, and read then returns 0. Ordinary output is thrown away and
    // the wait goes on.
    if (::read(output, buffer, sizeof buffer) <= 0) return true;
  }
}

TEST(Transport, ReadyLineAndCleanExitOnSignal) {
  loopback::ReservedAddress reserved;
  ASSERT_FALSE(reserved.address().empty());
  // The reservation is released before the start because the server is told to listen on this very
  // address.
  reserved.release();
  ServerProcess server;
  ASSERT_TRUE(server.start({"--address", reserved.address()}));
  // No port is passed here, so 12301 is the port the server takes by default.
  EXPECT_EQ("listening on " + reserved.address() + ":12301", server.ready_line());
  EXPECT_EQ(0, server.stop());
}

TEST(Transport, AutoAddressIsARandomLoopbackAddressOfItsOwn) {
  ServerProcess first;
  ServerProcess second;
  ASSERT_TRUE(first.start({"--address", "auto"}));
  ASSERT_TRUE(second.start({"--address", "auto"}));
  // Both servers are running at this point, so the two addresses have to work at the same port
  // side by side.
  for (const ServerProcess* server : {&first, &second}) {
    EXPECT_EQ("listening on " + server->address() + ":12301", server->ready_line());
    in_addr parsed{};
    ASSERT_EQ(1, inet_pton(AF_INET, server->address().c_str(), &parsed)) << server->address();
    const uint32_t address = ntohl(parsed.s_addr);
    EXPECT_EQ(127u, address >> 24) << server->address();
    // None of the last three octets may be 0 or 255, which also rules out the common 127.0.0.1.
    for (int shift : {16, 8, 0}) {
      EXPECT_NE(0u, (address >> shift) & 0xff) << server->address();
      EXPECT_NE(255u, (address >> shift) & 0xff) << server->address();
    }
    Connection c;
    ASSERT_TRUE(c.open(server->address()));
    EXPECT_EQ(200, c.exchange(storagecell_list()).code);
  }
  EXPECT_NE(first.address(), second.address());
}

TEST(Transport, AutoAddressGivesUpWhenThePortIsTakenEverywhere) {
  // A listener on every address at one port leaves no loopback address free there.
  int everywhere = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed address and port mean every local address and a port of the kernel's choosing;
  // getsockname below fills in the port that was chosen.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  socklen_t length = sizeof any;
  ASSERT_EQ(0, ::bind(everywhere, reinterpret_cast<const sockaddr*>(&any), sizeof any));
  ASSERT_EQ(0, ::listen(everywhere, 1));
  ASSERT_EQ(0, getsockname(everywhere, reinterpret_cast<sockaddr*>(&any), &length));
  const std::string port = std::to_string(ntohs(any.sin_port));
  // The listener stays open until the server has exited, since closing it earlier would free the
  // port for one of the server's tries.
  auto [status, errors] = run_to_exit({"--address", "auto", "--port", port});
  ::close(everywhere);
  EXPECT_EQ(2, status);
  EXPECT_EQ("helmgate-sim: cannot listen on a loopback address at port " + port +
                ": 64 random addresses were taken\n",
            errors);
}

TEST(Transport, ExitWithParentEndsTheServerWithTheProcessThatStartedIt) {
  Orphan orphan = start_from_a_parent_that_ends({"--address", "auto", "--exit-with-parent"});
  ASSERT_GE(orphan.output, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // also shows that the server did come up; otherwise one that failed at once would pass the next
  // check.
  EXPECT_EQ(0u, orphan.ready_line.rfind("listening on ", 0)) << orphan.ready_line;
  EXPECT_TRUE(output_ends(orphan.output, std::chrono::seconds(10))) << orphan.ready_line;
  // Removes a server that ignored its parent's end, so that a failing test leaves no process
  // behind.
  if (orphan.pid > 0) kill(orphan.pid, SIGKILL);
  ::close(orphan.output);
}

TEST(Transport, WithoutExitWithParentTheServerOutlivesItsStarter) {
  Orphan orphan = start_from_a_parent_that_ends({"--address", "auto"});
  ASSERT_GE(orphan.output, 0);
  // Asserted rather than expected, because this pid is signalled further down.
  ASSERT_GT(orphan.pid, 0);
  const std::string prefix = "listening on ";
  ASSERT_EQ(0u, orphan.ready_line.rfind(prefix, 0)) << orphan.ready_line;
  const std::string address =
      orphan.ready_line.substr(prefix.size(), orphan.ready_line.rfind(':') - prefix.size());
  // The starter is already reaped, so 300 ms of open output show that the server did not follow
  // it.
  EXPECT_FALSE(output_ends(orphan.output, std::chrono::milliseconds(300)));
  Connection c;
  EXPECT_TRUE(c.open(address));
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
  kill(orphan.pid, SIGTERM);
  // The server is not a child of this process, so its exit status cannot be collected with
  // waitpid; the closed pipe has to do as proof.
  EXPECT_TRUE(output_ends(orphan.output, std::chrono::seconds(10)));
  ::close(orphan.output);
}

TEST(Transport, InterruptStopsTheServerToo) {
  ServerProcess server;
  ASSERT_TRUE(server.start({}));
  EXPECT_EQ(0, server.interrupt());
}

TEST(Transport, AnswerToTheProgramsExactRequestIsFramedAsItExpects) {
  ServerProcess server;
  ASSERT_TRUE(server.start({}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  HttpAnswer answer = c.exchange(storagecell_list());
  ASSERT_TRUE(answer.complete);
  EXPECT_EQ(200, answer.code);
  // The declaration is in the first piece, the body starts with it, and Content-Length counts from it.
  EXPECT_NE(std::string::npos, answer.first_piece.find("<?xml version"));
  EXPECT_EQ(0u, answer.body.find("<?xml version"));
  EXPECT_NE(std::string::npos, answer.head.find("Content-Length: " + std::to_string(answer.body.size())));
  std::optional<std::string> payload = payload_of(answer.body);
  ASSERT_TRUE(payload);
  BridgeAnswer list;
  ASSERT_TRUE(read_bridge_answer(*payload, list)) << list.error;
  EXPECT_EQ("0", list.status);
  // A server started without arguments lists three storage cells.
  EXPECT_EQ(3u, list.objects.size());
}

TEST(Transport, OneConnectionServesEveryRequestOfARun) {
  ServerProcess server;
  ASSERT_TRUE(server.start({}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  for (int i = 0; i < 20; ++i) {
    HttpAnswer answer = c.exchange(storagecell_list());
    ASSERT_TRUE(answer.complete) << "request " << i;
    EXPECT_EQ(200, answer.code);
  }
  // The connection must also stay open after the last answer, not merely between requests.
  EXPECT_FALSE(c.closed_by_peer(std::chrono::milliseconds(200)));
}

TEST(Transport, RefusedCredentialsGet401WithoutXml) {
  ServerProcess server;
  // The demo user still works at the end of this test, so --user adds an account beside it and
  // does not replace it.
  ASSERT_TRUE(server.start({"--user", "ops:s3cret"}));
  struct Case {
    const char* what;
    // Carries its own line feed, so an empty string drops the whole header from the request.
    std::string authorization_line;
  };
  const Case cases[] = {
      {"wrong password", "Authorization: Basic " + basic_credential(kDemoUser, "wrong") + "\n"},
      {"unknown user", "Authorization: Basic " + basic_credential("nobody", kDemoPassword) + "\n"},
      {"password instead of its hash",
       "Authorization: Basic " + std::string("ZGVtbzpoZWxtZ2F0ZS1kZW1v") + "\n"},
      {"lower-case hash",
       "Authorization: Basic " + std::string("ZGVtbzphNzNhYzE1ZjE2YjY5MzI3N2RlOGE0NzdiNzk3YzE3Nw==") + "\n"},
      {"no credential at all", "Authorization: Basic \n"},
      {"no header", ""},
  };
  for (const Case& c : cases) {
    Connection conn;
    ASSERT_TRUE(conn.open(server.address()));
    std::string body = transport_body(storagecell_list());
    // Put together by hand so that the authorization line can be malformed or absent. The lines
    // end in a bare line feed, and Content-Length is taken from the wrapped body.
    std::string request =
        "POST /qnbridge HTTP/1.1\nHost:mgr:12301\nUser-Agent: SoapClient 1.0\n" + c.authorization_line +
        "Content-Type:text/xml; charset=utf-8\nContent-Length:" + std::to_string(body.size()) + "\n\n" + body;
    ASSERT_TRUE(conn.send_raw(request));
    HttpAnswer answer = conn.read_answer();
    EXPECT_EQ(401, answer.code) << c.what;
    EXPECT_NE(std::string::npos, answer.body.find("Unauthorized")) << c.what;
    EXPECT_EQ(std::string::npos, (answer.head + answer.body).find("<?xml")) << c.what;
  }
  Connection ok;
  ASSERT_TRUE(ok.open(server.address()));
  EXPECT_EQ(200, ok.exchange(storagecell_list(), "ops", "s3cret").code);
  EXPECT_EQ(200, ok.exchange(storagecell_list()).code);
}

TEST(Transport, CurlSmokeTest) {
  ServerProcess server;
  ASSERT_TRUE(server.start({}));
  TempDir dir;
  write_file(dir.file("body.xml"), transport_body(storagecell_list()));
  auto curl = [&](const std::string& user, const std::string& password) {
    // The answer body goes to a file and curl is told to print just the status code, so its
    // standard output can be compared as it is. With --data-binary the body is sent unchanged,
    // line feeds included.
    std::string command = "curl -s -o " + dir.file("out") + " -w '%{http_code}' -H 'Authorization: Basic " +
                          basic_credential(user, password) +
                          "' -H 'Content-Type: text/xml; charset=utf-8' --data-binary @" +
                          dir.file("body.xml") + " http://" + server.address() + ":12301/qnbridge";
    std::string code;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[64];
      while (fgets(buffer, sizeof buffer, p))
        code += buffer;
      // Waits for curl to finish, so the output file is complete when it is read below. The second
      // call overwrites that file, which is why its text is returned as a copy.
      pclose(p);
    }
    return std::make_pair(code, read_file(dir.file("out")));
  };
  auto [good_code, good_body] = curl(kDemoUser, kDemoPassword);
  EXPECT_EQ("200", good_code);
  std::optional<std::string> payload = payload_of(good_body);
  ASSERT_TRUE(payload);
  EXPECT_NE(std::string::npos, payload->find("<objectname>Lisbon</objectname>"));
  auto [bad_code, bad_body] = curl(kDemoUser, "not-the-password");
  EXPECT_EQ("401", bad_code);
  EXPECT_NE(std::string::npos, bad_body.find("Unauthorized"));
}

TEST(Transport, BodiesWithoutAPayloadAreRefusedAfterTheCredential) {
  ServerProcess server;
  ASSERT_TRUE(server.start({}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  std::string body = "<soap:Envelope><soap:Body>nothing</soap:Body></soap:Envelope>";
  // The same unusable body is sent twice. A wrong credential gives 401 and a right one 400, so the
  // credential is judged first; the second exchange also needs the connection to survive the 401.
  ASSERT_TRUE(c.send_raw(http_request(body, basic_credential(kDemoUser, "wrong"), "mgr:12301")));
  EXPECT_EQ(401, c.read_answer().code);
  ASSERT_TRUE(c.send_raw(http_request(body, basic_credential(kDemoUser, kDemoPassword), "mgr:12301")));
  HttpAnswer refused = c.read_answer();
  EXPECT_EQ(400, refused.code);
  EXPECT_EQ(std::string::npos, refused.body.find("<?xml"));
}

TEST(Transport, PortZeroPicksAFreePort) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--port", "0"}));
  std::string line = server.ready_line();
  // The ready line must name the port really taken and not the 0 asked for: a line ending in
  // ":40123" gives 40123.
  int port = std::atoi(line.c_str() + line.rfind(':') + 1);
  EXPECT_GT(port, 0);
  Connection c;
  ASSERT_TRUE(c.open(server.address(), port));
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
}

TEST(Transport, LogRecordsEveryRequestInOrderWithoutCredentials) {
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--log", dir.file("log.jsonl")}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  // The local-administrator fall-back leaves the credential elements in the payload.
  std::string with_credentials =
      object_request("Get", "Element", {{"ID", ""}, {"UserPassword", "pw"}, {"UserName", "u"}});
  ASSERT_EQ(200, c.exchange(with_credentials).code);
  ASSERT_EQ(200, c.exchange(storagecell_list()).code);
  ASSERT_EQ(401, c.exchange(storagecell_list(), kDemoUser, "wrong").code);
  // The log is read only after the server has ended, so no line can still be on its way.
  server.stop();
  std::vector<nlohmann::json> lines;
  std::istringstream text(read_file(dir.file("log.jsonl")));
  for (std::string line; std::getline(text, line);)
    lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(1, lines[0]["seq"]);
  EXPECT_EQ("object", lines[0]["dialect"]);
  EXPECT_EQ("Get", lines[0]["operation"]);
  EXPECT_EQ("Element", lines[0]["type"]);
  // Both credential elements are gone, while the type is kept as a property behind the ID.
  EXPECT_EQ(nlohmann::json::parse(R"([["ID",""],["Type","Element"]])"), lines[0]["properties"]);
  EXPECT_EQ("bridge", lines[1]["dialect"]);
  EXPECT_EQ("4.00", lines[1]["version"]);
  EXPECT_EQ("getobjectlist", lines[1]["operation"]);
  EXPECT_EQ(0, lines[1]["status"]);
  EXPECT_EQ("unauthorized", lines[2]["answer"]);
  // The request's own hostip beside the address its connection came from.
  EXPECT_EQ(nullptr, lines[0]["hostip"]);
  EXPECT_EQ("192.0.2.1", lines[1]["hostip"]);
  for (const nlohmann::json& line : lines)
    EXPECT_EQ(c.local_address(), line["peer"]);
  // Searches the raw file, so the password would be found under whatever key it had been logged.
  EXPECT_EQ(std::string::npos, read_file(dir.file("log.jsonl")).find("pw"));
}

TEST(Transport, ConnectionsAreServedSideBySide) {
  ServerProcess server;
  ASSERT_TRUE(server.start({}));
  Connection first;
  Connection second;
  ASSERT_TRUE(first.open(server.address()));
  ASSERT_TRUE(second.open(server.address()));
  // Both connections stay open while requests alternate. A server that finished one connection
  // before turning to the next would leave the second waiting in the first round.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(200, first.exchange(storagecell_list()).code);
    EXPECT_EQ(200, second.exchange(storagecell_list()).code);
  }
}

TEST(Transport, LargeAnswerIsFramedAsOne) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--generate", "vdisks=3000"}));
  Connection c;
  ASSERT_TRUE(c.open(server.address()));
  BridgeAnswer systems;
  // A missing payload becomes an empty text, which then fails to parse and ends the test instead
  // of reading an empty optional.
  ASSERT_TRUE(read_bridge_answer(payload_of(c.exchange(storagecell_list()).body).value_or(""), systems));
  // The generated disks are looked up under the system named "Scale", whose id is taken from the
  // list and not assumed.
  std::string scale = systems.id_of("Scale");
  HttpAnswer answer = c.exchange(
      bridge_request("4.00", "getobjectlist", {{"scellid", scale}, {"objecttype", "virtualdisk"}}));
  ASSERT_TRUE(answer.complete);
  EXPECT_GT(answer.body.size(), 200000u);
  EXPECT_NE(std::string::npos, answer.first_piece.find("<?xml version"));
  EXPECT_NE(std::string::npos, answer.head.find("Content-Length: " + std::to_string(answer.body.size())));
  BridgeAnswer disks;
  ASSERT_TRUE(read_bridge_answer(payload_of(answer.body).value_or(""), disks)) << disks.error;
  EXPECT_EQ(3000u, disks.objects.size());
  // Nothing follows the announced end: the next answer starts clean.
  EXPECT_EQ(200, c.exchange(storagecell_list()).code);
}

TEST(Options, RefusedOptionsAndStatesExitWithTwo) {
  TempDir dir;
  // This text is well-formed JSON, so its refusal must come from checking the state it describes;
  // the other file already fails as JSON.
  write_file(dir.file("broken.json"), "{ \"systems\": [ {\"id\": \"\" } ] }");
  write_file(dir.file("notjson.json"), "systems:");
  // Covers values that are missing, values given to plain switches, and values out of range or
  // unreadable: 70000 exceeds the highest port, 65535, and 2-1 is a window that ends before it
  // starts.
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "http"},
      {"--port", "70000"},
      {"--address", "localhost"},
      {"--bogus"},
      {"--user", "nopassword"},
      {"--fault", "3:explode"},
      {"--fault", "2-1:close"},
      {"--save"},
      {"--exit-with-parent=yes"},
      {"--check-index=yes"},
      {"--state", dir.file("missing.json")},
      {"--state", dir.file("broken.json")},
      {"--state", dir.file("notjson.json")},
      {"--generate", "vdisks=many"},
      {"--log"},
  };
  for (const auto& args : cases) {
    auto [status, errors] = run_to_exit(args);
    EXPECT_EQ(2, status) << args[0];
    // Exactly one line feed means the refusal is a single line, without a usage text after it.
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
  }
}

}  // namespace
}  // namespace simtest
