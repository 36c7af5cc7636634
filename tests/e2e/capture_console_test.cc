// CAPTURE CONFIGURATION as an administrator meets it: the real program against helmgate-sim with the demo
// state (system Porto: the default disk group, host dr01 with two adapters, the copy of Lisbon's db01
// presented to it), the scripts on the console, and the overwrite question answered on standard input.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tolvix_process.h"

namespace {

namespace fs = std::filesystem;

/// helmgate-sim with the bundled demo state on port 12301 of its own loopback address; stopped when the
/// object goes.
class SimServer {
 public:
  explicit SimServer(const std::string& address) {
    std::vector<std::string> words = {HELMGATE_SIM_BINARY, "--address", address, "--port", "12301"};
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
    ready_ = text.rfind("listening on ", 0) == 0;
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

  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  bool ready_ = false;
};

/// The capture date changes from run to run; everything around it is compared.
std::string without_dates(const std::string& text) {
  static const std::regex kDate(
      " on [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  return std::regex_replace(text, kDate, " on DATE\n");
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string echo(const std::string& prompt, const std::string& line) {
  return "\n" + prompt + "> " + line + "\n";
}

const std::string kMayTakeAwhile =
    "\n    CAPTURE CONFIGURATION may take awhile.  Do not modify configuration\n    until command is "
    "complete.\n\n";

class PortoCapture : public ::testing::Test {
 protected:
  void start(const std::string& address) {
    address_ = address;
    server_ = std::make_unique<SimServer>(address);
    ASSERT_TRUE(server_->ready());
    char pattern[] = "/tmp/tolvix_capture_console_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder_ = pattern;
  }
  void TearDown() override {
    server_.reset();
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  TolvixRun run(const std::vector<std::string>& commands, const std::string& input = {}) {
    std::vector<std::string> arguments = {
        "SET OPTIONS NOCOMMAND_DELAY NORETRIES",
        "SELECT MANAGER " + address_ + ":12301 USERNAME=demo PASSWORD=helmgate-demo", "SELECT SYSTEM Porto"};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    return run_tolvix(arguments, input, folder_.string());
  }
  std::string preamble_echo() const {
    return std::string(kBanner) + echo("NoSystemSelected", "SET OPTIONS NOCOMMAND_DELAY NORETRIES") +
           echo("NoSystemSelected", "SELECT MANAGER " + address_ + ":12301 USERNAME=demo PASSWORD=********") +
           echo("NoSystemSelected", "SELECT SYSTEM Porto");
  }
  std::string header(const std::string& step) const {
    return "! \n! CAPTURE CONFIGURATION " + step + " on DATE\n! \n! Manager: " + address_ +
           ":12301\n! System: Porto\n! \n! Tolvix Build 12 for Quenda Version 4.1\n! \n"
           "SET OPTIONS ON_ERROR=HALT_ON_ERROR\n";
  }

  std::string address_;
  std::unique_ptr<SimServer> server_;
  fs::path folder_;
};

TEST_F(PortoCapture, WithoutFileNameEveryStepIsPrintedWhole) {
  start("127.0.11.3");

  const TolvixRun captured = run({"CAPTURE CONFIGURATION"});

  EXPECT_EQ(0, captured.exit_code);
  std::string expected =
      preamble_echo() + echo("Porto", "CAPTURE CONFIGURATION") + kMayTakeAwhile + "\n\n\n" +
      header("Step1A") +
      "ADD SYSTEM \"Porto\" DEVICE_COUNT=12 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE\n"
      "SELECT SYSTEM \"Porto\"\n"
      "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" OCCUPANCY_ALARM=95\n"
      "ADD HOST \"\\Hosts\\dr01\" IP=10.1.0.11 OPERATING_SYSTEM=LINUX "
      "WORLD_WIDE_NAME=5000-1FE1-0016-0A70\n"
      "SET HOST \"\\Hosts\\dr01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0016-0A71\n"
      "\n    CAPTURE CONFIGURATION Step1A complete and successful";
  for (const std::string step : {"Step1B", "Step1C", "Step2"})
    expected += "\n\n\n" + header(step) + "\n    CAPTURE CONFIGURATION " + step + " complete and successful";
  expected += "\n\n\n" + header("Step3") +
              "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\dr01\"\n"
              "\n    CAPTURE CONFIGURATION Step3 complete and successful";
  EXPECT_EQ(expected, without_dates(captured.output));
}

TEST_F(PortoCapture, OverwriteIsAskedOnStandardInputAndYesReplacesTheFile) {
  start("127.0.11.4");
  std::ofstream(folder_ / "porto_Step3.txt") << "an earlier capture\n";

  const TolvixRun refused = run({"CAPTURE CONFIGURATION porto.txt START_AT=3"}, "no\n");

  const std::string question =
      "\nThe following file(s) already exist:\n   porto_Step3.txt\n\nThe above file(s) will be overwritten "
      "if you "
      "continue\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case "
      "sensitive) ";
  EXPECT_EQ(preamble_echo() + echo("Porto", "CAPTURE CONFIGURATION porto.txt START_AT=3") + question +
                "\nCommand aborted\n",
            refused.output);
  EXPECT_EQ("an earlier capture\n", read_file(folder_ / "porto_Step3.txt"));

  const TolvixRun confirmed =
      run({"CAPTURE CONFIGURATION porto.txt START_AT=3", "CAPTURE VALIDATE porto_Step3.txt"}, "Yes\n");

  EXPECT_EQ(0, confirmed.exit_code);
  EXPECT_EQ(preamble_echo() + echo("Porto", "CAPTURE CONFIGURATION porto.txt START_AT=3") + question +
                kMayTakeAwhile + "\nGenerating file porto_Step3.txt\n." +
                "\n    CAPTURE CONFIGURATION Step3 complete and successful" +
                echo("Porto", "CAPTURE VALIDATE porto_Step3.txt") +
                "\nUnmodified CAPTURE script between checksum start and end",
            confirmed.output);
  const std::string step_file = without_dates(read_file(folder_ / "porto_Step3.txt"));
  EXPECT_EQ("! \n! Tolvix CAPTURE script checksum start\n" + header("Step3") +
                "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\dr01\"\n! \n",
            step_file.substr(0, step_file.rfind("! Tolvix CAPTURE script checksum end: ")));
  EXPECT_EQ((std::vector<fs::path>{folder_ / "porto_Step3.txt"}),
            std::vector<fs::path>(fs::directory_iterator(folder_), fs::directory_iterator()));
}

}  // namespace
