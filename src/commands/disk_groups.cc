#include "commands/disk_groups.h"

#include <cstdio>
#include <string>

#include "commands/object_commands.h"
#include "commands/object_creation.h"
#include "objects/lookup.h"
#include "requests/composer.h"
#include "session/selection_checks.h"

namespace tolvix {

int record_occupancy_alarm(CommandContext& ctx) {
  // Both bounds are accepted: 1 and 100 pass, while 0 and 101 leave the pending properties
  // untouched.
  if (ctx.number < kMinOccupancyAlarm || ctx.number > kMaxOccupancyAlarm) {
    std::fprintf(ctx.out(), "\nError: Occupancy alarm level must be 1 to 100 inclusive");
    return 1;
  }
  put_property(ctx.pending(), "occupancyalarmlevel", std::to_string(ctx.number));
  return 0;
}

int add_disk_group(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (put_folder_id(ctx, access, system, "FolderID", kDiskGroupsRoot) != 0) return 1;
  return create_in_system(ctx, access.server, system, kind_object_type(ObjectKind::DiskGroups));
}

int set_disk_group(CommandContext& ctx) {
  // A disk leaves its group by the group's Set, which names the disk by its id.
  if (const OptionalText& disk = ctx.area().disk_name) {
    const ListAccess access = list_access(ctx);
    const CacheEntry* entry =
        lookup_and_report(ctx, access, access.server.selected_system, ObjectKind::Disks, *disk);
    if (entry == nullptr) return 1;
    put_property(ctx.pending(), "DeleteDiskID", entry->id);
  }
  return set_object(ctx, ObjectKind::DiskGroups);
}

}  // namespace tolvix
