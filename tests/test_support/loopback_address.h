#pragma once
// Loopback addresses of a test's own, picked at random from 127.0.0.0/8, so that two checkouts' suites run
// side by side on one machine; and an address reserved where nobody listens, for connects that must be
// refused or for a server a test starts later on an address it knows in advance.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

namespace loopback {

/// The port of the element manager, where the tests' servers listen.
inline constexpr uint16_t kManagerPort = 12301;

/// A random 127.x.y.z with no octet 0 or 255 (so never 127.0.0.1).
inline std::string random_address() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> octet(1, 254);
  return "127." + std::to_string(octet(generator)) + "." + std::to_string(octet(generator)) + "." +
         std::to_string(octet(generator));
}

/// Binds the socket to port of a random loopback address where that port is free and returns the address;
/// empty when every try failed.
inline std::string bind_random_address(int descriptor, uint16_t port) {
  // Two picks collide rarely (some 16 million addresses): a few tries are plenty.
  constexpr int kTries = 64;
  for (int i = 0; i < kTries; ++i) {
    const std::string address = random_address();
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0) return address;
    if (errno != EADDRINUSE) return "";
  }
  return "";
}

/// A random loopback address with its port held by a socket that is bound and does not listen: a connect
/// there is refused, and no other server can listen there, until release().
class ReservedAddress {
 public:
  explicit ReservedAddress(uint16_t port = kManagerPort)
      : descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Without SO_REUSEADDR, so that a server binding with it cannot share the port.
    if (descriptor_ >= 0) address_ = bind_random_address(descriptor_, port);
  }
  ~ReservedAddress() { release(); }
  ReservedAddress(const ReservedAddress&) = delete;
  ReservedAddress& operator=(const ReservedAddress&) = delete;

  /// The reserved address; empty when none could be had.
  const std::string& address() const { return address_; }
  /// Lets the port go, just before a server is started there; a socket that never listened leaves nothing
  /// behind that would block the bind.
  void release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
  std::string address_;
};

}  // namespace loopback
