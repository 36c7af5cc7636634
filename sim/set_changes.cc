// Object-interface changes ("Set") of the kinds an array lets its users change.
#include <algorithm>
#include <set>

#include "change_rules.h"
#include "element_manager.h"
#include "text.h"

namespace sim {

using namespace change_rules;

// ---------------------------------------------------------------- changes

Reply ElementManager::set(const Request& r, System& s) {
  // Type names are matched exactly, case included. The chosen setter gets the whole request and
  // begins by refusing properties it does not know, so a misspelt property is reported rather than
  // silently ignored.
  if (r.type == "Disk") return set_disk(r, s);
  if (r.type == "Folder") return set_folder(r, s);
  if (r.type == "StorageClient") return set_host(r, s);
  if (r.type == "Storage") return set_vdisk(r, s);
  if (r.type == "DiskGroup") return set_disk_group(r, s);
  if (r.type == "monitor") return set_hardware(r, s);
  if (r.type == "Power") return set_power(r, s);
  return failure(status::kUnsupported, "Objects of type " + r.type + " cannot be changed");
}

// Every check runs before the first write, so a refused request leaves the disk as it was. Only
// the label is stored; disk_name puts the group's name in front of it whenever the full name is
// needed.
Reply ElementManager::set_disk(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"comments", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto disk = s.disks.find(r.value("ID"));
  if (disk == s.disks.end()) return failure(status::kNotFound, "Disk " + r.value("ID") + " not found");
  if (r.has("Name")) {
    if (auto bad = check_name(r.value("Name"))) return *bad;
    // Labels have to be unique within one group only. Disks outside a group share the empty group
    // id, so they count as one group here. The disk itself is left out, which lets a request
    // repeat the current name.
    for (const auto& [id, d] : s.disks) {
      if (id != disk->first && d.group_id == disk->second.group_id && d.label == r.value("Name"))
        return failure(status::kDuplicate,
                       "A disk named " + r.value("Name") + " already exists in its group");
    }
    disk->second.label = r.value("Name");
  }
  if (r.has("comments")) disk->second.comments = r.value("comments");
  return success();
}

// A folder's name is its full path with a trailing backslash, and the names of the objects in it
// begin with that path. A rename therefore has to rewrite all of those names, not just the
// folder's own.
Reply ElementManager::set_folder(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"comments", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto folder = s.folders.find(r.value("ID"));
  if (folder == s.folders.end()) return failure(status::kNotFound, "Folder " + r.value("ID") + " not found");
  if (r.has("Name")) {
    std::string name = r.value("Name");
    if (auto bad = check_name(name)) return *bad;
    std::string old_name = folder->second.name;
    if (std::count(old_name.begin(), old_name.end(), '\\') <= 2)
      return failure(status::kInvalid, "Root folders cannot be renamed");
    std::string without_slash = old_name.substr(0, old_name.size() - 1);
    std::string new_name = without_slash.substr(0, without_slash.rfind('\\') + 1) + name + "\\";
    if (new_name != old_name && name_taken(s, new_name))
      return failure(status::kDuplicate, "A folder named " + new_name + " already exists");
    // The folder's own name equals the prefix, so this call changes it along with its contents.
    // Only names change and no folder is added or removed, so the iterator is still good for the
    // comments below.
    rename_prefix(s, old_name, new_name);
  }
  if (r.has("comments")) folder->second.comments = r.value("comments");
  return success();
}

// All changes are collected in the copy h and stored in one step at the end. A request that
// changes the name and then fails on its port leaves the stored host untouched.
Reply ElementManager::set_host(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"comments", "StorageClientIP", "Name", "StorageClientMode",
                                      "StorageClientAdapterID", "Operation"}))
    return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto found = s.hosts.find(r.value("ID"));
  if (found == s.hosts.end()) return failure(status::kNotFound, "Host " + r.value("ID") + " not found");
  Host h = found->second;
  if (r.has("Name")) {
    if (auto bad = check_name(r.value("Name"))) return *bad;
    // Only the part after the last backslash changes; a host cannot be moved to another folder by
    // renaming it.
    h.name = h.name.substr(0, h.name.rfind('\\') + 1) + r.value("Name");
    if (h.name != found->second.name && name_taken(s, h.name))
      return failure(status::kDuplicate, "A host named " + h.name + " already exists");
  }
  if (auto bad = take_setting(r, "StorageClientMode", "operating system", host_mode_value, h.os)) return *bad;
  if (r.has("StorageClientIP")) h.ip = r.value("StorageClientIP");
  if (r.has("comments")) h.comments = r.value("comments");
  // Either property alone leads into this block, so an adapter id sent without an Operation is
  // refused instead of being ignored. One request adds or removes a single port.
  if (r.has("StorageClientAdapterID") || r.has("Operation")) {
    auto port = port_value(r.value("StorageClientAdapterID"));
    if (!port)
      return failure(status::kInvalid, "Invalid world wide name " + r.value("StorageClientAdapterID"));
    std::string operation = r.value("Operation");
    auto at = std::find(h.ports.begin(), h.ports.end(), *port);
    if (operation == "addAdapterID") {
      std::string holder;
      // The lookup takes no system id, so a port held by a host of another storage system blocks
      // the addition too. The holder's name goes into the message.
      if (port_taken(*port, holder))
        return failure(status::kDuplicate, "World wide name " + *port + " belongs to " + holder);
      h.ports.push_back(*port);
    } else if (operation == "deleteAdapterID") {
      if (at == h.ports.end())
        return failure(status::kNotFound, "World wide name " + *port + " is not a port of this host");
      h.ports.erase(at);
    } else {
      return failure(status::kInvalid,
                     "A world wide name change needs Operation addAdapterID or deleteAdapterID");
    }
  }
  found->second = std::move(h);
  // The index answers later name and port lookups, so it has to be synchronized after the host is
  // stored; before that it would pick up the old values.
  index_.sync_host(s, found->first);
  return success();
}

