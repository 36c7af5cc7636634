#pragma once
// DR groups: the seeded requests, the member keywords, the log size rule and the DR group actions.

#include <cstdint>

#include "session/session.h"

namespace tolvix {

/// The DR log holds 136 MB to 2 TB in blocks of 512 bytes; 0 lets the array choose.
constexpr uint64_t kMinDrLogBlocks = 278528;
constexpr uint64_t kMaxDrLogBlocks = 4294967296;

/// ADD DR_GROUP: every element of the create request, in the order the server expects, with its default.
int seed_add_dr_group(CommandContext& ctx);
/// SET DR_GROUP: the elements every DR group change carries.
int seed_set_dr_group(CommandContext& ctx);

/// ADD_VDISK=: a member change is a request of its own, so the seeded elements go; marks add_vdisk.
int begin_member_add(CommandContext& ctx);
/// DELETE_VDISK=: as ADD_VDISK, with "removefromdrgroup" = "delete".
int begin_member_delete(CommandContext& ctx);
/// DETACH_VDISK=: as ADD_VDISK, with "removefromdrgroup" = "detach".
int begin_member_detach(CommandContext& ctx);

/// MAX_LOG_SIZE=blocks: "drmlogsize" = blocks when they are decimal digits worth 0 or 278528 to
/// 4294967296. 0 or 1.
int record_max_log_size(CommandContext& ctx);
/// COMMENT= of a DR group: "drcomments", at most 128 characters, no forbidden character. 0 or 1.
int record_dr_comment(CommandContext& ctx);

/// ADD DR_GROUP name ...
int add_dr_group(CommandContext& ctx);
/// SET DR_GROUP name ...: a setting, or a member added, deleted or detached.
int set_dr_group(CommandContext& ctx);

}  // namespace tolvix
