#include "session/confirmation.h"

#include <cstdio>
#include <string>

#include "client/interruption.h"

namespace tolvix {

int confirm_command(CommandContext& ctx, std::string_view warning) {
  std::FILE* out = ctx.out();
  // Under --output json the output stream is the command's result: the question is asked on standard error.
  std::FILE* asked = ctx.state().program.writes_json() ? ctx.state().program.standard_output : out;
  print_text(asked, warning);
  std::fputs(
      "\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ",
      asked);
  flush_output(ctx.state().program);
  char line[kMaxLineLength + 1];
  std::string answer;
  std::FILE* in = ctx.state().program.standard_input;
  if (std::fgets(line, sizeof line, in) != nullptr) {
    for (const char* c = line; *c != '\0'; ++c) {
      if (static_cast<signed char>(*c) > 32) answer.push_back(*c);
    }
  }
  if (InterruptionRaised()) {
    // Ctrl-C at the question answers No, and only that: the command goes on as after a No.
    answer.clear();
    std::clearerr(in);
    ClearInterruption();
  }
  if (answer == "Yes") return 0;
  std::fputs("\nCommand aborted\n", out);
  return 1;
}

}  // namespace tolvix
