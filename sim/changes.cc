// Object-interface changes: Create, Copy, Set and Delete of the kinds an array lets its users change.
#include <algorithm>
#include <set>

#include "element_manager.h"
#include "text.h"

namespace sim {

namespace {

constexpr std::size_t kMaxNameLength = 32;
constexpr std::size_t kMaxCommentLength = 128;
constexpr std::uint64_t kMaxSizeGb = 65535;
constexpr int kMaxOsUnitId = 32767;
constexpr int kMinGroupDisks = 8;
constexpr int kMaxLun = 255;
constexpr const char* kActiveSuffix = "\\ACTIVE";

Reply failure(int code, std::string text) {
  Reply r;
  r.status = {code, std::move(text)};
  return r;
}

Reply success() {
  Reply r;
  r.changed = true;
  return r;
}

// Properties that address the request rather than change anything.
bool is_addressing(const std::string& name) {
  return name == "ID" || name == "ElementID" || name == "Type" || name == "scellid";
}

// A change naming a property this kind does not have is a mistake of the client: refuse it.
std::optional<Reply> unknown_property(const Request& r, std::initializer_list<const char*> allowed) {
  for (const Property& p : r.properties) {
    if (is_addressing(p.name)) continue;
    bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return p.name == a; });
    if (!known) return failure(status::kInvalid, "Property " + p.name + " is not valid for this object");
    if (holds_markup(p.value))
      return failure(status::kInvalid, "The value of " + p.name + " holds a character that is not allowed");
  }
  return std::nullopt;
}

std::optional<Reply> check_name(const std::string& name) {
  if (name.empty()) return failure(status::kInvalid, "A name is required");
  if (name.size() > kMaxNameLength)
    return failure(status::kInvalid, "The name " + name + " is longer than 32 characters");
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127 ||
        std::string_view("?\"/\\<>|:&+,%").find(c) != std::string_view::npos)
      return failure(status::kInvalid, "The name " + name + " holds a character that is not allowed");
  }
  return std::nullopt;
}

std::optional<Reply> check_comment(const Request& r, const char* property = "comments") {
  if (r.value(property).size() > kMaxCommentLength)
    return failure(status::kInvalid, "A comment may hold at most 128 characters");
  return std::nullopt;
}

std::optional<std::string> redundancy_value(const std::string& text) {
  std::string t = to_lower(text);
  if (t == "none" || t == "vraid0") return "vraid0";
  if (t == "mirror" || t == "vraid1") return "vraid1";
  if (t == "parity" || t == "vraid5") return "vraid5";
  return std::nullopt;
}

std::optional<std::string> preferred_path_value(const std::string& text) {
  std::string t = to_upper(text);
  if (t == "A_FAILOVER") return "a_failover";
  if (t == "A_BOTH") return "a_failover_failback";
  if (t == "B_FAILOVER") return "b_failover";
  if (t == "B_BOTH") return "b_failover_failback";
  if (t == "NO_PREFERENCE") return "no_preference";
  return std::nullopt;
}

std::optional<std::string> choice(const std::string& text,
                                  std::initializer_list<std::pair<const char*, const char*>> table) {
  for (const auto& [given, stored] : table) {
    if (equals_ignoring_case(text, given)) return stored;
  }
  return std::nullopt;
}

std::optional<std::string> spare_policy_value(const std::string& text) {
  return choice(text, {{"None", "none"}, {"Single", "single"}, {"Double", "double"}});
}

std::optional<std::string> disk_type_value(const std::string& text) {
  return choice(text, {{"Online", "online"}, {"Near-Online", "nearonline"}});
}

std::optional<int> bounded(const std::string& text, int low, int high) {
  auto n = parse_decimal(text);
  if (!n || *n < static_cast<std::uint64_t>(low) || *n > static_cast<std::uint64_t>(high))
    return std::nullopt;
  return static_cast<int>(*n);
}

// World wide LUN names: NAA type 6, 32 hex digits; kept in one written form so captures replay unchanged.
std::optional<std::string> wwlun_value(const std::string& text) {
  auto digits = hex_digits(text);
  if (!digits || digits->size() != 32 || (*digits)[0] != '6') return std::nullopt;
  return group_by_four(*digits);
}

// Adapter port names: 16 hex digits, written "5000-1FE1-0015-0A60".
std::optional<std::string> port_value(const std::string& text) {
  auto digits = hex_digits(text);
  if (!digits || digits->size() != 16) return std::nullopt;
  return group_by_four(*digits);
}

