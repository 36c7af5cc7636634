/*
 * Shared bodies of put_number and put_name, recording the scanned value as a pending property.
 */
#include "language/recorders.h"

#include <string>

namespace tolvix::recorders {

int record_number(CommandContext& ctx, std::string_view name, PropertyAdder add) {
  add(ctx.pending(), name, std::to_string(ctx.number));
  return 0;
}

int record_checked_name(CommandContext& ctx, std::string_view name) {
  // Recorded before the check, so a refused name is already pending.
  put_property_n(ctx.pending(), name, ctx.value_text, ctx.value_length);
  return check_name(ctx, ctx.value_text, ctx.value_length);
}

}  // namespace tolvix::recorders
