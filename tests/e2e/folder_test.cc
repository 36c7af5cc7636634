// The folder commands as an administrator meets them: the real program against helmgate-sim with the demo
// state (system Lisbon: the root folders, \Virtual Disks\Lab\ and \Hosts\Web\), compared by the whole
// output.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/tolvix_process.h"

namespace {

const std::string kBannerText(kBanner);
const std::string kLisbonId = "4508100000000000000000000000000000000001";

/// helmgate-sim with the bundled demo state on port 12301 of its own loopback address; stopped when the
/// object goes. Changes live in the server's memory only.
class SimServer {
 public:
  SimServer(const std::string& address, const std::vector<std::string>& options) {
    std::vector<std::string> words = {HELMGATE_SIM_BINARY, "--address", address, "--port", "12301"};
    words.insert(words.end(), options.begin(), options.end());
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
  ~SimServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (output_fd_ >= 0) close(output_fd_);
  }
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  bool ready() const { return ready_line_.rfind("listening on ", 0) == 0; }

 private:
  void read_ready_line() {
    // A server that cannot start ends, and its output with it; the limit only guards against one that hangs.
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

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string ready_line_;
};

/// The echo of one argument command behind the prompt.
std::string echo(const std::string& prompt, const std::string& line) {
  return "\n" + prompt + "> " + line + "\n";
}

/// One line of the property display at width 80: the name right-aligned in 26 columns.
std::string shown(const std::string& name, const std::string& value) {
  return "\n" + std::string(26 - name.size(), ' ') + name + " : " + value;
}

/// One line of the aligned bridge display at width 80, `indent` blanks in: the colon in column 41.
std::string aligned(const std::string& name, const std::string& value, size_t indent = 2) {
  return std::string(indent, ' ') + name + " " + std::string(40 - indent - name.size() - 1, '.') + ": " +
         value + "\n";
}

/// One command of a run and everything it prints.
struct Step {
  std::string command;
  std::string output;
};

/// Runs tolvix against its own server: no script delay and no retries, the demo user, the system Lisbon.
class LisbonSession : public ::testing::Test {
 protected:
  /// Starts the server on 127.0.7.`host`, the test's own address, with the request log in a file of its own.
  void start_server(int host) {
    address_ = "127.0.7." + std::to_string(host);
    log_path_ = ::testing::TempDir() + "tolvix_e2e_127_0_7_" + std::to_string(host) + ".log";
    std::remove(log_path_.c_str());
    server_ = std::make_unique<SimServer>(address_, std::vector<std::string>{"--log", log_path_});
    ASSERT_TRUE(server_->ready());
  }
  void TearDown() override {
    server_.reset();
    if (!log_path_.empty()) std::remove(log_path_.c_str());
  }

  /// The commands that select the manager, and the system unless `select_system` is false.
  std::vector<std::string> preamble(bool select_system) const {
    std::vector<std::string> commands = {
        "SET OPTIONS NOCOMMAND_DELAY NORETRIES",
        "SELECT MANAGER " + address_ + " USERNAME=demo PASSWORD=helmgate-demo"};
    if (select_system) commands.push_back("SELECT SYSTEM Lisbon");
    return commands;
  }
  std::string preamble_echo(bool select_system) const {
    std::string text =
        echo("NoSystemSelected", "SET OPTIONS NOCOMMAND_DELAY NORETRIES") +
        echo("NoSystemSelected", "SELECT MANAGER " + address_ + " USERNAME=demo PASSWORD=********");
    if (select_system) text += echo("NoSystemSelected", "SELECT SYSTEM Lisbon");
    return text;
  }

  /// Runs the steps as program arguments after the preamble and compares the whole output and the exit code.
  void expect_steps(const std::vector<Step>& steps, int exit_code = 0, bool select_system = true) {
    std::vector<std::string> arguments = preamble(select_system);
    std::string expected = kBannerText + preamble_echo(select_system);
    const std::string prompt = select_system ? "Lisbon" : "NoSystemSelected";
    for (const Step& step : steps) {
      arguments.push_back(step.command);
      expected += echo(prompt, step.command) + step.output;
    }
    const TolvixRun run = run_tolvix(arguments);
    EXPECT_EQ(expected, run.output);
    EXPECT_EQ(exit_code, run.exit_code);
  }

  /// Operation and type (or bridge object type) of every request the server received, in order.
  std::vector<std::string> logged_requests() const {
    std::ifstream log(log_path_);
    std::vector<std::string> requests;
    std::string line;
    while (std::getline(log, line))
      requests.push_back(json_text(line, "operation") + " " + json_text(line, "type"));
    return requests;
  }

