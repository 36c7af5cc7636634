/*
 * Checks and records the settings of virtual disks and containers. Both size keywords go through
 * record_size and differ only in the property they fill, and the preferred path is stored by name.
 * The VDISK, SNAPSHOT, COPY and CONTAINER actions return the result of not_yet_available.
 */
#include "commands/drovex_storage.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "requests/drovex_soap.h"
#include "shell/drovex_unavailable.h"

namespace {

/// Both SIZE keywords share the limits of the array's virtual disks.
int record_size(CommandContext& ctx, std::string_view property) {
  // Both limits are themselves accepted. They are tested before anything is stored, so a refused
  // size changes neither size_value nor the pending list.
  if (ctx.number < kMinSizeGb) {
    std::fprintf(ctx.out(), "\nError: Minumum size in GB is %d", static_cast<int>(kMinSizeGb));
    return 1;
  }
  if (ctx.number > kMaxSizeGb) {
    std::fprintf(ctx.out(), "\nError: Maximum size in GB is %d", static_cast<int>(kMaxSizeGb));
    return 1;
  }
  // The size is kept twice: as a number in the command area and as decimal text in the pending
  // property.
  ctx.area().size_value = ctx.number;
  put_property(ctx.pending(), property, std::to_string(ctx.number));
  return 0;
}

// With no default label, a compiler can point out an enumerator that lacks a case; a value outside
// the enumeration falls through to NO_PREFERENCE.
const char* preferred_path_text(PreferredPath path) {
  switch (path) {
    case PreferredPath::A_FAILOVER:
      return "A_FAILOVER";
    case PreferredPath::A_BOTH:
      return "A_BOTH";
    case PreferredPath::B_FAILOVER:
      return "B_FAILOVER";
    case PreferredPath::B_BOTH:
      return "B_BOTH";
    case PreferredPath::NO_PREFERENCE:
      return "NO_PREFERENCE";
  }
  return "NO_PREFERENCE";
}

}  // namespace

int record_vdisk_size(CommandContext& ctx) {
  return record_size(ctx, "Size");
}
// The property name is lower case here but "Size" is capitalized above; keep each spelling as it
// is, since the text goes into the pending list as given.
int record_container_capacity(CommandContext& ctx) {
  return record_size(ctx, "containercapacity");
}

int put_preferred_path(CommandContext& ctx, PreferredPath path) {
  put_property(ctx.pending(), "PrefPath", preferred_path_text(path));
  return 0;
}

int add_vdisk(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD VDISK");
}
int set_vdisk(CommandContext& ctx) {
  return not_yet_available(ctx, "SET VDISK");
}
int delete_vdisk(CommandContext& ctx) {
  return not_yet_available(ctx, "DELETE VDISK");
}
int list_vdisks(CommandContext& ctx) {
  return not_yet_available(ctx, "LS VDISK");
}
int show_vdisks(CommandContext& ctx) {
  return not_yet_available(ctx, "SHOW VDISK");
}
int find_vdisk(CommandContext& ctx) {
  return not_yet_available(ctx, "FIND VDISK");
}
int add_snapshot(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD SNAPSHOT");
}
int add_copy(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD COPY");
}
int add_container(CommandContext& ctx) {
  return not_yet_available(ctx, "ADD CONTAINER");
}
int list_containers(CommandContext& ctx) {
  return not_yet_available(ctx, "LS CONTAINER");
}
int list_snapshots(CommandContext& ctx) {
  return not_yet_available(ctx, "LS SNAPSHOT");
}
