#include "commands/hosts_and_luns.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/object_commands.h"
#include "commands/object_creation.h"
#include "objects/lookup.h"
#include "requests/composer.h"
#include "session/numbers.h"
#include "session/selection_checks.h"
#include "session/value_slots.h"

namespace tolvix {

namespace {

// A new HostMode needs a case here, and leaving out a default label lets a compiler report the
// gap. Values outside the enumeration become UNKNOWN.
const char* host_mode_text(HostMode mode) {
  switch (mode) {
    case HostMode::VELTOS:
      return "VELTOS";
    case HostMode::IBMAIX:
      return "IBMAIX";
    case HostMode::LINUX:
      return "LINUX";
    case HostMode::MIRADOR:
      return "MIRADOR";
    case HostMode::SOLARIS:
      return "SOLARIS";
    case HostMode::KASTRA:
      return "KASTRA";
    case HostMode::UNKNOWN:
      return "UNKNOWN";
    case HostMode::VMWARE:
      return "VMWARE";
    case HostMode::WINDOWS:
      return "WINDOWS";
  }
  return "UNKNOWN";
}

constexpr const char* kIncompleteCommand = "\nError: Incomplete command";

}  // namespace

int record_default_host_mode(CommandContext& ctx) {
  put_property(ctx.pending(), "StorageClientMode", "0");
  return 0;
}

int put_host_mode(CommandContext& ctx, HostMode mode) {
  put_property(ctx.pending(), "StorageClientMode", host_mode_text(mode));
  return 0;
}

int record_custom_host_mode(CommandContext& ctx) {
  const std::string mask(ctx.value());
  uint32_t words[kCustomMaskWords] = {};
  // Parsing only validates the mask against the room in words; the values are discarded and the
  // typed text is what gets recorded.
  if (parse_hex_words(mask.c_str(), words, kCustomMaskWords) != 0) {
    std::fprintf(ctx.out(), "\nError: Custom OS mask illegal");
    return 1;
  }
  put_property(ctx.pending(), "StorageClientMode", "CUSTOM=" + mask);
  return 0;
}

int record_lun_number(CommandContext& ctx) {
  // Fills object_name as well as the LUN property, with no numeric check at this point.
  copy_value_and_put_property(ctx, "LUN", ctx.area().object_name);
  return 0;
}

int add_host(CommandContext& ctx) {
  if (require_system(ctx) != 0) return 1;
  const CommandArea& area = ctx.area();
  if (!area.object_name) {
    std::fprintf(ctx.out(), "%s", kIncompleteCommand);
    return 1;
  }
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  if (put_folder_id(ctx, access, system, "FolderID", kHostsRoot) != 0) return 1;
  return create_in_system(ctx, access.server, system, kind_object_type(ObjectKind::Hosts));
}

int add_lun(CommandContext& ctx) {
  const CommandArea& area = ctx.area();
  if (!area.host_name) {
    std::fprintf(ctx.out(), "\nError: Host must be specified");
    return 1;
  }
  if (!area.vdisk_name) {
    std::fprintf(ctx.out(), "\nError: Vdisk must be specified");
    return 1;
  }
  const ListAccess access = list_access(ctx);
  const SystemId system = access.server.selected_system;
  const CacheEntry* host = lookup_and_report(ctx, access, system, ObjectKind::Hosts, *area.host_name);
  if (host == nullptr) return 1;
  put_property(ctx.pending(), "StorageClientID", host->id);
  const CacheEntry* vdisk =
      lookup_bridge_and_report(ctx, access, system, kPresentableVdisks, *area.vdisk_name, false);
  if (vdisk == nullptr) return 1;
  put_property(ctx.pending(), "StorageID", vdisk->id);
  return create_in_system(ctx, access.server, system, kind_object_type(ObjectKind::Luns));
}

}  // namespace tolvix
