#pragma once
// The actions of the generic commands on objects of any kind (LS, SHOW, FIND, LOCATE, SET, DELETE), and
// what every action uses to hand its session's values down: the list access it makes once, the lookups
// and reads whose messages it prints, and the send of the command's own request.

#include <optional>
#include <string>
#include <string_view>

#include "objects/display.h"
#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/reply.h"
#include "session/session.h"

namespace tolvix {

/// The action's lists and lookups: the session's server access, object cache and display options.
ListAccess list_access(CommandContext& ctx);
/// Where the action's displays print.
DisplayStreams display_streams(const CommandContext& ctx);

// The reads and lookups of an action: each prints what its result says on the output stream and keeps
// the command's list label it hands back.

/// list_into_cache (or, with `bridge`, list_into_cache_bridge).
ListResult list_and_report(CommandContext& ctx, const ListAccess& access, SystemId system, ObjectKind kind,
                           bool bridge);
/// list_for_lookup: the list a lookup reads, reused within a script run.
ListResult list_for_lookup_and_report(CommandContext& ctx, const ListAccess& access, SystemId system,
                                      ObjectKind kind, ListInterface via);
/// lookup_object: the entry, or null after the message.
const CacheEntry* lookup_and_report(CommandContext& ctx, const ListAccess& access, SystemId system,
                                    const NameScope& scope, std::string_view name);
/// lookup_object_bridge: the entry, or null after the message (`quiet`: none for a name not found).
const CacheEntry* lookup_bridge_and_report(CommandContext& ctx, const ListAccess& access, SystemId system,
                                           const NameScope& scope, std::string_view name, bool quiet);
/// fetch_objects of one object.
Reply fetch_and_report(CommandContext& ctx, const ServerAccess& server, SystemId system, ObjectKind kind,
                       std::string_view id);

/// CMD_SUCCESS or CMD_FAILURE for what a change answer said: 0, or 1 when it said neither.
int record_change(CommandContext& ctx, ChangeOutcome outcome);
/// Sends the command's own composed request, reads and judges its answer and prints what it says; the
/// verdict of a change sets CMD_SUCCESS or CMD_FAILURE.
Reply send_command_request(CommandContext& ctx, const ServerAccess& server, AnswerForm form, Verdict verdict);
/// Sends the command's composed change and judges its answer. 0 (CMD_SUCCESS or CMD_FAILURE set), or 1
/// after a message.
int send_change(CommandContext& ctx, const ServerAccess& server);

/// The id of the object the command names, looked up in the kind's bridge list: none after the message
/// ("\nError: Incomplete command" without a name, or the lookup's).
std::optional<std::string> named_object_id(CommandContext& ctx, const ListAccess& access, SystemId system,
                                           ObjectKind kind);
/// DELETE of the object `id` of the storage system `system`, already looked up: the safe-delete rules,
/// then the delete sent and judged. 0 or 1.
int delete_object_with_id(CommandContext& ctx, const ListAccess& access, SystemId system, ObjectKind kind,
                          const std::string& id);
/// SET of the object `id` of `system`, already looked up, with the properties the keywords collected.
int set_object_with_id(CommandContext& ctx, const ServerAccess& server, SystemId system, ObjectKind kind,
                       const std::string& id);

/// DELETE of the object named by the command. 0 or 1.
int delete_object(CommandContext& ctx, ObjectKind kind);
/// SET of the object named by the command with the properties its keywords collected. 0 or 1.
int set_object(CommandContext& ctx, ObjectKind kind);
/// SHOW: the kind's objects through the object interface; the named one, all in full, or their names.
int show_objects(CommandContext& ctx, ObjectKind kind);
/// LS: the kind's objects through the bridge interface; the named one, all in full, or their names.
int ls_objects(CommandContext& ctx, ObjectKind kind);
/// FIND: the objects the pending search properties find, as the bridge interface gives them.
int show_found_objects(CommandContext& ctx, ObjectKind kind);
/// LOCATE: lists the kind, then switches the locate light of the named object.
int locate_by_name(CommandContext& ctx, ObjectKind kind);

/// A generic operation on the objects of one kind: set_object, delete_object, and the displays
/// ls_objects, show_objects, show_found_objects and locate_by_name.
using KindOperation = int (*)(CommandContext& ctx, ObjectKind kind);

/// The command action that runs `Operation` on `Kind`: the command grammar binds LS HOST to
/// for_kind<ls_objects, ObjectKind::Hosts>.
template <KindOperation Operation, ObjectKind Kind>
int for_kind(CommandContext& ctx) {
  return Operation(ctx, Kind);
}

}  // namespace tolvix
