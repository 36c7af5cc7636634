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
  Luns = 7,
  DiskGroups = 8,
  DiskEvents = 9,
  MonitorEvents = 10,
  ManagementEvents = 11,
  SystemEvents = 12,
  TerminationEvents = 13,
  WorldWideNames = 14,
  Power = 15,
  DrGroups = 16,
  Controller = 17,
  DiskShelf = 18,
  Container = 19,
  Snapshot = 20,
  Snapclone = 21,
  Cabinet = 22,
};
constexpr size_t kObjectKindCount = 23;

/// The kind's name in listings and messages, e.g. "Vdisks".
const char* kind_display_name(ObjectKind kind);
/// The type text of an object request for the kind, e.g. "Storage".
const char* kind_object_type(ObjectKind kind);
/// The "objecttype" of a bridge operation for the kind, e.g. "virtualdisk".
const char* kind_bridge_type(ObjectKind kind);

}  // namespace tolvix
