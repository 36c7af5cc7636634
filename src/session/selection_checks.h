#pragma once
// The checks that a command's manager and storage system are selected.

#include "session/session.h"

namespace tolvix {

/// 0 when a manager is selected, else the message and 1.
int require_manager(CommandContext& ctx);
/// 0 when a manager and a system are selected, else the message and 1.
int require_system(CommandContext& ctx);

}  // namespace tolvix
