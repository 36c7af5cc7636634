#pragma once
// The steps every creating command of the array shares: the folder a new object goes into and the
// "Create" request into the selected system.

#include <optional>
#include <string>
#include <string_view>

#include "objects/lookup.h"
#include "requests/reply.h"
#include "session/session.h"

namespace tolvix {

/// The root folders under which each kind of object is created.
inline constexpr std::string_view kVirtualDisksRoot = "\\Virtual Disks\\";
inline constexpr std::string_view kHostsRoot = "\\Hosts\\";
inline constexpr std::string_view kDiskGroupsRoot = "\\Disk Groups\\";
inline constexpr std::string_view kDataReplicationRoot = "\\Data Replication\\";

/// The id of the folder `path` names among the folders of the storage system `system` below `root` (among
/// all folders when `root` is empty). A full path (one that begins with a backslash) must begin with
/// `root`: otherwise "\nError: %s is not below %s" and nothing is sent. None after the message.
std::optional<std::string> lookup_folder_id(CommandContext& ctx, const ListAccess& access, SystemId system,
                                            std::string_view path, std::string_view root);
/// The folder path typed in front of a new object's name, looked up below `root` as lookup_folder_id does:
/// its id becomes the pending property `property`. Without a folder path nothing is looked up or added. 0,
/// or 1 after the message ("\nError: %s not found" for an unknown path).
int put_folder_id(CommandContext& ctx, const ListAccess& access, SystemId system, std::string_view property,
                  std::string_view root);
/// Composes the object request "Create" of the type into the storage system `system` with the pending
/// properties, sends it and judges the answer (send_change).
int create_in_system(CommandContext& ctx, const ServerAccess& server, SystemId system, std::string_view type);

}  // namespace tolvix
