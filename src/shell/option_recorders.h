#pragma once
// Match-time callbacks of the shell's own commands: the option keywords of SET OPTIONS, which stage
// their value and choose apply_options, and the credentials of SELECT MANAGER.

#include <cstdint>

#include "session/session.h"

namespace tolvix {

constexpr uint32_t kMaxCommandDelaySeconds = 300;
constexpr uint32_t kMinDisplayWidth = 70;
constexpr uint32_t kMaxDisplayWidth = 500;
constexpr uint32_t kMinRetriesMinutes = 1;
constexpr uint32_t kMaxRetriesMinutes = 120;

/// COMMAND_DELAY=n, 0 to 300 seconds. 0 or 1.
int stage_command_delay(CommandContext& ctx);
/// NOCOMMAND_DELAY.
int stage_no_command_delay(CommandContext& ctx);
/// DISPLAY_WIDTH=n, 70 to 500. 0 or 1.
int stage_display_width(CommandContext& ctx);
/// RETRIES=n, 1 to 120 minutes. 0 or 1.
int stage_retries(CommandContext& ctx);
/// NORETRIES.
int stage_no_retries(CommandContext& ctx);
/// SAFE_DELETE.
int stage_safe_delete(CommandContext& ctx);
/// NOSAFE_DELETE.
int stage_no_safe_delete(CommandContext& ctx);

/// What a failed command does to the run.
enum class ErrorPolicy { CONTINUE, HALT_ON_ERROR, EXIT_ON_ERROR };
/// ON_ERROR=<policy>: the two halting bits of the staged flags.
int stage_error_policy(CommandContext& ctx, ErrorPolicy policy);
/// ON_ERROR=CONTINUE, HALT_ON_ERROR or EXIT_ON_ERROR in the grammar tables.
template <ErrorPolicy Policy>
int stage_on_error(CommandContext& ctx) {
  return stage_error_policy(ctx, Policy);
}

/// USERNAME=name of SELECT MANAGER, kept for the rest of the run.
int record_user_name(CommandContext& ctx);
/// PASSWORD=secret of SELECT MANAGER, kept for the rest of the run. The password mask stands for
/// the current password, so a replayed line that shows the mask keeps it.
int record_password(CommandContext& ctx);

}  // namespace tolvix
