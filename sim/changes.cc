// Object-interface creation: disk groups, virtual disks, hosts, LUNs, folders, snapshots and copies.
#include <algorithm>
#include <set>

#include "change_rules.h"
#include "element_manager.h"
#include "text.h"

namespace sim {

using namespace change_rules;

// ---------------------------------------------------------------- creation

Reply ElementManager::create(const Request& r, System& s) {
  // The type text picks the handler by exact match. Each handler runs its checks first and refuses
  // by returning early. It then puts the new object into `s` and brings the index up to date for
  // that id.
  if (r.type == "DiskGroup") return create_disk_group(r, s);
  if (r.type == "Storage") return create_vdisk(r, s);
  if (r.type == "StorageClient") return create_host(r, s);
  if (r.type == "PresentedUnit") return create_lun(r, s);
  if (r.type == "Folder") return create_folder(r, s);
  return failure(status::kUnsupported, "Objects of type " + r.type + " cannot be created");
}

Reply ElementManager::create_disk_group(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"Name", "FolderID", "comments", "DeviceCount", "occupancyalarmlevel",
                                      "diskgrpdisktype", "SparePolicy"}))
    return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  // The path starts at the root and is passed on to be replaced when the request names another
  // folder. The comparison below then refuses every path but the root itself, so disk groups are
  // not nested.
  std::string folder_path = kDiskGroupsRoot;
  if (auto bad = folder_path_by_id(s, folder_id_of(r), folder_path)) return *bad;
  if (folder_path != kDiskGroupsRoot)
    return failure(status::kInvalid, "Disk groups can only be created in the \\Disk Groups\\ folder");
  DiskGroup group;
  group.name = std::string(kDiskGroupsRoot) + name;
  if (name_taken(s, group.name))
    return failure(status::kDuplicate, "A disk group named " + group.name + " already exists");
  // The disk type has to be settled before the disks are gathered below, because ungrouped_disks()
  // is asked for disks of that type and the refusal text names it.
  if (auto bad = take_setting(r, "diskgrpdisktype", "disk type", disk_type_value, group.disk_type))
    return *bad;
  if (auto bad = take_setting(r, "SparePolicy", "spare policy", spare_policy_value, group.spare_policy))
    return *bad;
  if (auto bad = take_occupancy_alarm(r, group.occupancy_alarm)) return *bad;
  group.comments = r.value("comments");
  // The count starts at the minimum, which stands unless take_disk_count() puts the requested
  // number in its place.
  std::uint64_t count = kMinGroupDisks;
  if (auto bad = take_disk_count(r, count)) return *bad;
  std::vector<Disk*> available = ungrouped_disks(s, group.disk_type);
  // Asking for exactly the number available is allowed: with 8 free disks a count of 8 passes, and
  // 9 is refused with both numbers in the message. The check also keeps the indexing in the loop
  // below within the vector.
  if (count > available.size())
    return failure(status::kNoDisks, "Not enough ungrouped " + group.disk_type +
                                         " disks: " + std::to_string(count) + " requested, " +
                                         std::to_string(available.size()) + " available");
  // From here on nothing may refuse. The loop writes through pointers to the system's own disks,
  // and answer() puts back only the id sequence after a refusal, so a later early return would
  // leave disks assigned to a group that does not exist.
  group.id = m_.new_id('G');
  for (std::uint64_t i = 0; i < count; ++i) {
    available[i]->group_id = group.id;
    index_.sync_disk(s, available[i]->id);
  }
  // The index is given the id, not the object, so the map has to hold the group before
  // sync_group() is called.
  s.groups.emplace(group.id, group);
  index_.sync_group(s, group.id);
  return success();
}

