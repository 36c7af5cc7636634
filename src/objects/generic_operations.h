#pragma once
// The generic SET and DELETE of a named object, with the safe-delete rules that protect systems with
// virtual disks and virtual disks presented as LUNs, and the SUCCESS / FAILURE verdict of change answers.

#include <optional>
#include <string>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/reply.h"

namespace tolvix {

struct CommandContext;

/// DELETE of the object named by the command: looks it up, applies the safe-delete rules, sends the
/// delete and evaluates the answer. 0 or 1.
int delete_object(CommandContext& ctx, ObjectKind kind);
/// delete_object for the object `id` of the storage system `system`, already looked up by the caller. 0 or 1.
int delete_object_with_id(CommandContext& ctx, SystemId system, ObjectKind kind, const std::string& id);
/// SET of the object named by the command with the properties its keywords collected. 0 or 1.
int set_object(CommandContext& ctx, ObjectKind kind);
/// set_object for the object `id` of the storage system `system`, already looked up by the caller. 0 or 1.
int set_object_with_id(CommandContext& ctx, SystemId system, ObjectKind kind, const std::string& id);
/// The id of the object the command names, looked up in the kind's bridge list: none after the message
/// ("\nError: Incomplete command" without a name, or the lookup's).
std::optional<std::string> named_object_id(CommandContext& ctx, SystemId system, ObjectKind kind);
/// A generic operation on the objects of one kind: set_object, delete_object, and the displays
/// list_objects_display, show_objects, find_objects_display and locate_by_name.
using KindOperation = int (*)(CommandContext& ctx, ObjectKind kind);

/// The command action that runs `Operation` on `Kind`: the command grammar binds LS HOST to
/// for_kind<list_objects_display, ObjectKind::Hosts>.
template <KindOperation Operation, ObjectKind Kind>
int for_kind(CommandContext& ctx) {
  return Operation(ctx, Kind);
}

/// The verdict of the change answer `tokens`: "SuccessMsg" sets CMD_SUCCESS and gives 0; "NotSuccessMsg"
/// prints its text, sets CMD_FAILURE and gives 0; both or neither print their message and give 1.
int evaluate_success(CommandContext& ctx, const AnswerToken* tokens);
/// Sends the command's composed change and judges its answer as evaluate_success does. 0 (CMD_SUCCESS or
/// CMD_FAILURE set), or 1 after a message.
int send_change(CommandContext& ctx);

}  // namespace tolvix
