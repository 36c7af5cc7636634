#include "commands/hardware.h"

#include "objects/display.h"
#include "objects/generic_operations.h"
#include "requests/composer.h"

namespace tolvix {

// The server reads the hardware itself; the program lists it, names and comments it, and switches the
// disks' locate lights. Controllers, disk shelves and cabinets are all changed as the type "monitor".

int list_disks(CommandContext& ctx) {
  return list_objects_display(ctx, ObjectKind::Disks);
}
int show_disks(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Disks);
}
int set_disk(CommandContext& ctx) {
  return set_object(ctx, ObjectKind::Disks);
}
int locate_disk(CommandContext& ctx) {
  return locate_by_name(ctx, ObjectKind::Disks);
}
int list_controllers(CommandContext& ctx) {
  return list_objects_display(ctx, ObjectKind::controller);
}
int set_controller(CommandContext& ctx) {
  return set_object(ctx, ObjectKind::controller);
}
int list_disk_shelves(CommandContext& ctx) {
  return list_objects_display(ctx, ObjectKind::diskshelf);
}
int set_disk_shelf(CommandContext& ctx) {
  return set_object(ctx, ObjectKind::diskshelf);
}
int list_cabinets(CommandContext& ctx) {
  return list_objects_display(ctx, ObjectKind::cabinet);
}
int set_cabinet(CommandContext& ctx) {
  return set_object(ctx, ObjectKind::cabinet);
}
int show_monitors(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Monitors);
}
int show_power(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Power);
}
int show_disk_events(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Disk_Events);
}
int show_management_events(CommandContext& ctx) {
  return show_objects(ctx, ObjectKind::Management_Events);
}

}  // namespace tolvix
