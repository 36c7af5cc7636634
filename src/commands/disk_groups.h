#pragma once
// Disk groups: the OCCUPANCY_ALARM rule and the actions of the DISK_GROUP commands.

#include <cstdint>

#include "session/session.h"

namespace tolvix {

constexpr uint32_t kMinOccupancyAlarm = 1;
constexpr uint32_t kMaxOccupancyAlarm = 100;

/// OCCUPANCY_ALARM=n: "occupancyalarmlevel" = n when n is a percentage from 1 to 100. 0 or 1.
int record_occupancy_alarm(CommandContext& ctx);

/// ADD DISK_GROUP name ...: creates a disk group.
int add_disk_group(CommandContext& ctx);
/// SET DISK_GROUP name ...: changes one property of a disk group, or adds or removes disks.
int set_disk_group(CommandContext& ctx);

}  // namespace tolvix
