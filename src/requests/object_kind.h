#pragma once
// The program's object kinds and the names each goes by: in listings and messages, in object requests
// and in bridge operations.

#include <cstddef>
#include <cstdint>

namespace tolvix {

/// The program's object kinds; the numbers are used by every command that names a kind.
enum class ObjectKind : uint32_t {
  All = 0,
  Systems = 1,
  Disks = 2,
  Folders = 3,
  Hosts = 4,
  Monitors = 5,
  Vdisks = 6,
  LUNs = 7,
  Disk_Groups = 8,
  Disk_Events = 9,
  Monitor_Events = 10,
  Management_Events = 11,
  System_Events = 12,
  Termination_Events = 13,
  World_Wide_Names = 14,
  Power = 15,
  DR_Groups = 16,
  controller = 17,
  diskshelf = 18,
  container = 19,
  snapshot = 20,
  snapclone = 21,
  cabinet = 22,
};
constexpr size_t kObjectKindCount = 23;

/// The kind's name in listings and messages, e.g. "Vdisks".
const char* kind_display_name(ObjectKind kind);
/// The type text of an object request for the kind, e.g. "Storage".
const char* kind_object_type(ObjectKind kind);
/// The "objecttype" of a bridge operation for the kind, e.g. "virtualdisk".
const char* kind_bridge_type(ObjectKind kind);

}  // namespace tolvix
