#include "commands/virtual_disks.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "commands/object_commands.h"
#include "commands/object_creation.h"
#include "objects/lookup.h"
#include "requests/composer.h"
#include "session/selection_checks.h"

namespace tolvix {

namespace {

/// Both SIZE keywords share the limits of the array's virtual disks.
int record_size(CommandContext& ctx, std::string_view property) {
  if (ctx.number < kMinSizeGb) {
    std::fprintf(ctx.out(), "\nError: Minumum size in GB is %d", static_cast<int>(kMinSizeGb));
    return 1;
  }
  if (ctx.number > kMaxSizeGb) {
    std::fprintf(ctx.out(), "\nError: Maximum size in GB is %d", static_cast<int>(kMaxSizeGb));
    return 1;
  }
  ctx.area().size_value = ctx.number;
  put_property(ctx.pending(), property, std::to_string(ctx.number));
  return 0;
}

const char* preferred_path_text(PreferredPath path) {
  switch (path) {
    case PreferredPath::A_FAILOVER:
      return "A_FAILOVER";
    case PreferredPath::A_BOTH:
      return "A_BOTH";
    case PreferredPath::B_FAILOVER:
      return "B_FAILOVER";
    case PreferredPath::B_BOTH:
      return "B_BOTH";
    case PreferredPath::NO_PREFERENCE:
      return "NO_PREFERENCE";
  }
  return "NO_PREFERENCE";
}

/// The folder id of a container created outside any folder.
constexpr std::string_view kRootContainerFolderId = "0303030303030303030303030303030303030303";
/// The model virtual disk id of a container that copies no model's settings.
constexpr std::string_view kNoModelVdiskId = "0000000000000000000000000000000000000000";

/// The DISK_GROUP named by the command, looked up among the disk groups: its id becomes the pending
/// property `property`. Without one nothing is added and the array chooses. 0 or 1.
int put_disk_group_id(CommandContext& ctx, const ListAccess& access, SystemId system,
                      std::string_view property) {
  const OptionalText& name = ctx.area().disk_group_name;
  if (!name) return 0;
  const CacheEntry* group = lookup_and_report(ctx, access, system, ObjectKind::DiskGroups, *name);
  if (group == nullptr) return 1;
  put_property(ctx.pending(), property, group->id);
  return 0;
}

/// "diskgroupid" = the id of the default disk group, for a container without DISK_GROUP. 0 or 1.
int put_default_disk_group_id(CommandContext& ctx, const ListAccess& access, SystemId system) {
  // A list that could not be read says nothing about the default group: its own message stands alone.
  if (!list_for_lookup_and_report(ctx, access, system, ObjectKind::DiskGroups, ListInterface::Bridge).ok())
    return 1;
  const CacheEntry* group = cache_find_family(access.cache, ObjectKind::DiskGroups, kDefaultDiskGroupName);
  if (group == nullptr) {
    std::fputs("\nError: Disk group not specified and the \"Default Disk Group\" does not exist.", ctx.out());
    return 1;
  }
  put_property(ctx.pending(), "diskgroupid", group->id);
  return 0;
}

/// The two ways the array copies a virtual disk: a snapshot, or a full copy (a clone).
enum class CopyType { Snapshot, Clone };

const char* copy_type_text(CopyType type) {
  return type == CopyType::Snapshot ? "Snapshot" : "Clone";
}

/// ADD SNAPSHOT and ADD COPY: the object request "Copy" of the source virtual disk.
int add_copy_of_vdisk(CommandContext& ctx, CopyType type) {
  CommandArea& area = ctx.area();
  if (!area.object_name || !area.source_vdisk) {
    std::fputs("\nError: Incomplete command", ctx.out());
    return 1;
  }
  if (require_system(ctx) != 0) return 1;
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (put_folder_id(ctx, access, system, "FolderID", kVirtualDisksRoot) != 0) return 1;
  if (put_disk_group_id(ctx, access, system, "GroupID") != 0) return 1;
  if (area.container_name) {
    // Containers are listed with the virtual disks of the bridge interface.
    const CacheEntry* container =
        lookup_bridge_and_report(ctx, access, system, kEmptyContainers, *area.container_name, false);
    if (container == nullptr) return 1;
    put_property(ctx.pending(), "attachcontainerid", container->id);
  }
  const CacheEntry* source = lookup_and_report(ctx, access, system, kActiveVdisks, *area.source_vdisk);
  if (source == nullptr) return 1;
  const std::string source_id = source->id;
  RequestArea& request = area.request;
  begin_object_request(request, access.server.target, "Copy", copy_type_text(type));
  put_property(request.pending_properties, "ElementID", *system);
  put_property(request.pending_properties, "StorageID", source_id);
  write_typed_properties(request);
  end_object_request(request);
  return send_change(ctx, access.server);
}

}  // namespace

int record_vdisk_size(CommandContext& ctx) {
  return record_size(ctx, "Size");
}
int record_container_capacity(CommandContext& ctx) {
  return record_size(ctx, "containercapacity");
}

int put_preferred_path(CommandContext& ctx, PreferredPath path) {
  put_property(ctx.pending(), "PrefPath", preferred_path_text(path));
  return 0;
}

int add_vdisk(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  if (ctx.area().size_value == 0) {
    std::fputs("\nError: Object size not specified or invalid.", ctx.out());
    return 1;
  }
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (put_folder_id(ctx, access, system, "FolderID", kVirtualDisksRoot) != 0) return 1;
  if (put_disk_group_id(ctx, access, system, "GroupID") != 0) return 1;
  return create_in_system(ctx, access.server, system, kind_object_type(ObjectKind::Vdisks));
}

int set_vdisk(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  return set_object(ctx, ObjectKind::Vdisks);
}

int add_snapshot(CommandContext& ctx) {
  return add_copy_of_vdisk(ctx, CopyType::Snapshot);
}

int add_copy(CommandContext& ctx) {
  return add_copy_of_vdisk(ctx, CopyType::Clone);
}

int add_container(CommandContext& ctx) {
  CommandArea& area = ctx.area();
  if (area.size_value == 0) {
    std::fputs("\nError: Object size not specified or invalid.", ctx.out());
    return 1;
  }
  if (!area.object_name) {
    std::fputs("\nError: Incomplete command", ctx.out());
    return 1;
  }
  if (require_system(ctx) != 0) return 1;
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (area.folder_path) {
    if (put_folder_id(ctx, access, system, "objectid", kVirtualDisksRoot) != 0) return 1;
  } else {
    put_property(ctx.pending(), "objectid", kRootContainerFolderId);
  }
  if (area.disk_group_name) {
    if (put_disk_group_id(ctx, access, system, "diskgroupid") != 0) return 1;
  } else if (put_default_disk_group_id(ctx, access, system) != 0) {
    return 1;
  }
  put_property(ctx.pending(), "containermodelid", kNoModelVdiskId);
  RequestArea& request = area.request;
  begin_bridge_operation(request, access.server.target, "createobject", BridgeVersion::V3_2);
  put_property(request.pending_properties, "scellid", *system);
  put_property(request.pending_properties, "objecttype", kind_bridge_type(ObjectKind::Container));
  write_plain_properties(request);
  end_bridge_operation(request);
  return send_change(ctx, access.server);
}

}  // namespace tolvix
