#pragma once
// Storage systems: selecting, initializing, changing, deleting, listing, showing and finding them.

#include "session/session.h"

namespace tolvix {

/// SELECT SYSTEM name: makes the named system the one later commands act on.
int select_system(CommandContext& ctx);
/// ADD SYSTEM name ...: initializes the selected, uninitialized system under that name.
int add_system(CommandContext& ctx);
/// SET SYSTEM name ...: changes one property of a system.
int set_system(CommandContext& ctx);
/// DELETE SYSTEM name: deletes the selected system.
int delete_system(CommandContext& ctx);

}  // namespace tolvix
