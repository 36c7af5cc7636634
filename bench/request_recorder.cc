// Records the first whole HTTP request that arrives, so that a benchmark can replay exactly the bytes
// tolvix sends (headers and body) with another client.
//
//   request_recorder FILE
//
// Listens on port 12301 of a loopback address it picks at random where that port is free, prints
// "listening on ADDR:PORT", writes the first whole request (header lines ended by an empty line, then
// Content-Length bytes) to FILE and ends, closing the connection unanswered. It gives up after 20 seconds.

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "loopback_peer.h"
#include "whole_request.h"

namespace {

constexpr uint16_t kPort = loopback::kManagerPort;
constexpr std::chrono::seconds kLifetime(20);

using bench::Descriptor;
using bench::listen_on_random_loopback;

bool wait_readable(int descriptor, std::chrono::steady_clock::time_point deadline) {
  return bench::wait_for(descriptor, POLLIN, deadline);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: request_recorder FILE\n");
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLifetime;
  std::string address;
  const Descriptor listener(listen_on_random_loopback(address));
  if (listener.get() < 0) {
    std::fprintf(stderr, "request_recorder: found no free loopback address for port %u\n", kPort);
    return 1;
  }
  std::printf("listening on %s:%u\n", address.c_str(), kPort);
  std::fflush(stdout);

  if (!wait_readable(listener.get(), deadline)) {
    std::fprintf(stderr, "request_recorder: no connection within %lld seconds\n",
                 static_cast<long long>(kLifetime.count()));
    return 1;
  }
  const Descriptor peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  std::string received;
  char buffer[65536];
  std::optional<size_t> length;
  while (!(length = bench::whole_request(received))) {
    if (peer.get() < 0 || !wait_readable(peer.get(), deadline)) {
      std::fprintf(stderr, "request_recorder: no whole request arrived\n");
      return 1;
    }
    const ssize_t n = ::recv(peer.get(), buffer, sizeof buffer, 0);
    if (n <= 0) {
      std::fprintf(stderr, "request_recorder: the client closed before its request was whole\n");
      return 1;
    }
    received.append(buffer, static_cast<size_t>(n));
  }
  std::ofstream output(argv[1], std::ios::binary);
  output.write(received.data(), static_cast<std::streamsize>(*length));
  return output.good() ? 0 : 1;
}
