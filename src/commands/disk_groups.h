#pragma once
// Disk groups: the OCCUPANCY_ALARM rule and the actions of the DISK_GROUP commands, and the steps every
// creating command of the array shares: the folder a new object goes into, the "Create" request into the
// selected system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "requests/reply.h"
#include "session/session.h"

namespace tolvix {

constexpr uint32_t kMinOccupancyAlarm = 1;
constexpr uint32_t kMaxOccupancyAlarm = 100;

/// OCCUPANCY_ALARM=n: "occupancyalarmlevel" = n when n is a percentage from 1 to 100. 0 or 1.
int record_occupancy_alarm(CommandContext& ctx);

/// The root folders under which each kind of object is created.
inline constexpr std::string_view kVirtualDisksRoot = "\\Virtual Disks\\";
inline constexpr std::string_view kHostsRoot = "\\Hosts\\";
inline constexpr std::string_view kDiskGroupsRoot = "\\Disk Groups\\";
inline constexpr std::string_view kDataReplicationRoot = "\\Data Replication\\";

/// The id of the folder `path` names among the folders of the storage system `system` below `root` (among
/// all folders when `root` is empty). A full path (one that begins with a backslash) must begin with
/// `root`: otherwise "\nError: %s is not below %s" and nothing is sent. None after the message.
std::optional<std::string> lookup_folder_id(CommandContext& ctx, SystemId system, std::string_view path,
                                            std::string_view root);
/// The folder path typed in front of a new object's name, looked up below `root` as lookup_folder_id does:
/// its id becomes the pending property `property`. Without a folder path nothing is looked up or added. 0,
/// or 1 after the message ("\nError: %s not found" for an unknown path).
int put_folder_id(CommandContext& ctx, SystemId system, std::string_view property, std::string_view root);
/// Composes the object request "Create" of the type into the storage system `system` with the pending
/// properties, sends it and judges the answer (send_change).
int create_in_system(CommandContext& ctx, SystemId system, std::string_view type);

/// ADD DISK_GROUP name ...: creates a disk group.
int add_disk_group(CommandContext& ctx);
/// SET DISK_GROUP name ...: changes one property of a disk group, or adds or removes disks.
int set_disk_group(CommandContext& ctx);

}  // namespace tolvix
