#include "e2e/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "test_support/loopback_address.h"

namespace e2e {

namespace {

/// Another address is tried when the picked one's port is taken.
constexpr int kAddressTries = 8;
/// nginx starts in a few milliseconds; the limit only guards against one that hangs.
constexpr std::chrono::seconds kStartLimit(20);
constexpr std::chrono::milliseconds kStartPoll(20);

/// True when a connection to address:12301 is accepted.
bool accepts(const std::string& address) {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(loopback::kManagerPort);
  inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  const bool connected =
      ::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  ::close(descriptor);
  return connected;
}

/// The whole configuration: one process in the foreground (no master, no daemon), every file it writes
/// inside `folder`, one server block on address:12301.
std::string configuration(const std::string& folder, const std::string& address,
                          const std::string& server_directives) {
  std::string text;
  // A single process switches to no other user; as root it stays root, so it reads the test's files.
  if (geteuid() == 0) text += "user root;\n";
  text += "master_process off;\ndaemon off;\nworker_processes 1;\n";
  text += "pid " + folder + "/nginx.pid;\nerror_log " + folder + "/error.log;\n";
  text += "events { worker_connections 64; }\n";
  text += "http {\n  access_log off;\n  default_type text/xml;\n";
  for (const char* path : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    text += "  " + std::string(path) + "_temp_path " + folder + "/" + path + ";\n";
  const std::string listened = address + ":" + std::to_string(loopback::kManagerPort);
  text += "  server {\n    listen " + listened + ";\n";
  std::string directives = server_directives;
  const std::string placeholder = "ADDRESS";
  for (size_t at = directives.find(placeholder); at != std::string::npos;
       at = directives.find(placeholder, at + listened.size()))
    directives.replace(at, placeholder.size(), listened);
  text += directives;
  text += "\n  }\n}\n";
  return text;
}

}  // namespace

std::string nginx_binary() {
  const std::string system_path = "/usr/sbin/nginx";
  if (::access(system_path.c_str(), X_OK) == 0) return system_path;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (size_t at = 0; at <= folders.size();) {
    const size_t colon = std::min(folders.find(':', at), folders.size());
    const std::string candidate = folders.substr(at, colon - at) + "/nginx";
    if (colon > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return "";
}

NginxServer::NginxServer(const std::string& server_directives) {
  const std::string binary = nginx_binary();
  if (binary.empty()) {
    problem_ = "nginx is not installed (scripts/deps installs it)";
    return;
  }
  if (scratch_.path().empty()) {
    problem_ = "no scratch folder";
    return;
  }
  for (int i = 0; i < kAddressTries && !ready_; ++i)
    ready_ = start(binary, loopback::random_address(), server_directives);
}

NginxServer::~NginxServer() {
  stop();
}

bool NginxServer::start(const std::string& binary, const std::string& address,
                        const std::string& server_directives) {
  const std::string folder = scratch_.path();
  const std::string config = scratch_.write("nginx.conf", configuration(folder, address, server_directives));
  const std::string output = scratch_.file("output.txt");
  std::vector<std::string> words = {binary, "-p", folder + "/", "-c", config, "-e", folder + "/error.log"};
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // A test that fails, crashes or is killed leaves no server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) {
    problem_ = "cannot start nginx";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (accepts(address)) {
      address_ = address;
      return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = file_text(folder + "/error.log") + file_text(output);
      return false;
    }
    std::this_thread::sleep_for(kStartPoll);
  }
  problem_ = "nginx did not accept connections in time: " + file_text(folder + "/error.log");
  stop();
  return false;
}

void NginxServer::stop() {
  if (pid_ <= 0) return;
  // The fast shutdown: nginx closes its connections at once.
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace e2e
