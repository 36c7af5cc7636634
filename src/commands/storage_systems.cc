#include "commands/storage_systems.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "client/errors.h"
#include "commands/object_commands.h"
#include "objects/lookup.h"
#include "session/command_values.h"
#include "session/selection_checks.h"

namespace tolvix {

namespace {

bool code_between(int32_t code, EMClientAPIError first, EMClientAPIError last) {
  return code >= CodeNumber(first) && code <= CodeNumber(last);
}

/// Failures of the connection, the credentials, the answer or the library's own buffers and files: a
/// second lookup through the object interface would fail the same way.
bool client_error_ends_lookup(int32_t code) {
  using E = EMClientAPIError;
  return code_between(code, E::EMCLIENTAPISOCKET_STARTUP_ERROR, E::EMCLIENTAPISOCKET_ANSWERLOST_ERROR) ||
         code_between(code, E::EMCLIENTAPI_SESSIONKEYNOTFOUND_ERROR, E::EMCLIENTAPI_NOCONTROLLERDATA_ERROR) ||
         code_between(code, E::EMCLIENTAPI_BUFFERTOOSMALL_ERROR, E::EMCLIENTAPI_ANSWERTOOLARGE_ERROR) ||
         code_between(code, E::EMCLIENTAPI_OPENPERSISTCOOKIEFILE_ERROR, E::EMCLIENTAPI_WRITECLIENTFILE_ERROR);
}

void clear_selected_system(SessionState& session) {
  session.system_name.reset();
  session.system_id.reset();
}

bool names_selected_system(const CommandContext& ctx) {
  const SessionState& session = ctx.state();
  const OptionalText& name = ctx.area().object_name;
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
  const ListAccess access = list_access(ctx);
  // The manager's systems are listed whatever system is selected now.
  const SystemId selected = access.server.selected_system;
  const ListResult listed = list_and_report(ctx, access, selected, ObjectKind::Systems, true);
  const NameMatches found =
      listed.ok() ? cache_match(access.cache, ObjectKind::Systems, name, true) : NameMatches{};
  // A name that picks more than one system is no system of the object interface's either.
  if (found.ambiguous()) {
    print_text(ctx.out(), picked_entry(ObjectKind::Systems, name, found, false).message);
    return 1;
  }
  const CacheEntry* system = found.entry;
  if (!system) {
    // Only the code of this lookup's own exchange decides whether the second lookup is worth sending.
    if (client_error_ends_lookup(listed.client_error)) return 1;
    // Systems the bridge interface does not list yet may still be known to the object interface.
    system = lookup_and_report(ctx, access, selected, ObjectKind::Systems, name);
    if (!system) return 1;
  }
  SessionState& session = ctx.state();
  session.system_id = system->id;
  session.system_name = name;
  return 0;
}

int add_system(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ServerAccess server = server_access(ctx.state());
  const SystemId system = server.selected_system;
  RequestArea& request = ctx.area().request;
  put_property(request.pending_properties, "ID", *system);
  begin_object_request(request, server.target, "Create", kind_object_type(ObjectKind::Systems));
  write_typed_properties(request);
  end_object_request(request);
  const int result = send_change(ctx, server);
  // The system now has its new name and must be selected again under it.
  if (ctx.area().command_flags & CMD_SUCCESS) clear_selected_system(ctx.state());
  return result;
}

int set_system(CommandContext& ctx) {
  const ListAccess access = list_access(ctx);
  const SystemId selected = access.server.selected_system;
  const std::optional<std::string> id = named_object_id(ctx, access, selected, ObjectKind::Systems);
  if (!id) return 1;
  const int result = set_object_with_id(ctx, access.server, selected, ObjectKind::Systems, *id);
  // The selection takes the new name only when the system renamed is the selected one, by id: a name may
  // have passed to another system since it was selected (renamed from another session). A refused rename
  // leaves the system its old name, and the selection keeps it too.
  SessionState& session = ctx.state();
  const bool renamed = (ctx.area().command_flags & CMD_SUCCESS) != 0;
  if (renamed && ctx.area().new_name && session.system_id && *session.system_id == *id) {
    session.system_name = *ctx.area().new_name;
    cache_drop_kind(session.object_cache, ObjectKind::Systems);
  }
  return result;
}

int delete_system(CommandContext& ctx) {
  if (!names_selected_system(ctx)) return refuse_system_delete(ctx);
  // The name is the selected one; the system that carries it must be the selected one too, not another
  // system that took the name after this one was selected (renamed from another session).
  const ListAccess access = list_access(ctx);
  const SystemId selected = access.server.selected_system;
  const CacheEntry* system =
      lookup_bridge_and_report(ctx, access, selected, ObjectKind::Systems, *ctx.area().object_name, false);
  if (!system) return 1;
  if (system->id != *selected) return refuse_system_delete(ctx);
  const std::string id = system->id;
  const int result = delete_object_with_id(ctx, access, selected, ObjectKind::Systems, id);
  if (ctx.area().command_flags & CMD_SUCCESS) {
    clear_selected_system(ctx.state());
    cache_drop_kind(ctx.state().object_cache, ObjectKind::Systems);
  }
  return result;
}

}  // namespace tolvix
