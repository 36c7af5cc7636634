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
/// LS SYSTEM: lists the systems of the manager.
int list_systems(CommandContext& ctx);
/// SHOW SYSTEM: shows the systems of the manager in detail.
int show_systems(CommandContext& ctx);
/// FIND SYSTEM SYSTEM_WWN=wwn: finds systems by node world wide name.
int find_system(CommandContext& ctx);

}  // namespace tolvix
