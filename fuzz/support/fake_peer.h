#pragma once
// The network as the fuzz targets see it: no connection reaches anywhere, unless a FakePeer is set up;
// then every connect the program makes is given one end of a local socket pair whose other end sends the
// peer's bytes, and closes its sending side, when the program first receives on it (as a server answers
// after the request), so no receive ever waits.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// The server at the other end of every connection made while it lives (one at a time).
class FakePeer {
 public:
  /// Every connection receives `answer`, then the peer's close.
  explicit FakePeer(std::string answer) : FakePeer(std::vector<std::string>{std::move(answer)}) {}
  /// The connections receive the answers in turn, starting again after the last.
  explicit FakePeer(std::vector<std::string> answers);
  ~FakePeer();
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  /// The first receive of each connection hands over at most `bytes` (0: as much as asked for), so that the
  /// answer arrives split at that point.
  void split_first_receive(size_t bytes) { split_ = bytes; }
  /// How many connections the program made.
  size_t connections() const { return ends_.size(); }
  /// What the program sent on every connection so far, one text per connection.
  std::vector<std::string> received();

  /// Called by the stand-ins for connect and recv.
  int connect_to(int descriptor);
  size_t receive_limit(int descriptor, size_t wanted);

 private:
  std::vector<std::string> answers_;
  size_t split_ = 0;
  /// A connection whose first receive is still to come: the program's descriptor, the peer's end and the
  /// answer it sends.
  struct Due {
    int descriptor;
    int end;
    size_t answer;
  };
  /// The peer's ends.
  std::vector<int> ends_;
  std::vector<Due> due_;
};

}  // namespace fuzz
