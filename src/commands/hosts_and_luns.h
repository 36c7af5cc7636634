#pragma once
// Hosts and LUN presentation: the operating-system modes, the custom host mask, the LUN number and the
// actions of the HOST, LUN and WORLD_WIDE_NAME commands.

#include <cstddef>

#include "session/session.h"

namespace tolvix {

/// A custom host mask is a hexadecimal number of at most 64 bits.
constexpr size_t kCustomMaskWords = 2;

/// ADD HOST: "StorageClientMode" = "0" until an OPERATING_SYSTEM replaces it; the server then picks.
int record_default_host_mode(CommandContext& ctx);

/// The operating systems a host can be declared with.
enum class HostMode { VELTOS, IBMAIX, LINUX, MIRADOR, SOLARIS, KASTRA, UNKNOWN, VMWARE, WINDOWS };
/// "StorageClientMode" = the mode's name as the server knows it.
int put_host_mode(CommandContext& ctx, HostMode mode);
/// OPERATING_SYSTEM=<mode>.
template <HostMode Mode>
int record_host_mode(CommandContext& ctx) {
  return put_host_mode(ctx, Mode);
}
/// OPERATING_SYSTEM=CUSTOM=mask: "StorageClientMode" = "CUSTOM=" and the mask as typed, when the mask is
/// a hexadecimal number of at most 64 bits (dashes ignored). 0 or 1.
int record_custom_host_mode(CommandContext& ctx);

/// ADD LUN number: the number as typed in object_name and as the property "LUN".
int record_lun_number(CommandContext& ctx);

/// ADD HOST name ...
int add_host(CommandContext& ctx);
/// ADD LUN number ...: presents a virtual disk to a host.
int add_lun(CommandContext& ctx);

}  // namespace tolvix
