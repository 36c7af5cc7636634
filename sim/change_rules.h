#pragma once
// The checks and value translations that every change of the element manager applies.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "element_manager.h"
#include "text.h"

namespace sim::change_rules {

inline constexpr std::size_t kMaxNameLength = 32;
inline constexpr std::size_t kMaxCommentLength = 128;
inline constexpr std::uint64_t kMaxSizeGb = 65535;
inline constexpr int kMaxOsUnitId = 32767;
inline constexpr int kMinGroupDisks = 8;
inline constexpr int kMaxLun = 255;
inline constexpr const char* kActiveSuffix = "\\ACTIVE";

inline Reply failure(int code, std::string text) {
  Reply r;
  r.status = {code, std::move(text)};
  return r;
}

inline Reply success() {
  Reply r;
  r.changed = true;
  return r;
}

// Properties that address the request rather than change anything.
inline bool is_addressing(const std::string& name) {
  return name == "ID" || name == "ElementID" || name == "Type" || name == "scellid";
}

// A change naming a property this kind does not have is a mistake of the client: refuse it.
inline std::optional<Reply> unknown_property(const Request& r, std::initializer_list<const char*> allowed) {
  for (const Property& p : r.properties) {
    if (is_addressing(p.name)) continue;
    bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return p.name == a; });
    if (!known) return failure(status::kInvalid, "Property " + p.name + " is not valid for this object");
    if (holds_markup(p.value))
      return failure(status::kInvalid, "The value of " + p.name + " holds a character that is not allowed");
  }
  return std::nullopt;
}

// A change that names only its object would change nothing: it is refused, as a mistake of the client,
// rather than reported done.
inline std::optional<Reply> nothing_to_change(const Request& r) {
  for (const Property& p : r.properties) {
    if (!is_addressing(p.name) && p.name != "objectid" && p.name != "objecttype") return std::nullopt;
  }
  return failure(status::kInvalid, "No property to change was given");
}

