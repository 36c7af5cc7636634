#include "requests/object_kind.h"

namespace tolvix {

namespace {

/// The names one object kind goes by: in listings and messages, in object requests, in bridge operations.
struct KindNames {
  const char* display_name;
  const char* object_type;
  const char* bridge_type;
};

// One row per ObjectKind, in kind order, closed by empty texts. "Monitor" and "monitor" both occur: the
// server's type names are case-sensitive.
constexpr KindNames kKindNames[kObjectKindCount + 1] = {
    {"All", "All", "all"},
    {"Systems", "Element", "storagecell"},
    {"Disks", "Disk", "disk"},
    {"Folders", "Folder", "folder"},
    {"Hosts", "StorageClient", "host"},
    {"Monitors", "Monitor", "Monitor"},
    {"Vdisks", "Storage", "virtualdisk"},
    {"LUNs", "PresentedUnit", "presentedunit"},
    {"Disk_Groups", "DiskGroup", "diskgroup"},
    {"Disk_Events", "DiskEvents", "DiskEvents"},
    {"Monitor_Events", "Monitor", "Monitor"},
    {"Management_Events", "ManagementEvents", "ManagementEvents"},
    {"System_Events", "SystemEvents", "SystemEvents"},
    {"Termination_Events", "TerminationEvents", "TerminationEvents"},
    {"World_Wide_Names", "WorldWideNames", "WorldWideNames"},
    {"Power", "Power", "controller"},
    {"DR_Groups", "drmgroup", "drmgroup"},
    {"controller", "monitor", "controller"},
    {"diskshelf", "monitor", "diskshelf"},
    {"container", "container", "container"},
    {"snapshot", "snapshot", "snapshot"},
    {"snapclone", "snapclone", "snapclone"},
    {"cabinet", "monitor", "cabinet"},
    {"", "", ""},
};

// A kind outside the table reads as the closing empty texts.
const KindNames& kind_names(ObjectKind kind) {
  const auto index = static_cast<size_t>(kind);
  return kKindNames[index < kObjectKindCount ? index : kObjectKindCount];
}

}  // namespace

const char* kind_display_name(ObjectKind kind) {
  return kind_names(kind).display_name;
}
const char* kind_object_type(ObjectKind kind) {
  return kind_names(kind).object_type;
}
const char* kind_bridge_type(ObjectKind kind) {
  return kind_names(kind).bridge_type;
}

}  // namespace tolvix
