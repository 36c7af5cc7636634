/*
 * Callbacks that check an option's value and write it to the staged fields of the command area,
 * then choose apply_options as the action. A number out of range prints an error and returns 1
 * before anything is staged. The credentials skip staging: they go straight into the session state
 * and choose no action.
 */
#include "shell/option_recorders.h"

#include <cstdio>

#include "language/matcher.h"
#include "session/value_slots.h"
#include "shell/builtin_commands.h"

namespace tolvix {

namespace {

/// Every option keyword ends in the same action: the staged values apply only when the whole line matched.
int staged(CommandContext& ctx) {
  ctx.area().action = apply_options;
  return 0;
}

// The leading line feed puts "Error: " at the start of a line, where read_messages looks for it.
int report_range(CommandContext& ctx, const char* option, uint32_t low, uint32_t high) {
  std::fprintf(ctx.out(), "\nError: %s must be %u to %u", option, static_cast<unsigned>(low),
               static_cast<unsigned>(high));
  return 1;
}

}  // namespace

int stage_command_delay(CommandContext& ctx) {
  if (ctx.number > kMaxCommandDelaySeconds)
    return report_range(ctx, "COMMAND_DELAY", 0, kMaxCommandDelaySeconds);
  ctx.area().staged_command_delay = ctx.number;
  return staged(ctx);
}

int stage_no_command_delay(CommandContext& ctx) {
  ctx.area().staged_command_delay = 0;
  return staged(ctx);
}

int stage_display_width(CommandContext& ctx) {
  // Both bounds are allowed: 70 and 500 pass, 69 and 501 do not.
  if (ctx.number < kMinDisplayWidth || ctx.number > kMaxDisplayWidth) {
    return report_range(ctx, "DISPLAY_WIDTH", kMinDisplayWidth, kMaxDisplayWidth);
  }
  ctx.area().staged_display_width = ctx.number;
  return staged(ctx);
}

int stage_retries(CommandContext& ctx) {
  if (ctx.number < kMinRetriesMinutes || ctx.number > kMaxRetriesMinutes) {
    std::fprintf(ctx.out(), "\nError: %s must be %u to %u (total minutes to retry the command)", "RETRIES",
                 static_cast<unsigned>(kMinRetriesMinutes), static_cast<unsigned>(kMaxRetriesMinutes));
    return 1;
  }
  ctx.area().staged_retries = ctx.number;
  return staged(ctx);
}

int stage_no_retries(CommandContext& ctx) {
  // Zero is below the range of RETRIES=n, so only this keyword can stage it.
  ctx.area().staged_retries = 0;
  return staged(ctx);
}

int stage_safe_delete(CommandContext& ctx) {
  ctx.area().staged_safe_delete = true;
  return staged(ctx);
}

int stage_no_safe_delete(CommandContext& ctx) {
  ctx.area().staged_safe_delete = false;
  return staged(ctx);
}

int stage_error_policy(CommandContext& ctx, ErrorPolicy policy) {
  uint32_t& flags = ctx.area().staged_flags;
  // Both bits are cleared first, so a policy staged earlier leaves nothing behind and CONTINUE
  // needs no branch.
  flags &= ~static_cast<uint32_t>(HALT_ON_ERROR | EXIT_ON_ERROR);
  if (policy == ErrorPolicy::HALT_ON_ERROR) flags |= HALT_ON_ERROR;
  // Exiting also sets the halt bit, so a test of HALT_ON_ERROR alone finds both halting policies.
  if (policy == ErrorPolicy::EXIT_ON_ERROR) flags |= HALT_ON_ERROR | EXIT_ON_ERROR;
  return staged(ctx);
}

int record_user_name(CommandContext& ctx) {
  copy_value_to_field(ctx, ctx.state().user_name);
  return 0;
}

int record_password(CommandContext& ctx) {
  // Without this return the mask's own characters would overwrite the stored password.
  if (ctx.value() == kPasswordMask) return 0;
  copy_value_to_field(ctx, ctx.state().password);
  return 0;
}

}  // namespace tolvix
