// The program as started with arguments: `tolvix ARG...` with the input's lines as the arguments, through
// the reading of the options (--help, --version, --check and what is refused), the covering of passwords
// in the argument list and the argument loop, to the end of the run and its exit code. The network is out
// of reach, standard input empty and standard output discarded.

#include <sys/prctl.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/driver.h"
#include "support/fuzz_support.h"

namespace {

constexpr size_t kMostArguments = 12;

/// A PAUSE sleeps for real in the argument loop: an argument with a word that may abbreviate it is passed
/// by: "P" or "PA..." in any case, after the line's start or any character that is no letter, digit or '_'
/// (a blank, a quote), and before a character that is no letter or after "PA".
bool could_pause(std::string_view argument) {
  const auto in_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  for (size_t at = 0; at < argument.size(); ++at) {
    const bool word_start = at == 0 || !in_word(argument[at - 1]);
    if (!word_start || (argument[at] | 0x20) != 'p') continue;
    const char next = at + 1 < argument.size() ? static_cast<char>(argument[at + 1] | 0x20) : ' ';
    if (next == 'a' || next < 'a' || next > 'z') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzz::could_fill_request_area(bytes)) return 0;
  std::vector<std::string> arguments{"tolvix"};
  for (const std::string& line : fuzz::split_lines(bytes, kMostArguments)) {
    if (could_pause(line)) return 0;
    arguments.push_back(fuzz::confined(line));
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  fuzz::ScratchDirectory scratch;
  const int code = tolvix::run_program(static_cast<int>(arguments.size()), argv.data());
  // The program keeps its memory from core files and debuggers; the leak check after every input needs it.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  if (code < 0 || code > 2) fuzz::report_fault("an exit code outside 0, 1 and 2", std::to_string(code));
  return 0;
}
