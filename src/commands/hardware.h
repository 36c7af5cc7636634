#pragma once
// Hardware objects and the lists the server keeps about them: disks, controllers, disk shelves,
// cabinets, monitors, power supplies and event lists.

#include "session/session.h"

namespace tolvix {

/// LS DISK.
int list_disks(CommandContext& ctx);
/// SHOW DISK.
int show_disks(CommandContext& ctx);
/// SET DISK name ...
int set_disk(CommandContext& ctx);
/// LOCATE DISK name [ON | OFF]: switches the disk's locate light.
int locate_disk(CommandContext& ctx);
/// LS CONTROLLER.
int list_controllers(CommandContext& ctx);
/// SET CONTROLLER name ...
int set_controller(CommandContext& ctx);
/// LS DISKSHELF.
int list_disk_shelves(CommandContext& ctx);
/// SET DISKSHELF name COMMENT=text.
int set_disk_shelf(CommandContext& ctx);
/// LS CABINET.
int list_cabinets(CommandContext& ctx);
/// SET CABINET name ...
int set_cabinet(CommandContext& ctx);
/// LS MONITOR and SHOW MONITOR.
int show_monitors(CommandContext& ctx);
/// LS POWER and SHOW POWER.
int show_power(CommandContext& ctx);
/// LS DISK_EVENT and SHOW DISK_EVENT.
int show_disk_events(CommandContext& ctx);
/// LS MANAGEMENT_EVENT and SHOW MANAGEMENT_EVENT.
int show_management_events(CommandContext& ctx);

}  // namespace tolvix
