#pragma once
// A small management-server stand-in for the exchange tests: a thread on a loopback address that reads
// whole HTTP requests and answers each with the next scripted reply, byte for byte.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Every test case listens on an address of its own: CTest runs the cases in parallel.
namespace test_address {
inline constexpr char kKeepAlive[] = "127.0.1.1";
inline constexpr char kOtherPort[] = "127.0.1.2";
inline constexpr char kFirstTarget[] = "127.0.1.3";
inline constexpr char kSecondTarget[] = "127.0.1.4";
inline constexpr char kSplitHeader[] = "127.0.1.5";
inline constexpr char kContentLength[] = "127.0.1.6";
inline constexpr char kNoContentLength[] = "127.0.1.7";
inline constexpr char kRefusals[] = "127.0.1.8";
inline constexpr char kClosedKeepAlive[] = "127.0.1.9";
inline constexpr char kSilent[] = "127.0.1.10";
inline constexpr char kWaitForever[] = "127.0.1.11";
inline constexpr char kRefused[] = "127.0.1.12";  // nobody listens here
inline constexpr char kRetries[] = "127.0.1.13";
inline constexpr char kTruncated[] = "127.0.1.14";
inline constexpr char kBrokenPipe[] = "127.0.1.15";
inline constexpr char kClosedAnswer[] = "127.0.1.16";
inline constexpr char kTrace[] = "127.0.1.17";
inline constexpr char kCloseIdle[] = "127.0.1.18";
inline constexpr char kWireFormat[] = "127.0.1.19";
inline constexpr char kEmptyPort[] = "127.0.1.20";
inline constexpr char kEmVersion[] = "127.0.1.30";
inline constexpr char kObjectList[] = "127.0.1.31";
inline constexpr char kStartNamed[] = "127.0.1.33";
inline constexpr char kStartUnknownDisk[] = "127.0.1.34";
inline constexpr char kStop[] = "127.0.1.35";
inline constexpr char kSummary[] = "127.0.1.36";
inline constexpr char kEmVersionFailures[] = "127.0.1.37";
}  // namespace test_address

/// The port the library keeps alive and sends its fixed requests to.
inline constexpr uint16_t kTestPort = 12301;

/// What the server does with one request.
struct ScriptedReply {
  std::vector<std::string> pieces;     // written one after another
  std::chrono::milliseconds delay{0};  // before the first piece
  std::chrono::milliseconds gap{20};   // between two pieces
  bool close_after = false;            // close the connection once the pieces are written
  bool silent = false;                 // read the request, never answer
};

/// An answer as the management server sends it: the inner answer escaped inside "xmlPayload".
std::string ServerAnswer(const std::string& inner);
/// The transport body of ServerAnswer, from the XML declaration on.
std::string ServerAnswerBody(const std::string& inner);

class LoopbackServer {
 public:
  LoopbackServer(const char* address, uint16_t port, std::vector<ScriptedReply> replies);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool listening() const { return listener_ >= 0; }
  /// Connections accepted so far.
  int connections() const { return connections_; }
  /// Connections the client has closed so far.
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
  std::vector<ScriptedReply> replies_;
  size_t next_reply_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> closed_by_client_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
