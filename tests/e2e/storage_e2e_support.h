#pragma once
// What the end-to-end tests of the disk group and virtual disk commands share: helmgate-sim started on a
// loopback address of the test's own with the state tests/e2e/data/storage.json (systems "Braga" and
// "Faro") and a request log, and the text the program prints while it selects a system there.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tolvix_process.h"

namespace storage_e2e {

/// A scratch folder for the request log and scripts; removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/tolvix-storage-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~ScratchFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// helmgate-sim on port 12301 of `address`, with the storage state (never saved) and a request log;
/// stopped when the object goes.
class StorageSim {
 public:
  explicit StorageSim(const std::string& address)
      : address_(address), log_(scratch_.path() + "/requests.log") {
    std::vector<std::string> words = {HELMGATE_SIM_BINARY,
                                      "--address",
                                      address,
                                      "--port",
                                      "12301",
                                      "--state",
                                      std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/storage.json",
                                      "--log",
                                      log_};
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(output[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(output[1]);
    output_fd_ = output[0];
    read_ready_line();
  }
  ~StorageSim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (output_fd_ >= 0) close(output_fd_);
  }
  StorageSim(const StorageSim&) = delete;
  StorageSim& operator=(const StorageSim&) = delete;

  bool ready() const { return ready_line_ == "listening on " + address_ + ":12301"; }
  const std::string& address() const { return address_; }
  /// A file in the test's scratch folder, for scripts.
  std::string scratch_file(const std::string& name) const { return scratch_.path() + "/" + name; }

  /// Every request the server received so far, one logged line each.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream log(log_);
    for (std::string line; std::getline(log, line);)
      lines.push_back(line);
    return lines;
  }
  /// The logged operation, type and properties of every request: what the program sent, without the
  /// server's sequence numbers and verdicts.
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const std::string& line : requests()) {
      const size_t from = line.find("\"operation\"");
      const size_t to = line.find(",\"status\"");
      lines.push_back(from == std::string::npos || to == std::string::npos ? line
                                                                           : line.substr(from, to - from));
    }
    return lines;
  }

 private:
  void read_ready_line() {
    // A server that cannot start ends, and its output with it; this only guards against one that hangs.
    constexpr int kStartLimitMilliseconds = 20000;
    std::string text;
    while (text.find('\n') == std::string::npos) {
      pollfd wait_for_output{output_fd_, POLLIN, 0};
      if (poll(&wait_for_output, 1, kStartLimitMilliseconds) <= 0) break;
      char buffer[256];
      const ssize_t count = read(output_fd_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<size_t>(count));
    }
    ready_line_ = text.substr(0, text.find('\n'));
  }

  ScratchFolder scratch_;
  std::string address_;
  std::string log_;
  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string ready_line_;
};

inline constexpr const char* kBragaId = "4508600000000000000000000000000000000001";
inline constexpr const char* kFaroId = "4508600000000000000000000000000000000025";
inline constexpr const char* kNoOptionWaits = "SET OPTIONS NOCOMMAND_DELAY NORETRIES";

inline std::string select_manager(const StorageSim& sim) {
  return "SELECT MANAGER " + sim.address() + " USERNAME=demo PASSWORD=helmgate-demo";
}

/// The program's echo of an argument at the prompt of `system`.
inline std::string echo(const std::string& system, const std::string& line) {
  return "\n" + system + "> " + line + "\n";
}

/// The arguments that select `system` on the server, followed by `commands`.
inline std::vector<std::string> on_system(const StorageSim& sim, const std::string& system,
                                          const std::vector<std::string>& commands) {
  std::vector<std::string> arguments = {kNoOptionWaits, select_manager(sim), "SELECT SYSTEM " + system};
  arguments.insert(arguments.end(), commands.begin(), commands.end());
  return arguments;
}

/// What the program prints from its banner until `system` is selected, with the arguments of on_system.
inline std::string selected(const StorageSim& sim, const std::string& system) {
  return std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) +
         echo("NoSystemSelected", "SELECT MANAGER " + sim.address() + " USERNAME=demo PASSWORD=********") +
         echo("NoSystemSelected", "SELECT SYSTEM " + system);
}

/// The logged request of SELECT SYSTEM: the bridge list of every system.
inline const std::string kSystemList =
    "\"operation\":\"getobjectlist\",\"type\":\"storagecell\",\"properties\":[[\"scellid\","
    "\"0000000000000000000000000000000000000000\"],[\"objecttype\",\"storagecell\"]]";

/// A text as the request log writes it inside its JSON strings.
inline std::string json_text(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '"') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

/// The logged form of a request's operation, type and properties.
inline std::string logged(const std::string& operation, const std::string& type,
                          const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string line = "\"operation\":\"" + operation + "\",\"type\":\"" + type + "\",\"properties\":[";
  for (size_t i = 0; i < properties.size(); ++i) {
    if (i > 0) line += ",";
    line += "[\"" + properties[i].first + "\",\"" + json_text(properties[i].second) + "\"]";
  }
  return line + "]";
}

/// A bridge list of the selected system's objects of the bridge type.
inline std::string logged_bridge_list(const std::string& system_id, const std::string& bridge_type) {
  return logged("getobjectlist", bridge_type, {{"scellid", system_id}, {"objecttype", bridge_type}});
}

/// An object-interface list of the selected system's objects of the type.
inline std::string logged_list(const std::string& system_id, const std::string& type) {
  return logged("Get", type, {{"ID", ""}, {"ElementID", system_id}, {"Type", type}});
}

}  // namespace storage_e2e