// Works on a copy of the disk, as set_host does, and stores it after the last check. The two DR
// group changes are the exception: they get the stored disk itself.
Reply ElementManager::set_vdisk(const Request& r, System& s) {
  if (auto bad = unknown_property(
          r, {"comments", "changeintocontainer", "mirrorcache", "writecache", "Name", "MirID", "PrefPath",
              "ReadCache", "Size", "lunwwn", "WriteProtect", "destdiskgroupid", "addtogroupid",
              "remotevirtualdiskname", "targetredundancy", "removefromdrgroup"}))
    return *bad;
  if (auto bad = check_comment(r)) return *bad;
  Vdisk* found = find_vdisk(s, r.value("ID"));
  if (!found) return failure(status::kNotFound, "Virtual disk " + r.value("ID") + " not found");
  // A membership change ends the request here: this function applies none of the other properties
  // sent with it. When both membership properties are present, addtogroupid wins.
  if (r.has("addtogroupid")) return add_dr_member(r, s, *found);
  if (r.has("removefromdrgroup")) return remove_dr_member(r, s, *found);
  Vdisk v = *found;
  bool container = v.kind == VdiskKind::kContainer;
  for (const char* cache :
       {"mirrorcache", "writecache", "MirID", "PrefPath", "ReadCache", "lunwwn", "WriteProtect"}) {
    if (container && r.has(cache))
      return failure(status::kInvalid, std::string("A container has no ") + cache);
  }
  if (auto bad = take_vdisk_settings(r, v)) return *bad;
  if (r.has("lunwwn")) {
    auto value = wwlun_value(r.value("lunwwn"));
    if (!value) return failure(status::kInvalid, "Invalid world wide LUN name " + r.value("lunwwn"));
    // The disk's own id is passed as the exception, so setting the name it already has is not a
    // duplicate.
    if (wwlun_taken(*value, v.id))
      return failure(status::kDuplicate, "World wide LUN name " + *value + " is in use");
    v.wwlunid = *value;
  }
  if (r.has("comments")) v.comments = r.value("comments");
  if (r.has("Size")) {
    auto size = parse_decimal(r.value("Size"));
    if (!size || *size < 1 || *size > kMaxSizeGb)
      return failure(status::kInvalid, "The size must be 1 to 65535 GB");
    if (v.kind == VdiskKind::kSnapshot) return failure(status::kInvalid, "A snapshot cannot be resized");
    // This check must come before the subtraction below, which is unsigned and would wrap to a
    // huge number for a smaller size. An equal size passes and adds nothing.
    if (*size < v.size_gb) return failure(status::kInvalid, "A virtual disk can only be expanded");
    std::uint64_t added = raw_quarters(*size - v.size_gb, v.redundancy);
    // Space is compared in quarters of a GB. The free space was already rounded down to whole GB,
    // so 43 free quarters become 10 GB and count as 40 here.
    if (group_free_gb(s, v.group_id) * 4 < added)
      return failure(status::kNoCapacity, "Not enough free capacity to expand the virtual disk");
    v.size_gb = *size;
  }
  // Taken from the stored disk before any change, because the snapshots are still named after this
  // family when they are renamed at the end.
  std::string old_family = family_of(*found);
  std::string new_family = old_family;
  if (r.has("changeintocontainer")) {
    if (r.value("changeintocontainer") != "true")
      return failure(status::kInvalid, "changeintocontainer must be true");
    // A container can be neither presented nor replicated nor have snapshots, so each of these
    // ties has to be gone first. The disk then takes the bare family name, without the suffix of
    // an active disk.
    if (v.kind != VdiskKind::kActive)
      return failure(status::kInvalid, "Only an active virtual disk can become a container");
    if (!v.drm_group_id.empty()) return failure(status::kInUse, "The virtual disk is a member of a DR group");
    if (!index_.luns_of_vdisk(s.id, v.id).empty())
      return failure(status::kInUse, "The virtual disk is presented");
    for (const auto& [id, other] : s.vdisks) {
      if (other.source_id == v.id) return failure(status::kInUse, "The virtual disk has snapshots");
    }
    v.kind = VdiskKind::kContainer;
    v.name = old_family;
  }
  if (r.has("Name")) {
    std::string name = r.value("Name");
    if (auto bad = check_name(name)) return *bad;
    // A snapshot changes only its last component and stays in its source's family, so new_family
    // keeps its old value and no other disk is renamed. For the other kinds the name replaces the
    // family's last component, and an active disk gets its suffix again.
    if (v.kind == VdiskKind::kSnapshot) {
      v.name = v.name.substr(0, v.name.rfind('\\') + 1) + name;
    } else {
      new_family = folder_path_of(old_family) + name;
      v.name = v.kind == VdiskKind::kContainer ? new_family : new_family + kActiveSuffix;
    }
    // An active disk is stored under the family name plus a suffix, a container under the bare
    // family name. Both forms are looked up; with the first alone, an active disk could take the
    // family name of an existing container.
    if (v.name != found->name &&
        (name_taken(s, v.name) || (new_family != old_family && name_taken(s, new_family))))
      return failure(status::kDuplicate, "An object named " + v.name + " already exists");
  }
  *found = std::move(v);
  index_.sync_vdisk(s, found->id);
  // Snapshots live in their source's family and follow its name.
  if (new_family != old_family) {
    for (auto& [id, other] : s.vdisks) {
      if (other.kind != VdiskKind::kSnapshot || other.source_id != found->id) continue;
      // Swaps the leading family and keeps the rest: with the family \Virtual Disks\web renamed to
      // \Virtual Disks\db, \Virtual Disks\web\snap becomes \Virtual Disks\db\snap. This relies on
      // each snapshot's name starting with the old family.
      other.name = new_family + other.name.substr(old_family.size());
      index_.sync_vdisk(s, id);
    }
  }
  return success();
}

