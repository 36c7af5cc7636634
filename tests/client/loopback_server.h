#pragma once
// A small management-server stand-in for the exchange tests: a thread on a random loopback address of its
// own that reads whole HTTP requests and answers each with the next scripted reply, byte for byte.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_support/loopback_address.h"

/// The port the library keeps alive and sends its fixed requests to.
inline constexpr uint16_t kTestPort = loopback::kManagerPort;

/// What the server does with one request.
struct ScriptedReply {
  std::vector<std::string> pieces;     // written one after another
  std::chrono::milliseconds delay{0};  // before the first piece
  std::chrono::milliseconds gap{20};   // between two pieces
  bool close_after = false;            // close the connection once the pieces are written
  bool silent = false;                 // read the request, never answer
  std::string endless;                 // after the pieces, written again and again until the client goes
};

/// An answer as the management server sends it: the inner answer escaped inside "xmlPayload".
std::string ServerAnswer(const std::string& inner);
/// The transport body of ServerAnswer, from the XML declaration on.
std::string ServerAnswerBody(const std::string& inner);

class LoopbackServer {
 public:
  /// Listens on port of a random loopback address.
  explicit LoopbackServer(std::vector<ScriptedReply> replies, uint16_t port = kTestPort);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool listening() const { return listener_ >= 0; }
  /// The address it listens on.
  const std::string& address() const { return address_; }
  /// The peer address of every connection accepted so far, in order.
  std::vector<std::string> peers() const;
  /// Connections accepted so far.
  int connections() const { return connections_; }
  /// Connections the client has closed so far (an endless answer's among them, once its write fails).
  int closed_by_client() const { return closed_by_client_; }
  /// Every whole request received, in order.
  std::vector<std::string> requests() const;
  /// Waits (bounded) until the client has closed at least count connections.
  bool WaitForClientCloses(int count) const;

 private:
  struct Peer {
    int descriptor;
    std::string pending;
  };
  void Serve();
  void Answer(Peer& peer, bool& keep);

  int listener_ = -1;
  std::string address_;
  std::vector<ScriptedReply> replies_;
  size_t next_reply_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> closed_by_client_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::string> peers_;
  std::thread thread_;
};
