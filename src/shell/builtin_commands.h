#pragma once
// The commands the shell carries out itself: manager selection, session options and the flow commands
// (FILE, PAUSE, EXIT, TIME).

#include <cstdio>
#include <string_view>

#include "base/owned_file.h"
#include "session/session.h"

namespace tolvix {

int select_manager(CommandContext& ctx);
int show_manager(CommandContext& ctx);

/// SET OPTIONS: copies the current options into the staged fields.
int stage_options(CommandContext& ctx);
/// Copies every staged option back at once.
int apply_options(CommandContext& ctx);
int show_options(CommandContext& ctx);

/// A script that runs itself, directly or through others, ends at this depth in order.
inline constexpr unsigned kMaxScriptDepth = 64;

/// The script FILE names, opened for reading as FILE opens it while `depth` scripts run one inside the
/// other: none after the message that says why not (the name too long, scripts nested too deeply, the open
/// failed).
OwnedFile open_script(std::FILE* out, std::string_view name, unsigned depth);

int run_script_file(CommandContext& ctx);
int pause_command(CommandContext& ctx);
int exit_command(CommandContext& ctx);
int show_time(CommandContext& ctx);

}  // namespace tolvix
