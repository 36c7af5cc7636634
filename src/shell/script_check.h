#pragma once
// tolvix --check: scripts matched against the command language before a change window, without a server.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "session/session.h"

namespace tolvix {

/// Checks every line of every script with the match-time checks of the grammar and runs nothing: no action,
/// no request, no question. FILE lines are checked for a script that opens, as FILE opens it, and that
/// script is checked in turn (to the nesting limit). Each failing line goes to standard output as
/// "FILE:LINE: ", its echo at the prompt "NoSystemSelected" (passwords masked, carets shifted to match),
/// then its messages. 0 when every line passed, else 1. The session's checking_only must be set.
int check_scripts(CommandContext& ctx, const std::vector<std::string>& scripts);

/// A command line of a script that passed the check: its number in the script and its text as the driver
/// runs it.
using PassedCommand = std::function<void(size_t number, const char* line)>;

/// Checks one script as check_scripts checks each, reporting its failing lines the same way, and hands
/// `passed` every command line of the script itself that passes (not those of the scripts its FILE lines
/// name). True when every line passed.
bool check_script_commands(CommandContext& ctx, const std::string& name, const PassedCommand& passed);

}  // namespace tolvix