// A host mode as OPERATING_SYSTEM names it; a custom mask is at most 64 bits of hex digits with dashes.
std::optional<std::string> host_mode_value(const std::string& text) {
  static const char* kModes[] = {"VELTOS", "IBMAIX",  "LINUX",  "MIRADOR", "SOLARIS",
                                 "KASTRA", "UNKNOWN", "VMWARE", "WINDOWS"};
  if (text == "0") return std::string("UNKNOWN");
  for (const char* mode : kModes) {
    if (equals_ignoring_case(text, mode)) return std::string(mode);
  }
  constexpr std::string_view kCustom = "CUSTOM=";
  if (text.size() > kCustom.size() && equals_ignoring_case(text.substr(0, kCustom.size()), kCustom)) {
    std::string mask = text.substr(kCustom.size());
    while (!mask.empty() && mask.back() == ' ')
      mask.pop_back();
    auto digits = hex_digits(mask);
    if (!digits) return std::nullopt;
    std::size_t first = digits->find_first_not_of('0');
    if (first != std::string::npos && digits->size() - first > 16) return std::nullopt;
    return "CUSTOM=" + to_upper(mask);
  }
  return std::nullopt;
}

// Raw space a disk of this size takes, in quarters of a gigabyte.
std::uint64_t raw_quarters(std::uint64_t size_gb, const std::string& redundancy) {
  if (redundancy == "vraid0") return size_gb * 4;
  if (redundancy == "vraid1") return size_gb * 8;
  return size_gb * 5;
}

