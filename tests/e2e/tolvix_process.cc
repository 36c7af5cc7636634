/*
 * Starts the program with a pipe on each side, feeds it, collects what it prints and turns its end
 * into an exit code. Output gathers in output_ and is never dropped, so read_until and finish both
 * see the run from its first byte. finish closes the input first, because a program waiting for
 * commands would otherwise never end, then reads to the end and reaps the child; the destructor
 * does the same if nobody has.
 */
#include "e2e/tolvix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "test_support/memory_limit.h"

TolvixProcess::TolvixProcess(const std::vector<std::string>& arguments, const std::string& directory,
                             size_t address_space) {
  int input_pipe[2];
  int output_pipe[2];
  // On failure pid_ stays -1, and finish then reports exit code -1. Close-on-exec keeps the pipe's
  // original ends out of the program; dup2 clears it on the copies.
  if (pipe2(input_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(output_pipe, O_CLOEXEC) != 0) {
    close(input_pipe[0]);
    close(input_pipe[1]);
    return;
  }
  std::vector<std::string> words;
  words.emplace_back(TOLVIX_BINARY);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // The child: only calls that are safe between fork and exec.
    signal(SIGPIPE, SIG_DFL);
    dup2(input_pipe[0], STDIN_FILENO);
    dup2(output_pipe[1], STDOUT_FILENO);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    if (address_space != 0 && !memory_limit::limit_address_space(address_space)) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop the child's ends: while it held the output's write end, reading would
  // never reach the end.
  close(input_pipe[0]);
  close(output_pipe[1]);
  input_fd_ = input_pipe[1];
  output_fd_ = output_pipe[0];
  // A program that ends before reading all its input must not end the test with it.
  signal(SIGPIPE, SIG_IGN);
}

TolvixProcess::~TolvixProcess() {
  if (!finished_ && pid_ > 0) finish();
}

void TolvixProcess::write_input(std::string_view text) {
  while (!text.empty() && input_fd_ >= 0) {
    const ssize_t written = write(input_fd_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void TolvixProcess::close_input() {
  if (input_fd_ >= 0) close(input_fd_);
  input_fd_ = -1;
}

const std::string& TolvixProcess::read_until(std::string_view marker) {
  char buffer[4096];
  // The search covers all output so far, so a marker already printed earlier returns at once.
  while (output_fd_ >= 0 && output_.find(marker) == std::string::npos) {
    const ssize_t count = read(output_fd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      close(output_fd_);
      output_fd_ = -1;
      break;
    }
    output_.append(buffer, static_cast<size_t>(count));
  }
  return output_;
}

TolvixRun TolvixProcess::finish() {
  TolvixRun run;
  finished_ = true;
  close_input();
  if (pid_ <= 0) return run;
  // No marker is ever found in the output: this reads to its end.
  read_until(std::string_view("\0\0\0end", 6));
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  run.output = output_;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  // Shell convention: SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status)) run.exit_code = 128 + WTERMSIG(status);
  return run;
}

TolvixRun run_tolvix(const std::vector<std::string>& arguments, std::string_view input,
                     const std::string& directory, size_t address_space) {
  TolvixProcess process(arguments, directory, address_space);
  process.write_input(input);
  return process.finish();
}
