#include "capture/drovex_configuration.h"

#include "shell/drovex_support.h"
#include "shell/drovex_unavailable.h"

int record_capture_file_name(CommandContext& ctx) {
  copy_value_to_field(ctx, ctx.area().capture_file_name);
  return 0;
}

int capture_configuration(CommandContext& ctx) {
  return not_yet_available(ctx, "CAPTURE CONFIGURATION");
}
int validate_capture(CommandContext& ctx) {
  return not_yet_available(ctx, "CAPTURE VALIDATE");
}
