// The object-interface answer reader over arbitrary answers, and what the commands then do with the token
// list it leaves, complete or partial: the property display, the failure check and the lookups by name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "objects/display.h"
#include "session/command_exchange.h"
#include "support/fuzz_session.h"

using namespace tolvix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  fuzz::FuzzSession session;
  CommandContext& ctx = session.context();
  CommandArea& area = ctx.area();
  area.list_label = std::string();

  const std::unique_ptr<AnswerToken> root = std::make_unique<AnswerToken>();
  parse_soap_answer(ctx.out(), area.list_label, answer, *root);
  const AnswerToken* tokens = root.get();
  print_tokens(ctx, tokens, 0);
  print_members(ctx, tokens, 0);
  evaluate_status(ctx.out(), tokens, true);
  evaluate_change(ctx.out(), tokens);
  find_token(tokens, "Name");
  find_token(tokens, "ID");
  return 0;
}
