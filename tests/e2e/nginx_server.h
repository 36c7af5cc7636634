#pragma once
// nginx as the end-to-end tests run it: an instance of the test's own, never the system's service, on
// port 12301 of a random loopback address, with a configuration generated into a scratch folder where it
// also keeps its pid file, logs and temporary files; stopped when the test is done (and ending by itself
// when the test process ends).

#include <sys/types.h>

#include <string>

#include "test_support/scratch_folder.h"

namespace e2e {

/// The nginx program: /usr/sbin/nginx or the first on the PATH; empty when there is none.
std::string nginx_binary();

/// nginx serving one server block on port 12301; stopped, and its folder removed, when the object goes.
class NginxServer {
 public:
  /// Starts nginx with `server_directives` inside its one server block (the listen directive is added;
  /// "ADDRESS" in them stands for the address and port it listens on) and waits until it accepts
  /// connections.
  explicit NginxServer(const std::string& server_directives);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  /// True once nginx accepts connections on its address.
  bool ready() const { return ready_; }
  /// Why it is not ready: the binary missing, or what nginx wrote to its error log.
  const std::string& problem() const { return problem_; }
  /// The address it listens on.
  const std::string& address() const { return address_; }

 private:
  /// One try on `address`; false when nginx ended before it accepted a connection.
  bool start(const std::string& binary, const std::string& address, const std::string& server_directives);
  void stop();

  ScratchFolder scratch_{"tolvix-nginx"};
  std::string address_;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string problem_;
};

}  // namespace e2e
