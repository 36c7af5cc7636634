#include "commands/drovex_folder.h"

#include "shell/drovex_unavailable.h"

int add_folder(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD FOLDER");
}
int set_folder(CommandContext& ctx) {
  return not_yet_available(ctx, "SET FOLDER");
}
int delete_folder(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE FOLDER");
}
int list_folders(CommandContext& ctx) {
  return not_yet_available(ctx, "LS FOLDER");
}
int show_folders(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW FOLDER");
}
