#pragma once
// A client library of a test's own, handed down as the program hands down its one: the library's error
// texts, retry rule and trace, with a scripted server standing in for its exchanges while `send` is set.

#include <string>
#include <utility>

#include "client/errors.h"
#include "client/library.h"
#include "requests/client_link.h"

namespace test_support {

/// What a test puts in a session's `program.client`. Without `send` the library's own exchanges run, as
/// the program's do: against an address where nothing listens, the command fails to connect.
class ScriptedClient {
 public:
  ScriptedClient() = default;
  explicit ScriptedClient(tolvix::CommandSender scripted) : send(std::move(scripted)) {}
  ScriptedClient(const ScriptedClient&) = delete;
  ScriptedClient& operator=(const ScriptedClient&) = delete;

  tolvix::CommandSender send;
  tolvix::ClientLibrary library;
  tolvix::ClientLink link{library, [this](const char* request, std::string& answer) {
                            if (send) return send(request, answer);
                            return tolvix::CodeNumber(library.SendCommand(request, answer, 0));
                          }};
};

}  // namespace test_support
