#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// The server stops by itself, whatever the test does.
constexpr std::chrono::seconds kLifetime(20);
// An endless answer ends all the same after this much.
constexpr size_t kMostEndlessBytes = size_t{1} << 30;

// Turns markup into plain text for an enclosing element: "<r/>" becomes "&lt;r/&gt;".
std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

/// Length of the whole request at the front of bytes, once it has arrived.
std::optional<size_t> WholeRequest(const std::string& bytes) {
  size_t header_end = bytes.find("\n\n");
  size_t separator = 2;
  size_t crlf = bytes.find("\r\n\r\n");
  // The earlier of the two kinds of empty line ends the header, so an empty line inside the body
  // cannot be taken for it.
  if (crlf != std::string::npos && (header_end == std::string::npos || crlf < header_end)) {
    header_end = crlf;
    separator = 4;
  }
  if (header_end == std::string::npos) return std::nullopt;
  size_t body = header_end + separator;
  size_t length = 0;
  // Only a field before the header's end counts; without one the length stays 0 and the request
  // ends at its empty line. The 15 skipped below is the length of "Content-Length:", and strtoul
  // passes over the blank after it.
  size_t field = bytes.find("Content-Length:");
  if (field != std::string::npos && field < header_end)
    length = std::strtoul(bytes.c_str() + field + 15, nullptr, 10);
  if (bytes.size() < body + length) return std::nullopt;
  return body + length;
}

/// False once the client has gone.
bool WriteAll(int descriptor, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ServerAnswerBody(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body><executeTextTransportResponse>"
         "<xmlPayload>" +
         Escape(inner) + "</xmlPayload></executeTextTransportResponse></soap:Body></soap:Envelope>";
}

// The length is counted after escaping, which makes the text longer: "<r/>" grows from 4 to 10
// bytes.
std::string ServerAnswer(const std::string& inner) {
  std::string body = ServerAnswerBody(inner);
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

LoopbackServer::LoopbackServer(std::vector<ScriptedReply> replies, uint16_t port)
    : replies_(std::move(replies)) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  address_ = loopback::bind_random_address(listener, port);
  if (address_.empty() || ::listen(listener, 8) != 0) {
    ::close(listener);
    return;
  }
  // Set only once listening works and before the thread starts, as Serve polls it. After a failure
  // no thread runs.
  listener_ = listener;
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  // Closing the listener before the join would pull the descriptor from under the polling thread.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackServer::peers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peers_;
}

bool LoopbackServer::WaitForClientCloses(int count) const {
  // Waits at most 200 times 10 ms, about two seconds.
  for (int i = 0; i < 200 && closed_by_client_ < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return closed_by_client_ >= count;
}

void LoopbackServer::Answer(Peer& peer, bool& keep) {
  if (next_reply_ >= replies_.size()) return;
  const ScriptedReply& reply = replies_[next_reply_++];
  if (reply.silent) return;
  std::this_thread::sleep_for(reply.delay);
  for (size_t i = 0; i < reply.pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(reply.gap);
    WriteAll(peer.descriptor, reply.pieces[i]);
  }
  if (!reply.endless.empty()) {
    for (size_t written = 0; written < kMostEndlessBytes && !stop_; written += reply.endless.size()) {
      if (!WriteAll(peer.descriptor, reply.endless)) {
        ++closed_by_client_;
        break;
      }
    }
    keep = false;
  }
  if (reply.close_after) keep = false;
}

void LoopbackServer::Serve() {
  std::vector<Peer> peers;
  auto deadline = std::chrono::steady_clock::now() + kLifetime;
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
    for (const Peer& peer : peers)
      waiting.push_back({peer.descriptor, POLLIN, 0});
    // The 20 ms limit lets the loop notice the stop flag when nothing arrives.
    if (::poll(waiting.data(), waiting.size(), 20) <= 0) continue;
    if (waiting[0].revents & POLLIN) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      int accepted = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
      if (accepted >= 0) {
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, dotted, sizeof dotted);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          peers_.push_back(dotted);
        }
        peers.push_back({accepted, {}});
        ++connections_;
      }
    }
    // Entry i belongs to peers[i - 1]. A connection accepted in this round sits at the end without
    // an entry and is first read in the next.
    for (size_t i = 1; i < waiting.size(); ++i) {
      if (!(waiting[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Peer& peer = peers[i - 1];
      char buffer[8192];
      ssize_t n = ::recv(peer.descriptor, buffer, sizeof buffer, 0);
      bool keep = n > 0;
      if (n <= 0) ++closed_by_client_;
      if (n > 0) peer.pending.append(buffer, static_cast<size_t>(n));
      // One receive can complete several requests; a reply that closes the connection leaves the
      // remaining ones unread.
      while (keep) {
        std::optional<size_t> whole = WholeRequest(peer.pending);
        if (!whole) break;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Recorded before the answer goes out, so a client holding its answer can rely on
          // finding the request here.
          requests_.push_back(peer.pending.substr(0, *whole));
        }
        peer.pending.erase(0, *whole);
        Answer(peer, keep);
      }
      if (!keep) {
        ::close(peer.descriptor);
        // Only marked here and removed after the loop, since erasing now would shift the indices
        // that pair peers with poll entries.
        peer.descriptor = -1;
      }
    }
    std::erase_if(peers, [](const Peer& peer) { return peer.descriptor < 0; });
  }
  for (const Peer& peer : peers)
    ::close(peer.descriptor);
}
