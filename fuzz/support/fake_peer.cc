// These definitions take the place of the C library's connect, getaddrinfo and recv for every target linked
// with them: a manager address the input names must fail the way an unreachable manager does.

#include "support/fake_peer.h"

#include <errno.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "support/fuzz_support.h"

namespace fuzz {
namespace {

FakePeer* active_peer = nullptr;

}  // namespace

FakePeer::FakePeer(std::vector<std::string> answers) : answers_(std::move(answers)) {
  if (answers_.empty()) answers_.emplace_back();
  if (active_peer != nullptr) report_fault("two fake peers at once");
  active_peer = this;
}

FakePeer::~FakePeer() {
  active_peer = nullptr;
  for (int end : ends_)
    close(end);
}

int FakePeer::connect_to(int descriptor) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) report_fault("no socket pair");
  if (dup2(pair[0], descriptor) < 0) report_fault("cannot hand over the socket");
  close(pair[0]);
  // A descriptor the program closed and got again for a new connection starts afresh.
  std::erase_if(due_, [descriptor](const Due& due) { return due.descriptor == descriptor; });
  due_.push_back({descriptor, pair[1], ends_.size() % answers_.size()});
  ends_.push_back(pair[1]);
  return 0;
}

size_t FakePeer::receive_limit(int descriptor, size_t wanted) {
  const auto due = std::find_if(due_.begin(), due_.end(),
                                [descriptor](const Due& d) { return d.descriptor == descriptor; });
  if (due == due_.end()) return wanted;
  // The socket's buffer holds the whole answer, as the targets keep their inputs well below its size.
  const std::string& answer = answers_[due->answer];
  for (size_t at = 0; at < answer.size();) {
    const ssize_t written = write(due->end, answer.data() + at, answer.size() - at);
    if (written <= 0) report_fault("the fake peer could not send its answer");
    at += static_cast<size_t>(written);
  }
  shutdown(due->end, SHUT_WR);
  due_.erase(due);
  return split_ == 0 ? wanted : std::min(wanted, split_);
}

std::vector<std::string> FakePeer::received() {
  std::vector<std::string> texts;
  for (int end : ends_) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = recvfrom(end, buffer, sizeof buffer, MSG_DONTWAIT, nullptr, nullptr);
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace fuzz

extern "C" int connect(int descriptor, const struct sockaddr*, socklen_t) {
  if (fuzz::active_peer != nullptr) return fuzz::active_peer->connect_to(descriptor);
  errno = ECONNREFUSED;
  return -1;
}

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** result) {
  if (result != nullptr) *result = nullptr;
  return EAI_FAIL;
}

extern "C" ssize_t recv(int descriptor, void* buffer, size_t length, int flags) {
  if (fuzz::active_peer != nullptr) length = fuzz::active_peer->receive_limit(descriptor, length);
  return recvfrom(descriptor, buffer, length, flags, nullptr, nullptr);
}
