// The command driver over arbitrary lines: each input is a run of the prompt on a fresh session
// with the real grammar, a manager and a system selected and a fake management server. After every line
// the session must be as the driver promises (see FuzzSession), and no line may end the program. Lines
// that start with '>' are no commands but what is typed on standard input, such as the answers to the
// confirmations of destructive commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_session.h"
#include "support/fuzz_support.h"

namespace {

/// Enough lines for a selection, a few commands and a script, without making one input slow.
constexpr size_t kMostLines = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzz::could_fill_request_area(bytes)) return 0;
  fuzz::ScratchDirectory scratch;
  fuzz::FuzzSession session;
  std::vector<std::string> commands;
  std::string typed;
  for (const std::string& line : fuzz::split_lines(bytes, kMostLines)) {
    if (line.starts_with('>')) {
      typed += line.substr(1) + "\n";
    } else {
      commands.push_back(line);
    }
  }
  if (!typed.empty()) session.set_standard_input(typed);
  for (const std::string& line : commands) {
    session.run(fuzz::confined(line));
    if (session.loop_ended()) break;
  }
  return 0;
}
