#pragma once
// The question a destructive command asks before it runs.

#include <string_view>

#include "session/session.h"

namespace tolvix {

/// Prints the warning and asks for "Yes" on standard input: 0 when confirmed, 1 (after "Command aborted").
int confirm_command(CommandContext& ctx, std::string_view warning);

}  // namespace tolvix
