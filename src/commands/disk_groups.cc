/*
 * Turns collected DISK_GROUP options into change requests. Option values and looked-up ids gather
 * as pending properties first; a final step then sends a "Create" or hands over to set_object. A
 * failed check or lookup returns 1 before that step.
 */
#include "commands/disk_groups.h"

#include <cstdio>
#include <string>

#include "objects/display.h"
#include "objects/generic_operations.h"
#include "objects/lookup.h"
#include "requests/composer.h"
#include "session/checks.h"
#include "session/command_exchange.h"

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

int put_folder_id(CommandContext& ctx, SystemId system, std::string_view property) {
  const Text& path = ctx.area().folder_path;
  if (!path) return 0;
  const CacheEntry* folder = lookup_object(ctx, system, ObjectKind::Folders, *path);
  if (folder == nullptr) return 1;
  put_property(ctx.pending(), property, folder->id);
  return 0;
}

int create_in_system(CommandContext& ctx, SystemId system, std::string_view type) {
  RequestArea& request = ctx.area().request;
  begin_object_request(request, ctx.state().request_target(), "Create", type);
  // Must precede write_typed_properties, which writes out the pending list; without a system the
  // id is empty text.
  put_property(request.pending_properties, "ElementID", system.value_or(std::string_view()));
  write_typed_properties(request);
  end_object_request(request);
  return send_change(ctx);
}

int add_disk_group(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const SystemId system = selected_system(ctx);
  // The folder id has to be pending before create_in_system composes the request.
  if (put_folder_id(ctx, system, "FolderID") != 0) return 1;
  return create_in_system(ctx, system, kind_object_type(ObjectKind::Disk_Groups));
}

int set_disk_group(CommandContext& ctx) {
  // A disk leaves its group by the group's Set, which names the disk by its id.
  if (const Text& disk = ctx.area().disk_name) {
    const CacheEntry* entry = lookup_object(ctx, selected_system(ctx), ObjectKind::Disks, *disk);
    if (entry == nullptr) return 1;
    put_property(ctx.pending(), "DeleteDiskID", entry->id);
  }
  // Without a disk name, the properties already pending go out alone.
  return set_object(ctx, ObjectKind::Disk_Groups);
}

}  // namespace tolvix
