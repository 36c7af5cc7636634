// A management server stand-in whose answers never end, for the benchmark of the bound on an answer.
//
//   endless_peer lying-length|endless-chunks|system-list
//
// Listens on port 12301 of a loopback address it picks at random where that port is free and prints
// "listening on ADDR:PORT". To every request on every connection it answers, depending on its argument:
//   lying-length    "Content-Length: 99999999999", then blocks of 64 KiB without end;
//   endless-chunks  the chunked transfer coding, then chunks of 64 KiB without end;
//   system-list     one short version 4.00 list of a system "Lisbon", with its length (the yardstick).
// An endless answer ends when the client closes its connection, after 4 GiB, or at the end of the peer's
// life: it ends by itself after 60 seconds, or on SIGTERM.

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "loopback_peer.h"
#include "whole_request.h"

namespace {

constexpr std::chrono::seconds kLifetime(60);
constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kMostBytes = size_t{4} << 30;

enum class Answer { kLyingLength, kEndlessChunks, kSystemList };

/// Writes all of bytes; false once the client has gone or the peer's life is over.
bool write_all(int descriptor, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!bench::wait_for(descriptor, POLLOUT, deadline)) return false;
    const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::string system_list_answer() {
  const std::string inner =
      "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse><object><objectid>"
      "4508100000000000000000000000000000000001</objectid><objectname>Lisbon</objectname></object>"
      "</NsaServerOperationResponse></Body></Envelope>";
  std::string escaped;
  for (char c : inner)
    escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><xmlPayload>" + escaped + "</xmlPayload></r>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

/// Answers one request; false when the connection is done with.
bool answer(int descriptor, Answer kind, std::chrono::steady_clock::time_point deadline) {
  if (kind == Answer::kSystemList) return write_all(descriptor, system_list_answer(), deadline);
  const std::string block(kBlockSize, 'x');
  std::string start;
  std::string repeated;
  if (kind == Answer::kLyingLength) {
    start =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 99999999999\r\n\r\n"
        "<?xml version=\"1.0\"?><r><xmlPayload>";
    repeated = block;
  } else {
    start = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", block.size());
    repeated = size + block + "\r\n";
  }
  if (!write_all(descriptor, start, deadline)) return false;
  for (size_t written = 0; written < kMostBytes; written += repeated.size()) {
    if (!write_all(descriptor, repeated, deadline)) return false;
  }
  return false;
}

/// Reads and answers the requests of one connection until it is done with.
void serve(int descriptor, Answer kind, std::chrono::steady_clock::time_point deadline) {
  std::string received;
  char buffer[65536];
  for (;;) {
    std::optional<size_t> length;
    while (!(length = bench::whole_request(received))) {
      if (!bench::wait_for(descriptor, POLLIN, deadline)) return;
      const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
    }
    received.erase(0, *length);
    if (!answer(descriptor, kind, deadline)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Answer> kind;
  if (argc == 2 && std::strcmp(argv[1], "lying-length") == 0) kind = Answer::kLyingLength;
  if (argc == 2 && std::strcmp(argv[1], "endless-chunks") == 0) kind = Answer::kEndlessChunks;
  if (argc == 2 && std::strcmp(argv[1], "system-list") == 0) kind = Answer::kSystemList;
  if (!kind) {
    std::fprintf(stderr, "usage: endless_peer lying-length|endless-chunks|system-list\n");
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLifetime;
  std::string address;
  const bench::Descriptor listener(bench::listen_on_random_loopback(address));
  if (listener.get() < 0) {
    std::fprintf(stderr, "endless_peer: found no free loopback address for port %u\n",
                 loopback::kManagerPort);
    return 1;
  }
  std::printf("listening on %s:%u\n", address.c_str(), loopback::kManagerPort);
  std::fflush(stdout);
  while (bench::wait_for(listener.get(), POLLIN, deadline)) {
    const bench::Descriptor peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (peer.get() >= 0) serve(peer.get(), *kind, deadline);
  }
  return 0;
}
