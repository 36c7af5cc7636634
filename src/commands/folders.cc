#include "commands/folders.h"

#include <cstdio>

#include "commands/object_commands.h"
#include "commands/object_creation.h"
#include "requests/composer.h"
#include "session/selection_checks.h"

namespace tolvix {

int add_folder(CommandContext& ctx) {
  // The root folders belong to the system; a new folder always goes below one of them, so a
  // name without a parent path (or no name at all) is refused before anything is sent.
  if (!ctx.area().folder_path) {
    std::fprintf(ctx.out(), "\nError: Root folders cannot be created");
    return 1;
  }
  if (require_system(ctx) != 0) return 1;
  // The request names the parent folder by its id; it may stand below any root.
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (put_folder_id(ctx, access, system, "ID", {}) != 0) return 1;
  return create_in_system(ctx, access.server, system, kind_object_type(ObjectKind::Folders));
}

}  // namespace tolvix
