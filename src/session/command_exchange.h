#pragma once
// The command's exchanges with the management server: the session's manager, credentials, options and
// flags made into the values the request layer takes, the command's own request sent and judged, and
// the ready-made reads after the selection checks their kind needs (systems need a manager, every other
// kind a selected system). Each read is a request of its own; the system it addresses is the caller's
// argument.

#include <string_view>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/exchange.h"
#include "requests/fetch.h"
#include "requests/reply.h"

namespace tolvix {

struct CommandContext;
struct SessionState;

/// The exchange settings the session's options and flags give.
ExchangeSettings exchange_settings(const SessionState& session);
/// The session's manager and credentials, its exchange settings, and the command's fatal exit should a
/// request outgrow its area.
ServerAccess server_access(const CommandContext& ctx);
/// The selected storage system's id; absent while none is selected.
SystemId selected_system(const CommandContext& ctx);

/// Sends the command's own request text as it stands and returns what came back, unread.
ExchangeResult send_request(CommandContext& ctx);
/// Sends the command's own composed request and reads and judges its answer; the verdict of a change
/// sets CMD_SUCCESS or CMD_FAILURE.
Reply send_command_request(CommandContext& ctx, AnswerForm form, Verdict verdict);
/// CMD_SUCCESS or CMD_FAILURE for what a change answer said: 0, or 1 when it said neither (its message
/// has been printed).
int record_change(CommandContext& ctx, ChangeOutcome outcome);

/// fetch_objects of the request layer in `system`, after the selection check; reads the command's list label.
Reply fetch_objects(CommandContext& ctx, SystemId system, ObjectKind kind, std::string_view id);
/// fetch_properties of the request layer in `system`, after the selection check.
Reply fetch_properties(CommandContext& ctx, SystemId system, ObjectKind kind, std::string_view id);
/// set_locate in `system`, "locate" on when the command's CMD_ON flag is set.
Reply set_locate(CommandContext& ctx, SystemId system, ObjectKind kind, std::string_view id);
/// FIND after the manager check (it needs no system), with the command's pending search properties.
Reply find_objects(CommandContext& ctx, ObjectKind kind);

}  // namespace tolvix
