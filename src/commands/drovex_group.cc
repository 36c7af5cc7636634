/*
 * Checks the occupancy alarm level and records it as a pending property, while the disk group
 * actions return the result of not_yet_available.
 */
#include "commands/drovex_group.h"

#include <cstdio>
#include <string>

#include "requests/drovex_soap.h"
#include "shell/drovex_unavailable.h"

int record_occupancy_alarm(CommandContext& ctx) {
  // Both bounds are allowed: 1 and 100 pass, 0 and 101 are refused, and a refusal leaves the
  // pending list untouched.
  if (ctx.number < kMinOccupancyAlarm || ctx.number > kMaxOccupancyAlarm) {
    std::fprintf(ctx.out(), "\nError: Occupancy alarm level must be 1 to 100 inclusive");
    return 1;
  }
  put_property(ctx.pending(), "occupancyalarmlevel", std::to_string(ctx.number));
  return 0;
}

int add_disk_group(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD DISK_GROUP");
}
int set_disk_group(CommandContext& ctx) {
  return not_yet_available(ctx, "SET DISK_GROUP");
}
int delete_disk_group(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE DISK_GROUP");
}
int list_disk_groups(CommandContext& ctx) {
  return not_yet_available(ctx, "LS DISK_GROUP");
}
int show_disk_groups(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW DISK_GROUP");
}
