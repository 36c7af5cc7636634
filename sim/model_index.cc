/*
 * Keeps counts, sums and id sets in step with the model, so that questions about names, LUNs,
 * ports and space are answered by key instead of by a scan. Each sync call first takes back what
 * the stored entry for that id had contributed, then reads the object from the model and, if it is
 * still there, adds its present values and stores a new entry. It must therefore run after the
 * model has changed, once for each object affected. Names, LUNs and space are kept per system,
 * while world wide LUN names, ports and DR group entries are shared by the whole manager.
 */
#include "model_index.h"

#include <algorithm>

#include "fields.h"

namespace sim {

namespace {

// Lookups that find nothing return references to these empty objects, which lets them stay const
// and insert nothing.
const GroupSpace kNoSpace;
const std::set<std::string> kNoLuns;

void count(std::unordered_map<std::string, std::size_t>& counts, const std::string& name) {
  ++counts[name];
}

void uncount(std::unordered_map<std::string, std::size_t>& counts, const std::string& name) {
  auto found = counts.find(name);
  if (found == counts.end()) return;
  // A name whose count reaches zero has to leave the map, because name_taken tests only whether
  // the key is present.
  if (--found->second == 0) counts.erase(found);
}

/// Takes one element out of the set of `key`, and the set when it is left empty.
template <typename Map, typename Key, typename Element>
void forget_id(Map& ids, const Key& key, const Element& id) {
  auto found = ids.find(key);
  if (found == ids.end()) return;
  found->second.erase(id);
  if (found->second.empty()) ids.erase(found);
}

/// The first id of a set in a map, or empty.
template <typename Map, typename Key>
std::string first_id(const Map& ids, const Key& key) {
  auto found = ids.find(key);
  return found == ids.end() || found->second.empty() ? std::string() : *found->second.begin();
}

}  // namespace

void ModelIndex::rebuild(const Manager& m) {
  *this = ModelIndex();
  // Syncing a DR group can create the index of a system this loop has not reached yet;
  // rebuild_system discards that index and fills it again when its turn comes.
  for (const auto& [id, s] : m.systems)
    rebuild_system(m, s);
}

void ModelIndex::rebuild_system(const Manager& m, const System& s) {
  // What the system's objects gave the indexes of the whole manager goes with them.
  if (auto old = systems_.find(s.id); old != systems_.end()) {
    // The ids are copied out first because forget_vdisk and forget_host erase from the very maps
    // being walked.
    std::vector<std::string> ids;
    for (const auto& [id, entry] : old->second.vdisks)
      ids.push_back(id);
    for (const std::string& id : ids)
      forget_vdisk(s.id, old->second, id);
    ids.clear();
    for (const auto& [id, entry] : old->second.hosts)
      ids.push_back(id);
    for (const std::string& id : ids)
      forget_host(s.id, old->second, id);
    // Only virtual disks and hosts put anything into the manager-wide maps, so the system's disks,
    // folders, groups and LUNs can go with its index without being undone one by one.
    systems_.erase(old);
  }
  // Creates the index even for a system without objects, so that find returns it rather than null.
  of(s.id);
  for (const auto& [id, v] : s.vdisks)
    sync_vdisk(s, id);
  for (const auto& [id, h] : s.hosts)
    sync_host(s, id);
  for (const auto& [id, f] : s.folders)
    sync_folder(s, id);
  for (const auto& [id, g] : s.groups)
    sync_group(s, id);
  for (const auto& [id, d] : s.disks)
    sync_disk(s, id);
  for (const auto& [id, l] : s.luns)
    sync_lun(s, id);
  for (const auto& [id, g] : m.drgroups) {
    // Either end counts, because a DR group's name is taken in both of its systems.
    if (g.source_system_id == s.id || g.destination_system_id == s.id) sync_drgroup(m, id);
  }
}

const ModelIndex::SystemIndex* ModelIndex::find(const std::string& system_id) const {
  auto found = systems_.find(system_id);
  return found == systems_.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------- following the objects

void ModelIndex::forget_vdisk(const std::string& system_id, SystemIndex& index, const std::string& id) {
  auto found = index.vdisks.find(id);
  if (found == index.vdisks.end()) return;
  const VdiskEntry& entry = found->second;
  uncount(index.names, entry.name);
  forget_id(wwluns_, entry.wwlun, std::pair{system_id, id});
  GroupSpace& space = index.space[entry.group_id];
  // Subtracts the stored amount, not one computed from the model, so it matches what was added
  // even if the disk's size, redundancy or group has changed since.
  space.used_quarters -= entry.quarters;
  if (space == GroupSpace()) index.space.erase(entry.group_id);
  // The erase comes last because entry refers into the node it removes.
  index.vdisks.erase(found);
}

void ModelIndex::sync_vdisk(const System& s, const std::string& id) {
  SystemIndex& index = of(s.id);
  forget_vdisk(s.id, index, id);
  auto vdisk = s.vdisks.find(id);
  if (vdisk == s.vdisks.end()) return;
  const Vdisk& v = vdisk->second;
  // The product is kept whole, without dividing by four: 10 GB allocated with a factor of 5 is
  // stored as 50.
  VdiskEntry entry{v.name, v.wwlunid, v.group_id,
                   detail::allocated_gb(v) * detail::redundancy_quarters(v.redundancy)};
  count(index.names, entry.name);
  wwluns_[entry.wwlun].insert({s.id, id});
  index.space[entry.group_id].used_quarters += entry.quarters;
  index.vdisks.emplace(id, std::move(entry));
}

void ModelIndex::forget_host(const std::string& system_id, SystemIndex& index, const std::string& id) {
  auto found = index.hosts.find(id);
  if (found == index.hosts.end()) return;
  uncount(index.names, found->second.name);
  // A port listed twice in one host does no harm: the set holds the host once, and the second
  // forget_id finds nothing to remove.
  for (const std::string& port : found->second.ports)
    forget_id(ports_, port, std::pair{system_id, id});
  index.hosts.erase(found);
}

void ModelIndex::sync_host(const System& s, const std::string& id) {
  SystemIndex& index = of(s.id);
  forget_host(s.id, index, id);
  auto host = s.hosts.find(id);
  if (host == s.hosts.end()) return;
  const Host& h = host->second;
  count(index.names, h.name);
  for (const std::string& port : h.ports)
    ports_[port].insert({s.id, id});
  index.hosts.emplace(id, HostEntry{h.name, h.ports});
}

void ModelIndex::sync_folder(const System& s, const std::string& id) {
  SystemIndex& index = of(s.id);
  if (auto found = index.folders.find(id); found != index.folders.end()) {
    uncount(index.names, found->second);
    // Folder names are counted in both maps, so both counts must be taken back together.
    uncount(index.folder_names, found->second);
    index.folders.erase(found);
  }
  auto folder = s.folders.find(id);
  if (folder == s.folders.end()) return;
  count(index.names, folder->second.name);
  count(index.folder_names, folder->second.name);
  index.folders.emplace(id, folder->second.name);
}

void ModelIndex::sync_group(const System& s, const std::string& id) {
  SystemIndex& index = of(s.id);
  if (auto found = index.groups.find(id); found != index.groups.end()) {
    uncount(index.names, found->second);
    index.groups.erase(found);
  }
  auto group = s.groups.find(id);
  if (group == s.groups.end()) return;
  count(index.names, group->second.name);
  index.groups.emplace(id, group->second.name);
}

void ModelIndex::sync_disk(const System& s, const std::string& id) {
  SystemIndex& index = of(s.id);
  if (auto found = index.disks.find(id); found != index.disks.end()) {
    GroupSpace& space = index.space[found->second.group_id];
    space.raw_gb -= found->second.capacity_gb;
    // Erasing through the iterator removes a single element; erasing by value would remove every
    // disk of that capacity. With two 146 GB disks in the group, taking one out must leave one 146
    // in the set and raw_gb at 146.
    space.disk_gb.erase(space.disk_gb.find(found->second.capacity_gb));
    if (space == GroupSpace()) index.space.erase(found->second.group_id);
    index.disks.erase(found);
  }
  auto disk = s.disks.find(id);
  if (disk == s.disks.end()) return;
  const Disk& d = disk->second;
  // Ungrouped disks have an empty group id, so their capacity gathers under the empty key.
  GroupSpace& space = index.space[d.group_id];
  space.raw_gb += d.capacity_gb;
  space.disk_gb.insert(d.capacity_gb);
  index.disks.emplace(id, DiskEntry{d.group_id, d.capacity_gb});
}

void ModelIndex::forget_lun(SystemIndex& index, const std::string& id) {
  auto found = index.luns.find(id);
  if (found == index.luns.end()) return;
  const LunEntry& entry = found->second;
  forget_id(index.luns_of_vdisk, entry.vdisk_id, id);
  forget_id(index.luns_of_host, entry.host_id, id);
  // Ids are held in sets, so if two LUNs of a host share a number, removing one leaves the other
  // findable.
  forget_id(index.lun_numbers, std::pair{entry.host_id, entry.number}, id);
  forget_id(index.lun_presentations, std::pair{entry.host_id, entry.vdisk_id}, id);
  index.luns.erase(found);
}

void ModelIndex::sync_lun(const System& s, const std::string& id) {
  SystemIndex& index = of(s.id);
  forget_lun(index, id);
  auto lun = s.luns.find(id);
  if (lun == s.luns.end()) return;
  const Lun& l = lun->second;
  index.luns_of_vdisk[l.vdisk_id].insert(id);
  index.luns_of_host[l.host_id].insert(id);
  index.lun_numbers[{l.host_id, l.number}].insert(id);
  index.lun_presentations[{l.host_id, l.vdisk_id}].insert(id);
  index.luns.emplace(id, LunEntry{l.host_id, l.number, l.vdisk_id});
}

void ModelIndex::forget_drgroup(const std::string& id) {
  auto found = drgroups_.find(id);
  if (found == drgroups_.end()) return;
  // Walks the systems recorded when the group was indexed, so the name is released in the right
  // places even if the group now ties other systems together.
  for (const std::string& system_id : found->second.system_ids)
    uncount(of(system_id).names, found->second.name);
  drgroups_.erase(found);
}

void ModelIndex::sync_drgroup(const Manager& m, const std::string& id) {
  forget_drgroup(id);
  auto group = m.drgroups.find(id);
  if (group == m.drgroups.end()) return;
  const DrGroup& g = group->second;
  DrGroupEntry entry{g.name, {g.source_system_id}};
  // A group between a system and itself is one name there.
  if (g.destination_system_id != g.source_system_id) entry.system_ids.push_back(g.destination_system_id);
  for (const std::string& system_id : entry.system_ids)
    count(of(system_id).names, g.name);
  drgroups_.emplace(id, std::move(entry));
}

// ---------------------------------------------------------------- lookups

bool ModelIndex::name_taken(const std::string& system_id, const std::string& name) const {
  const SystemIndex* index = find(system_id);
  // Folder names end with a backslash, so a second lookup is needed: "\Virtual Disks\db01" is
  // taken when the folder "\Virtual Disks\db01\" exists, even if no object has the name without
  // the backslash.
  return index != nullptr && (index->names.count(name) != 0 || index->folder_names.count(name + "\\") != 0);
}

bool ModelIndex::wwlun_taken(const std::string& wwlun, const std::string& except_id) const {
  auto found = wwluns_.find(wwlun);
  if (found == wwluns_.end()) return false;
  // Only the virtual disk id is compared with except_id; the system id of the holder plays no
  // part.
  return std::any_of(found->second.begin(), found->second.end(),
                     [&](const auto& holder) { return holder.second != except_id; });
}

// The pointer leads into the index itself, so it must not be kept across a sync of that host or a
// rebuild. The set orders its pairs by system id and then host id, which makes the first one the
// same on every call.
const std::pair<std::string, std::string>* ModelIndex::port_holder(const std::string& port) const {
  auto found = ports_.find(port);
  return found == ports_.end() || found->second.empty() ? nullptr : &*found->second.begin();
}

// The result is the live record, not a copy. A later sync can change it, or erase it when the
// group's last disk or virtual disk is taken out, so read it before syncing.
const GroupSpace& ModelIndex::space(const std::string& system_id, const std::string& group_id) const {
  const SystemIndex* index = find(system_id);
  if (index == nullptr) return kNoSpace;
  auto found = index->space.find(group_id);
  return found == index->space.end() ? kNoSpace : found->second;
}

const std::set<std::string>& ModelIndex::luns_of_vdisk(const std::string& system_id,
                                                       const std::string& vdisk_id) const {
  return luns_by(system_id, &SystemIndex::luns_of_vdisk, vdisk_id);
}

const std::set<std::string>& ModelIndex::luns_of_host(const std::string& system_id,
                                                      const std::string& host_id) const {
  return luns_by(system_id, &SystemIndex::luns_of_host, host_id);
}

// The member pointer selects which map of the system to search, so both public lookups share the
// handling of an unknown system or key. The set returned is the live one: a caller that syncs LUNs
// while looping over it would change it underfoot and should loop over a copy.
const std::set<std::string>& ModelIndex::luns_by(const std::string& system_id,
                                                 std::unordered_map<std::string, Ids> SystemIndex::*luns,
                                                 const std::string& key) const {
  const SystemIndex* index = find(system_id);
  if (index == nullptr) return kNoLuns;
  auto found = (index->*luns).find(key);
  return found == (index->*luns).end() ? kNoLuns : found->second;
}

// An unknown system and an unused number both give an empty string, so the caller can't tell them
// apart.
std::string ModelIndex::lun_numbered(const std::string& system_id, const std::string& host_id,
                                     int number) const {
  const SystemIndex* index = find(system_id);
  return index == nullptr ? std::string() : first_id(index->lun_numbers, std::pair{host_id, number});
}

std::string ModelIndex::lun_presenting(const std::string& system_id, const std::string& host_id,
                                       const std::string& vdisk_id) const {
  const SystemIndex* index = find(system_id);
  // The key holds host and virtual disk together, so a LUN presenting the same disk to another
  // host is not found.
  return index == nullptr ? std::string() : first_id(index->lun_presentations, std::pair{host_id, vdisk_id});
}

}  // namespace sim
