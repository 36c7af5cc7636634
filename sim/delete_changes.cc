// Object-interface deletions, with the refusals of a real array.
#include <algorithm>
#include <set>

#include "change_rules.h"
#include "element_manager.h"
#include "text.h"

namespace sim {

using namespace change_rules;

// ---------------------------------------------------------------- deletion

Reply ElementManager::remove(const Request& r, System& s) {
  const std::string id = r.value("ID");
  // Virtual disks come first because they alone may carry a deletion mode. All other types share
  // the stricter property check below.
  if (r.type == "Storage") {
    if (auto bad = unknown_property(r, {"deletionmode"})) return *bad;
    std::string mode = r.value("deletionmode");
    if (!mode.empty() && mode != "synchronous" && mode != "asynchronous")
      return failure(status::kInvalid, "Unknown deletion mode " + mode);
    Vdisk* v = find_vdisk(s, id);
    if (!v) return failure(status::kNotFound, "Virtual disk " + id + " not found");
    if (!v->drm_group_id.empty())
      return failure(status::kInUse, "The virtual disk is a member of a DR group");
    // Only source_id blocks the deletion. copy() sets it for snapshots and clears it for clones,
    // so a disk that has merely been cloned can still go.
    for (const auto& [vid, other] : s.vdisks) {
      if (other.source_id == id) return failure(status::kInUse, "The virtual disk has snapshots");
    }
    // Its presentations go with it: the program has already asked the user.
    const std::set<std::string> presentations = index_.luns_of_vdisk(s.id, id);
    // The ids are held in a local copy, so the loop does not depend on the index's own data while
    // sync_lun() updates it.
    for (const std::string& lun : presentations) {
      s.luns.erase(lun);
      index_.sync_lun(s, lun);
    }
    s.vdisks.erase(id);
    index_.sync_vdisk(s, id);
    return success();
  }
  if (auto bad = unknown_property(r, {})) return *bad;
  if (r.type == "DiskGroup") {
    auto group = s.groups.find(id);
    if (group == s.groups.end()) return failure(status::kNotFound, "Disk group " + id + " not found");
    // Containers are kept among the virtual disks, so an empty container also keeps its group from
    // being deleted.
    for (const auto& [vid, v] : s.vdisks) {
      if (v.group_id == id) return failure(status::kNotEmpty, "The disk group holds virtual disks");
    }
    for (const DrGroup* g : drgroups_of(s)) {
      if (g->log_group_source_id == id || g->log_group_destination_id == id)
        return failure(status::kInUse, "The disk group holds the log of DR group " + g->name);
    }
    // The disks outlive their group. Clearing the group id returns them to the ungrouped state,
    // and each one is synced on its own.
    for (auto& [did, d] : s.disks) {
      if (d.group_id != id) continue;
      d.group_id.clear();
      index_.sync_disk(s, did);
    }
    // The entry is gone after this, but `id` is a separate string taken from the request, so it
    // can still be passed to the index.
    s.groups.erase(group);
    index_.sync_group(s, id);
    return success();
  }
  if (r.type == "StorageClient") {
    auto host = s.hosts.find(id);
    if (host == s.hosts.end()) return failure(status::kNotFound, "Host " + id + " not found");
    // A host is refused while anything is presented to it, whereas deleting a virtual disk removes
    // its LUNs along with it.
    if (!index_.luns_of_host(s.id, id).empty())
      return failure(status::kInUse, "The host has virtual disks presented to it");
    s.hosts.erase(host);
    index_.sync_host(s, id);
    return success();
  }
  if (r.type == "PresentedUnit") {
    // Erasing by key returns the number of entries removed, so zero means there was no such LUN.
    if (!s.luns.erase(id)) return failure(status::kNotFound, "LUN " + id + " not found");
    index_.sync_lun(s, id);
    return success();
  }
  if (r.type == "Folder") {
    auto folder = s.folders.find(id);
    if (folder == s.folders.end()) return failure(status::kNotFound, "Folder " + id + " not found");
    const std::string& name = folder->second.name;
    // A root such as "\Hosts\" has two backslashes and is refused. "\Hosts\prod\" has three and
    // may be deleted once it is empty.
    if (std::count(name.begin(), name.end(), '\\') <= 2)
      return failure(status::kInvalid, "Root folders cannot be deleted");
    if (folder_has_objects(s, folder->second)) return failure(status::kNotEmpty, "The folder is not empty");
    s.folders.erase(folder);
    index_.sync_folder(s, id);
    return success();
  }
  return failure(status::kUnsupported, "Objects of type " + r.type + " cannot be deleted");
}

}  // namespace sim
