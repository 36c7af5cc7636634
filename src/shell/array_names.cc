#include "shell/array_names.h"

#include <memory>
#include <string>
#include <utility>

#include "client/emclientapi.h"
#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/fetch.h"
#include "session/command_exchange.h"

namespace tolvix {

namespace {

int read_through_library(const char* request, std::string& answer) {
  return CodeNumber(EMClientAPITNGSendCommandOnce(request, answer, kCompletionReadLimit));
}

}  // namespace

ArrayNames::ArrayNames(CommandContext& ctx, CommandSender send)
    : ctx_(ctx), send_(send ? std::move(send) : CommandSender(read_through_library)) {}

ObjectNames ArrayNames::names_of(const NameScope& scope) {
  const ObjectKind kind = scope.kind;
  const SessionState& session = ctx_.state();
  if (!session.manager_address) return {};
  if (kind != ObjectKind::Systems && !session.system_id) return {};
  const SystemId system = selected_system(ctx_);
  if (!cache_holds_list(ctx_, system, kind)) {
    bool& asked = read_asked_[static_cast<size_t>(kind)];
    if (asked) return {std::nullopt, true};
    asked = true;
    const std::unique_ptr<AnswerToken> list =
        read_object_list_once(session.request_target(), system, kind, send_);
    if (!list || !cache_refresh_quietly(ctx_, system, kind, *list)) return {std::nullopt, true};
  }
  return {lookup_names(ctx_, scope), false};
}

void ArrayNames::next_command() {
  read_asked_.fill(false);
}

}  // namespace tolvix