  std::string address_;

 private:
  static std::string json_text(const std::string& line, const std::string& key) {
    const std::string opening = "\"" + key + "\":\"";
    const size_t start = line.find(opening);
    if (start == std::string::npos) return "";
    const size_t from = start + opening.size();
    return line.substr(from, line.find('"', from) - from);
  }

  std::string log_path_;
  std::unique_ptr<SimServer> server_;
};

const std::string kFolderList =
    "\nFolders available on this Cell:\n  \\Data Replication\\\n  \\Disk Groups\\\n  \\Hosts\\\n  "
    "\\Hosts\\Web\\\n"
    "  \\Virtual Disks\\\n  \\Virtual Disks\\Lab\\";
const std::string kLabId = "460810000000000000000000000000000000004D";
const std::string kRootRefused = "\nError: Root folders cannot be created";

class FolderCommands : public LisbonSession {};

TEST_F(FolderCommands, ListAndShowFolders) {
  start_server(10);
  expect_steps({
      {"LS FOLDER", kFolderList},
      {"SHOW FOLDER", kFolderList},
      {"SHOW FOLDER Lab", "\n\\Virtual Disks\\Lab\\ information:" + shown("Name", "\\Virtual Disks\\Lab\\") +
                              shown("ID", kLabId) + shown("Comments", "Scratch space")},
      {"LS FOLDER Lab\\", "\n\\Virtual Disks\\Lab\\ information:\nobject\n" + aligned("objectid", kLabId) +
                              aligned("objectname", "\\Virtual Disks\\Lab\\") +
                              aligned("comments", "Scratch space")},
      {"SHOW FOLDER La", "\nError: La not found"},
  });
}

TEST_F(FolderCommands, AddChangeAndDeleteAFolder) {
  start_server(11);
  const std::string deeper_id = "4608100000000000000000000000000000001072";
  expect_steps({
      {"ADD FOLDER \"\\Virtual Disks\\Lab\\Deep\" COMMENT=\"Nested\"", ""},
      {"SET FOLDER Deep\\ COMMENT=\"Renamed soon\"", ""},
      {"SET FOLDER Deep\\ NAME=Deeper", ""},
      {"SHOW FOLDER Deeper\\",
       "\n\\Virtual Disks\\Lab\\Deeper\\ information:" + shown("Name", "\\Virtual Disks\\Lab\\Deeper\\") +
           shown("ID", deeper_id) + shown("Comments", "Renamed soon")},
      {"DELETE FOLDER Lab\\", "\nError: The folder is not empty"},
      {"DELETE FOLDER Deeper\\", ""},
      {"DELETE FOLDER Deeper\\", "\nError: Deeper\\ not found"},
      {"LS FOLDER", kFolderList},
  });
}

TEST_F(FolderCommands, RefusedFoldersSendNoCreate) {
  start_server(12);
  expect_steps({
      {"ADD FOLDER Lab2", kRootRefused},
      {"ADD FOLDER \\Lab2 COMMENT=\"At the root\"", kRootRefused},
      {"ADD FOLDER \"\\Virtual Disks\\Nope\\Lab2\"", "\nError: \\Virtual Disks\\Nope\\ not found"},
      {"ADD FOLDER \"\\Virtual Disks\\Lab\"", "\nError: An object named \\Virtual Disks\\Lab already exists"},
  });
  EXPECT_EQ(
      (std::vector<std::string>{"getobjectlist storagecell", "Get Folder", "Get Folder", "Create Folder"}),
      logged_requests());
}

TEST_F(FolderCommands, RootFolderRefusedBeforeAManagerIsSelected) {
  const TolvixRun run = run_tolvix({"ADD FOLDER Lab2"});
  EXPECT_EQ(kBannerText + echo("NoSystemSelected", "ADD FOLDER Lab2") + kRootRefused, run.output);
  EXPECT_EQ(0, run.exit_code);
}

TEST_F(FolderCommands, HostsGoIntoANewFolder) {
  start_server(13);
  expect_steps({
      {"ADD FOLDER \\Hosts\\Lab", ""},
      {"ADD HOST \\Hosts\\Lab\\h1 WORLD_WIDE_NAME=5000-1FE1-0015-0F01", ""},
      {"LS HOST",
       "\nHosts available on this Cell:\n  \\Hosts\\Lab\\h1\n  \\Hosts\\Web\\web01\n  \\Hosts\\aix01\n"
       "  \\Hosts\\db01\n  \\Hosts\\esx01"},
      {"DELETE FOLDER \\Hosts\\Lab\\", "\nError: The folder is not empty"},
  });
}

}  // namespace