// Whether the group still holds its virtual disks depends on the policy and the disks together.
// The changes are therefore applied, measured through the index and taken back if the space does
// not suffice.
Reply ElementManager::set_disk_group(const Request& r, System& s) {
  if (auto bad = unknown_property(
          r, {"AddDiskCount", "comments", "DeleteDiskID", "Name", "occupancyalarmlevel", "SparePolicy"}))
    return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto found = s.groups.find(r.value("ID"));
  if (found == s.groups.end())
    return failure(status::kNotFound, "Disk group " + r.value("ID") + " not found");
  DiskGroup g = found->second;
  // Both lists point into s.disks, which stays valid because no disk is inserted or erased here. A
  // disk to be removed is still a member at this point, so it cannot also be among the available
  // ones.
  std::vector<Disk*> members;
  for (auto& [id, d] : s.disks) {
    if (d.group_id == g.id) members.push_back(&d);
  }
  std::vector<Disk*> available = ungrouped_disks(s, g.disk_type);
  if (r.has("Name")) {
    if (auto bad = check_name(r.value("Name"))) return *bad;
    g.name = g.name.substr(0, g.name.rfind('\\') + 1) + r.value("Name");
    if (g.name != found->second.name && name_taken(s, g.name))
      return failure(status::kDuplicate, "A disk group named " + g.name + " already exists");
  }
  if (auto bad = take_occupancy_alarm(r, g.occupancy_alarm)) return *bad;
  if (auto bad = take_setting(r, "SparePolicy", "spare policy", spare_policy_value, g.spare_policy))
    return *bad;
  if (r.has("comments")) g.comments = r.value("comments");
  std::uint64_t add_count = 0;
  if (r.has("AddDiskCount")) {
    auto n = parse_decimal(r.value("AddDiskCount"));
    if (!n || *n == 0) return failure(status::kInvalid, "The number of disks to add must be at least 1");
    // This bound also protects the loops below, which index available up to add_count.
    if (*n > available.size())
      return failure(status::kNoDisks, "Not enough ungrouped " + g.disk_type +
                                           " disks: " + std::to_string(*n) + " requested, " +
                                           std::to_string(available.size()) + " available");
    add_count = *n;
  }
  Disk* removed = nullptr;
  if (r.has("DeleteDiskID")) {
    auto disk = s.disks.find(r.value("DeleteDiskID"));
    if (disk == s.disks.end())
      return failure(status::kNotFound, "Disk " + r.value("DeleteDiskID") + " not found");
    if (disk->second.group_id != g.id)
      return failure(status::kNotFound, disk->second.label + " is not in this disk group");
    // Counts the members before the change. A group of 8 cannot give up a disk even when the same
    // request adds one.
    if (members.size() <= kMinGroupDisks)
      return failure(status::kNoDisks, "A disk group needs at least 8 disks");
    removed = &disk->second;
  }
  // Check the space with the new spare policy and disks before anything changes.
  DiskGroup saved = found->second;
  // Brings the index in line with the group and the disks touched. It has to run after every
  // change of their group ids, in both directions, since the capacity is computed from the index
  // and not from the disks.
  const auto follow_disks = [&]() {
    index_.sync_group(s, g.id);
    for (std::uint64_t i = 0; i < add_count; ++i)
      index_.sync_disk(s, available[i]->id);
    if (removed) index_.sync_disk(s, removed->id);
  };
  found->second = g;
  for (std::uint64_t i = 0; i < add_count; ++i)
    available[i]->group_id = g.id;
  if (removed) removed->group_id.clear();
  follow_disks();
  // With ten disks of 100 GB, single sparing leaves 800 GB or 3200 quarters, double sparing 600 GB
  // or 2400. A change to double is refused when 2600 quarters are in use.
  if (group_capacity_quarters(s, g.id) < group_used_quarters(s, g.id)) {
    // Undoes the trial exactly: the added disks had no group before, the removed one belonged to
    // this group. The second follow_disks call returns the index to the old state as well.
    found->second = saved;
    for (std::uint64_t i = 0; i < add_count; ++i)
      available[i]->group_id.clear();
    if (removed) removed->group_id = g.id;
    follow_disks();
    return failure(status::kNoCapacity, "The disk group would not hold its virtual disks");
  }
  return success();
}