Reply ElementManager::create_vdisk(const Request& r, System& s) {
  if (auto bad = unknown_property(
          r, {"Name", "creationmode", "Size", "FolderID", "GroupID", "comments", "writecache", "mirrorcache",
              "MirID", "PrefPath", "ReadCache", "RedundType", "lunwwn", "WriteProtect"}))
    return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  // Text that does not parse is refused together with sizes outside the range. Both ends of the
  // range are accepted.
  auto size = parse_decimal(r.value("Size"));
  if (!size || *size < 1 || *size > kMaxSizeGb)
    return failure(status::kInvalid, "The size must be 1 to 65535 GB");
  std::string mode = r.value("creationmode");
  // An absent mode is accepted. The mode is only checked: with either value the disk exists by the
  // time the reply is returned.
  if (!mode.empty() && mode != "synchronous" && mode != "asynchronous")
    return failure(status::kInvalid, "Unknown creation mode " + mode);

  std::string folder_path = kVirtualDisksRoot;
  if (auto bad = folder_below(s, folder_id_of(r), kVirtualDisksRoot, "Virtual disks", folder_path))
    return *bad;
  Vdisk v;
  // The family is the name the user sees, and the disk itself is stored as its active member, with
  // the suffix added. Both spellings must be free, since either could already belong to another
  // object.
  std::string family = folder_path + name;
  v.name = family + kActiveSuffix;
  if (name_taken(s, v.name) || name_taken(s, family))
    return failure(status::kDuplicate, "A virtual disk named " + family + " already exists");
  const DiskGroup* group = nullptr;
  // A group named in the request must exist. Without one choose_group() picks, and it yields null
  // when there is no group to pick. The pointer refers to the entry in the system's map and is
  // used again for the capacity message.
  if (r.has("GroupID")) {
    auto found = s.groups.find(r.value("GroupID"));
    if (found == s.groups.end())
      return failure(status::kNotFound, "Disk group " + r.value("GroupID") + " not found");
    group = &found->second;
  } else {
    group = choose_group(s);
    if (!group) return failure(status::kNotFound, "The storage system has no disk group");
  }
  v.group_id = group->id;
  v.size_gb = *size;
  // Redundancy has to be read before the capacity check below, because it decides how much raw
  // space the size takes up.
  if (auto bad = take_setting(r, "RedundType", "redundancy", redundancy_value, v.redundancy)) return *bad;
  if (auto bad = take_vdisk_settings(r, v)) return *bad;
  v.comments = r.value("comments");
  // The disk's own identifier doubles as its world wide LUN name, so the disk has one even when
  // the request gives none.
  v.hexuid = new_hexuid();
  v.wwlunid = v.hexuid;
  std::vector<std::string> wwluns = r.all("lunwwn");
  if (!wwluns.empty()) {
    // Names are compared in the form wwlun_value() returns. Giving the same name twice therefore
    // leaves one entry and passes, while two different names are refused.
    std::set<std::string> distinct;
    for (const std::string& given : wwluns) {
      auto value = wwlun_value(given);
      if (!value) return failure(status::kInvalid, "Invalid world wide LUN name " + given);
      distinct.insert(*value);
    }
    if (distinct.size() > 1) return failure(status::kInvalid, "A virtual disk has one world wide LUN name");
    v.wwlunid = *distinct.begin();
    if (wwlun_taken(v.wwlunid, ""))
      return failure(status::kDuplicate, "World wide LUN name " + v.wwlunid + " is in use");
  }
  // Both sides are in quarters of a gigabyte, which keeps the arithmetic in whole numbers. With 10
  // GB free the left side is 40: a disk needing 40 quarters fits, and one needing 41 is refused.
  if (group_free_gb(s, v.group_id) * 4 < raw_quarters(v.size_gb, v.redundancy))
    return failure(status::kNoCapacity, "Not enough free capacity in disk group " + group->name);
  v.id = m_.new_id('V');
  s.vdisks.emplace(v.id, v);
  index_.sync_vdisk(s, v.id);
  return success();
}

Reply ElementManager::create_host(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"Name", "StorageClientMode", "FolderID", "comments", "StorageClientIP",
                                      "StorageClientAdapterID"}))
    return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  std::string folder_path = kHostsRoot;
  if (auto bad = folder_below(s, folder_id_of(r), kHostsRoot, "Hosts", folder_path)) return *bad;
  Host h;
  h.name = folder_path + name;
  if (name_taken(s, h.name)) return failure(status::kDuplicate, "A host named " + h.name + " already exists");
  // A request without a mode is treated as mode "0", so the failure below arises only for a value
  // that was actually given.
  auto mode = host_mode_value(r.has("StorageClientMode") ? r.value("StorageClientMode") : "0");
  if (!mode) return failure(status::kInvalid, "Unknown operating system " + r.value("StorageClientMode"));
  h.os = *mode;
  h.ip = r.value("StorageClientIP");
  h.comments = r.value("comments");
  for (const std::string& given : r.all("StorageClientAdapterID")) {
    auto port = port_value(given);
    if (!port) return failure(status::kInvalid, "Invalid world wide name " + given);
    std::string holder;
    // This looks for the port on hosts already in the model. The new host is not there yet, so a
    // port repeated within one request is caught by the separate search of h.ports below.
    if (port_taken(*port, holder))
      return failure(status::kDuplicate, "World wide name " + *port + " belongs to " + holder);
    if (std::find(h.ports.begin(), h.ports.end(), *port) != h.ports.end())
      return failure(status::kDuplicate, "World wide name " + *port + " is given twice");
    h.ports.push_back(*port);
  }
  // Ports in the order the user typed them: the request lists the newest first.
  std::reverse(h.ports.begin(), h.ports.end());
  h.id = m_.new_id('H');
  s.hosts.emplace(h.id, h);
  index_.sync_host(s, h.id);
  return success();
}

