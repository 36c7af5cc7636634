// The install target as a packager runs it: this build installed into a prefix of the test's own.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/tolvix_process.h"

namespace {

/// Runs a program found on the PATH to its end; its exit code and what it wrote on standard output.
int run_program(std::vector<std::string> words, std::string* output = nullptr) {
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(pipe_ends[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool is_executable(const std::filesystem::path& path) {
  return std::filesystem::is_regular_file(path) && access(path.c_str(), X_OK) == 0;
}

class InstallTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvix-install-XXXXXX";
    prefix_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(prefix_); }

  std::filesystem::path prefix_;
};

TEST_F(InstallTarget, InstallsBothProgramsTheManualPageAndTheSimulatorStates) {
  // The programs are built at the top of the build folder.
  const std::string build = std::filesystem::path(TOLVIX_BINARY).parent_path().string();
  ASSERT_EQ(0, run_program({"cmake", "--install", build, "--prefix", prefix_.string()}));

  EXPECT_TRUE(is_executable(prefix_ / "bin/tolvix"));
  EXPECT_TRUE(is_executable(prefix_ / "bin/helmgate-sim"));
  const std::filesystem::path manual = prefix_ / "share/man/man1/tolvix.1";
  ASSERT_TRUE(std::filesystem::is_regular_file(manual));
  EXPECT_EQ(read_file(std::string(TOLVIX_SOURCE_DIR) + "/docs/tolvix.1"), read_file(manual));
  // The simulator's states come along: the demo, and the blank one to rehearse a rebuild in.
  for (const char* state : {"demo.json", "blank.json"}) {
    EXPECT_EQ(read_file(std::string(TOLVIX_SOURCE_DIR) + "/sim/states/" + state),
              read_file(prefix_ / "share/helmgate-sim" / state))
        << state;
  }

  // The installed program runs on its own.
  std::string output;
  EXPECT_EQ(0, run_program({(prefix_ / "bin/tolvix").string(), "EXIT"}, &output));
  EXPECT_EQ(std::string(kBanner) + "\nNoSystemSelected> EXIT\n", output);
}

}  // namespace
