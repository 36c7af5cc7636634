/*
 * Supplies object names for completion out of the session's object cache, reading a list through
 * the client when the cache lacks it. names_of decides whether a read is possible and still
 * allowed, read_list stores the answer in the cache, and the names are then looked up there. Each
 * object kind gets one read attempt until next_command clears the flags.
 */
#include "shell/completion_names.h"

#include <string>
#include <utility>

#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/fetch.h"
#include "requests/reply.h"
#include "session/command_values.h"

namespace tolvix {

CompletionNames::CompletionNames(CommandContext& ctx, ClientLink& client) : ctx_(ctx), client_(client) {}

ObjectNames CompletionNames::names_of(const NameScope& scope) {
  const ObjectKind kind = scope.kind;
  SessionState& session = ctx_.state();
  if (!session.manager_address) return {};
  // Systems can be listed before a system is selected; other kinds need one.
  if (kind != ObjectKind::Systems && !session.system_id) return {};
  const RequestTarget target = session.request_target();
  const SystemId system = selected_system(session);
  ObjectCache& cache = session.object_cache;
  const std::string_view list = list_scope(target, system, kind);
  if (!cache_holds_list(cache, list, kind)) {
    bool& asked = read_asked_[static_cast<size_t>(kind)];
    if (asked) return {std::nullopt, true};
    // Set before the read, so a failed attempt also counts and further completions don't wait on
    // it again.
    asked = true;
    if (!read_list(target, system, kind)) return {std::nullopt, true};
  }
  return {lookup_names(cache, scope), false};
}

bool CompletionNames::read_list(const RequestTarget& target, SystemId system, ObjectKind kind) {
  // The list LS reads, composed and judged as LS does, in an exchange of completion's own: one try, no
  // retries, no traffic dump, no message.
  std::string answer;
  if (client_.send_once(object_list_request(target, system, kind).c_str(), answer, kCompletionReadLimit) != 0)
    return false;
  const Reply list =
      read_answer(std::move(answer), AnswerForm::Bridge, Verdict::FailureReport, std::string());
  if (!list.ok()) return false;
  ObjectCache& cache = ctx_.state().object_cache;
  // A list the cache does not take counts as a failed read.
  return cache_take_list(cache, list_scope(target, system, kind), kind, ListInterface::Bridge,
                         list.tokens.get())
      .taken();
}

void CompletionNames::next_command() {
  // Only the attempts are reset; lists already cached stay.
  read_asked_.fill(false);
}

}  // namespace tolvix
