#pragma once
// Filling the command area's value slots from the last value token: copies and object paths.

#include <string_view>

#include "session/session.h"

namespace tolvix {

/// An adding operation of the pending property list (put_property or append_property).
using PropertyAdder = void (*)(PendingPropertyList&, std::string_view name, std::string_view value);

/// Replaces `field` with a copy of the last value token.
void copy_value_to_field(CommandContext& ctx, OptionalText& field);
/// copy_value_to_field, then put_property(name, the copy).
void copy_value_and_put_property(CommandContext& ctx, std::string_view name, OptionalText& field);

/// Object-path value slots: folder_path up to the last backslash, object_name after it, the property
/// `property` = object_name through `add`, then check_name on object_name. 0 or 1.
int split_object_path(CommandContext& ctx, std::string_view property, PropertyAdder add);

}  // namespace tolvix
