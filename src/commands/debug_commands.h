#pragma once
// The hidden DEBUG family: the client library's trace, the version information, the confirmation question
// on its own.

#include <optional>
#include <string>

#include "requests/client_link.h"
#include "session/session.h"

namespace tolvix {

/// What the client library reports about itself.
struct ClientLibraryVersion {
  std::string version;
  std::string build_date;
};
/// The client library's version and build date; none when it cannot tell.
std::optional<ClientLibraryVersion> client_library_version(ClientLink& client);

/// DEBUG ARE_YOU_SURE: asks the confirmation question at once and reports the answer; never fails.
int ask_are_you_sure(CommandContext& ctx);
/// DEBUG VEXA_FLAGS=value: keeps the value in vexa_flags.
int record_vexa_flags(CommandContext& ctx);
/// DEBUG VEXA_FLAGS=value, after record_vexa_flags: sets the client library's trace from vexa_flags.
int apply_vexa_flags(CommandContext& ctx);
/// DEBUG INFORMATION: prints the program's and the client library's versions at once.
int print_version_information(CommandContext& ctx);

/// DEBUG: the keywords did their work while matching; nothing is left to do.
int debug_command(CommandContext& ctx);
/// DEBUG DEBUG: proves that an action runs after the DEBUG keywords.
int debug_check(CommandContext& ctx);

}  // namespace tolvix
