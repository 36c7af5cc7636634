#pragma once
// Manager selection, session options and the flow commands (FILE, PAUSE, EXIT, TIME).

#include "session/session.h"

namespace tolvix {

int select_manager(CommandContext& ctx);
int show_manager(CommandContext& ctx);

/// SET OPTIONS: copies the current options into the staged fields.
int stage_options(CommandContext& ctx);
/// Copies every staged option back at once.
int apply_options(CommandContext& ctx);
int show_options(CommandContext& ctx);

int run_script_file(CommandContext& ctx);
int pause_command(CommandContext& ctx);
int exit_command(CommandContext& ctx);
int show_time(CommandContext& ctx);

}  // namespace tolvix
