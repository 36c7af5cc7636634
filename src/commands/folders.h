#pragma once
// Folders, which organize the names of virtual disks and hosts into paths.

#include "session/session.h"

namespace tolvix {

/// ADD FOLDER path [COMMENT=text]: creates a folder under an existing one.
int add_folder(CommandContext& ctx);

}  // namespace tolvix
