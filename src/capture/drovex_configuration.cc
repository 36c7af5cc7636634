#include "capture/drovex_configuration.h"

#include "capture/drovex_checksum.h"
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
  // Validation reads the file only: it needs no manager and changes nothing.
  return validate_capture_script(ctx.area().capture_file_name.value_or(std::string()), ctx.out());
}
