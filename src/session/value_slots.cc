#include "session/value_slots.h"

#include <string>

#include "session/name_checks.h"

namespace tolvix {

void copy_value_to_field(CommandContext& ctx, OptionalText& field) {
  field = std::string(ctx.value());
}

void copy_value_and_put_property(CommandContext& ctx, std::string_view name, OptionalText& field) {
  copy_value_to_field(ctx, field);
  put_property(ctx.pending(), name, *field);
}

int split_object_path(CommandContext& ctx, std::string_view property, PropertyAdder add) {
  const std::string_view value = ctx.value();
  const size_t last_backslash = value.rfind('\\');
  CommandArea& area = ctx.area();
  // A leading backslash alone names no folder: "\host1" is the object host1.
  if (last_backslash != std::string_view::npos && last_backslash > 0) {
    area.folder_path = std::string(value.substr(0, last_backslash + 1));
  }
  area.object_name =
      std::string(last_backslash == std::string_view::npos ? value : value.substr(last_backslash + 1));
  add(ctx.pending(), property, *area.object_name);
  return check_name(ctx, area.object_name->data(), area.object_name->size());
}

}  // namespace tolvix
