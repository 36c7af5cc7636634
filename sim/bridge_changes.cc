// Bridge operations that change the model (DR groups, containers, locate, rediscovery) and the
// library's fixed requests (version, disk exercise).
#include <algorithm>
#include <set>

#include "change_rules.h"
#include "element_manager.h"
#include "text.h"

namespace sim {

using change_rules::failure;
using change_rules::folder_below;
using change_rules::leave_replication;
using change_rules::raw_quarters;
using change_rules::success;

namespace {

// The ids by which a creation says "no folder chosen". DR groups and containers use different
// ones, so each creation passes its own to chosen_folder.
constexpr const char* kNoFolder = "0808080808080808080808080808080808080808";
constexpr const char* kNoContainerFolder = "0303030303030303030303030303030303030303";
// Stands for "no choice" in a destination disk group or a container's model; in discover it
// selects all systems instead.
constexpr const char* kNothingChosen = "0000000000000000000000000000000000000000";
// Both bounds are in blocks and inclusive. A size of 0 lies outside them and is let through by a
// separate test wherever they are used.
constexpr std::uint64_t kMinLogSize = 278528;
constexpr std::uint64_t kMaxLogSize = 4294967296;
constexpr std::size_t kMaxCommentLength = 128;

// Takes 1 to 32 bytes. The backslash has to be refused because it separates folders in stored
// names, so a name holding one would move the object to another folder. The cast keeps bytes above
// 127 from counting as negative, and so as control characters, where char is signed.
bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 ||
        std::string_view("?\"/\\<>|:&+,%").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

// Compares contents exactly, upper and lower case apart, so "Enable" does not match "enable".
bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

// Stops at the first offending property. The message gives the property's name and leaves its
// value out.
std::optional<Reply> markup_in(const Request& r) {
  for (const Property& p : r.properties) {
    if (holds_markup(p.value))
      return failure(status::kInvalid, "The value of " + p.name + " holds a character that is not allowed");
  }
  return std::nullopt;
}

// A bridge creation names its folder in "objectid"; empty or `no_folder`, the object goes to the default.
std::optional<std::string> chosen_folder(const Request& r, const char* no_folder) {
  std::string id = r.value("objectid");
  if (id.empty() || id == no_folder) return std::nullopt;
  return id;
}

// A bridge creation goes into the initialized system named in "scellid", with values free of markup.
std::optional<Reply> creation_system(Manager& m, const Request& r, System*& s) {
  // The markup check comes before the lookup because the refusal below repeats the requested id.
  // `s` may be used only when nothing is returned: it is null after a failed lookup and set, but
  // not usable, for an uninitialized system.
  if (auto bad = markup_in(r)) return bad;
  s = m.system(r.value("scellid"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("scellid") + " not found");
  if (!s->initialized) return failure(status::kNotInitialized, "The storage system is not initialized");
  return std::nullopt;
}

// The DR group of this id as either of the two systems it ties together sees it; nullptr from any other.
DrGroup* drgroup_seen_from(Manager& m, const std::string& id, const System& s) {
  auto found = m.drgroups.find(id);
  if (found == m.drgroups.end()) return nullptr;
  DrGroup& g = found->second;
  return g.source_system_id == s.id || g.destination_system_id == s.id ? &g : nullptr;
}

// An optional setting of a few fixed texts, given as they are stored; empty leaves `field` as it is.
std::optional<Reply> take_one_of(const Request& r, const char* property, const char* what,
                                 std::initializer_list<const char*> allowed, std::string& field) {
  // `field` is written after the check has passed, so a refused value leaves it untouched; `what`
  // serves the message alone.
  std::string value = r.value(property);
  if (value.empty()) return std::nullopt;
  if (!one_of(value, allowed)) return failure(status::kInvalid, std::string("Unknown ") + what + " " + value);
  field = value;
  return std::nullopt;
}

bool ends_with(const std::string& text, std::string_view suffix) {
  // The length test has to come first: for a shorter text the subtraction would wrap round and
  // compare would throw.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- DR groups

Reply ElementManager::create_drgroup(const Request& r) {
  System* s = nullptr;
  if (auto bad = creation_system(m_, r, s)) return *bad;
  std::string name = r.value("objectname");
  if (!valid_name(name)) return failure(status::kInvalid, "Invalid DR group name " + name);
  std::string folder_path = kReplicationRoot;
  if (auto bad = folder_below(*s, chosen_folder(r, kNoFolder), kReplicationRoot, "DR groups", folder_path))
    return *bad;
  if (r.value("drmmode") != "source")
    return failure(status::kInvalid, "A DR group is created in source mode");
  System* d = m_.system(r.value("destscellid"));
  if (!d)
    return failure(status::kNotFound, "Destination storage system " + r.value("destscellid") + " not found");
  if (!d->initialized)
    return failure(status::kNotInitialized, "The destination storage system is not initialized");
  if (d == s) return failure(status::kInvalid, "The destination must be another storage system");
  DrGroup g;
  g.name = folder_path + name;
  if (name_taken(*s, g.name) || name_taken(*d, g.name))
    return failure(status::kDuplicate, "A DR group named " + g.name + " already exists");
  Vdisk* source = find_vdisk(*s, r.value("virtualdiskid"));
  if (!source) return failure(status::kNotFound, "Virtual disk " + r.value("virtualdiskid") + " not found");
  g.source_system_id = s->id;
  g.destination_system_id = d->id;
  if (auto bad =
          take_one_of(r, "accessmode", "access mode", {"presentonly", "readonly", "disable"}, g.access_mode))
    return *bad;
  if (auto bad = take_one_of(r, "writemode", "write mode", {"synchronous", "asynchronous"}, g.write_mode))
    return *bad;
  if (auto bad = take_one_of(r, "linkdownautosuspend", "autosuspend", {"enable", "disable"},
                             g.link_down_autosuspend))
    return *bad;
  if (r.has("drmlogsize")) {
    auto size = parse_decimal(r.value("drmlogsize"));
    if (!size || (*size != 0 && (*size < kMinLogSize || *size > kMaxLogSize)))
      return failure(status::kInvalid, "The log size must be 0 or 278528 to 4294967296 blocks");
    g.log_size = *size;
  }
  g.comments = r.value("drcomments");
  if (g.comments.size() > kMaxCommentLength)
    return failure(status::kInvalid, "A comment may hold at most 128 characters");
  if (r.has("drmlogdiskgroupidsrc")) {
    if (!s->groups.count(r.value("drmlogdiskgroupidsrc")))
      return failure(status::kNotFound, "Log disk group not found");
    g.log_group_source_id = r.value("drmlogdiskgroupidsrc");
  } else {
    g.log_group_source_id = source->group_id;
  }
  if (r.has("drmlogdiskgroupiddest") && !d->groups.count(r.value("drmlogdiskgroupiddest")))
    return failure(status::kNotFound, "Destination log disk group not found");
  g.id = m_.new_id('D');
  auto entry = m_.drgroups.emplace(g.id, g).first;
  index_.sync_drgroup(m_, g.id);
  Reply member = add_dr_member(r, *s, *source);
  DrGroup& created = entry->second;
  if (!member.status.ok()) {
    m_.drgroups.erase(entry);
    index_.sync_drgroup(m_, g.id);
    return member;
  }
  if (r.has("drmlogdiskgroupiddest")) {
    created.log_group_destination_id = r.value("drmlogdiskgroupiddest");
  } else {
    Vdisk* copy = find_vdisk(*d, source->remote_vdisk_id);
    created.log_group_destination_id = copy ? copy->group_id : "";
  }
  return success();
}

// Adds a source disk to a DR group (the group's id in "addtogroupid", or the group being created), making
// its copy on the destination system.
Reply ElementManager::add_dr_member(const Request& r, System& s, Vdisk& v) {
  std::string group_id = r.has("addtogroupid") ? r.value("addtogroupid") : std::string();
  DrGroup* g = nullptr;
  if (group_id.empty()) {
    for (auto& [id, group] : m_.drgroups) {
      if (group.members.empty() && group.source_system_id == s.id) g = &group;
    }
  } else {
    auto found = m_.drgroups.find(group_id);
    if (found != m_.drgroups.end()) g = &found->second;
  }
  if (!g) return failure(status::kNotFound, "DR group " + group_id + " not found");
  if (g->source_system_id != s.id)
    return failure(status::kInvalid, "Members are added on the DR group's source system");
  if (v.kind != VdiskKind::kActive)
    return failure(status::kInvalid, "Only an active virtual disk can be replicated");
  if (!v.drm_group_id.empty())
    return failure(status::kInUse, "The virtual disk is already a member of a DR group");
  System* d = m_.system(g->destination_system_id);
  if (!d) return failure(status::kNotFound, "The destination storage system is gone");
  const DiskGroup* dest_group = nullptr;
  std::string dest_group_id = r.value("destdiskgroupid");
  if (dest_group_id.empty() || dest_group_id == kNothingChosen) {
    dest_group = choose_group(*d);
  } else {
    auto found = d->groups.find(dest_group_id);
    if (found != d->groups.end()) dest_group = &found->second;
  }
  if (!dest_group) return failure(status::kNotFound, "Destination disk group not found");
  std::string redundancy = v.redundancy;
  if (r.has("targetredundancy")) {
    redundancy = r.value("targetredundancy");
    if (!one_of(redundancy, {"vraid0", "vraid1", "vraid5"}))
      return failure(status::kInvalid, "Unknown redundancy " + redundancy);
  }
  // The copy is named as asked, or after its source, in the destination's virtual disk folders.
  std::string family = v.name.substr(0, v.name.size() - std::string_view("\\ACTIVE").size());
  std::string wanted = r.value("remotevirtualdiskname");
  if (ends_with(wanted, "\\ACTIVE")) wanted.resize(wanted.size() - std::string_view("\\ACTIVE").size());
  std::string dest_family;
  if (wanted.empty()) {
    dest_family = family;
  } else if (wanted[0] == '\\') {
    dest_family = wanted;
  } else {
    if (!valid_name(wanted))
      return failure(status::kInvalid, "Invalid destination virtual disk name " + wanted);
    dest_family = std::string(kVirtualDisksRoot) + wanted;
  }
  std::string dest_folder = dest_family.substr(0, dest_family.rfind('\\') + 1);
  bool folder_exists = std::any_of(d->folders.begin(), d->folders.end(),
                                   [&](const auto& f) { return f.second.name == dest_folder; });
  if (!folder_exists) {
    if (!wanted.empty())
      return failure(status::kNotFound, "Folder " + dest_folder + " not found on the destination");
    dest_family = std::string(kVirtualDisksRoot) + std::string(last_component(family));
  }
  Vdisk copy = v;
  copy.name = dest_family + "\\ACTIVE";
  if (name_taken(*d, copy.name) || name_taken(*d, dest_family))
    return failure(status::kDuplicate,
                   "A virtual disk named " + dest_family + " already exists on the destination");
  copy.group_id = dest_group->id;
  copy.redundancy = redundancy;
  copy.comments.clear();
  copy.os_unit_id.reset();
  copy.copy_of.clear();
  if (group_free_gb(*d, copy.group_id) * 4 < raw_quarters(copy.size_gb, copy.redundancy))
    return failure(status::kNoCapacity, "Not enough free capacity on the destination for the copy");
  copy.id = m_.new_id('V');
  copy.hexuid = new_hexuid();
  copy.wwlunid = copy.hexuid;
  copy.drm_group_id = g->id;
  copy.drm_mode = "destination";
  copy.remote_vdisk_id = v.id;
  copy.remote_system_id = s.id;
  v.drm_group_id = g->id;
  v.drm_mode = "source";
  v.remote_vdisk_id = copy.id;
  v.remote_system_id = d->id;
  g->members.push_back({v.id, copy.id});
  d->vdisks.emplace(copy.id, copy);
  index_.sync_vdisk(*d, copy.id);
  return success();
}

Reply ElementManager::remove_dr_member(const Request& r, System& s, Vdisk& v) {
  std::string how = r.has("removefromdrgroup") ? r.value("removefromdrgroup") : "delete";
  if (how != "delete" && how != "detach")
    return failure(status::kInvalid, "removefromdrgroup must be delete or detach");
  auto found = m_.drgroups.find(v.drm_group_id);
  if (found == m_.drgroups.end())
    return failure(status::kInvalid, "The virtual disk is not a member of a DR group");
  DrGroup& g = found->second;
  if (g.source_system_id != s.id)
    return failure(status::kInvalid, "Members are removed on the DR group's source system");
  if (r.has("removefromdrgroup") && g.members.size() <= 1)
    return failure(status::kInUse,
                   "The last member of a DR group cannot be removed; delete the group instead");
  System* d = m_.system(g.destination_system_id);
  std::string copy_id = v.remote_vdisk_id;
  if (d) {
    if (how == "delete") {
      const std::set<std::string> presentations = index_.luns_of_vdisk(d->id, copy_id);
      for (const std::string& lun : presentations) {
        d->luns.erase(lun);
        index_.sync_lun(*d, lun);
      }
      d->vdisks.erase(copy_id);
      index_.sync_vdisk(*d, copy_id);
    } else if (Vdisk* copy = find_vdisk(*d, copy_id)) {
      leave_replication(*copy);
    }
  }
  std::erase_if(g.members, [&](const DrMember& m) { return m.source_vdisk_id == v.id; });
  leave_replication(v);
  return success();
}

Reply ElementManager::set_drgroup(const Request& r) {
  if (auto bad = markup_in(r)) return *bad;
  System* s = m_.system(r.value("scellid"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("scellid") + " not found");
  DrGroup* found = drgroup_seen_from(m_, r.value("objectid"), *s);
  if (!found) return failure(status::kNotFound, "DR group " + r.value("objectid") + " not found");
  DrGroup g = *found;
  for (const Property& p : r.properties) {
    const std::string& v = p.value;
    if (p.name == "scellid" || p.name == "objectid" || p.name == "objecttype") continue;
    if (p.name == "accessmode") {
      if (!one_of(v, {"presentonly", "readonly", "disable"}))
        return failure(status::kInvalid, "Unknown access mode " + v);
      g.access_mode = v;
    } else if (p.name == "drcomments") {
      if (v.size() > kMaxCommentLength)
        return failure(status::kInvalid, "A comment may hold at most 128 characters");
      g.comments = v;
    } else if (p.name == "sitefailover") {
      if (!one_of(v, {"resume", "suspend"})) return failure(status::kInvalid, "Unknown failover mode " + v);
      // A failover turns the destination into the source of every member.
      std::swap(g.source_system_id, g.destination_system_id);
      std::swap(g.log_group_source_id, g.log_group_destination_id);
      for (DrMember& m : g.members)
        std::swap(m.source_vdisk_id, m.destination_vdisk_id);
      g.suspend_state = v;
    } else if (p.name == "failsafe" || p.name == "linkdownautosuspend") {
      if (!one_of(v, {"enable", "disable"}))
        return failure(status::kInvalid, "Unknown " + p.name + " value " + v);
      (p.name == "failsafe" ? g.failsafe : g.link_down_autosuspend) = v;
    } else if (p.name == "forcefullcopy") {
      ++g.full_copies;
    } else if (p.name == "drmlogsize") {
      auto size = parse_decimal(v);
      if (!size || (*size != 0 && (*size < kMinLogSize || *size > kMaxLogSize)))
        return failure(status::kInvalid, "The log size must be 0 or 278528 to 4294967296 blocks");
      g.log_size = *size;
    } else if (p.name == "objectname") {
      if (!valid_name(v)) return failure(status::kInvalid, "Invalid DR group name " + v);
      std::string new_name = g.name.substr(0, g.name.rfind('\\') + 1) + v;
      for (const auto& [id, other] : m_.drgroups) {
        if (id != g.id && other.name == new_name)
          return failure(status::kDuplicate, "A DR group named " + new_name + " already exists");
      }
      g.name = new_name;
    } else if (p.name == "suspend") {
      if (!one_of(v, {"suspend", "resume"})) return failure(status::kInvalid, "Unknown suspend value " + v);
      g.suspend_state = v;
    } else if (p.name == "writemode") {
      if (!one_of(v, {"synchronous", "asynchronous"}))
        return failure(status::kInvalid, "Unknown write mode " + v);
      g.write_mode = v;
    } else {
      return failure(status::kInvalid, "Property " + p.name + " is not valid for a DR group");
    }
  }
  bool failed_over = g.source_system_id != found->source_system_id;
  if (failed_over) {
    for (const DrMember& m : g.members) {
      for (const auto& [sid, role] : {std::pair{g.source_system_id, m.source_vdisk_id},
                                      std::pair{g.destination_system_id, m.destination_vdisk_id}}) {
        System* sys = m_.system(sid);
        Vdisk* disk = sys ? find_vdisk(*sys, role) : nullptr;
        if (disk) disk->drm_mode = sid == g.source_system_id ? "source" : "destination";
      }
    }
  }
  *found = std::move(g);
  index_.sync_drgroup(m_, found->id);
  return success();
}

Reply ElementManager::delete_drgroup(const Request& r) {
  System* s = m_.system(r.value("scellid"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("scellid") + " not found");
  DrGroup* found = drgroup_seen_from(m_, r.value("objectid"), *s);
  if (!found) return failure(status::kNotFound, "DR group " + r.value("objectid") + " not found");
  if (found->source_system_id != s->id)
    return failure(status::kInvalid, "A DR group is deleted on its source storage system");
  // The copies stay on the destination as ordinary virtual disks.
  for (const DrMember& m : found->members) {
    for (const auto& [sid, vid] : {std::pair{found->source_system_id, m.source_vdisk_id},
                                   std::pair{found->destination_system_id, m.destination_vdisk_id}}) {
      System* sys = m_.system(sid);
      if (Vdisk* disk = sys ? find_vdisk(*sys, vid) : nullptr) leave_replication(*disk);
    }
  }
  const std::string id = found->id;
  m_.drgroups.erase(m_.drgroups.find(id));
  index_.sync_drgroup(m_, id);
  return success();
}

// ---------------------------------------------------------------- containers, locate, rediscovery

Reply ElementManager::create_container(const Request& r) {
  System* s = nullptr;
  if (auto bad = creation_system(m_, r, s)) return *bad;
  std::string name = r.value("objectname");
  if (!valid_name(name)) return failure(status::kInvalid, "Invalid container name " + name);
  auto size = parse_decimal(r.value("containercapacity"));
  if (!size || *size < 1 || *size > 65535)
    return failure(status::kInvalid, "The capacity must be 1 to 65535 GB");
  std::string folder_path = kVirtualDisksRoot;
  if (auto bad = folder_below(*s, chosen_folder(r, kNoContainerFolder), kVirtualDisksRoot, "Containers",
                              folder_path))
    return *bad;
  auto group = s->groups.find(r.value("diskgroupid"));
  if (group == s->groups.end())
    return failure(status::kNotFound, "Disk group " + r.value("diskgroupid") + " not found");
  Vdisk c;
  c.kind = VdiskKind::kContainer;
  c.name = folder_path + name;
  if (name_taken(*s, c.name) || name_taken(*s, c.name + "\\ACTIVE"))
    return failure(status::kDuplicate, "An object named " + c.name + " already exists");
  c.group_id = group->first;
  c.size_gb = *size;
  std::string model = r.value("containermodelid");
  if (!model.empty() && model != kNothingChosen) {
    Vdisk* like = find_vdisk(*s, model);
    if (!like) return failure(status::kNotFound, "Model virtual disk " + model + " not found");
    c.redundancy = like->redundancy;
  }
  if (r.has("targetredundancy")) {
    c.redundancy = r.value("targetredundancy");
    if (!one_of(c.redundancy, {"vraid0", "vraid1", "vraid5"}))
      return failure(status::kInvalid, "Unknown redundancy " + c.redundancy);
  }
  if (group_free_gb(*s, c.group_id) * 4 < raw_quarters(c.size_gb, c.redundancy))
    return failure(status::kNoCapacity, "Not enough free capacity in disk group " + group->second.name);
  c.id = m_.new_id('V');
  c.hexuid = new_hexuid();
  c.wwlunid = c.hexuid;
  s->vdisks.emplace(c.id, c);
  index_.sync_vdisk(*s, c.id);
  return success();
}

Reply ElementManager::set_locate(const Request& r) {
  System* s = m_.system(r.value("scellid"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("scellid") + " not found");
  auto disk = s->disks.find(r.value("objectid"));
  if (disk == s->disks.end()) return failure(status::kNotFound, "Disk " + r.value("objectid") + " not found");
  std::string locate = r.value("locate");
  // Any other text is refused rather than read as "off".
  if (locate != "on" && locate != "off") return failure(status::kInvalid, "locate must be on or off");
  disk->second.locate = locate == "on";
  return success();
}

Reply ElementManager::discover(const Request& r) {
  std::string scell = r.value("scellid");
  // The all-systems case is taken by this exact id. An empty "scellid" does not match it and goes
  // on to the lookup below.
  if (scell == kNothingChosen) {
    for (auto& [id, s] : m_.systems)
      ++s.rediscoveries;
    return success();
  }
  System* s = m_.system(scell);
  if (!s) return failure(status::kNotFound, "Storage system " + scell + " not found");
  ++s->rediscoveries;
  return success();
}

// ---------------------------------------------------------------- the library's fixed requests

Reply ElementManager::library_request(const Request& r) {
  // Successful replies are marked for the library's own form, their content being ready markup in
  // `library_inner`. Starting and stopping the exercise set `changed`; the queries do not.
  Reply reply;
  reply.shape = Reply::Shape::kLibrary;
  // Answered before the lookup because it concerns the manager as a whole and needs no "scellid".
  if (r.operation == "getsysteminfo") {
    reply.library_inner = "<emversion>" + m_.version + "</emversion><embuild>" + m_.build +
                          "</embuild><managedsystems>" + std::to_string(m_.systems.size()) +
                          "</managedsystems>";
    return reply;
  }
  System* s = m_.system(r.value("scellid"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("scellid") + " not found");
  if (r.operation == "getobjectlist") {
    if (r.type != "disk") return failure(status::kUnsupported, "Unknown object type " + r.type);
    // Each disk as objectid, objectname, objecthexuid in this order; no other objectid in the answer.
    std::vector<std::pair<std::string, const Disk*>> disks;
    // Pairs each name with a pointer to the stored disk, which stays valid because nothing alters
    // the disks before the reply is built.
    for (const auto& [id, d] : s->disks)
      disks.emplace_back(disk_name(*s, d), &d);
    // Names are compared as plain text, so one ending in 10 comes before one ending in 2.
    std::sort(disks.begin(), disks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, d] : disks) {
      reply.library_inner += "<object><objectid>" + d->id + "</objectid><objectname>" + name +
                             "</objectname><objecthexuid>" + d->hexuid + "</objecthexuid></object>";
    }
    return reply;
  }
  if (r.operation == "startdiskexercise") {
    if (s->exercise.running)
      return failure(status::kInUse, "A disk exercise is already running on this storage system");
    std::vector<std::string> ids = r.all("diskid");
    if (ids.empty()) return failure(status::kInvalid, "No disk to exercise");
    // All ids are checked before the exercise is touched, so one unknown disk refuses the whole
    // request.
    for (const std::string& id : ids) {
      if (!s->disks.count(id)) return failure(status::kNotFound, "Disk " + id + " not found");
    }
    s->exercise.running = true;
    s->exercise.disk_ids = ids;
    // Also tells the summary whether an exercise was ever started: it is counted up here and not
    // reset by a stop.
    ++s->exercise.runs;
    reply.changed = true;
    return reply;
  }
  if (r.operation == "stopdiskexercise") {
    if (!s->exercise.running)
      return failure(status::kInvalid, "No disk exercise is running on this storage system");
    // The disk ids and the run count are kept, so the summary can still describe the exercise
    // after it has stopped.
    s->exercise.running = false;
    reply.changed = true;
    return reply;
  }
  if (r.operation == "diskexercisesummary") {
    std::string text;
    if (s->exercise.runs == 0) {
      text = "No disk exercise has been run on this storage system.";
    } else {
      // Two disks in a first run give "Disk exercise running on 2 disk(s), run 1:", followed by an
      // indented line for each disk.
      text = std::string(s->exercise.running ? "Disk exercise running" : "Disk exercise stopped") + " on " +
             std::to_string(s->exercise.disk_ids.size()) + " disk(s), run " +
             std::to_string(s->exercise.runs) + ":";
      for (const std::string& id : s->exercise.disk_ids) {
        auto disk = s->disks.find(id);
        // A disk no longer in the system gets no line, though the number above still counts it.
        if (disk != s->disks.end()) text += "\n  " + disk_name(*s, disk->second) + ": no errors";
      }
    }
    reply.library_inner = "<diskexercisesummary>" + text + "</diskexercisesummary>";
    return reply;
  }
  return failure(status::kUnsupported, "Unknown operation " + r.operation);
}

}  // namespace sim
