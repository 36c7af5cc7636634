#pragma once
// The request layer bound to one command: its reads, its exchange and its answer readers given the
// command's own request and answer slots, the session's manager, credentials and selected system, and
// the options and flags that rule retries and the traffic dump.

#include <string_view>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/exchange.h"
#include "requests/fetch.h"

namespace tolvix {

struct CommandContext;
struct SessionState;

/// The exchange settings the session's options and flags give.
ExchangeSettings exchange_settings(const SessionState& session);
/// The command's request and answer slots with the session's values, for the request layer.
CommandExchange command_exchange(CommandContext& ctx);

/// Sends the command's request text and leaves the answer in its answer text. 0, or 1 after the message.
int send_request(CommandContext& ctx);
/// parse_soap_answer on the output stream with the command's list label.
int parse_soap_answer(CommandContext& ctx, std::string_view answer, AnswerToken& root);
/// evaluate_status of the command's answer tokens on the output stream.
int evaluate_status(CommandContext& ctx, bool tolerate);

// The ready-made reads, after the selection check their kind needs: systems need a manager, every other
// kind a selected system.
int fetch_objects(CommandContext& ctx, ObjectKind kind, std::string_view id);
int fetch_properties(CommandContext& ctx, ObjectKind kind, std::string_view id);
/// "locate" on when the command's CMD_ON flag is set.
int set_locate(CommandContext& ctx, ObjectKind kind, std::string_view id);
/// After the manager check: FIND needs no system.
int find_objects(CommandContext& ctx, ObjectKind kind);

}  // namespace tolvix
