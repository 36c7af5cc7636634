#pragma once
// Ready-made reads of the server's objects: fetch by id or all of a kind, the locate switch and FIND.
// Each sets the caller's pending properties aside (all but find_objects), sends, reads the answer into
// the exchange's answer tokens and evaluates its failure report. The selection checks are the caller's.
// 0 on success (the answer stays in the answer tokens), or 1 after a message.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/exchange.h"

namespace tolvix {

/// One command's request and answer slots, and the values its exchanges with the server need: the
/// target, the selected system, the exchange settings and where a failed exchange's code goes.
struct CommandExchange {
  RequestArea& request;
  std::optional<std::string>& answer_text;
  std::unique_ptr<AnswerToken>& answer_tokens;
  std::optional<std::string>& list_label;
  RequestTarget target;
  /// Absent while no system is selected.
  const std::optional<std::string>& system_id;
  ExchangeSettings settings;
  int& last_exchange_error;
};

/// Object request "Get" (all of the kind for an empty id), or version 3.2 "getproperties" for one
/// virtual disk or DR group.
int fetch_objects(CommandExchange& exchange, ObjectKind kind, std::string_view id);
/// Version 4.00 "getproperties" for one object, or "getobjectlist" for an empty id.
int fetch_properties(CommandExchange& exchange, ObjectKind kind, std::string_view id);
/// The list LS reads of the kind (version 4.00 "getobjectlist", of the whole manager for systems), sent once
/// through `send` in a request of its own: no retries, no traffic dump, no message. 0 with the list in
/// `tokens`, or 1 when the exchange failed or the answer is unreadable or reports a failure.
int read_object_list_once(const RequestTarget& target, const std::optional<std::string>& system_id,
                          ObjectKind kind, const CommandSender& send, std::unique_ptr<AnswerToken>& tokens);
/// Version 4.00 "setproperties" with "locate" on or off.
int set_locate(CommandExchange& exchange, ObjectKind kind, std::string_view id, bool on);
/// Version 4.00 "findobject" with the pending search properties.
int find_objects(CommandExchange& exchange, ObjectKind kind);

}  // namespace tolvix
