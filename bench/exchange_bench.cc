// Cost of one exchange with the management server, against a loopback server that answers at once:
// the client library on its kept-alive connection, and curl doing the same POSTs on one connection.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/emclientapi.h"
#include "client/transport.h"
#include "test_support/loopback_address.h"
#include "whole_request.h"

using namespace tolvix;

// Times one request and its answer over loopback in three ways: through the client library with an
// immediate answer, through the library with an answer held back 20 ms, and through a spawned curl
// process. Each benchmark starts its own AnsweringServer, whose thread runs beside the timed loop
// and sends the same canned answer whatever was asked. The request carries the server's random
// address, so the server has to be listening before the request is composed.
extern char** environ;

namespace {

constexpr uint16_t kPort = loopback::kManagerPort;
// Spreads the cost of starting curl over many requests: 10 ms of start-up adds 5 µs to each of
// 2,000.
constexpr int kCurlRequests = 2000;

std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text)
    escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return escaped;
}

/// A typical answer: a small object list, escaped inside the transport envelope.
std::string CannedAnswer() {
  std::string inner = "<Envelope><Header><version>3.2</version></Header><Body><statuscode>0</statuscode>";
  for (int i = 0; i < 8; ++i) {
    inner += "<object><objectid>0000000000000000000000000000000000000" + std::to_string(100 + i) +
             "</objectid><objectname>\\Virtual Disks\\db" + std::to_string(i) +
             "\\ACTIVE</objectname></object>";
  }
  inner += "</Body></Envelope>";
  std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body><r><xmlPayload>" +
                     Escape(inner) + "</xmlPayload></r></soap:Body></soap:Envelope>";
  // The length is taken after escaping, since it must count the bytes actually sent; on a
  // kept-alive connection it is what marks the end of the answer.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

/// A bridge request as the request layer composes it.
std::string BridgeRequest(const std::string& address) {
  return "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:" + address +
         ":12301\nContent-Type: text/SOAP\nContent-Length: 0400\n"
         "SOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n\n"
         "<Envelope "
         "xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4'>\n<Header>\n<version>4.00</version>\n"
         "</Header>\n<Body>\n<username>admin</username>\n<userpassword>s3cret</userpassword>\n"
         "<NsaServerOperation>\n<getobjectlist>\n<scellid>0123456789ABCDEF0123456789ABCDEF01234567</"
         "scellid>\n"
         "<objecttype>virtualdisk</objecttype>\n</getobjectlist>\n</NsaServerOperation>\n</Body>\n</"
         "Envelope>\n";
}

/// Answers every whole request at once (after an optional delay) on every connection it accepts; listens
/// on a random loopback address of its own.
class AnsweringServer {
 public:
  explicit AnsweringServer(std::chrono::milliseconds delay) : answer_(CannedAnswer()), delay_(delay) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ >= 0) address_ = loopback::bind_random_address(listener_, kPort);
    // A failure leaves listener_ at -1 and no thread running, which listening() reports and the
    // destructor copes with.
    if (address_.empty() || ::listen(listener_, 16) != 0) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~AnsweringServer() {
    // The thread notices the flag at its next pass, about 50 ms later at most when idle. The
    // listener is closed after the join, because Serve() polls it until then.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  bool listening() const { return listener_ >= 0; }
  const std::string& address() const { return address_; }
  int connections() const { return connections_; }

 private:
  struct Peer {
    int descriptor;
    std::string pending;
  };

  // One thread serves all connections. Slot 0 of the poll set is the listener and slot i belongs
  // to peers[i - 1]; the set is rebuilt on each pass, so that mapping has to hold until the pass
  // ends.
  void Serve() {
    std::vector<Peer> peers;
    char buffer[65536];
    while (!stop_) {
      std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
      for (const Peer& peer : peers)
        waiting.push_back({peer.descriptor, POLLIN, 0});
      // The 50 ms limit lets the loop look at stop_ even when nothing arrives.
      if (::poll(waiting.data(), waiting.size(), 50) <= 0) continue;
      if (waiting[0].revents & POLLIN) {
        int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
          int yes = 1;
          ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
          // Appended at the end, so the slots of older peers keep their numbers; the newcomer has
          // no slot yet and is read on a later pass.
          peers.push_back({accepted, {}});
          ++connections_;
        }
      }
      for (size_t i = 1; i < waiting.size(); ++i) {
        if (!(waiting[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Peer& peer = peers[i - 1];
        ssize_t n = ::recv(peer.descriptor, buffer, sizeof buffer, 0);
        if (n <= 0) {
          ::close(peer.descriptor);
          // Marked here and erased after the loop; erasing now would shift the peers behind it
          // away from their slots.
          peer.descriptor = -1;
          continue;
        }
        peer.pending.append(buffer, static_cast<size_t>(n));
        // One read may bring part of a request or several at once, so bytes gather in pending, and
        // each complete request is cut off the front and answered.
        while (std::optional<size_t> whole = bench::whole_request(peer.pending)) {
          peer.pending.erase(0, *whole);
          if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
          ::send(peer.descriptor, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        }
      }
      std::erase_if(peers, [](const Peer& peer) { return peer.descriptor < 0; });
    }
    for (const Peer& peer : peers)
      ::close(peer.descriptor);
  }

  std::string answer_;
  std::chrono::milliseconds delay_;
  int listener_ = -1;
  std::string address_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

void BM_Exchange(benchmark::State& state) {
  AnsweringServer server(std::chrono::milliseconds(0));
  if (!server.listening()) return state.SkipWithError("cannot listen on a loopback address at port 12301");
  EMClientAPITNGSetWaitForever(1);
  std::string request = BridgeRequest(server.address());
  for (auto _ : state) {
    std::unique_ptr<char[]> answer;
    int32_t length = 0;
    if (EMClientAPITNGSendCommand(request.c_str(), answer, length, 0) !=
        EMClientAPIError::EMCLIENTAPI_SUCCESS) {
      return state.SkipWithError("exchange failed");
    }
    benchmark::DoNotOptimize(answer.get());
  }
  EMClientAPITNGCloseIdleConnections();
  // Stays at 1 when the whole run shared one connection; each run has a server, and so a count, of
  // its own.
  state.counters["connections"] = server.connections();
}
// Wall-clock time is what counts: the CPU time of this thread would leave out the wait for the
// server thread.
BENCHMARK(BM_Exchange)->UseRealTime();

// An answer that arrives 20 ms after the request is read 20 ms after it, not at the next poll slice.
void BM_ExchangeAnswerAfter20ms(benchmark::State& state) {
  AnsweringServer server(std::chrono::milliseconds(20));
  if (!server.listening()) return state.SkipWithError("cannot listen on a loopback address at port 12301");
  EMClientAPITNGSetWaitForever(1);
  std::string request = BridgeRequest(server.address());
  for (auto _ : state) {
    std::unique_ptr<char[]> answer;
    int32_t length = 0;
    if (EMClientAPITNGSendCommand(request.c_str(), answer, length, 0) !=
        EMClientAPIError::EMCLIENTAPI_SUCCESS) {
      return state.SkipWithError("exchange failed");
    }
  }
  EMClientAPITNGCloseIdleConnections();
}
BENCHMARK(BM_ExchangeAnswerAfter20ms)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// Runs curl over kCurlRequests URLs on one command line (one kept-alive connection); false when it failed.
bool RunCurl(const std::vector<std::string>& arguments) {
  // The pointers refer into arguments, which therefore has to stay unchanged until the spawn; the
  // cast is needed because posix_spawnp() takes char* entries.
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// curl POSTs the very request the library sends (same headers, same body) to the same server.
void BM_CurlKeepAlive(benchmark::State& state) {
  AnsweringServer server(std::chrono::milliseconds(0));
  if (!server.listening()) return state.SkipWithError("cannot listen on a loopback address at port 12301");
  SMessage request(BridgeRequest(server.address()).c_str());
  SMessage wrapped;
  // The request has no "<hostip>": the local address is never asked for.
  WrapTextTransport(request, std::nullopt, wrapped);
  std::string text = wrapped.Text();
  // Skips the two newlines that end the headers. The authorization line below is likewise cut out
  // without its newline, since curl ends header lines itself.
  std::string body = text.substr(text.find("\n\n") + 2);
  std::string authorization = text.substr(text.find("Authorization: "));
  authorization = authorization.substr(0, authorization.find('\n'));
  std::string body_file = "/tmp/tolvix-exchange-bench-body-" + std::to_string(getpid());
  if (FILE* file = std::fopen(body_file.c_str(), "wb")) {
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
  }
  // --data-binary sends the file byte for byte, where -d would drop its newlines. A header given
  // with nothing after the colon, as Expect and Accept are, removes the one curl would add. curl
  // itself expands [1-2000] in the URL into 2,000 requests that differ in the query string alone.
  std::vector<std::string> arguments = {
      "curl",
      "-s",
      "--data-binary",
      "@" + body_file,
      "-H",
      "User-Agent: SoapClient 1.0",
      "-H",
      authorization,
      "-H",
      "Content-Type:text/xml; charset=utf-8",
      "-H",
      "SOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3/executeTextTransport\"",
      "-H",
      "Expect:",
      "-H",
      "Accept:",
      "http://" + server.address() + ":12301/qnbridge?[1-" + std::to_string(kCurlRequests) + "]"};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!RunCurl(arguments)) {
      std::remove(body_file.c_str());
      return state.SkipWithError("curl failed or is not installed");
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // One iteration is a whole curl run, so its time is divided to get the cost per request: 0.2 s
    // becomes 100 µs.
    state.SetIterationTime(elapsed.count() / kCurlRequests);
  }
  std::remove(body_file.c_str());
  // Each of the three iterations starts a new curl, so 3 here means one connection per run.
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_CurlKeepAlive)->UseManualTime()->Iterations(3);

}  // namespace
