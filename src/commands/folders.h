#pragma once
// Folders, which organize the names of virtual disks and hosts into paths.

#include "session/session.h"

namespace tolvix {

/// ADD FOLDER path [COMMENT=text]: creates a folder under an existing one.
int add_folder(CommandContext& ctx);
/// SET FOLDER name ...
int set_folder(CommandContext& ctx);
/// DELETE FOLDER name.
int delete_folder(CommandContext& ctx);
/// LS FOLDER.
int list_folders(CommandContext& ctx);
/// SHOW FOLDER.
int show_folders(CommandContext& ctx);

}  // namespace tolvix