Reply ElementManager::create_lun(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"LUN", "StorageClientID", "StorageID"})) return *bad;
  // Zero is outside the accepted range, as is anything above kMaxLun. Text that gives no number
  // ends in the same refusal.
  auto number = bounded(r.value("LUN"), 1, kMaxLun);
  if (!number) return failure(status::kInvalid, "The LUN number must be 1 to 255");
  auto host = s.hosts.find(r.value("StorageClientID"));
  if (host == s.hosts.end())
    return failure(status::kNotFound, "Host " + r.value("StorageClientID") + " not found");
  auto vdisk = s.vdisks.find(r.value("StorageID"));
  if (vdisk == s.vdisks.end())
    return failure(status::kNotFound, "Virtual disk " + r.value("StorageID") + " not found");
  if (vdisk->second.kind == VdiskKind::kContainer)
    return failure(status::kInvalid, "A container cannot be presented");
  // The host's first LUN, in the order of the LUN list, that has the number or presents the disk says why.
  const std::string numbered = index_.lun_numbered(s.id, host->first, *number);
  const std::string presenting = index_.lun_presenting(s.id, host->first, vdisk->first);
  // The index answers with a LUN id, or an empty string when there is none, and ids are compared
  // as text to find the earlier LUN. If one LUN has both the number and the disk, the two ids are
  // equal and the message about the number wins.
  if (!numbered.empty() && (presenting.empty() || numbered <= presenting))
    return failure(status::kDuplicate,
                   "LUN " + std::to_string(*number) + " is already used on host " + host->second.name);
  if (!presenting.empty())
    return failure(status::kDuplicate, "The virtual disk is already presented to host " + host->second.name);
  Lun lun{m_.new_id('L'), *number, host->first, vdisk->first};
  s.luns.emplace(lun.id, lun);
  index_.sync_lun(s, lun.id);
  return success();
}

Reply ElementManager::create_folder(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"Name", "comments"})) return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  // For a new folder the request's "ID" names the parent. It must exist, so folders have to be
  // created from the top down.
  auto parent = s.folders.find(r.value("ID"));
  if (parent == s.folders.end()) return failure(status::kNotFound, "Folder " + r.value("ID") + " not found");
  const std::string& parent_name = parent->second.name;
  // The prefix test also accepts the root folder itself, which is how first-level folders come
  // about.
  if (!starts_with(parent_name, kVirtualDisksRoot) && !starts_with(parent_name, kHostsRoot))
    return failure(status::kInvalid, "Folders can only be created below \\Virtual Disks\\ or \\Hosts\\");
  // Folder names end in a backslash: "prod" below "\Hosts\" becomes "\Hosts\prod\". The id is
  // drawn before the name check, which is harmless because answer() restores the sequence when the
  // request is refused.
  Folder folder{m_.new_id('F'), parent_name + name + "\\", r.value("comments")};
  // The two lookups cover a folder of this name, stored with the closing backslash, and an object
  // of another kind, stored without it.
  if (name_taken(s, folder.name) || name_taken(s, parent_name + name))
    return failure(status::kDuplicate, "An object named " + parent_name + name + " already exists");
  s.folders.emplace(folder.id, folder);
  index_.sync_folder(s, folder.id);
  return success();
}

// ---------------------------------------------------------------- copies

