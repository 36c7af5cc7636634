#include "capture/validation.h"

#include <string>

#include "capture/checksum.h"

namespace tolvix {

int validate_capture(CommandContext& ctx) {
  // Validation reads the file only: it needs no manager and changes nothing.
  return validate_capture_script(ctx.area().capture_file_name.value_or(std::string()), ctx.out());
}

}  // namespace tolvix
