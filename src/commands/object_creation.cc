#include "commands/object_creation.h"

#include <cstdio>
#include <string>

#include "commands/object_commands.h"
#include "requests/composer.h"

namespace tolvix {

std::optional<std::string> lookup_folder_id(CommandContext& ctx, const ListAccess& access, SystemId system,
                                            std::string_view path, std::string_view root) {
  // A full path names its root itself; a shorter one is looked for below the command's root only.
  if (path.starts_with('\\') && !path.starts_with(root)) {
    const std::string shown_path(path);
    const std::string shown_root(root);
    std::fprintf(ctx.out(), "\nError: %s is not below %s", shown_path.c_str(), shown_root.c_str());
    return std::nullopt;
  }
  const CacheEntry* folder =
      lookup_and_report(ctx, access, system, NameScope(ObjectKind::Folders, VdiskMembers::Any, root), path);
  if (folder == nullptr) return std::nullopt;
  return folder->id;
}

int put_folder_id(CommandContext& ctx, const ListAccess& access, SystemId system, std::string_view property,
                  std::string_view root) {
  const OptionalText& path = ctx.area().folder_path;
  if (!path) return 0;
  const std::optional<std::string> folder = lookup_folder_id(ctx, access, system, *path, root);
  if (!folder) return 1;
  put_property(ctx.pending(), property, *folder);
  return 0;
}

int create_in_system(CommandContext& ctx, const ServerAccess& server, SystemId system,
                     std::string_view type) {
  RequestArea& request = ctx.area().request;
  begin_object_request(request, server.target, "Create", type);
  put_property(request.pending_properties, "ElementID", system.value_or(std::string_view()));
  write_typed_properties(request);
  end_object_request(request);
  return send_change(ctx, server);
}

}  // namespace tolvix
