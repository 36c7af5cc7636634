/*
 * The actions for disks, controllers, disk shelves, cabinets, monitors, power and event lists each
 * pass their context and command words to not_yet_available and return its status. They keep no
 * state and touch neither the pending list nor the command area themselves, so each function
 * differs from its neighbours only in the command text it supplies.
 */
#include "commands/drovex_unit.h"

#include "shell/drovex_unavailable.h"

int list_disks(CommandContext& ctx) {
  return not_yet_available(ctx, "LS DISK");
}
int show_disks(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW DISK");
}
int set_disk(CommandContext& ctx) {
  return not_yet_available(ctx, "SET DISK");
}
int locate_disk(CommandContext& ctx) {
  return not_yet_available(ctx, "LOCATE DISK");
}
int list_controllers(CommandContext& ctx) {
  return not_yet_available(ctx, "LS CONTROLLER");
}
int set_controller(CommandContext& ctx) {
  return not_yet_available(ctx, "SET CONTROLLER");
}
int list_disk_shelves(CommandContext& ctx) {
  return not_yet_available(ctx, "LS DISKSHELF");
}
int set_disk_shelf(CommandContext& ctx) {
  return not_yet_available(ctx, "SET DISKSHELF");
}
int list_cabinets(CommandContext& ctx) {
  return not_yet_available(ctx, "LS CABINET");
}
int set_cabinet(CommandContext& ctx) {
  return not_yet_available(ctx, "SET CABINET");
}
int show_monitors(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW MONITOR");
}
int show_power(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW POWER");
}
int show_disk_events(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW DISK_EVENT");
}
int show_management_events(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW MANAGEMENT_EVENT");
}