Reply ElementManager::set_hardware(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"comments", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  // Looks for the id in the three maps in turn and changes the first match. The address of the map
  // tells which kind was found, as the objects carry no kind of their own.
  for (auto* items : {&s.controllers, &s.shelves, &s.cabinets}) {
    auto found = items->find(r.value("ID"));
    if (found == items->end()) continue;
    if (r.has("Name")) {
      // Refused before the comments are touched, so a shelf keeps its old comments when the
      // request also holds a name.
      if (items == &s.shelves) return failure(status::kInvalid, "A disk shelf cannot be renamed");
      if (auto bad = check_name(r.value("Name"))) return *bad;
      std::string& name = found->second.name;
      name = name.substr(0, name.rfind('\\') + 1) + r.value("Name");
    }
    if (r.has("comments")) found->second.comments = r.value("comments");
    return success();
  }
  return failure(status::kNotFound, "Hardware object " + r.value("ID") + " not found");
}

Reply ElementManager::set_power(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"Coupled", "Restart"})) return *bad;
  auto found = s.controllers.find(r.value("ID"));
  if (found == s.controllers.end())
    return failure(status::kNotFound, "Controller " + r.value("ID") + " not found");
  std::string restart = r.value("Restart");
  // Without Coupled only the addressed controller is affected.
  std::string coupled = r.has("Coupled") ? r.value("Coupled") : "NO";
  if (restart != "YES" && restart != "NO") return failure(status::kInvalid, "Restart must be YES or NO");
  if (coupled != "YES" && coupled != "NO") return failure(status::kInvalid, "Coupled must be YES or NO");
  for (auto& [id, c] : s.controllers) {
    // Coupled YES extends the action to every controller of the system: Restart NO with Coupled
    // YES shuts all of them down. Restart YES returns a controller to good and counts the restart,
    // whatever its state was.
    if (id != found->first && coupled != "YES") continue;
    if (restart == "YES") {
      c.state = "good";
      ++c.restarts;
    } else {
      c.state = "shutdown";
    }
  }
  return success();
}

}  // namespace sim