Reply ElementManager::copy(const Request& r, System& s) {
  bool snapshot = r.type == "Snapshot";
  if (!snapshot && r.type != "Clone")
    return failure(status::kUnsupported, "Objects of type " + r.type + " cannot be copied");
  if (auto bad =
          unknown_property(r, {"Name", "StorageID", "FolderID", "spaceefficiency", "MirID", "RedundType",
                               "lunwwn", "creationmode", "GroupID", "attachcontainerid"}))
    return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  Vdisk* source = find_vdisk(s, r.value("StorageID"));
  if (!source) return failure(status::kNotFound, "Virtual disk " + r.value("StorageID") + " not found");
  if (source->kind == VdiskKind::kContainer) return failure(status::kInvalid, "A container cannot be copied");
  // Only snapshots have this limit. A clone may be made from a snapshot and becomes an active disk
  // of its own.
  if (snapshot && source->kind != VdiskKind::kActive)
    return failure(status::kInvalid, "A snapshot cannot be taken of a snapshot");
  if (snapshot && (r.has("GroupID") || r.has("attachcontainerid") || r.has("creationmode")))
    return failure(status::kInvalid, "A snapshot takes no disk group, container or creation mode");
  if (!snapshot && r.has("spaceefficiency"))
    return failure(status::kInvalid, "A copy takes no allocation policy");

  // The copy starts as a full duplicate of the source, so size, group, redundancy and the other
  // settings carry over. What belongs to the source alone is cleared next, and its identifiers are
  // replaced further down. A field added to Vdisk is inherited too unless it is reset here.
  Vdisk v = *source;
  v.kind = snapshot ? VdiskKind::kSnapshot : VdiskKind::kActive;
  v.comments.clear();
  v.os_unit_id.reset();
  leave_replication(v);
  v.source_id.clear();
  v.copy_of.clear();
  std::string source_family = family_of(*source);
  if (snapshot) {
    // A snapshot is a member of its source's family: "\Virtual Disks\db01\snap1".
    v.name = source_family + "\\" + name;
    v.source_id = source->id;
    // Without a policy the snapshot is allocated on demand. The choice matters again below, where
    // it decides whether free capacity is needed.
    std::string efficiency = r.has("spaceefficiency") ? r.value("spaceefficiency") : "0";
    if (efficiency != "0" && efficiency != "1")
      return failure(status::kInvalid, "Unknown allocation policy " + efficiency);
    v.allocation = efficiency == "1" ? "fully" : "demand";
  } else {
    // The source's own folder is the default, so a clone lands beside its source unless the
    // request names another folder.
    std::string folder_path = folder_path_of(source_family);
    if (auto bad = folder_below(s, folder_id_of(r), kVirtualDisksRoot, "Virtual disks", folder_path))
      return *bad;
    v.name = folder_path + name + kActiveSuffix;
    if (name_taken(s, folder_path + name))
      return failure(status::kDuplicate, "An object named " + folder_path + name + " already exists");
    v.copy_of = source->id;
    if (r.has("GroupID")) {
      if (!s.groups.count(r.value("GroupID")))
        return failure(status::kNotFound, "Disk group " + r.value("GroupID") + " not found");
      v.group_id = r.value("GroupID");
    }
  }
  // This second check is on the full stored name and serves both kinds. For a snapshot it is the
  // only name check.
  if (name_taken(s, v.name))
    return failure(status::kDuplicate, "An object named " + v.name + " already exists");
  if (auto bad = take_setting(r, "RedundType", "redundancy", redundancy_value, v.redundancy)) return *bad;
  if (auto bad = take_os_unit_id(r, v)) return *bad;
  v.hexuid = new_hexuid();
  v.wwlunid = v.hexuid;
  std::vector<std::string> wwluns = r.all("lunwwn");
  if (!wwluns.empty()) {
    // A single name is accepted here. Even the same name given twice is refused, unlike in
    // create_vdisk().
    auto value = wwlun_value(wwluns.front());
    if (!value || wwluns.size() > 1)
      return failure(status::kInvalid, "Invalid world wide LUN name " + wwluns.front());
    if (wwlun_taken(*value, ""))
      return failure(status::kDuplicate, "World wide LUN name " + *value + " is in use");
    v.wwlunid = *value;
  }
  std::string container_id = r.value("attachcontainerid");
  if (!container_id.empty()) {
    // The copy fills the container: it keeps the container's id, group and redundancy.
    Vdisk* container = find_vdisk(s, container_id);
    if (!container || container->kind != VdiskKind::kContainer)
      return failure(status::kNotFound, "Container " + container_id + " not found");
    // A larger container is fine, and the copy takes on its size: a 100 GB source put into a 120
    // GB container gives a 120 GB disk.
    if (container->size_gb < source->size_gb)
      return failure(status::kNoCapacity, "The container is smaller than the source virtual disk");
    v.id = container->id;
    v.group_id = container->group_id;
    v.redundancy = container->redundancy;
    v.size_gb = container->size_gb;
    *container = v;
    // The container's map entry now holds the copy under the same id, with its kind changed to
    // active. The space was already taken by the container, so this path returns before the
    // capacity check.
    index_.sync_vdisk(s, v.id);
    return success();
  }
  // A snapshot allocated on demand reserves nothing and can be made even when the group is full.
  // Clones and fully allocated snapshots must fit.
  bool allocates = !snapshot || v.allocation == "fully";
  std::uint64_t needed = raw_quarters(v.size_gb, v.redundancy);
  if (allocates && group_free_gb(s, v.group_id) * 4 < needed)
    return failure(status::kNoCapacity, "Not enough free capacity in the disk group for the copy");
  v.id = m_.new_id(snapshot ? 'S' : 'V');
  s.vdisks.emplace(v.id, v);
  index_.sync_vdisk(s, v.id);
  return success();
}

}  // namespace sim
