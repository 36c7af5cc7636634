// The properties of each kind as the element manager reports them, and the rules of the model they
// rest on (names, capacity, uniqueness).
#include <algorithm>
#include <cstdio>

#include "element_manager.h"
#include "fields.h"
#include "text.h"

namespace sim {

using namespace detail;

// ---------------------------------------------------------------- views

Fields ElementManager::system_fields(const System& s) {
  Fields f = bridge_named(system_name(s), s.id);
  add(f, "objectwwn", s.wwn);
  add(f, "operationalstate", s.initialized ? "good" : "uninitialized");
  add(f, "firmwareversion", s.firmware);
  add(f, "consolelunid", os_unit_text(s.console_lun_id));
  add(f, "comments", s.comments);
  add(f, "managed", s.managed ? "true" : "false");
  // The totals are computed from the groups at each call, so they need no upkeep when disks or
  // groups change.
  SystemSpace space = system_space(s);
  add(f, "totaldisks", std::to_string(s.disks.size()));
  add(f, "totaldiskgroups", std::to_string(s.groups.size()));
  add(f, "totalstoragespace", std::to_string(space.total_gb));
  add(f, "availablestoragespace", std::to_string(space.free_gb));
  add(f, "rediscoveries", std::to_string(s.rediscoveries));
  return f;
}

Fields ElementManager::group_fields(const System& s, const DiskGroup& g) {
  Fields f = bridge_named(g.name, g.id);
  int disks = 0;
  for (const auto& [id, d] : s.disks)
    disks += d.group_id == g.id ? 1 : 0;
  add(f, "totaldisks", std::to_string(disks));
  add(f, "requestedsparepolicy", g.spare_policy);
  add(f, "diskdrivetype", g.disk_type);
  add(f, "occupancyalarmlevel", std::to_string(g.occupancy_alarm));
  // Capacity is rounded down and use rounded up to whole GB. With 400 quarters of capacity and 10
  // in use, the fields show 100 total, 3 used and 97 available, so they still add up.
  add(f, "totalstoragespace", std::to_string(group_capacity_quarters(s, g.id) / 4));
  add(f, "usedstoragespace", std::to_string((group_used_quarters(s, g.id) + 3) / 4));
  add(f, "availablestoragespace", std::to_string(group_free_gb(s, g.id)));
  add(f, "comments", g.comments);
  return f;
}

Fields ElementManager::disk_fields(const System& s, const Disk& d) {
  Fields f = bridge_named(disk_name(s, d), d.id);
  add(f, "objecthexuid", d.hexuid);
  // A disk without a group has an empty group id, which finds nothing and leads to the name for
  // ungrouped disks.
  auto group = s.groups.find(d.group_id);
  add(f, "diskgroupname", group == s.groups.end() ? kUngroupedDisks : group->second.name);
  add(f, "formattedcapacity", std::to_string(d.capacity_gb));
  add(f, "diskdrivetype", d.type);
  add(f, "locate", d.locate ? "on" : "off");
  // Both conditions are needed: a disk still listed in an exercise that is no longer running is
  // reported as idle.
  bool exercising = s.exercise.running && std::find(s.exercise.disk_ids.begin(), s.exercise.disk_ids.end(),
                                                    d.id) != s.exercise.disk_ids.end();
  add(f, "diskexercise", exercising ? "running" : "idle");
  auto shelf = s.shelves.find(d.shelf_id);
  add(f, "shelfname", shelf == s.shelves.end() ? "" : shelf->second.name);
  add(f, "operationalstate", "good");
  add(f, "comments", d.comments);
  return f;
}

Fields ElementManager::folder_fields(const System&, const Folder& folder) {
  Fields f = bridge_named(folder.name, folder.id);
  add(f, "comments", folder.comments);
  return f;
}

Fields ElementManager::host_fields(const System& s, const Host& h) {
  Fields f = bridge_named(h.name, h.id);
  // An empty address stands for one assigned dynamically and is reported as that text instead of
  // an empty field.
  add(f, "ipaddress", h.ip.empty() ? "Dynamic IP Assignment" : h.ip);
  add(f, "operatingsystem", h.os);
  Field ports{"fcadapterports", "", {}};
  for (const std::string& port : h.ports)
    ports.children.push_back({"fcadapterportwwn", port, {}});
  // The list appears only when the host has ports; an empty fcadapterports element is never sent.
  if (!ports.children.empty()) f.push_back(std::move(ports));
  add(f, "presentedluns", std::to_string(index_.luns_of_host(s.id, h.id).size()));
  add(f, "comments", h.comments);
  return f;
}

Fields ElementManager::vdisk_fields(const System& s, const Vdisk& v) {
  Fields f = bridge_named(v.name, v.id);
  add(f, "objecthexuid", v.hexuid);
  const char* kind = v.kind == VdiskKind::kSnapshot    ? "snapshot"
                     : v.kind == VdiskKind::kContainer ? "container"
                                                       : "vdisk";
  add(f, "virtualdisktype", kind);
  auto group = s.groups.find(v.group_id);
  add(f, "diskgroupname", group == s.groups.end() ? "unknown" : group->second.name);
  add(f, "requestedcapacity", std::to_string(v.size_gb));
  add(f, "allocatedcapacity", std::to_string(allocated_gb(v)));
  add(f, "redundancy", v.redundancy);
  // These settings belong to a disk that can be presented. set_vdisk refuses the corresponding
  // changes on a container, and its view leaves the fields out in the same way.
  if (v.kind != VdiskKind::kContainer) {
    add(f, "writecache", v.write_cache);
    add(f, "mirrorcache", v.mirror_cache);
    add(f, "readcache", v.read_cache);
    add(f, "writeprotect", v.write_protect);
    add(f, "osunitid", os_unit_text(v.os_unit_id));
    add(f, "preferredpath", v.preferred_path);
    add(f, "wwlunid", v.wwlunid);
  }
  add(f, "comments", v.comments);
  if (v.kind == VdiskKind::kSnapshot) {
    // Stored is the source's id, so the name shown follows a rename of the source without any
    // update here.
    auto source = s.vdisks.find(v.source_id);
    add(f, "sharingsourcename", source == s.vdisks.end() ? "" : source->second.name);
    add(f, "allocationpolicy", v.allocation);
  }
  if (!v.copy_of.empty()) add(f, "copysourcevirtualdiskid", v.copy_of);
  add(f, "drmmode", v.drm_mode);
  if (!v.drm_group_id.empty()) {
    // DR groups are looked up in the manager because one group belongs to two systems. The remote
    // ids are reported as stored on the disk, even when the group is not found.
    auto group_entry = m_.drgroups.find(v.drm_group_id);
    add(f, "drmgroupname", group_entry == m_.drgroups.end() ? "" : group_entry->second.name);
    add(f, "remotevirtualdiskid", v.remote_vdisk_id);
    add(f, "remotescellid", v.remote_system_id);
  }
  // Presentations in the order of the LUN list; "Lun" names the first, so the program knows the disk is
  // presented.
  std::vector<const Lun*> luns;
  // The index supplies ids only, and at() throws for an id that s.luns does not hold. Every change
  // to the LUNs must therefore reach the index before this view is built.
  for (const std::string& id : index_.luns_of_vdisk(s.id, v.id))
    luns.push_back(&s.luns.at(id));
  // Sorts by full name as text, with the number as its last part: for one host, LUN 10 comes
  // before LUN 2. The first entry after sorting supplies the Lun field below.
  std::sort(luns.begin(), luns.end(),
            [&](const Lun* a, const Lun* b) { return lun_name(s, *a) < lun_name(s, *b); });
  add(f, "Lun", luns.empty() ? "" : std::to_string(luns.front()->number));
  Field presentations{"presentations", "", {}};
  for (const Lun* l : luns) {
    auto host = s.hosts.find(l->host_id);
    presentations.children.push_back({"presentation",
                                      "",
                                      {{"lunnumber", std::to_string(l->number), {}},
                                       {"hostname", host == s.hosts.end() ? "" : host->second.name, {}}}});
  }
  // A disk that is not presented has an empty Lun field and no presentations element at all.
  if (!presentations.children.empty()) f.push_back(std::move(presentations));
  return f;
}

Fields ElementManager::lun_fields(const System& s, const Lun& l) {
  Fields f = bridge_named(lun_name(s, l), l.id);
  add(f, "lunnumber", std::to_string(l.number));
  auto host = s.hosts.find(l.host_id);
  add(f, "hostname", host == s.hosts.end() ? "" : host->second.name);
  auto vdisk = s.vdisks.find(l.vdisk_id);
  add(f, "virtualdiskname", vdisk == s.vdisks.end() ? "" : vdisk->second.name);
  return f;
}

Fields ElementManager::hardware_fields(const Hardware& h) {
  Fields f = bridge_named(h.name, h.id);
  add(f, "operationalstate", h.state);
  add(f, "comments", h.comments);
  return f;
}

Fields ElementManager::drgroup_fields(const System& s, const DrGroup& g) {
  // The same group is shown from the side of the system asked. This flag picks the role, the other
  // system, the member ids and the two log groups, so all of them have to follow it.
  bool source = g.source_system_id == s.id;
  const System* remote = m_.system(source ? g.destination_system_id : g.source_system_id);
  Fields f = bridge_named(g.name, g.id);
  // The first "scellid" and "scellname" name the other system of the pair.
  add(f, "scellid", remote ? remote->id : "");
  add(f, "scellname", remote ? remote->name : "");
  add(f, "drmmode", source ? "source" : "destination");
  Field members{"membervirtualdisks", "", {}};
  for (const DrMember& member : g.members) {
    const std::string& own = source ? member.source_vdisk_id : member.destination_vdisk_id;
    auto v = s.vdisks.find(own);
    // A member whose disk is not found on this system is left out of the list, since it has no
    // name to show.
    if (v == s.vdisks.end()) continue;
    members.children.push_back({"member", "", {{"objectname", v->second.name, {}}, {"objectid", own, {}}}});
  }
  // Added even without members, unlike the lists in the host and virtual disk views.
  f.push_back(std::move(members));
  add(f, "linkversion", std::to_string(g.link_version));
  const System* src = m_.system(g.source_system_id);
  const System* dst = m_.system(g.destination_system_id);
  // Looks the group up in the system that owns it, since each side's log group id belongs to that
  // side. A missing system or group gives "unknown", so the view can still be built.
  auto group_name = [](const System* sys, const std::string& id) {
    if (!sys) return std::string("unknown");
    auto found = sys->groups.find(id);
    return found == sys->groups.end() ? std::string("unknown") : found->second.name;
  };
  // Own and remote swap with the side: asked at the source, the own log is the source's group and
  // the remote log the destination's; asked at the destination, it is the other way round.
  std::string own_log =
      source ? group_name(src, g.log_group_source_id) : group_name(dst, g.log_group_destination_id);
  std::string remote_log =
      source ? group_name(dst, g.log_group_destination_id) : group_name(src, g.log_group_source_id);
  add(f, "logdiskdiskgroupname", own_log);
  add(f, "remotelogdiskdiskgroupname", remote_log);
  add(f, "accessmode", g.access_mode);
  add(f, "drcomments", g.comments);
  add(f, "writemode", g.write_mode);
  add(f, "suspendstate", g.suspend_state);
  add(f, "failsafe", g.failsafe);
  add(f, "drmlogsize", std::to_string(g.log_size));
  add(f, "linkdownautosuspend", g.link_down_autosuspend);
  add(f, "fullcopies", std::to_string(g.full_copies));
  return f;
}

// ---------------------------------------------------------------- shared rules

std::string ElementManager::disk_name(const System& s, const Disk& d) const {
  // The full name is composed at each call, so a disk's name follows when its group is renamed or
  // the disk changes groups.
  auto group = s.groups.find(d.group_id);
  return (group == s.groups.end() ? std::string(kUngroupedDisks) : group->second.name) + "\\" + d.label;
}

// A LUN has no name of its own either: number 5 for the host \Hosts\web is \Hosts\web\5 and
// changes with the host's name.
std::string ElementManager::lun_name(const System& s, const Lun& l) const {
  auto host = s.hosts.find(l.host_id);
  return (host == s.hosts.end() ? std::string("\\Hosts\\unknown") : host->second.name) + "\\" +
         std::to_string(l.number);
}

std::uint64_t ElementManager::group_capacity_quarters(const System& s, const std::string& group_id) const {
  const GroupSpace& held = index_.space(s.id, group_id);
  const std::uint64_t raw = held.raw_gb;
  // The last element is the largest disk only because the collection is kept in ascending order.
  // An empty group counts as 0.
  const std::uint64_t largest = held.disk_gb.empty() ? 0 : *held.disk_gb.rbegin();
  auto group = s.groups.find(group_id);
  std::uint64_t spare = 0;
  if (group != s.groups.end()) {
    // Sparing keeps the space of two disks per protection level.
    if (group->second.spare_policy == "single") spare = 2 * largest;
    if (group->second.spare_policy == "double") spare = 4 * largest;
  }
  // The comparison prevents unsigned wrap-around. Two 300 GB disks with double sparing would need
  // 1200 GB of reserve from 600, and the capacity is then 0.
  return raw > spare ? (raw - spare) * 4 : 0;
}

std::uint64_t ElementManager::group_used_quarters(const System& s, const std::string& group_id) const {
  return index_.space(s.id, group_id).used_quarters;
}

std::uint64_t ElementManager::group_free_gb(const System& s, const std::string& group_id) const {
  std::uint64_t capacity = group_capacity_quarters(s, group_id);
  std::uint64_t used = group_used_quarters(s, group_id);
  // Rounds down to whole GB, so up to three free quarters go unreported. When use reaches or
  // exceeds the capacity the result is 0 and not a wrapped number.
  return capacity > used ? (capacity - used) / 4 : 0;
}

SystemSpace ElementManager::system_space(const System& s) const {
  SystemSpace space;
  // Each group is rounded before it is added: two groups with 3 free quarters each contribute 0
  // GB, not 1. The sums therefore match the figures shown for the single groups.
  for (const auto& [id, g] : s.groups) {
    space.total_gb += group_capacity_quarters(s, id) / 4;
    space.free_gb += group_free_gb(s, id);
  }
  return space;
}

const DiskGroup* ElementManager::choose_group(const System& s) const {
  const DiskGroup* best = nullptr;
  // The default group wins as soon as it is met, however full it is. Otherwise the group with the
  // most free space is taken, the earlier one on a tie. The result is null for a system without
  // groups.
  for (const auto& [id, g] : s.groups) {
    if (g.name == kDefaultGroupName) return &g;
    if (!best || group_free_gb(s, id) > group_free_gb(s, best->id)) best = &g;
  }
  return best;
}

bool ElementManager::name_taken(const System& s, const std::string& name) const {
  return index_.name_taken(s.id, name);
}

bool ElementManager::wwlun_taken(const std::string& wwlun, const std::string& except_id) const {
  return index_.wwlun_taken(wwlun, except_id);
}

bool ElementManager::port_taken(const std::string& port, std::string& holder) const {
  // The index gives the system id and the host id of the holder. Both at() calls throw if that
  // host no longer exists, so removed hosts have to leave the index too. `holder` is written only
  // when the port is taken.
  const std::pair<std::string, std::string>* found = index_.port_holder(port);
  if (found == nullptr) return false;
  holder = m_.systems.at(found->first).hosts.at(found->second).name;
  return true;
}

std::string ElementManager::new_hexuid() {
  // World wide LUN names of this manager: NAA 6 with the manager's company id.
  char digits[40];
  // Eight fixed digits and a sequence number padded to 24 give 32 digits, which fit the buffer
  // with room to spare. Sequence 1 ends in 0001 after grouping. Each call uses up a number, so no
  // two calls get the same name.
  std::snprintf(digits, sizeof digits, "600508B4%024llX",
                static_cast<unsigned long long>(m_.next_sequence++));
  return group_by_four(digits);
}

void ElementManager::rename_prefix(System& s, const std::string& from, const std::string& to) {
  // A plain prefix comparison, so `from` should end in a backslash as set_folder passes it.
  // Without it, \Hosts\web would also match \Hosts\web2.
  auto move = [&](std::string& name) {
    if (name.compare(0, from.size(), from) == 0) name = to + name.substr(from.size());
  };
  for (auto& [id, v] : s.vdisks)
    move(v.name);
  for (auto& [id, h] : s.hosts)
    move(h.name);
  for (auto& [id, f] : s.folders)
    move(f.name);
  // DR groups are stored with the manager, so those of other systems have to be filtered out here.
  // LUNs need no step of their own: their names are built from the host's.
  for (auto& [id, g] : m_.drgroups) {
    if (g.source_system_id == s.id || g.destination_system_id == s.id) move(g.name);
  }
  // Any number of names may have changed, so the system's index is rebuilt as a whole, and only
  // after the last rename.
  index_.rebuild_system(m_, s);
}

bool ElementManager::folder_has_objects(const System& s, const Folder& folder) const {
  auto inside = [&](const std::string& name) {
    // The longer size excludes the folder itself, whose name equals the prefix and would otherwise
    // make every folder look occupied. Objects in subfolders count as well, because their names
    // start with the same path.
    return name.size() > folder.name.size() && name.compare(0, folder.name.size(), folder.name) == 0;
  };
  for (const auto& [id, v] : s.vdisks) {
    if (inside(v.name)) return true;
  }
  for (const auto& [id, h] : s.hosts) {
    if (inside(h.name)) return true;
  }
  for (const auto& [id, f] : s.folders) {
    if (inside(f.name)) return true;
  }
  for (const auto& [id, g] : s.groups) {
    if (inside(g.name)) return true;
  }
  for (const DrGroup* g : drgroups_of(s)) {
    if (inside(g->name)) return true;
  }
  return false;
}

// The pointer leads to the stored disk, so writing through it changes the model directly and the
// index has to be synchronized afterwards. It is null for an unknown id and must not be used once
// the disk is erased.
Vdisk* ElementManager::find_vdisk(System& s, const std::string& id) {
  auto found = s.vdisks.find(id);
  return found == s.vdisks.end() ? nullptr : &found->second;
}

std::vector<const DrGroup*> ElementManager::drgroups_of(const System& s) const {
  std::vector<const DrGroup*> out;
  for (const auto& [id, g] : m_.drgroups) {
    // A system counts as a holder on either side, source or destination. The pointers lead into
    // the manager's own collection and are good only while the groups stay there.
    if (g.source_system_id == s.id || g.destination_system_id == s.id) out.push_back(&g);
  }
  return out;
}

}  // namespace sim
