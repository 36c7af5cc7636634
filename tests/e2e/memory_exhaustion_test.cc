// Memory exhaustion as the real program meets it, run under an address-space limit: an answer too large for
// the memory left fails its command inside the client library (302) and the run goes on; memory running out
// anywhere else ends the run on the fatal path, with what was printed before it still there.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/tolvix_process.h"
#include "test_support/answers.h"
#include "test_support/loopback_address.h"
#include "test_support/memory_limit.h"

namespace tolvix {

namespace {

using namespace e2e;

/// One answer of the peer: `head`, `filler` `repeats` times, then `tail`, as the body of an HTTP answer
/// that announces its whole length. Written piece by piece: the test never holds a large answer whole.
struct StreamedAnswer {
  std::string head;
  std::string filler;
  size_t repeats = 0;
  std::string tail;

  size_t size() const { return head.size() + filler.size() * repeats + tail.size(); }
};

// The transport call's answer around the inner answer, which the library also takes unescaped.
constexpr char kTransportHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body><executeTextTransportResponse>"
    "<xmlPayload>";
constexpr char kTransportTail[] = "</xmlPayload></executeTextTransportResponse></soap:Body></soap:Envelope>";

/// A management server stand-in on port 12301 of a loopback address of its own: it takes one connection
/// after another, reads one request on each and writes the next answer on it.
class StreamingPeer {
 public:
  explicit StreamingPeer(std::vector<StreamedAnswer> answers)
      : answers_(std::move(answers)), listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (listener_ < 0) return;
    address_ = loopback::bind_random_address(listener_, loopback::kManagerPort);
    if (address_.empty() || ::listen(listener_, 4) != 0) {
      address_.clear();
      return;
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~StreamingPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  StreamingPeer(const StreamingPeer&) = delete;
  StreamingPeer& operator=(const StreamingPeer&) = delete;

  /// The address it listens on; empty when it could not listen.
  const std::string& address() const { return address_; }

 private:
  /// Waits in short slices until the descriptor is ready for `events`; false once the peer stops.
  bool wait_for(int descriptor, short events) const {
    constexpr int kSliceMilliseconds = 100;
    while (!stop_) {
      pollfd entry{descriptor, events, 0};
      if (::poll(&entry, 1, kSliceMilliseconds) > 0) return true;
    }
    return false;
  }

  /// Reads until the whole request (header and announced body) has arrived; false when it never does.
  bool read_request(int connection) const {
    std::string request;
    char piece[4096];
    for (;;) {
      // The program ends its header lines with a bare line feed.
      const size_t header_end = request.find("\n\n");
      if (header_end != std::string::npos) {
        const size_t field = request.find("Content-Length:");
        const size_t body = field < header_end ? std::strtoul(request.c_str() + field + 15, nullptr, 10) : 0;
        if (request.size() >= header_end + 2 + body) return true;
      }
      if (!wait_for(connection, POLLIN)) return false;
      const ssize_t count = ::recv(connection, piece, sizeof piece, 0);
      if (count <= 0) return false;
      request.append(piece, static_cast<size_t>(count));
    }
  }

  /// Writes all of `bytes`; false once the client has gone or the peer stops.
  bool write_all(int connection, std::string_view bytes) const {
    while (!bytes.empty()) {
      if (!wait_for(connection, POLLOUT)) return false;
      const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  void write_answer(int connection, const StreamedAnswer& answer) const {
    constexpr size_t kBlockSize = 64 * 1024;
    const std::string header =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
        std::to_string(answer.size()) + "\r\n\r\n";
    if (!write_all(connection, header + answer.head)) return;
    const size_t per_block =
        answer.filler.empty() ? 1 : std::max<size_t>(1, kBlockSize / answer.filler.size());
    std::string block;
    for (size_t i = 0; i < per_block; ++i)
      block += answer.filler;
    for (size_t written = 0; written < answer.repeats; written += per_block) {
      const size_t count = std::min(per_block, answer.repeats - written);
      if (!write_all(connection, std::string_view(block).substr(0, count * answer.filler.size()))) return;
    }
    write_all(connection, answer.tail);
  }

  /// Waits until the client closes the connection, so that closing it here never drops an answer unread.
  void wait_for_close(int connection) const {
    char piece[4096];
    while (wait_for(connection, POLLIN) && ::recv(connection, piece, sizeof piece, 0) > 0) {
    }
  }

  void serve() {
    for (const StreamedAnswer& answer : answers_) {
      if (!wait_for(listener_, POLLIN)) return;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      if (read_request(connection)) {
        write_answer(connection, answer);
        wait_for_close(connection);
      }
      ::close(connection);
    }
  }

  std::vector<StreamedAnswer> answers_;
  int listener_;
  std::string address_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// A version 4.00 system list of these systems, whole in the head of the answer.
StreamedAnswer system_list(const std::vector<test_support::NamedObject>& systems) {
  return {kTransportHead + test_support::bridge_list(systems) + kTransportTail, "", 0, ""};
}

/// A transport answer of about `size` bytes that holds no answer at all: it fails long before it is
/// complete.
StreamedAnswer answer_of_size(size_t size) {
  const std::string filler(4096, 'x');
  const size_t repeats = (size - sizeof kTransportHead - sizeof kTransportTail) / filler.size();
  return {kTransportHead, filler, repeats, kTransportTail};
}

const std::string kLisbonId = "4508100000000000000000000000000000000001";

const std::string kAllocationFailed =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_ALLOCATION_ERROR : Error allocating buffer memory.\n";

/// The arguments that select the peer as manager and then run `commands`.
std::vector<std::string> on_manager(const StreamingPeer& peer, const std::vector<std::string>& commands) {
  std::vector<std::string> arguments = {kNoOptionWaits, select_manager(peer.address())};
  arguments.insert(arguments.end(), commands.begin(), commands.end());
  return arguments;
}

/// What the program prints up to the echo of the first of `commands`' output, for on_manager.
std::string manager_selected_at(const StreamingPeer& peer) {
  return std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) +
         select_manager_echo(peer.address());
}

class MemoryExhaustionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (memory_limit::kSanitized)
      GTEST_SKIP() << "the sanitizer build cannot run under an address-space limit";
  }
};

TEST_F(MemoryExhaustionTest, AnswerTooLargeForTheMemoryLeftFailsItsCommandAndTheRunGoesOn) {
  // The first connection gets an answer of 200 MB, within the bound on answers but beyond the memory the
  // program has under 150 MB of address space; the one the next command opens gets a short list.
  constexpr size_t kAddressSpace = 150 * memory_limit::kMegabyte;
  StreamingPeer peer({answer_of_size(200 * memory_limit::kMegabyte), system_list({{"Lisbon", kLisbonId}})});
  ASSERT_FALSE(peer.address().empty());
  const TolvixRun run = run_tolvix(on_manager(peer, {"LS SYSTEM", "LS SYSTEM"}), {}, {}, kAddressSpace);
  EXPECT_EQ(manager_selected_at(peer) + echo("NoSystemSelected", "LS SYSTEM") + kAllocationFailed +
                echo("NoSystemSelected", "LS SYSTEM") + "\nSystems available on this Manager:\n  Lisbon",
            run.output);
  EXPECT_EQ(0, run.exit_code);
}

TEST_F(MemoryExhaustionTest, MemoryRunningOutOutsideTheClientEndsTheRunOnTheFatalPath) {
  // A list of 60 MB fits the library's receive and unwrap buffers (twice its size) under 200 MB, but not
  // what the program builds from it: every object is a few nodes and tokens, each larger than its text.
  constexpr size_t kAddressSpace = 200 * memory_limit::kMegabyte;
  const std::string object = "<object><objectid>1</objectid><objectname>a</objectname></object>";
  const StreamedAnswer list{
      std::string(kTransportHead) + "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse>",
      object, 60 * memory_limit::kMegabyte / object.size(),
      "</NsaServerOperationResponse></Body></Envelope>" + std::string(kTransportTail)};
  StreamingPeer peer({list});
  ASSERT_FALSE(peer.address().empty());
  const TolvixRun run = run_tolvix(on_manager(peer, {"LS SYSTEM", "LS SYSTEM"}), {}, {}, kAddressSpace);

  // The size of the request that failed depends on where the memory ran out.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(run.output, size, std::regex("Could not allocate ([0-9]+) bytes")))
      << run.output;
  EXPECT_EQ(manager_selected_at(peer) + echo("NoSystemSelected", "LS SYSTEM") +
                "\nError: Could not allocate " + size[1].str() +
                " bytes for Drovex use in module operator new, line 0\n\nPress return to exit",
            run.output);
  EXPECT_EQ(1, run.exit_code);
}

TEST_F(MemoryExhaustionTest, UnderJsonOutputTheFatalPathFirstWritesTheObjectOfTheCommandItEnds) {
  constexpr size_t kAddressSpace = 200 * memory_limit::kMegabyte;
  const std::string object = "<object><objectid>1</objectid><objectname>a</objectname></object>";
  const StreamedAnswer list{
      std::string(kTransportHead) + "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse>",
      object, 60 * memory_limit::kMegabyte / object.size(),
      "</NsaServerOperationResponse></Body></Envelope>" + std::string(kTransportTail)};
  StreamingPeer peer({list});
  ASSERT_FALSE(peer.address().empty());
  std::vector<std::string> arguments = {"--output", "json"};
  for (const std::string& argument : on_manager(peer, {"LS SYSTEM", "LS SYSTEM"}))
    arguments.push_back(argument);
  const TolvixRun run = run_tolvix(arguments, {}, {}, kAddressSpace);

  // Standard output has the objects alone: the fatal message is on standard error.
  const std::string ended = "{\"command\":\"LS SYSTEM\",\"ok\":false,\"fatal\":true,\"warnings\":[],";
  EXPECT_NE(std::string::npos, run.output.find("\n" + ended)) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("Could not allocate"));
  EXPECT_EQ('\n', run.output.back());
  EXPECT_EQ(1, run.exit_code);
}

}  // namespace

}  // namespace tolvix
