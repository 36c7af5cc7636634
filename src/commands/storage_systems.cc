#include "commands/storage_systems.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "client/client_errors.h"
#include "objects/display.h"
#include "objects/generic_operations.h"
#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "session/checks.h"
#include "session/command_exchange.h"

namespace tolvix {

namespace {

bool code_between(int32_t code, EMClientAPIError first, EMClientAPIError last) {
  return code >= CodeNumber(first) && code <= CodeNumber(last);
}

/// Failures of the connection, the credentials, the answer or the library's own buffers and files: a
/// second lookup through the object interface would fail the same way.
bool client_error_ends_lookup(int32_t code) {
  using E = EMClientAPIError;
  return code_between(code, E::EMCLIENTAPISOCKET_STARTUP_ERROR,
                      E::EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR) ||
         code_between(code, E::EMCLIENTAPI_SESSIONKEYNOTFOUND_ERROR, E::EMCLIENTAPI_NOCONTROLLERDATA_ERROR) ||
         code_between(code, E::EMCLIENTAPI_BUFFERTOOSMALL_ERROR, E::EMCLIENTAPI_ALLOCATION_ERROR) ||
         code_between(code, E::EMCLIENTAPI_OPENPERSISTCOOKIEFILE_ERROR, E::EMCLIENTAPI_WRITECLIENTFILE_ERROR);
}

/// Reads and resets the client error of the last failed exchange.
int32_t take_last_exchange_error(CommandContext& ctx) {
  int& stored = ctx.session->program.last_exchange_error;
  const int32_t code = stored;
  stored = 0;
  return code;
}

void clear_selected_system(SessionState& session) {
  session.system_name.reset();
  session.system_id.reset();
}

bool names_selected_system(const CommandContext& ctx) {
  const SessionState& session = ctx.state();
  const Text& name = ctx.area().object_name;
  return session.system_id && session.system_name && name && *name == *session.system_name;
}

int refuse_system_delete(CommandContext& ctx) {
  std::fprintf(ctx.out(), "\nError: Only the selected system may be deleted");
  return 1;
}

}  // namespace

int select_system(CommandContext& ctx) {
  if (require_manager(ctx) != 0) return 1;
  const std::string name = ctx.area().object_name.value_or(std::string());
  // Only this command's own exchanges may decide whether the second lookup is worth sending.
  ctx.session->program.last_exchange_error = 0;
  const CacheEntry* system = lookup_object_bridge(ctx, ObjectKind::Systems, name, true);
  if (!system) {
    if (client_error_ends_lookup(take_last_exchange_error(ctx))) return 1;
    // Systems the bridge interface does not list yet may still be known to the object interface.
    system = lookup_object(ctx, ObjectKind::Systems, name);
    if (!system) return 1;
  }
  SessionState& session = ctx.state();
  session.system_id = system->id;
  session.system_name = name;
  return 0;
}

int add_system(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  CommandArea& area = ctx.area();
  RequestArea& request = area.request;
  put_property(request.pending_properties, "ID", *ctx.state().system_id);
  begin_object_request(request, ctx.state().request_target(), "Create",
                       kind_object_type(ObjectKind::Systems));
  write_typed_properties(request);
  end_object_request(request);
  if (send_request(ctx) != 0) return 1;
  area.answer_tokens = std::make_unique<AnswerToken>();
  if (parse_soap_answer(ctx, area.answer_text.value_or(std::string()), *area.answer_tokens) != 0) return 1;
  const int result = evaluate_success(ctx);
  // The system now has its new name and must be selected again under it.
  if (area.command_flags & CMD_SUCCESS) clear_selected_system(ctx.state());
  return result;
}

int set_system(CommandContext& ctx) {
  const int result = set_object(ctx, ObjectKind::Systems);
  // A refused rename leaves the system its old name: the selection keeps it too, or the prompt would show,
  // and DELETE SYSTEM would accept, the name of another system.
  const bool renamed = (ctx.area().command_flags & CMD_SUCCESS) != 0;
  if (renamed && ctx.area().new_name && names_selected_system(ctx)) {
    ctx.state().system_name = *ctx.area().new_name;
    cache_drop_kind(ctx, ObjectKind::Systems);
  }
  return result;
}

int delete_system(CommandContext& ctx) {
  if (!names_selected_system(ctx)) return refuse_system_delete(ctx);
  // The name is the selected one; the system that carries it must be the selected one too, not another
  // system that took the name after this one was selected (renamed from another session).
  const CacheEntry* system = lookup_object_bridge(ctx, ObjectKind::Systems, *ctx.area().object_name, false);
  if (!system) return 1;
  if (system->id != *ctx.state().system_id) return refuse_system_delete(ctx);
  const std::string id = system->id;
  const int result = delete_object_with_id(ctx, ObjectKind::Systems, id);
  if (ctx.area().command_flags & CMD_SUCCESS) {
    clear_selected_system(ctx.state());
    cache_drop_kind(ctx, ObjectKind::Systems);
  }
  return result;
}

int list_systems(CommandContext& ctx) {
  return list_objects_display(ctx, ObjectKind::Systems);
}

int show_systems(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Systems);
}

int find_system(CommandContext& ctx) {
  return find_objects_display(ctx, ObjectKind::Systems);
}

}  // namespace tolvix
