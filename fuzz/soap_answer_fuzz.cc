// The object-interface answer reader over arbitrary answers, and what the commands then do with the token
// list it leaves, complete or partial: the property display, the failure check and the lookups by name.

#include <cstddef>
#include <cstdint>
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
  std::string message;
  parse_soap_answer(answer, area.list_label, *root, message);
  const AnswerToken* tokens = root.get();
  const DisplayOptions display = display_options(session.state());
  area.list_label = print_tokens(ctx.out(), display, tokens, 0, area.list_label);
  area.list_label = print_members(ctx.out(), display, tokens, 0, area.list_label);
  evaluate_status(tokens, true, message);
  evaluate_change(tokens, message);
  find_token(tokens, "Name");
  find_token(tokens, "ID");
  return 0;
}
