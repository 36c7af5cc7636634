#include "commands/disk_groups.h"

#include <cstdio>
#include <string>

#include "commands/object_commands.h"
#include "objects/lookup.h"
#include "requests/composer.h"
#include "session/selection_checks.h"

namespace tolvix {

int record_occupancy_alarm(CommandContext& ctx) {
  if (ctx.number < kMinOccupancyAlarm || ctx.number > kMaxOccupancyAlarm) {
    std::fprintf(ctx.out(), "\nError: Occupancy alarm level must be 1 to 100 inclusive");
    return 1;
  }
  put_property(ctx.pending(), "occupancyalarmlevel", std::to_string(ctx.number));
  return 0;
}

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
  const Text& path = ctx.area().folder_path;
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

int add_disk_group(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (put_folder_id(ctx, access, system, "FolderID", kDiskGroupsRoot) != 0) return 1;
  return create_in_system(ctx, access.server, system, kind_object_type(ObjectKind::Disk_Groups));
}

int set_disk_group(CommandContext& ctx) {
  // A disk leaves its group by the group's Set, which names the disk by its id.
  if (const Text& disk = ctx.area().disk_name) {
    const ListAccess access = list_access(ctx);
    const CacheEntry* entry =
        lookup_and_report(ctx, access, access.server.selected_system, ObjectKind::Disks, *disk);
    if (entry == nullptr) return 1;
    put_property(ctx.pending(), "DeleteDiskID", entry->id);
  }
  return set_object(ctx, ObjectKind::Disk_Groups);
}

}  // namespace tolvix
