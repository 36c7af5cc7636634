#pragma once
// helmgate-sim as the end-to-end tests run it: on port 12301 of a random loopback address of its own, with
// a request log in a scratch folder of its own, stopped when the test is done (and ending by itself when
// the test process ends); and the logged requests in the form the tests compare them.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/loopback_address.h"
#include "test_support/scratch_folder.h"

namespace e2e {

/// The path of a state document in tests/e2e/data/.
std::string state_file(const std::string& name);

/// helmgate-sim on port 12301; stopped, and its scratch folder removed, when the object goes.
class SimServer {
 public:
  /// Starts the server on a loopback address it picks itself, with `options` on its command line after the
  /// address and the port (the request log follows them), and waits for its first line, which names the
  /// address. The scratch folder is /tmp/`scratch_name`-XXXXXX.
  explicit SimServer(const std::vector<std::string>& options = {},
                     const std::string& scratch_name = "tolvix-sim");
  /// The same on the reserved address, released just before the server starts: for a test that needs to
  /// know the address before the server runs.
  SimServer(loopback::ReservedAddress& reserved, const std::vector<std::string>& options = {},
            const std::string& scratch_name = "tolvix-sim");
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  /// True once the server said it listens on its address and port 12301.
  bool ready() const { return !address_.empty() && ready_line_ == "listening on " + address_ + ":12301"; }
  /// The server's first line, for the message of a failed start.
  const std::string& ready_line() const { return ready_line_; }
  /// The address the server listens on (empty when it did not start).
  const std::string& address() const { return address_; }
  /// The test's scratch folder, for scripts and the program's working directory.
  const std::string& scratch() const { return scratch_.path(); }
  /// A file in the scratch folder.
  std::string scratch_file(const std::string& name) const { return scratch_.file(name); }

  /// Every request the server received so far, one logged line each.
  std::vector<std::string> requests() const;
  /// The logged operation, type and properties of every request: what the program sent, without the
  /// server's sequence numbers and verdicts.
  std::vector<std::string> sent() const;
  /// The operation and type (or bridge object type) of every request, apart by a blank.
  std::vector<std::string> operations() const;
  /// The logged "hostip" (empty when the request had none) and the peer address of every request, apart
  /// by " from ".
  std::vector<std::string> senders() const;
  /// What the program sent and how the server answered, per request: the logged operation, type and
  /// properties as sent gives them, then " -> " and the verdict ("ok", "fault close", ...).
  std::vector<std::string> exchanges() const;

 private:
  /// Starts the server listening on `address_word` ("auto" or a dotted address).
  void start(const std::string& address_word, const std::vector<std::string>& options);
  void read_ready_line();

  ScratchFolder scratch_;
  std::string address_;
  std::string log_;
  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string ready_line_;
};

using LoggedProperties = std::vector<std::pair<std::string, std::string>>;

/// A text as the request log writes it inside its JSON strings.
std::string json_text(const std::string& text);

/// The logged form of a request's operation, type and properties, as SimServer::sent gives it.
std::string logged(const std::string& operation, const std::string& type, const LoggedProperties& properties);

/// An object-interface list of the system's objects of the type.
inline std::string logged_list(const std::string& system_id, const std::string& type) {
  return logged("Get", type, {{"ID", ""}, {"ElementID", system_id}, {"Type", type}});
}

/// A bridge list of the system's objects of the bridge type.
inline std::string logged_bridge_list(const std::string& system_id, const std::string& bridge_type) {
  return logged("getobjectlist", bridge_type, {{"scellid", system_id}, {"objecttype", bridge_type}});
}

/// The logged request of SELECT SYSTEM: the bridge list of every system.
inline const std::string kSystemList =
    logged_bridge_list("0000000000000000000000000000000000000000", "storagecell");

}  // namespace e2e
