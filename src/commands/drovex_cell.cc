/*
 * Every SYSTEM action here passes its context and the command's own words to not_yet_available and
 * returns that result unchanged, so the status and any output of these commands are decided in
 * that one function.
 */
#include "commands/drovex_cell.h"

#include "shell/drovex_unavailable.h"

int select_system(CommandContext& ctx) {
  return not_yet_available(ctx, "SELECT SYSTEM");
}
int add_system(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD SYSTEM");
}
int set_system(CommandContext& ctx) {
  return not_yet_available(ctx, "SET SYSTEM");
}
int delete_system(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE SYSTEM");
}
int list_systems(CommandContext& ctx) {
  return not_yet_available(ctx, "LS SYSTEM");
}
int show_systems(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW SYSTEM");
}
int find_system(CommandContext& ctx) {
  return not_yet_available(ctx, "FIND SYSTEM");
}
