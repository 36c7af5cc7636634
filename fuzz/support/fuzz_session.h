#pragma once
// The session the command targets run on: wired to a fake management server, and checked after every
// command for what the driver promises.

#include <cstdint>
#include <string>

#include "client/library.h"
#include "requests/client_link.h"
#include "session/session.h"

namespace fuzz {

using namespace tolvix;

/// A session as the program starts one, with a manager and a system selected, every wait a no-op,
/// output discarded, standard input empty and a fake management server behind its client: every request
/// gets one answer of a small fixed table, or an error code, chosen by the request's bytes and by how many
/// requests the command has sent, so that every command meets every kind of answer.
///
/// The fatal paths of the program end the process; while a line runs, such an end is reported on standard
/// error with the line and a stack trace before libFuzzer keeps the input.
class FuzzSession {
 public:
  FuzzSession();
  /// The same, with `server` in place of the fixed table: it answers every request.
  explicit FuzzSession(CommandSender server);
  ~FuzzSession();
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  SessionState& state() { return state_; }
  /// What the commands read on standard input (confirmations), in place of nothing.
  void set_standard_input(const std::string& text);
  CommandContext& context() { return context_; }

  /// Runs one line as the prompt does (refused when it fills the line buffer, trimmed, echoed into a
  /// regression capture), then checks what the driver promises after every command.
  void run(const std::string& typed);
  /// True once EXIT or a halting failure ends the loop.
  bool loop_ended() const;

 private:
  int answer(const char* request, std::string& answer);
  void check_after_command(const std::string& line);

  /// Every input has a client library of its own, its trace off to begin with.
  ClientLibrary library_;
  ClientLink client_{library_,
                     [this](const char* request, std::string& text) { return answer(request, text); }};
  SessionState state_;
  CommandContext context_;
  uint32_t requests_of_command_ = 0;
  CommandSender server_;
  std::string standard_input_;
  std::FILE* standard_input_stream_ = nullptr;
};

}  // namespace fuzz
