#include "commands/dr_groups.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/object_commands.h"
#include "commands/object_creation.h"
#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "session/name_checks.h"
#include "session/selection_checks.h"

namespace tolvix {

namespace {

/// The object id the server expects when a new DR group goes to the root folder.
constexpr std::string_view kRootFolderPlaceholder = "0808080808080808080808080808080808080808";
/// The destination disk group id that lets the destination system choose.
constexpr std::string_view kAnyDiskGroup = "0000000000000000000000000000000000000000";

/// "\nError: %s must be specified" for a keyword the command cannot do without.
int report_missing(CommandContext& ctx, const char* keyword) {
  std::fprintf(ctx.out(), "\nError: %s must be specified", keyword);
  return 1;
}

/// The id of the object of the scope named `name` in the storage system `system`, listed through the object
/// interface; none after the lookup's message. A copy: the next list of the kind replaces the cache entry.
std::optional<std::string> lookup_id(CommandContext& ctx, const ListAccess& access, SystemId system,
                                     const NameScope& scope, std::string_view name) {
  const CacheEntry* entry = lookup_and_report(ctx, access, system, scope, name);
  if (!entry) return std::nullopt;
  return entry->id;
}

/// The version 3.2 "createobject" of the DR group with the seeded and collected elements in their order.
int create_dr_group(CommandContext& ctx, const ServerAccess& server, std::string_view system) {
  RequestArea& request = ctx.area().request;
  begin_bridge_operation(request, server.target, "createobject", BridgeVersion::V3_2);
  append_property(request.pending_properties, "scellid", system);
  append_property(request.pending_properties, "objecttype", "drmgroup");
  write_plain_properties(request);
  end_bridge_operation(request);
  return send_change(ctx, server);
}

/// ADD_VDISK: the member's virtual disk joins the group, its copy going to the destination disk group when
/// one was named (the destination system chooses otherwise).
int add_member(CommandContext& ctx, const ListAccess& access, SystemId system, const std::string& group_id) {
  CommandArea& area = ctx.area();
  PendingPropertyList& pending = ctx.pending();
  append_property(pending, "destdiskgroupid", kAnyDiskGroup);
  append_property(pending, "addtogroupid", group_id);
  if (area.destination_disk_group) {
    const Reply group = fetch_and_report(ctx, access.server, system, ObjectKind::DrGroups, group_id);
    if (!group.ok()) return 1;
    // The group's first "scellid" is the other system of the pair, where the copy lives.
    const AnswerToken* remote =
        nth_token(group.tokens.get(), "scellid", 1, TokenOrder::ChildFirst, NameMatch::Exact);
    if (!remote) {
      std::fprintf(ctx.out(), "\nError: Required token \"%s\" not found", "scellid");
      return 1;
    }
    const std::string remote_system = remote->value.value_or("");
    const std::optional<std::string> destination_group =
        lookup_id(ctx, access, remote_system, ObjectKind::DiskGroups, *area.destination_disk_group);
    if (!destination_group) return 1;
    append_property(pending, "destdiskgroupid", *destination_group);
  }
  return set_object(ctx, ObjectKind::Vdisks);
}

/// DELETE_VDISK, DETACH_VDISK: only the disk the name picks, and only when the group lists its id as a
/// member's, leaves the group.
int remove_member(CommandContext& ctx, const ListAccess& access, SystemId system,
                  const std::string& group_id) {
  CommandArea& area = ctx.area();
  const Reply group = fetch_and_report(ctx, access.server, system, ObjectKind::DrGroups, group_id);
  if (!group.ok()) return 1;
  const std::string& member = *area.object_name;
  const CacheEntry* vdisk = lookup_bridge_and_report(ctx, access, system, ObjectKind::Vdisks, member, false);
  if (!vdisk) return 1;
  const std::string member_id = vdisk->id;
  // The group's own "objectid" stands among its members' ids.
  const std::vector<std::string> ids = token_values(group.tokens.get(), "objectid");
  if (member_id == group_id || std::find(ids.begin(), ids.end(), member_id) == ids.end()) {
    std::fprintf(ctx.out(), "\nError: %s not a member of %s", member.c_str(), area.vdisk_name->c_str());
    return 1;
  }
  return set_object_with_id(ctx, access.server, system, ObjectKind::Vdisks, member_id);
}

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
  return check_comment_value(ctx, "drcomments", append_property, "comments");
}

int add_dr_group(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  CommandArea& area = ctx.area();
  // Both ends of the replication must be named before anything is looked up.
  if (!area.vdisk_name) return report_missing(ctx, "VDISK");
  if (!area.destination_system) return report_missing(ctx, "DESTINATION_SYSTEM");
  PendingPropertyList& pending = ctx.pending();
  if (area.folder_path) {
    const std::optional<std::string> folder =
        lookup_folder_id(ctx, access, system, *area.folder_path, kDataReplicationRoot);
    if (!folder) return 1;
    append_property(pending, "objectid", *folder);
  }
  const std::optional<std::string> source = lookup_id(ctx, access, system, kActiveVdisks, *area.vdisk_name);
  if (!source) return 1;
  append_property(pending, "virtualdiskid", *source);
  const std::optional<std::string> destination =
      lookup_id(ctx, access, system, ObjectKind::Systems, *area.destination_system);
  if (!destination) return 1;
  append_property(pending, "destscellid", *destination);
  // The destination's disk groups are read in the destination system; the log source group in this one.
  if (area.destination_disk_group) {
    const std::optional<std::string> group =
        lookup_id(ctx, access, *destination, ObjectKind::DiskGroups, *area.destination_disk_group);
    if (!group) return 1;
    append_property(pending, "destdiskgroupid", *group);
  }
  if (area.log_source_disk_group) {
    const std::optional<std::string> group =
        lookup_id(ctx, access, system, ObjectKind::DiskGroups, *area.log_source_disk_group);
    if (!group) return 1;
    append_property(pending, "drmlogdiskgroupidsrc", *group);
  }
  if (area.log_destination_disk_group) {
    const std::optional<std::string> group =
        lookup_id(ctx, access, *destination, ObjectKind::DiskGroups, *area.log_destination_disk_group);
    if (!group) return 1;
    append_property(pending, "drmlogdiskgroupiddest", *group);
  }
  return create_dr_group(ctx, access.server, *system);
}

int set_dr_group(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  CommandArea& area = ctx.area();
  append_property(ctx.pending(), "scellid", *system);
  if (!area.vdisk_name || area.vdisk_name->empty()) return set_object(ctx, ObjectKind::DrGroups);
  // A member change is a change of the member's virtual disk; the group only supplies its id.
  std::swap(area.object_name, area.vdisk_name);
  const std::optional<std::string> group =
      lookup_id(ctx, access, system, ObjectKind::DrGroups, *area.vdisk_name);
  if (!group) return 1;
  return area.add_vdisk ? add_member(ctx, access, system, *group)
                        : remove_member(ctx, access, system, *group);
}

}  // namespace tolvix