inline std::optional<Reply> check_name(const std::string& name) {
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

inline std::optional<Reply> check_comment(const Request& r, const char* property = "comments") {
  if (r.value(property).size() > kMaxCommentLength)
    return failure(status::kInvalid, "A comment may hold at most 128 characters");
  return std::nullopt;
}

inline std::optional<std::string> redundancy_value(const std::string& text) {
  std::string t = to_lower(text);
  if (t == "none" || t == "vraid0") return "vraid0";
  if (t == "mirror" || t == "vraid1") return "vraid1";
  if (t == "parity" || t == "vraid5") return "vraid5";
  return std::nullopt;
}

inline std::optional<std::string> preferred_path_value(const std::string& text) {
  std::string t = to_upper(text);
  if (t == "A_FAILOVER") return "a_failover";
  if (t == "A_BOTH") return "a_failover_failback";
  if (t == "B_FAILOVER") return "b_failover";
  if (t == "B_BOTH") return "b_failover_failback";
  if (t == "NO_PREFERENCE") return "no_preference";
  return std::nullopt;
}

inline std::optional<std::string> choice(const std::string& text,
                                         std::initializer_list<std::pair<const char*, const char*>> table) {
  for (const auto& [given, stored] : table) {
    if (equals_ignoring_case(text, given)) return stored;
  }
  return std::nullopt;
}

inline std::optional<std::string> spare_policy_value(const std::string& text) {
  return choice(text, {{"None", "none"}, {"Single", "single"}, {"Double", "double"}});
}

inline std::optional<std::string> disk_type_value(const std::string& text) {
  return choice(text, {{"Online", "online"}, {"Near-Online", "nearonline"}});
}

inline std::optional<int> bounded(const std::string& text, int low, int high) {
  auto n = parse_decimal(text);
  if (!n || *n < static_cast<std::uint64_t>(low) || *n > static_cast<std::uint64_t>(high))
    return std::nullopt;
  return static_cast<int>(*n);
}

// An optional setting whose text `translate` turns into the stored value: absent, `field` keeps its value;
// a text it does not know is refused as "Unknown <what> <text>".
template <typename Translate>
std::optional<Reply> take_setting(const Request& r, const char* property, const char* what,
                                  Translate translate, std::string& field) {
  if (!r.has(property)) return std::nullopt;
  auto value = translate(r.value(property));
  if (!value) return failure(status::kInvalid, std::string("Unknown ") + what + " " + r.value(property));
  field = *value;
  return std::nullopt;
}

// The same for a setting of a few fixed texts, matched regardless of case.
inline std::optional<Reply> take_choice(const Request& r, const char* property, const char* what,
                                        std::initializer_list<std::pair<const char*, const char*>> table,
                                        std::string& field) {
  return take_setting(
      r, property, what, [&](const std::string& text) { return choice(text, table); }, field);
}

inline std::optional<Reply> take_os_unit_id(const Request& r, Vdisk& v) {
  if (!r.has("MirID")) return std::nullopt;
  v.os_unit_id = bounded(r.value("MirID"), 0, kMaxOsUnitId);
  if (!v.os_unit_id) return failure(status::kInvalid, "The OS unit id must be 0 to 32767");
  return std::nullopt;
}

// The settings a virtual disk takes both when it is created and when it is changed, checked in this order.
inline std::optional<Reply> take_vdisk_settings(const Request& r, Vdisk& v) {
  if (auto bad = take_choice(r, "writecache", "write cache",
                             {{"writeback", "writeback"}, {"writethrough", "writethrough"}}, v.write_cache))
    return bad;
  if (auto bad = take_choice(r, "mirrorcache", "mirror cache",
                             {{"mirrored", "mirrored"}, {"notmirrored", "notmirrored"}}, v.mirror_cache))
    return bad;
  if (auto bad =
          take_choice(r, "ReadCache", "read cache", {{"On", "enable"}, {"Off", "disable"}}, v.read_cache))
    return bad;
  if (auto bad = take_choice(r, "WriteProtect", "write protection", {{"YES", "enable"}, {"NO", "disable"}},
                             v.write_protect))
    return bad;
  if (auto bad = take_setting(r, "PrefPath", "preferred path", preferred_path_value, v.preferred_path))
    return bad;
  return take_os_unit_id(r, v);
}

inline std::optional<Reply> take_occupancy_alarm(const Request& r, int& field) {
  if (!r.has("occupancyalarmlevel")) return std::nullopt;
  auto level = bounded(r.value("occupancyalarmlevel"), 1, 100);
  if (!level) return failure(status::kInvalid, "The occupancy alarm level must be 1 to 100");
  field = *level;
  return std::nullopt;
}

// A disk that leaves its DR group keeps nothing of the replication.
inline void leave_replication(Vdisk& v) {
  v.drm_group_id.clear();
  v.drm_mode.clear();
  v.remote_vdisk_id.clear();
  v.remote_system_id.clear();
}

// The disks of this type that belong to no disk group yet, in the order of their ids.
inline std::vector<Disk*> ungrouped_disks(System& s, const std::string& disk_type) {
  std::vector<Disk*> available;
  for (auto& [id, d] : s.disks) {
    if (d.group_id.empty() && d.type == disk_type) available.push_back(&d);
  }
  return available;
}

// "DeviceCount", the disks a new disk group takes: absent, `count` keeps its value; never fewer than 8.
inline std::optional<Reply> take_disk_count(const Request& r, std::uint64_t& count) {
  if (r.has("DeviceCount")) {
    auto n = parse_decimal(r.value("DeviceCount"));
    if (!n) return failure(status::kInvalid, "The disk count must be a number");
    count = *n;
  }
  if (count < kMinGroupDisks) return failure(status::kNoDisks, "A disk group needs at least 8 disks");
  return std::nullopt;
}

// World wide LUN names: NAA type 6, 32 hex digits; kept in one written form so captures replay unchanged.
inline std::optional<std::string> wwlun_value(const std::string& text) {
  auto digits = hex_digits(text);
  if (!digits || digits->size() != 32 || (*digits)[0] != '6') return std::nullopt;
  return group_by_four(*digits);
}

// Adapter port names: 16 hex digits, written "5000-1FE1-0015-0A60".
inline std::optional<std::string> port_value(const std::string& text) {
  auto digits = hex_digits(text);
  if (!digits || digits->size() != 16) return std::nullopt;
  return group_by_four(*digits);
}

// A host mode as OPERATING_SYSTEM names it; a custom mask is at most 64 bits of hex digits with dashes.
inline std::optional<std::string> host_mode_value(const std::string& text) {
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
inline std::uint64_t raw_quarters(std::uint64_t size_gb, const std::string& redundancy) {
  if (redundancy == "vraid0") return size_gb * 4;
  if (redundancy == "vraid1") return size_gb * 8;
  return size_gb * 5;
}

inline std::string family_of(const Vdisk& v) {
  const std::string& n = v.name;
  std::string_view suffix = kActiveSuffix;
  if (v.kind == VdiskKind::kActive && n.size() > suffix.size() &&
      n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
    return n.substr(0, n.size() - suffix.size());
  if (v.kind == VdiskKind::kSnapshot) return n.substr(0, n.rfind('\\'));
  return n;
}

inline std::string folder_path_of(const std::string& family) {
  return family.substr(0, family.rfind('\\') + 1);
}

inline bool starts_with(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// An object request names the folder of a new object in "FolderID".
inline std::optional<std::string> folder_id_of(const Request& r) {
  if (!r.has("FolderID")) return std::nullopt;
  return r.value("FolderID");
}

// The folder a new object goes into, by its id; without an id `path` keeps its value.
inline std::optional<Reply> folder_path_by_id(const System& s, const std::optional<std::string>& folder_id,
                                              std::string& path) {
  if (!folder_id) return std::nullopt;
  auto folder = s.folders.find(*folder_id);
  if (folder == s.folders.end()) return failure(status::kNotFound, "Folder " + *folder_id + " not found");
  path = folder->second.name;
  return std::nullopt;
}

// The same for objects that live below one root folder: "<kinds> can only be created below <root>".
inline std::optional<Reply> folder_below(const System& s, const std::optional<std::string>& folder_id,
                                         const std::string& root, const std::string& kinds,
                                         std::string& path) {
  if (auto bad = folder_path_by_id(s, folder_id, path)) return bad;
  if (!starts_with(path, root))
    return failure(status::kInvalid, kinds + " can only be created below " + root);
  return std::nullopt;
}

}  // namespace sim::change_rules
