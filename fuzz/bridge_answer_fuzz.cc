// The version 4.00 bridge answer conversion over arbitrary answers, and what the commands then do with
// them: the token list's display and failure check, and the XML display of the answer's objects in both
// layouts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "objects/display.h"
#include "session/command_values.h"
#include "support/fuzz_session.h"

using namespace tolvix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  fuzz::FuzzSession session;
  CommandContext& ctx = session.context();
  CommandArea& area = ctx.area();
  area.list_label = std::string();

  const std::unique_ptr<AnswerToken> root = std::make_unique<AnswerToken>();
  NodeHandle response;
  if (convert_bridge_answer(answer, *root, response) == 0) {
    const AnswerToken* tokens = root.get();
    const DisplayOptions display = display_options(session.state());
    area.list_label = print_tokens(ctx.out(), display, tokens, 0, area.list_label);
    area.list_label = print_members(ctx.out(), display, tokens, 0, area.list_label);
    std::string message;
    evaluate_status(tokens, false, message);
    find_token(tokens, "statuscode");
  }
  std::FILE* console = session.state().program.standard_output;
  print_bridge_objects(console, display_options(session.state()), response);
  area.command_flags |= CMD_XML;
  print_bridge_objects(console, display_options(session.state()), response);
  return 0;
}
