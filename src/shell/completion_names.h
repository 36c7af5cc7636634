#pragma once
// The names that completion offers at the prompt: the objects of the selected manager and system, from the
// session's object cache, or read once from the server with the list request LS sends.

#include <array>
#include <chrono>

#include "language/completion.h"
#include "requests/client_link.h"
#include "requests/reply.h"
#include "session/session.h"

namespace tolvix {

/// How long a completion read may take from connect to answer: long enough for a list from a busy
/// manager, short enough that a silent one does not hold the prompt.
inline constexpr std::chrono::milliseconds kCompletionReadLimit{2000};

/// The session's objects as names for completion. It only reads: the cache, and when that holds no list of
/// the kind for the current selection, one list request, sent once, printing nothing, at most once per kind
/// until the next command. Nothing is sent without a manager, or a system for the kinds inside one.
class CompletionNames : public NameSource {
 public:
  /// Lists are read through `client`, the run's client library: one exchange within kCompletionReadLimit.
  CompletionNames(CommandContext& ctx, ClientLink& client);

  ObjectNames names_of(const NameScope& scope) override;
  /// A command has run: each kind may be read once more.
  void next_command();

 private:
  /// Reads the kind's list into the cache; false when the exchange failed, or the answer is unreadable,
  /// reports a failure, or holds an object the cache cannot take.
  bool read_list(const RequestTarget& target, SystemId system, ObjectKind kind);

  CommandContext& ctx_;
  ClientLink& client_;
  /// The kinds whose list was asked for since the last command.
  std::array<bool, kObjectKindCount> read_asked_{};
};

}  // namespace tolvix
