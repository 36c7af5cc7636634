// Initializing, changing and uninitializing a storage system.
#include <algorithm>
#include <set>

#include "change_rules.h"
#include "element_manager.h"
#include "text.h"

namespace sim {

using namespace change_rules;

// ---------------------------------------------------------------- systems

Reply ElementManager::initialize_system(const Request& r) {
  // Everything that can be refused is checked before the system is marked initialized. After that
  // point the steps only build the configuration and none of them returns a failure.
  System* s = m_.system(r.value("ID"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("ID") + " not found");
  if (s->initialized) return failure(status::kInvalid, "The storage system is already initialized");
  if (auto bad =
          unknown_property(r, {"Name", "comments", "MirID", "DeviceCount", "scdisktype", "SparePolicy"}))
    return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  for (const auto& [id, other] : m_.systems) {
    // Uninitialized systems are skipped: delete_system gives them all the same placeholder name,
    // which does not reserve anything.
    if (other.initialized && other.name == name)
      return failure(status::kDuplicate, "A storage system named " + name + " already exists");
  }
  std::string disk_type = "online";
  if (auto bad = take_setting(r, "scdisktype", "disk type", disk_type_value, disk_type)) return *bad;
  std::string spare = "single";
  if (auto bad = take_setting(r, "SparePolicy", "spare policy", spare_policy_value, spare)) return *bad;
  std::optional<int> console;
  if (r.has("MirID")) {
    console = bounded(r.value("MirID"), 0, kMaxOsUnitId);
    if (!console) return failure(status::kInvalid, "The console LUN id must be 0 to 32767");
  }
  std::vector<Disk*> available = ungrouped_disks(*s, disk_type);
  // Starts with every ungrouped disk of the chosen type, which take_disk_count may replace by the
  // requested number. The comparison after it keeps the loop that assigns the disks within the
  // list.
  std::uint64_t count = available.size();
  if (auto bad = take_disk_count(r, count)) return *bad;
  if (count > available.size())
    return failure(status::kNoDisks, "Not enough " + disk_type + " disks: " + std::to_string(count) +
                                         " requested, " + std::to_string(available.size()) + " available");

  s->initialized = true;
  s->name = name;
  s->comments = r.value("comments");
  s->console_lun_id = console;
  DiskGroup group;
  group.id = m_.new_id('G');
  group.name = kDefaultGroupName;
  group.spare_policy = spare;
  group.disk_type = disk_type;
  for (std::uint64_t i = 0; i < count; ++i)
    available[i]->group_id = group.id;
  s->groups.emplace(group.id, group);
  // These folders and the two controllers are created anew with fresh ids at each initialization,
  // because delete_system clears both.
  for (const char* root : {kVirtualDisksRoot, kHostsRoot, kDiskGroupsRoot, kReplicationRoot}) {
    Folder folder{m_.new_id('F'), root, ""};
    s->folders.emplace(folder.id, folder);
  }
  for (const char* side : {"A", "B"}) {
    Hardware controller;
    controller.id = m_.new_id('C');
    controller.name = std::string("\\Hardware\\Controller Enclosure\\Controller ") + side;
    s->controllers.emplace(controller.id, controller);
  }
  // Group, disks and folders were all written directly above, so the index of the whole system is
  // rebuilt once instead of following each object.
  index_.rebuild_system(m_, *s);
  return success();
}

Reply ElementManager::set_system(const Request& r) {
  System* s = m_.system(r.value("ID"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("ID") + " not found");
  if (!s->initialized) return failure(status::kNotInitialized, "The storage system is not initialized");
  if (auto bad = unknown_property(r, {"comments", "MirID", "assumemanagement", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  // The changes gather in a copy of the whole system, so a bad value late in the request leaves
  // nothing half done. Storing the copy replaces the system's containers; pointers to objects
  // inside it must not be kept across this call.
  System changed = *s;
  if (r.has("Name")) {
    std::string name = r.value("Name");
    if (auto bad = check_name(name)) return *bad;
    for (const auto& [id, other] : m_.systems) {
      // Leaves out the system itself, so a request may repeat its current name.
      if (id != s->id && other.initialized && other.name == name)
        return failure(status::kDuplicate, "A storage system named " + name + " already exists");
    }
    changed.name = name;
  }
  if (r.has("comments")) changed.comments = r.value("comments");
  if (r.has("MirID")) {
    // An empty result marks a value that is no number from 0 to 32767. It lands in the copy only,
    // so the stored console LUN id survives the failure.
    changed.console_lun_id = bounded(r.value("MirID"), 0, kMaxOsUnitId);
    if (!changed.console_lun_id) return failure(status::kInvalid, "The console LUN id must be 0 to 32767");
  }
  if (r.has("assumemanagement")) {
    if (r.value("assumemanagement") != "true")
      return failure(status::kInvalid, "assumemanagement must be true");
    changed.managed = true;
  }
  *s = std::move(changed);
  return success();
}

Reply ElementManager::delete_system(const Request& r) {
  System* s = m_.system(r.value("ID"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("ID") + " not found");
  if (!s->initialized) return failure(status::kNotInitialized, "The storage system is not initialized");
  if (auto bad = unknown_property(r, {})) return *bad;
  // DR groups are kept by the manager, not by the system, and tie two systems together. Clearing
  // this system's disks while a group remained would leave that group with members that no longer
  // exist.
  if (!drgroups_of(*s).empty())
    return failure(status::kInUse, "The storage system holds DR groups; delete them first");
  // Deleting a system uninitializes it: its configuration goes, its hardware stays.
  s->initialized = false;
  s->name = kUninitializedName;
  s->comments.clear();
  s->console_lun_id.reset();
  // Disks, shelves and cabinets are not cleared, and the managed flag is left alone too.
  // Controllers do go; the next initialization creates them again.
  s->luns.clear();
  s->vdisks.clear();
  s->hosts.clear();
  s->folders.clear();
  s->groups.clear();
  s->controllers.clear();
  s->exercise = DiskExercise{};
  // Without a group id the disks count as ungrouped again, so a later initialization can use them.
  for (auto& [id, d] : s->disks)
    d.group_id.clear();
  // Has to follow all the clearing above, or the index would still report names, ports and LUNs
  // that are gone.
  index_.rebuild_system(m_, *s);
  return success();
}

}  // namespace sim
