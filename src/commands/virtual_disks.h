#pragma once
// Virtual disks, snapshots, copies and containers: the SIZE and PREFERRED_PATH rules and the actions.

#include <cstdint>

#include "session/session.h"

namespace tolvix {

constexpr uint32_t kMinSizeGb = 1;
constexpr uint32_t kMaxSizeGb = 65535;

/// SIZE=n of a virtual disk, in GB: "Size" = n and size_value = n when 1 <= n <= 65535. 0 or 1.
int record_vdisk_size(CommandContext& ctx);
/// SIZE=n of a container, in GB: "containercapacity" = n and size_value = n, same limits. 0 or 1.
int record_container_capacity(CommandContext& ctx);

/// The controller paths a virtual disk may prefer.
enum class PreferredPath { A_FAILOVER, A_BOTH, B_FAILOVER, B_BOTH, NO_PREFERENCE };
/// "PrefPath" = the path's name as the server knows it.
int put_preferred_path(CommandContext& ctx, PreferredPath path);
/// PREFERRED_PATH=PATH_x and NOPREFERRED_PATH.
template <PreferredPath Path>
int record_preferred_path(CommandContext& ctx) {
  return put_preferred_path(ctx, Path);
}

/// ADD VDISK name ...: creates a virtual disk.
int add_vdisk(CommandContext& ctx);
/// SET VDISK name ...: changes one property of a virtual disk.
int set_vdisk(CommandContext& ctx);
/// ADD SNAPSHOT name ...: a snapshot of a virtual disk.
int add_snapshot(CommandContext& ctx);
/// ADD COPY name ...: a full copy of a virtual disk.
int add_copy(CommandContext& ctx);
/// ADD CONTAINER name ...: an empty container a copy can fill later.
int add_container(CommandContext& ctx);

}  // namespace tolvix
