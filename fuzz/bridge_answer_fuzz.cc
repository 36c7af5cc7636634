// The version 4.00 bridge answer conversion over arbitrary answers, and what the commands then do with
// them: the token list's display and failure check, and the XML display of the answer's objects in both
// layouts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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
  NodeHandle response;
  if (convert_bridge_answer(answer, *root, response) == 0) {
    const AnswerToken* tokens = root.get();
    print_tokens(ctx, tokens, 0);
    print_members(ctx, tokens, 0);
    evaluate_status(ctx.out(), tokens, false);
    find_token(tokens, "statuscode");
  }
  print_xml_answer(ctx, response);
  area.command_flags |= CMD_XML;
  print_xml_answer(ctx, response);
  return 0;
}
