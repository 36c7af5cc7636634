#pragma once
// A run of the built tolvix with both of its output streams kept apart: for what the program says on
// standard error (refused command lines, warnings) beside what it prints on standard output.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support/scratch_folder.h"

extern char** environ;

namespace e2e {

/// One finished run with both of its output streams.
struct FullRun {
  std::string output;
  std::string errors;
  int exit_code = -1;
};

/// Runs tolvix in `folder` with standard input from /dev/null, standard output and standard error into
/// files of the folder (stdout.txt and stderr.txt).
inline FullRun run_in(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  const std::string out = folder.file("stdout.txt");
  const std::string err = folder.file("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  std::vector<std::string> words = {TOLVIX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  FullRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = file_text(out);
  run.errors = file_text(err);
  return run;
}

}  // namespace e2e
