// Start-up of every target, before the first input.
// - The program's output goes nowhere unless TOLVIX_FUZZ_OUTPUT is set: standard output and the XML nodes'
//   assertion messages (std::cerr) would fill the logs with millions of lines; standard input is empty, as
//   the targets never wait for a person. libFuzzer and the sanitizers report on file descriptor 2 still.
// - Targets enter a scratch directory while an input runs, and a crash is written while they are in it:
//   without a prefix of the caller's choosing, libFuzzer's artifacts go to the directory it was started in.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace {

class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

void silence_program_output() {
  if (std::getenv("TOLVIX_FUZZ_OUTPUT") != nullptr) return;
  static DiscardingBuffer discarded;
  std::cerr.rdbuf(&discarded);
  std::clog.rdbuf(&discarded);
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return;
  dup2(nothing, STDIN_FILENO);
  dup2(nothing, STDOUT_FILENO);
  close(nothing);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  silence_program_output();
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  bool prefix_given = false;
  for (int index = 0; index < *argc; ++index) {
    const std::string_view argument((*argv)[index]);
    prefix_given = prefix_given || argument.starts_with("-artifact_prefix=") ||
                   argument.starts_with("-exact_artifact_path=");
    arguments.emplace_back(argument);
  }
  if (prefix_given) return 0;
  std::vector<char> directory(4096);
  if (getcwd(directory.data(), directory.size()) == nullptr) return 0;
  // The prefix must stand before the corpus directories, with the other flags.
  arguments.insert(arguments.begin() + 1, "-artifact_prefix=" + std::string(directory.data()) + "/");
  for (std::string& argument : arguments)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
  return 0;
}
