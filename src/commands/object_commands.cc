#include "commands/object_commands.h"

#include <cstdio>
#include <utility>

#include "objects/generic_operations.h"
#include "requests/fetch.h"
#include "session/command_values.h"
#include "session/confirmation.h"

namespace tolvix {

namespace {

/// Prints what the reply says and keeps the command's list label it hands back.
void take_reply(CommandContext& ctx, Reply& reply) {
  print_text(ctx.out(), reply.message);
  ctx.area().list_label = std::move(reply.list_label);
}

/// Prints what the lookup says and keeps its list label: the entry, or null.
const CacheEntry* take_lookup(CommandContext& ctx, Lookup lookup) {
  print_text(ctx.out(), lookup.message);
  ctx.area().list_label = std::move(lookup.list_label);
  return lookup.entry;
}

/// The safe-delete rules of the session: its SAFE_DELETE option, and a question only at the prompt.
DeletePolicy delete_policy(CommandContext& ctx) {
  const RunSettings& program = ctx.state().program;
  return DeletePolicy{program.safe_delete, program.input_mode == INPUT_INTERACTIVE,
                      [&ctx](std::string_view warning) { return confirm_command(ctx, warning) == 0; }};
}

}  // namespace

ListAccess list_access(CommandContext& ctx) {
  SessionState& session = ctx.state();
  return ListAccess{server_access(session), session.object_cache, display_options(session)};
}

DisplayStreams display_streams(const CommandContext& ctx) {
  return DisplayStreams{ctx.out(), ctx.state().program.standard_output, json_result(ctx.state()),
                        shows_text(ctx.state())};
}

namespace {

/// Prints what the list says and keeps its list label; the list.
ListResult take_list(CommandContext& ctx, ListResult listed) {
  print_text(ctx.out(), listed.message);
  ctx.area().list_label = listed.list_label;
  return listed;
}

}  // namespace

ListResult list_and_report(CommandContext& ctx, const ListAccess& access, SystemId system, ObjectKind kind,
                           bool bridge) {
  ListLabel label = std::move(ctx.area().list_label);
  return take_list(ctx, bridge ? list_into_cache_bridge(access, system, kind, std::move(label))
                               : list_into_cache(access, system, kind, std::move(label)));
}

ListResult list_for_lookup_and_report(CommandContext& ctx, const ListAccess& access, SystemId system,
                                      ObjectKind kind, ListInterface via) {
  return take_list(ctx, list_for_lookup(access, system, kind, via, std::move(ctx.area().list_label)));
}

const CacheEntry* lookup_and_report(CommandContext& ctx, const ListAccess& access, SystemId system,
                                    const NameScope& scope, std::string_view name) {
  return take_lookup(ctx, lookup_object(access, system, scope, name, std::move(ctx.area().list_label)));
}

const CacheEntry* lookup_bridge_and_report(CommandContext& ctx, const ListAccess& access, SystemId system,
                                           const NameScope& scope, std::string_view name, bool quiet) {
  return take_lookup(
      ctx, lookup_object_bridge(access, system, scope, name, quiet, std::move(ctx.area().list_label)));
}

Reply fetch_and_report(CommandContext& ctx, const ServerAccess& server, SystemId system, ObjectKind kind,
                       std::string_view id) {
  Reply reply = fetch_objects(server, system, kind, id, std::move(ctx.area().list_label));
  take_reply(ctx, reply);
  return reply;
}

int record_change(CommandContext& ctx, ChangeOutcome outcome) {
  switch (outcome) {
    case ChangeOutcome::Success:
      ctx.area().command_flags |= CMD_SUCCESS;
      return 0;
    case ChangeOutcome::Failure:
      ctx.area().command_flags |= CMD_FAILURE;
      return 0;
    case ChangeOutcome::None:
      break;
  }
  return 1;
}

Reply send_command_request(CommandContext& ctx, const ServerAccess& server, AnswerForm form,
                           Verdict verdict) {
  CommandArea& area = ctx.area();
  Reply reply =
      send_and_evaluate(server.settings, area.request.text, form, verdict, std::move(area.list_label));
  take_reply(ctx, reply);
  if (verdict == Verdict::Change && reply.change != ChangeOutcome::None) record_change(ctx, reply.change);
  return reply;
}

int send_change(CommandContext& ctx, const ServerAccess& server) {
  return send_command_request(ctx, server, AnswerForm::Soap, Verdict::Change).status;
}

std::optional<std::string> named_object_id(CommandContext& ctx, const ListAccess& access, SystemId system,
                                           ObjectKind kind) {
  const OptionalText& name = ctx.area().object_name;
  if (!name) {
    std::fprintf(ctx.out(), "\nError: Incomplete command");
    return std::nullopt;
  }
  const CacheEntry* entry = lookup_bridge_and_report(ctx, access, system, kind, *name, false);
  if (!entry) return std::nullopt;
  return entry->id;
}

int delete_object_with_id(CommandContext& ctx, const ListAccess& access, SystemId system, ObjectKind kind,
                          const std::string& id) {
  const DeletePolicy policy = delete_policy(ctx);
  ListLabel& label = ctx.area().list_label;
  if (kind == ObjectKind::Systems && !system_may_be_deleted(access, ctx.out(), system, policy, label))
    return 1;
  if (kind == ObjectKind::Vdisks &&
      !vdisk_may_be_deleted(access.server, ctx.out(), system, id, policy, label))
    return 1;
  compose_delete(ctx.area().request, access.server.target, system, kind, id);
  return send_change(ctx, access.server);
}

int set_object_with_id(CommandContext& ctx, const ServerAccess& server, SystemId system, ObjectKind kind,
                       const std::string& id) {
  compose_set(ctx.area().request, server.target, system, kind, id);
  return send_change(ctx, server);
}

int delete_object(CommandContext& ctx, ObjectKind kind) {
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  const std::optional<std::string> id = named_object_id(ctx, access, system, kind);
  if (!id) return 1;
  return delete_object_with_id(ctx, access, system, kind, *id);
}

int set_object(CommandContext& ctx, ObjectKind kind) {
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  const std::optional<std::string> id = named_object_id(ctx, access, system, kind);
  if (!id) return 1;
  return set_object_with_id(ctx, access.server, system, kind, *id);
}

int show_objects(CommandContext& ctx, ObjectKind kind) {
  const ListAccess access = list_access(ctx);
  return show_kind_objects(access, display_streams(ctx), access.server.selected_system, kind,
                           ctx.area().object_name, ctx.area().list_label);
}

int ls_objects(CommandContext& ctx, ObjectKind kind) {
  const ListAccess access = list_access(ctx);
  return list_kind_objects(access, display_streams(ctx), access.server.selected_system, kind,
                           ctx.area().object_name, ctx.area().list_label);
}

int show_found_objects(CommandContext& ctx, ObjectKind kind) {
  const SessionState& session = ctx.state();
  return find_and_show_objects(server_access(session), display_streams(ctx), display_options(session),
                               ctx.area().request, kind);
}

int locate_by_name(CommandContext& ctx, ObjectKind kind) {
  const ListAccess access = list_access(ctx);
  const bool on = (ctx.area().command_flags & CMD_ON) != 0;
  return locate_named_object(access, display_streams(ctx), access.server.selected_system, kind,
                             ctx.area().object_name, on, ctx.area().list_label);
}

}  // namespace tolvix
