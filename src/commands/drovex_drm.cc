#include "commands/drovex_drm.h"

#include <cstdio>
#include <string_view>

#include "requests/drovex_soap.h"
#include "shell/drovex_support.h"
#include "shell/drovex_unavailable.h"

namespace {

/// The object id the server expects when a new DR group goes to the root folder.
constexpr std::string_view kRootFolderPlaceholder = "0808080808080808080808080808080808080808";
/// The destination disk group id that lets the destination system choose.
constexpr std::string_view kAnyDiskGroup = "0000000000000000000000000000000000000000";

/// Empties the pending list and marks the member named next for removal in the given way.
int begin_member_removal(CommandContext& ctx, std::string_view how) {
  ctx.pending().clear();
  put_property(ctx.pending(), "removefromdrgroup", how);
  return 0;
}

/// True when `text` is decimal digits only and their value lies in [0] or [kMinDrLogBlocks, kMaxDrLogBlocks].
bool is_valid_log_size(std::string_view text) {
  if (text.empty()) return false;
  uint64_t blocks = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    blocks = blocks * 10 + static_cast<uint64_t>(c - '0');
    // Leading zeros keep the value small; anything past the upper bound stays refused.
    if (blocks > kMaxDrLogBlocks) return false;
  }
  return blocks == 0 || blocks >= kMinDrLogBlocks;
}

}  // namespace

int seed_add_dr_group(CommandContext& ctx) {
  PendingPropertyList& pending = ctx.pending();
  append_property(pending, "scellid", "");
  append_property(pending, "objectid", kRootFolderPlaceholder);
  append_property(pending, "objecttype", "drmgroup");
  append_property(pending, "objectname", "");
  append_property(pending, "destscellid", "");
  append_property(pending, "virtualdiskid", "");
  append_property(pending, "remotevirtualdiskname", "");
  append_property(pending, "destdiskgroupid", kAnyDiskGroup);
  append_property(pending, "drmmode", "source");
  append_property(pending, "drcomments", "");
  return 0;
}

int seed_set_dr_group(CommandContext& ctx) {
  PendingPropertyList& pending = ctx.pending();
  append_property(pending, "scellid", "");
  append_property(pending, "objectid", "");
  append_property(pending, "objecttype", "drmgroup");
  return 0;
}

int begin_member_add(CommandContext& ctx) {
  ctx.pending().clear();
  ctx.area().add_vdisk = true;
  return 0;
}

int begin_member_delete(CommandContext& ctx) {
  return begin_member_removal(ctx, "delete");
}
int begin_member_detach(CommandContext& ctx) {
  return begin_member_removal(ctx, "detach");
}

int record_max_log_size(CommandContext& ctx) {
  if (!is_valid_log_size(ctx.value())) {
    std::fprintf(ctx.out(),
                 "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and "
                 "4294967296 (2TB)");
    return 1;
  }
  append_property_n(ctx.pending(), "drmlogsize", ctx.value_text, ctx.value_length);
  return 0;
}

int record_dr_comment(CommandContext& ctx) {
  if (ctx.value_length > kMaxCommentLength) {
    std::fprintf(ctx.out(), "\nError: Comment too long, limit %u characters",
                 static_cast<unsigned>(kMaxCommentLength));
    return 1;
  }
  append_property_n(ctx.pending(), "drcomments", ctx.value_text, ctx.value_length);
  return check_characters(ctx, ctx.value_text, ctx.value_length, "comments");
}

int add_dr_group(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD DR_GROUP");
}
int set_dr_group(CommandContext& ctx) {
  return not_yet_available(ctx, "SET DR_GROUP");
}
int delete_dr_group(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE DR_GROUP");
}
int list_dr_groups(CommandContext& ctx) {
  return not_yet_available(ctx, "LS DR_GROUP");
}
int show_dr_groups(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW DR_GROUP");
}
