// Runs ended from outside, as cron jobs and change windows end them: by `timeout`, by a signal while the
// program waits for a server that never answers, by a crash. What was printed before the wait is in the log,
// and a crash leaves no core file with the passwords in it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

extern char** environ;

namespace {

/// The exit status of a command run with its standard output into `output`, or -1.
int run_with_output_to(const std::vector<std::string>& command, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct StopCase {
  const char* name;
  const char* signal;
};

// `timeout` ends a run whose server never answers; the log holds everything printed before the wait, though
// standard output is a file and the C library would have kept it in its buffer.
TEST(StoppedRuns, TimeoutLeavesEverythingPrintedBeforeTheWait) {
  e2e::SimServer server({"--fault", "getobjectlist@all:delay=60000"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  const std::vector<StopCase> cases = {{"killed", "TERM"}, {"interrupted", "INT"}, {"hung up", "HUP"}};
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = server.scratch_file(std::string("log-") + c.signal);
    std::vector<std::string> command = {"timeout", "-s", c.signal, "1", TOLVIX_BINARY};
    for (const std::string& argument : e2e::on_system(server, "Lisbon", {"LS HOST"}))
      command.push_back(argument);
    // timeout's own status for a command it had to end.
    EXPECT_EQ(124, run_with_output_to(command, log));
    EXPECT_EQ(e2e::selected(server, "Lisbon"), file_text(log));
  }
}

/// The core size limit of the test process raised as far as it goes, for as long as it lives: a program the
/// test starts could write a core file if it let itself.
class CoreFilesAllowed {
 public:
  CoreFilesAllowed() {
    getrlimit(RLIMIT_CORE, &before_);
    rlimit raised = before_;
    raised.rlim_cur = raised.rlim_max;
    setrlimit(RLIMIT_CORE, &raised);
  }
  ~CoreFilesAllowed() { setrlimit(RLIMIT_CORE, &before_); }
  CoreFilesAllowed(const CoreFilesAllowed&) = delete;
  CoreFilesAllowed& operator=(const CoreFilesAllowed&) = delete;

 private:
  rlimit before_{};
};

/// The "Max core file size" line of the process's limits.
std::string core_limit_line(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.starts_with("Max core file size")) return line;
  }
  return {};
}

// A crashed program's core file would hold its passwords in the clear: it writes none, whatever limit it was
// started with.
TEST(StoppedRuns, ACrashWritesNoCoreFile) {
  ScratchFolder folder("tolvix-core");
  const CoreFilesAllowed allowed;
  TolvixProcess program({"SELECT MANAGER 10.0.0.5 USERNAME=admin PASSWORD=Sup3rSecret", "DEBUG ARE_YOU_SURE"},
                        folder.path());
  program.read_until("(Note: case sensitive) ");
  EXPECT_EQ("Max core file size        0                    0                    bytes     ",
            core_limit_line(program.pid()));
  kill(program.pid(), SIGABRT);
  EXPECT_EQ(128 + SIGABRT, program.finish().exit_code);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
