#pragma once
// helmgate-sim's element manager in process, for the targets of the server's own readers and as the
// management server behind a fuzzed session.

#include <string>
#include <utility>

#include "element_manager.h"
#include "model.h"

namespace fuzz {

/// A version 4.00 request for the list of storage systems, as the program's record of it.
inline constexpr char kListStorageSystems[] =
    "POST /qnbridge HTTP/1.1\n\n<Envelope><Header><version>4.00</version></Header><Body>"
    "<NsaServerOperation><getobjectlist><objecttype>storagecell</objecttype></getobjectlist>"
    "</NsaServerOperation></Body></Envelope>";

/// The demo state of helmgate-sim, read once per process; every caller gets a copy of its own.
sim::Manager demo_manager();

/// The element manager of a model, answering whole HTTP requests as the server does: the body's payload
/// unwrapped and read, answered from the model, which the request may change.
class SimPeer {
 public:
  explicit SimPeer(sim::Manager manager) : manager_(std::move(manager)) {}
  SimPeer(const SimPeer&) = delete;
  SimPeer& operator=(const SimPeer&) = delete;

  /// The answer payload to a request as the program sends it; the client library's code, 0 for success.
  int answer(const char* request, std::string& payload);
  sim::Manager& manager() { return manager_; }
  /// After a request, the index of the model's objects must match one built afresh.
  void check_index() const;

 private:
  sim::Manager manager_;
  sim::ElementManager element_manager_{manager_};
};

}  // namespace fuzz
