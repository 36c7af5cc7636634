#pragma once
// What the benchmarks' own servers share: a descriptor that closes itself, a listening socket on port
// 12301 of a random loopback address, and waits bounded by a deadline.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "test_support/loopback_address.h"

namespace bench {

/// Closes the descriptor it holds.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

/// A listening socket on port 12301 of a random loopback address, or -1.
inline int listen_on_random_loopback(std::string& address) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  address = loopback::bind_random_address(listener, loopback::kManagerPort);
  if (address.empty() || ::listen(listener, 1) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

inline int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

/// Waits until the descriptor is ready for `events` or the deadline passes.
inline bool wait_for(int descriptor, short events, std::chrono::steady_clock::time_point deadline) {
  pollfd waiting{descriptor, events, 0};
  int ready;
  do {
    ready = ::poll(&waiting, 1, milliseconds_left(deadline));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace bench