std::string family_of(const Vdisk& v) {
  const std::string& n = v.name;
  std::string_view suffix = kActiveSuffix;
  if (v.kind == VdiskKind::kActive && n.size() > suffix.size() &&
      n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
    return n.substr(0, n.size() - suffix.size());
  if (v.kind == VdiskKind::kSnapshot) return n.substr(0, n.rfind('\\'));
  return n;
}

std::string folder_path_of(const std::string& family) {
  return family.substr(0, family.rfind('\\') + 1);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- systems

Reply ElementManager::initialize_system(const Request& r) {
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
    if (other.initialized && other.name == name)
      return failure(status::kDuplicate, "A storage system named " + name + " already exists");
  }
  std::string disk_type = "online";
  if (r.has("scdisktype")) {
    auto t = disk_type_value(r.value("scdisktype"));
    if (!t) return failure(status::kInvalid, "Unknown disk type " + r.value("scdisktype"));
    disk_type = *t;
  }
  std::string spare = "single";
  if (r.has("SparePolicy")) {
    auto p = spare_policy_value(r.value("SparePolicy"));
    if (!p) return failure(status::kInvalid, "Unknown spare policy " + r.value("SparePolicy"));
    spare = *p;
  }
  std::optional<int> console;
  if (r.has("MirID")) {
    console = bounded(r.value("MirID"), 0, kMaxOsUnitId);
    if (!console) return failure(status::kInvalid, "The console LUN id must be 0 to 32767");
  }
  std::vector<Disk*> available;
  for (auto& [id, d] : s->disks) {
    if (d.group_id.empty() && d.type == disk_type) available.push_back(&d);
  }
  std::uint64_t count = available.size();
  if (r.has("DeviceCount")) {
    auto n = parse_decimal(r.value("DeviceCount"));
    if (!n) return failure(status::kInvalid, "The disk count must be a number");
    count = *n;
  }
  if (count < kMinGroupDisks) return failure(status::kNoDisks, "A disk group needs at least 8 disks");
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
  return success();
}

Reply ElementManager::set_system(const Request& r) {
  System* s = m_.system(r.value("ID"));
  if (!s) return failure(status::kNotFound, "Storage system " + r.value("ID") + " not found");
  if (!s->initialized) return failure(status::kNotInitialized, "The storage system is not initialized");
  if (auto bad = unknown_property(r, {"comments", "MirID", "assumemanagement", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  System changed = *s;
  if (r.has("Name")) {
    std::string name = r.value("Name");
    if (auto bad = check_name(name)) return *bad;
    for (const auto& [id, other] : m_.systems) {
      if (id != s->id && other.initialized && other.name == name)
        return failure(status::kDuplicate, "A storage system named " + name + " already exists");
    }
    changed.name = name;
  }
  if (r.has("comments")) changed.comments = r.value("comments");
  if (r.has("MirID")) {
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
  if (!drgroups_of(*s).empty())
    return failure(status::kInUse, "The storage system holds DR groups; delete them first");
  // Deleting a system uninitializes it: its configuration goes, its hardware stays.
  s->initialized = false;
  s->name = kUninitializedName;
  s->comments.clear();
  s->console_lun_id.reset();
  s->luns.clear();
  s->vdisks.clear();
  s->hosts.clear();
  s->folders.clear();
  s->groups.clear();
  s->controllers.clear();
  s->exercise = DiskExercise{};
  for (auto& [id, d] : s->disks)
    d.group_id.clear();
  return success();
}

// ---------------------------------------------------------------- creation

Reply ElementManager::create(const Request& r, System& s) {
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
  if (r.has("FolderID")) {
    auto folder = s.folders.find(r.value("FolderID"));
    if (folder == s.folders.end())
      return failure(status::kNotFound, "Folder " + r.value("FolderID") + " not found");
    if (folder->second.name != kDiskGroupsRoot)
      return failure(status::kInvalid, "Disk groups can only be created in the \\Disk Groups\\ folder");
  }
  DiskGroup group;
  group.name = std::string(kDiskGroupsRoot) + name;
  if (name_taken(s, group.name))
    return failure(status::kDuplicate, "A disk group named " + group.name + " already exists");
  if (r.has("diskgrpdisktype")) {
    auto t = disk_type_value(r.value("diskgrpdisktype"));
    if (!t) return failure(status::kInvalid, "Unknown disk type " + r.value("diskgrpdisktype"));
    group.disk_type = *t;
  }
  if (r.has("SparePolicy")) {
    auto p = spare_policy_value(r.value("SparePolicy"));
    if (!p) return failure(status::kInvalid, "Unknown spare policy " + r.value("SparePolicy"));
    group.spare_policy = *p;
  }
  if (r.has("occupancyalarmlevel")) {
    auto level = bounded(r.value("occupancyalarmlevel"), 1, 100);
    if (!level) return failure(status::kInvalid, "The occupancy alarm level must be 1 to 100");
    group.occupancy_alarm = *level;
  }
  group.comments = r.value("comments");
  std::uint64_t count = kMinGroupDisks;
  if (r.has("DeviceCount")) {
    auto n = parse_decimal(r.value("DeviceCount"));
    if (!n) return failure(status::kInvalid, "The disk count must be a number");
    count = *n;
  }
  if (count < kMinGroupDisks) return failure(status::kNoDisks, "A disk group needs at least 8 disks");
  std::vector<Disk*> available;
  for (auto& [id, d] : s.disks) {
    if (d.group_id.empty() && d.type == group.disk_type) available.push_back(&d);
  }
  if (count > available.size())
    return failure(status::kNoDisks, "Not enough ungrouped " + group.disk_type +
                                         " disks: " + std::to_string(count) + " requested, " +
                                         std::to_string(available.size()) + " available");
  group.id = m_.new_id('G');
  for (std::uint64_t i = 0; i < count; ++i)
    available[i]->group_id = group.id;
  s.groups.emplace(group.id, group);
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
  auto size = parse_decimal(r.value("Size"));
  if (!size || *size < 1 || *size > kMaxSizeGb)
    return failure(status::kInvalid, "The size must be 1 to 65535 GB");
  std::string mode = r.value("creationmode");
  if (!mode.empty() && mode != "synchronous" && mode != "asynchronous")
    return failure(status::kInvalid, "Unknown creation mode " + mode);

  std::string folder_path = kVirtualDisksRoot;
  if (r.has("FolderID")) {
    auto folder = s.folders.find(r.value("FolderID"));
    if (folder == s.folders.end())
      return failure(status::kNotFound, "Folder " + r.value("FolderID") + " not found");
    folder_path = folder->second.name;
  }
  if (!starts_with(folder_path, kVirtualDisksRoot))
    return failure(status::kInvalid, "Virtual disks can only be created below \\Virtual Disks\\");
  Vdisk v;
  std::string family = folder_path + name;
  v.name = family + kActiveSuffix;
  if (name_taken(s, v.name) || name_taken(s, family))
    return failure(status::kDuplicate, "A virtual disk named " + family + " already exists");
  const DiskGroup* group = nullptr;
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
  if (r.has("RedundType")) {
    auto value = redundancy_value(r.value("RedundType"));
    if (!value) return failure(status::kInvalid, "Unknown redundancy " + r.value("RedundType"));
    v.redundancy = *value;
  }
  if (r.has("writecache")) {
    auto value =
        choice(r.value("writecache"), {{"writeback", "writeback"}, {"writethrough", "writethrough"}});
    if (!value) return failure(status::kInvalid, "Unknown write cache " + r.value("writecache"));
    v.write_cache = *value;
  }
  if (r.has("mirrorcache")) {
    auto value = choice(r.value("mirrorcache"), {{"mirrored", "mirrored"}, {"notmirrored", "notmirrored"}});
    if (!value) return failure(status::kInvalid, "Unknown mirror cache " + r.value("mirrorcache"));
    v.mirror_cache = *value;
  }
  if (r.has("ReadCache")) {
    auto value = choice(r.value("ReadCache"), {{"On", "enable"}, {"Off", "disable"}});
    if (!value) return failure(status::kInvalid, "Unknown read cache " + r.value("ReadCache"));
    v.read_cache = *value;
  }
  if (r.has("WriteProtect")) {
    auto value = choice(r.value("WriteProtect"), {{"YES", "enable"}, {"NO", "disable"}});
    if (!value) return failure(status::kInvalid, "Unknown write protection " + r.value("WriteProtect"));
    v.write_protect = *value;
  }
  if (r.has("PrefPath")) {
    auto value = preferred_path_value(r.value("PrefPath"));
    if (!value) return failure(status::kInvalid, "Unknown preferred path " + r.value("PrefPath"));
    v.preferred_path = *value;
  }
  if (r.has("MirID")) {
    v.os_unit_id = bounded(r.value("MirID"), 0, kMaxOsUnitId);
    if (!v.os_unit_id) return failure(status::kInvalid, "The OS unit id must be 0 to 32767");
  }
  v.comments = r.value("comments");
  v.hexuid = new_hexuid();
  v.wwlunid = v.hexuid;
  std::vector<std::string> wwluns = r.all("lunwwn");
  if (!wwluns.empty()) {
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
  if (group_free_gb(s, v.group_id) * 4 < raw_quarters(v.size_gb, v.redundancy))
    return failure(status::kNoCapacity, "Not enough free capacity in disk group " + group->name);
  v.id = m_.new_id('V');
  s.vdisks.emplace(v.id, v);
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
  if (r.has("FolderID")) {
    auto folder = s.folders.find(r.value("FolderID"));
    if (folder == s.folders.end())
      return failure(status::kNotFound, "Folder " + r.value("FolderID") + " not found");
    folder_path = folder->second.name;
  }
  if (!starts_with(folder_path, kHostsRoot))
    return failure(status::kInvalid, "Hosts can only be created below \\Hosts\\");
  Host h;
  h.name = folder_path + name;
  if (name_taken(s, h.name)) return failure(status::kDuplicate, "A host named " + h.name + " already exists");
  auto mode = host_mode_value(r.has("StorageClientMode") ? r.value("StorageClientMode") : "0");
  if (!mode) return failure(status::kInvalid, "Unknown operating system " + r.value("StorageClientMode"));
  h.os = *mode;
  h.ip = r.value("StorageClientIP");
  h.comments = r.value("comments");
  for (const std::string& given : r.all("StorageClientAdapterID")) {
    auto port = port_value(given);
    if (!port) return failure(status::kInvalid, "Invalid world wide name " + given);
    std::string holder;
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
  return success();
}

Reply ElementManager::create_lun(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"LUN", "StorageClientID", "StorageID"})) return *bad;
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
  for (const auto& [id, l] : s.luns) {
    if (l.host_id != host->first) continue;
    if (l.number == *number)
      return failure(status::kDuplicate,
                     "LUN " + std::to_string(*number) + " is already used on host " + host->second.name);
    if (l.vdisk_id == vdisk->first)
      return failure(status::kDuplicate,
                     "The virtual disk is already presented to host " + host->second.name);
  }
  Lun lun{m_.new_id('L'), *number, host->first, vdisk->first};
  s.luns.emplace(lun.id, lun);
  return success();
}

Reply ElementManager::create_folder(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"Name", "comments"})) return *bad;
  std::string name = r.value("Name");
  if (auto bad = check_name(name)) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto parent = s.folders.find(r.value("ID"));
  if (parent == s.folders.end()) return failure(status::kNotFound, "Folder " + r.value("ID") + " not found");
  const std::string& parent_name = parent->second.name;
  if (!starts_with(parent_name, kVirtualDisksRoot) && !starts_with(parent_name, kHostsRoot))
    return failure(status::kInvalid, "Folders can only be created below \\Virtual Disks\\ or \\Hosts\\");
  Folder folder{m_.new_id('F'), parent_name + name + "\\", r.value("comments")};
  if (name_taken(s, folder.name) || name_taken(s, parent_name + name))
    return failure(status::kDuplicate, "An object named " + parent_name + name + " already exists");
  s.folders.emplace(folder.id, folder);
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
  if (snapshot && source->kind != VdiskKind::kActive)
    return failure(status::kInvalid, "A snapshot cannot be taken of a snapshot");
  if (snapshot && (r.has("GroupID") || r.has("attachcontainerid") || r.has("creationmode")))
    return failure(status::kInvalid, "A snapshot takes no disk group, container or creation mode");
  if (!snapshot && r.has("spaceefficiency"))
    return failure(status::kInvalid, "A copy takes no allocation policy");

  Vdisk v = *source;
  v.kind = snapshot ? VdiskKind::kSnapshot : VdiskKind::kActive;
  v.comments.clear();
  v.os_unit_id.reset();
  v.drm_group_id.clear();
  v.drm_mode.clear();
  v.remote_vdisk_id.clear();
  v.remote_system_id.clear();
  v.source_id.clear();
  v.copy_of.clear();
  std::string source_family = family_of(*source);
  if (snapshot) {
    // A snapshot is a member of its source's family: "\Virtual Disks\db01\snap1".
    v.name = source_family + "\\" + name;
    v.source_id = source->id;
    std::string efficiency = r.has("spaceefficiency") ? r.value("spaceefficiency") : "0";
    if (efficiency != "0" && efficiency != "1")
      return failure(status::kInvalid, "Unknown allocation policy " + efficiency);
    v.allocation = efficiency == "1" ? "fully" : "demand";
  } else {
    std::string folder_path = folder_path_of(source_family);
    if (r.has("FolderID")) {
      auto folder = s.folders.find(r.value("FolderID"));
      if (folder == s.folders.end())
        return failure(status::kNotFound, "Folder " + r.value("FolderID") + " not found");
      folder_path = folder->second.name;
    }
    if (!starts_with(folder_path, kVirtualDisksRoot))
      return failure(status::kInvalid, "Virtual disks can only be created below \\Virtual Disks\\");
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
  if (name_taken(s, v.name))
    return failure(status::kDuplicate, "An object named " + v.name + " already exists");
  if (r.has("RedundType")) {
    auto value = redundancy_value(r.value("RedundType"));
    if (!value) return failure(status::kInvalid, "Unknown redundancy " + r.value("RedundType"));
    v.redundancy = *value;
  }
  if (r.has("MirID")) {
    v.os_unit_id = bounded(r.value("MirID"), 0, kMaxOsUnitId);
    if (!v.os_unit_id) return failure(status::kInvalid, "The OS unit id must be 0 to 32767");
  }
  v.hexuid = new_hexuid();
  v.wwlunid = v.hexuid;
  std::vector<std::string> wwluns = r.all("lunwwn");
  if (!wwluns.empty()) {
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
    if (container->size_gb < source->size_gb)
      return failure(status::kNoCapacity, "The container is smaller than the source virtual disk");
    v.id = container->id;
    v.group_id = container->group_id;
    v.redundancy = container->redundancy;
    v.size_gb = container->size_gb;
    *container = v;
    return success();
  }
  bool allocates = !snapshot || v.allocation == "fully";
  std::uint64_t needed = raw_quarters(v.size_gb, v.redundancy);
  if (allocates && group_free_gb(s, v.group_id) * 4 < needed)
    return failure(status::kNoCapacity, "Not enough free capacity in the disk group for the copy");
  v.id = m_.new_id(snapshot ? 'S' : 'V');
  s.vdisks.emplace(v.id, v);
  return success();
}

// ---------------------------------------------------------------- changes

Reply ElementManager::set(const Request& r, System& s) {
  if (r.type == "Disk") return set_disk(r, s);
  if (r.type == "Folder") return set_folder(r, s);
  if (r.type == "StorageClient") return set_host(r, s);
  if (r.type == "Storage") return set_vdisk(r, s);
  if (r.type == "DiskGroup") return set_disk_group(r, s);
  if (r.type == "monitor") return set_hardware(r, s);
  if (r.type == "Power") return set_power(r, s);
  return failure(status::kUnsupported, "Objects of type " + r.type + " cannot be changed");
}

Reply ElementManager::set_disk(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"comments", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto disk = s.disks.find(r.value("ID"));
  if (disk == s.disks.end()) return failure(status::kNotFound, "Disk " + r.value("ID") + " not found");
  if (r.has("Name")) {
    if (auto bad = check_name(r.value("Name"))) return *bad;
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
    rename_prefix(s, old_name, new_name);
  }
  if (r.has("comments")) folder->second.comments = r.value("comments");
  return success();
}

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
    h.name = h.name.substr(0, h.name.rfind('\\') + 1) + r.value("Name");
    if (h.name != found->second.name && name_taken(s, h.name))
      return failure(status::kDuplicate, "A host named " + h.name + " already exists");
  }
  if (r.has("StorageClientMode")) {
    auto mode = host_mode_value(r.value("StorageClientMode"));
    if (!mode) return failure(status::kInvalid, "Unknown operating system " + r.value("StorageClientMode"));
    h.os = *mode;
  }
  if (r.has("StorageClientIP")) h.ip = r.value("StorageClientIP");
  if (r.has("comments")) h.comments = r.value("comments");
  if (r.has("StorageClientAdapterID") || r.has("Operation")) {
    auto port = port_value(r.value("StorageClientAdapterID"));
    if (!port)
      return failure(status::kInvalid, "Invalid world wide name " + r.value("StorageClientAdapterID"));
    std::string operation = r.value("Operation");
    auto at = std::find(h.ports.begin(), h.ports.end(), *port);
    if (operation == "addAdapterID") {
      std::string holder;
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
  return success();
}

Reply ElementManager::set_vdisk(const Request& r, System& s) {
  if (auto bad = unknown_property(
          r, {"comments", "changeintocontainer", "mirrorcache", "writecache", "Name", "MirID", "PrefPath",
              "ReadCache", "Size", "lunwwn", "WriteProtect", "destdiskgroupid", "addtogroupid",
              "remotevirtualdiskname", "targetredundancy", "removefromdrgroup"}))
    return *bad;
  if (auto bad = check_comment(r)) return *bad;
  Vdisk* found = find_vdisk(s, r.value("ID"));
  if (!found) return failure(status::kNotFound, "Virtual disk " + r.value("ID") + " not found");
  if (r.has("addtogroupid")) return add_dr_member(r, s, *found);
  if (r.has("removefromdrgroup")) return remove_dr_member(r, s, *found);
  Vdisk v = *found;
  bool container = v.kind == VdiskKind::kContainer;
  for (const char* cache :
       {"mirrorcache", "writecache", "MirID", "PrefPath", "ReadCache", "lunwwn", "WriteProtect"}) {
    if (container && r.has(cache))
      return failure(status::kInvalid, std::string("A container has no ") + cache);
  }
  if (r.has("writecache")) {
    auto value =
        choice(r.value("writecache"), {{"writeback", "writeback"}, {"writethrough", "writethrough"}});
    if (!value) return failure(status::kInvalid, "Unknown write cache " + r.value("writecache"));
    v.write_cache = *value;
  }
  if (r.has("mirrorcache")) {
    auto value = choice(r.value("mirrorcache"), {{"mirrored", "mirrored"}, {"notmirrored", "notmirrored"}});
    if (!value) return failure(status::kInvalid, "Unknown mirror cache " + r.value("mirrorcache"));
    v.mirror_cache = *value;
  }
  if (r.has("ReadCache")) {
    auto value = choice(r.value("ReadCache"), {{"On", "enable"}, {"Off", "disable"}});
    if (!value) return failure(status::kInvalid, "Unknown read cache " + r.value("ReadCache"));
    v.read_cache = *value;
  }
  if (r.has("WriteProtect")) {
    auto value = choice(r.value("WriteProtect"), {{"YES", "enable"}, {"NO", "disable"}});
    if (!value) return failure(status::kInvalid, "Unknown write protection " + r.value("WriteProtect"));
    v.write_protect = *value;
  }
  if (r.has("PrefPath")) {
    auto value = preferred_path_value(r.value("PrefPath"));
    if (!value) return failure(status::kInvalid, "Unknown preferred path " + r.value("PrefPath"));
    v.preferred_path = *value;
  }
  if (r.has("MirID")) {
    v.os_unit_id = bounded(r.value("MirID"), 0, kMaxOsUnitId);
    if (!v.os_unit_id) return failure(status::kInvalid, "The OS unit id must be 0 to 32767");
  }
  if (r.has("lunwwn")) {
    auto value = wwlun_value(r.value("lunwwn"));
    if (!value) return failure(status::kInvalid, "Invalid world wide LUN name " + r.value("lunwwn"));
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
    if (*size < v.size_gb) return failure(status::kInvalid, "A virtual disk can only be expanded");
    std::uint64_t added = raw_quarters(*size - v.size_gb, v.redundancy);
    if (group_free_gb(s, v.group_id) * 4 < added)
      return failure(status::kNoCapacity, "Not enough free capacity to expand the virtual disk");
    v.size_gb = *size;
  }
  std::string old_family = family_of(*found);
  std::string new_family = old_family;
  if (r.has("changeintocontainer")) {
    if (r.value("changeintocontainer") != "true")
      return failure(status::kInvalid, "changeintocontainer must be true");
    if (v.kind != VdiskKind::kActive)
      return failure(status::kInvalid, "Only an active virtual disk can become a container");
    if (!v.drm_group_id.empty()) return failure(status::kInUse, "The virtual disk is a member of a DR group");
    for (const auto& [id, l] : s.luns) {
      if (l.vdisk_id == v.id) return failure(status::kInUse, "The virtual disk is presented");
    }
    for (const auto& [id, other] : s.vdisks) {
      if (other.source_id == v.id) return failure(status::kInUse, "The virtual disk has snapshots");
    }
    v.kind = VdiskKind::kContainer;
    v.name = old_family;
  }
  if (r.has("Name")) {
    std::string name = r.value("Name");
    if (auto bad = check_name(name)) return *bad;
    if (v.kind == VdiskKind::kSnapshot) {
      v.name = v.name.substr(0, v.name.rfind('\\') + 1) + name;
    } else {
      new_family = folder_path_of(old_family) + name;
      v.name = v.kind == VdiskKind::kContainer ? new_family : new_family + kActiveSuffix;
    }
    if (v.name != found->name &&
        (name_taken(s, v.name) || (new_family != old_family && name_taken(s, new_family))))
      return failure(status::kDuplicate, "An object named " + v.name + " already exists");
  }
  *found = std::move(v);
  // Snapshots live in their source's family and follow its name.
  if (new_family != old_family) {
    for (auto& [id, other] : s.vdisks) {
      if (other.kind == VdiskKind::kSnapshot && other.source_id == found->id)
        other.name = new_family + other.name.substr(old_family.size());
    }
  }
  return success();
}

Reply ElementManager::set_disk_group(const Request& r, System& s) {
  if (auto bad = unknown_property(
          r, {"AddDiskCount", "comments", "DeleteDiskID", "Name", "occupancyalarmlevel", "SparePolicy"}))
    return *bad;
  if (auto bad = check_comment(r)) return *bad;
  auto found = s.groups.find(r.value("ID"));
  if (found == s.groups.end())
    return failure(status::kNotFound, "Disk group " + r.value("ID") + " not found");
  DiskGroup g = found->second;
  std::vector<Disk*> members;
  std::vector<Disk*> available;
  for (auto& [id, d] : s.disks) {
    if (d.group_id == g.id) members.push_back(&d);
    if (d.group_id.empty() && d.type == g.disk_type) available.push_back(&d);
  }
  if (r.has("Name")) {
    if (auto bad = check_name(r.value("Name"))) return *bad;
    g.name = g.name.substr(0, g.name.rfind('\\') + 1) + r.value("Name");
    if (g.name != found->second.name && name_taken(s, g.name))
      return failure(status::kDuplicate, "A disk group named " + g.name + " already exists");
  }
  if (r.has("occupancyalarmlevel")) {
    auto level = bounded(r.value("occupancyalarmlevel"), 1, 100);
    if (!level) return failure(status::kInvalid, "The occupancy alarm level must be 1 to 100");
    g.occupancy_alarm = *level;
  }
  if (r.has("SparePolicy")) {
    auto p = spare_policy_value(r.value("SparePolicy"));
    if (!p) return failure(status::kInvalid, "Unknown spare policy " + r.value("SparePolicy"));
    g.spare_policy = *p;
  }
  if (r.has("comments")) g.comments = r.value("comments");
  std::uint64_t add_count = 0;
  if (r.has("AddDiskCount")) {
    auto n = parse_decimal(r.value("AddDiskCount"));
    if (!n || *n == 0) return failure(status::kInvalid, "The number of disks to add must be at least 1");
    if (*n > available.size())
      return failure(status::kNoDisks, "Not enough ungrouped " + g.disk_type +
                                           " disks: " + std::to_string(*n) + " requested, " +
                                           std::to_string(available.size()) + " available");
    add_count = *n;
  }
  Disk* removed = nullptr;
  if (r.has("DeleteDiskID")) {
    auto disk = s.disks.find(r.value("DeleteDiskID"));
    if (disk == s.disks.end() || disk->second.group_id != g.id)
      return failure(status::kNotFound, "Disk " + r.value("DeleteDiskID") + " is not in this disk group");
    if (members.size() <= kMinGroupDisks)
      return failure(status::kNoDisks, "A disk group needs at least 8 disks");
    removed = &disk->second;
  }
  // Check the space with the new spare policy and disks before anything changes.
  DiskGroup saved = found->second;
  found->second = g;
  for (std::uint64_t i = 0; i < add_count; ++i)
    available[i]->group_id = g.id;
  if (removed) removed->group_id.clear();
  if (group_capacity_quarters(s, g.id) < group_used_quarters(s, g.id)) {
    found->second = saved;
    for (std::uint64_t i = 0; i < add_count; ++i)
      available[i]->group_id.clear();
    if (removed) removed->group_id = g.id;
    return failure(status::kNoCapacity, "The disk group would not hold its virtual disks");
  }
  return success();
}

Reply ElementManager::set_hardware(const Request& r, System& s) {
  if (auto bad = unknown_property(r, {"comments", "Name"})) return *bad;
  if (auto bad = check_comment(r)) return *bad;
  for (auto* items : {&s.controllers, &s.shelves, &s.cabinets}) {
    auto found = items->find(r.value("ID"));
    if (found == items->end()) continue;
    if (r.has("Name")) {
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
  std::string coupled = r.has("Coupled") ? r.value("Coupled") : "NO";
  if (restart != "YES" && restart != "NO") return failure(status::kInvalid, "Restart must be YES or NO");
  if (coupled != "YES" && coupled != "NO") return failure(status::kInvalid, "Coupled must be YES or NO");
  for (auto& [id, c] : s.controllers) {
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

// ---------------------------------------------------------------- deletion

Reply ElementManager::remove(const Request& r, System& s) {
  const std::string id = r.value("ID");
  if (r.type == "Storage") {
    if (auto bad = unknown_property(r, {"deletionmode"})) return *bad;
    std::string mode = r.value("deletionmode");
    if (!mode.empty() && mode != "synchronous" && mode != "asynchronous")
      return failure(status::kInvalid, "Unknown deletion mode " + mode);
    Vdisk* v = find_vdisk(s, id);
    if (!v) return failure(status::kNotFound, "Virtual disk " + id + " not found");
    if (!v->drm_group_id.empty())
      return failure(status::kInUse, "The virtual disk is a member of a DR group");
    for (const auto& [vid, other] : s.vdisks) {
      if (other.source_id == id) return failure(status::kInUse, "The virtual disk has snapshots");
    }
    // Its presentations go with it: the program has already asked the user.
    std::erase_if(s.luns, [&](const auto& entry) { return entry.second.vdisk_id == id; });
    s.vdisks.erase(id);
    return success();
  }
  if (auto bad = unknown_property(r, {})) return *bad;
  if (r.type == "DiskGroup") {
    auto group = s.groups.find(id);
    if (group == s.groups.end()) return failure(status::kNotFound, "Disk group " + id + " not found");
    for (const auto& [vid, v] : s.vdisks) {
      if (v.group_id == id) return failure(status::kNotEmpty, "The disk group holds virtual disks");
    }
    for (const DrGroup* g : drgroups_of(s)) {
      if (g->log_group_source_id == id || g->log_group_destination_id == id)
        return failure(status::kInUse, "The disk group holds the log of DR group " + g->name);
    }
    for (auto& [did, d] : s.disks) {
      if (d.group_id == id) d.group_id.clear();
    }
    s.groups.erase(group);
    return success();
  }
  if (r.type == "StorageClient") {
    auto host = s.hosts.find(id);
    if (host == s.hosts.end()) return failure(status::kNotFound, "Host " + id + " not found");
    for (const auto& [lid, l] : s.luns) {
      if (l.host_id == id) return failure(status::kInUse, "The host has virtual disks presented to it");
    }
    s.hosts.erase(host);
    return success();
  }
  if (r.type == "PresentedUnit") {
    if (!s.luns.erase(id)) return failure(status::kNotFound, "LUN " + id + " not found");
    return success();
  }
  if (r.type == "Folder") {
    auto folder = s.folders.find(id);
    if (folder == s.folders.end()) return failure(status::kNotFound, "Folder " + id + " not found");
    const std::string& name = folder->second.name;
    if (std::count(name.begin(), name.end(), '\\') <= 2)
      return failure(status::kInvalid, "Root folders cannot be deleted");
    if (folder_has_objects(s, folder->second)) return failure(status::kNotEmpty, "The folder is not empty");
    s.folders.erase(folder);
    return success();
  }
  return failure(status::kUnsupported, "Objects of type " + r.type + " cannot be deleted");
}

}  // namespace sim
