#pragma once
// Helpers shared by the element manager's readers, views and rules.
#include <optional>
#include <string>

#include "element_manager.h"

namespace sim::detail {

inline constexpr const char* kUngroupedDisks = "\\Disk Groups\\Ungrouped Disks";

inline Reply failure(int code, std::string text, Reply::Shape shape = Reply::Shape::kChange) {
  Reply r;
  r.shape = shape;
  r.status = {code, std::move(text)};
  return r;
}

inline void add(Fields& f, std::string name, std::string value) {
  f.push_back({std::move(name), std::move(value), {}});
}

inline Fields named(const std::string& name, const std::string& id) {
  Fields f;
  add(f, "Name", name);
  add(f, "ID", id);
  return f;
}

inline Fields bridge_named(const std::string& name, const std::string& id) {
  Fields f;
  add(f, "objectid", id);
  add(f, "objectname", name);
  return f;
}

// A system's name in both interfaces: one not yet initialized has no name of its own, only its world wide
// name tells such systems apart.
inline std::string system_name(const System& s) {
  return s.initialized ? s.name : std::string(kUninitializedName);
}

inline std::string os_unit_text(const std::optional<int>& id) {
  return id ? std::to_string(*id) : std::string();
}

// Redundancy costs raw space in quarters of a gigabyte: mirroring doubles it, parity adds a fifth disk's
// worth.
inline std::uint64_t redundancy_quarters(const std::string& redundancy) {
  if (redundancy == "vraid0") return 4;
  if (redundancy == "vraid1") return 8;
  return 5;
}

// A demand-allocated snapshot takes space only as it holds data; every other disk takes its whole size.
inline std::uint64_t allocated_gb(const Vdisk& v) {
  return v.kind == VdiskKind::kSnapshot && v.allocation == "demand" ? v.held_gb : v.size_gb;
}

inline bool is_vdisk_type(const std::string& type) {
  return type == "virtualdisk" || type == "container" || type == "snapshot" || type == "snapclone";
}

inline bool vdisk_in_kind(const Vdisk& v, const std::string& type) {
  if (type == "container") return v.kind == VdiskKind::kContainer;
  if (type == "snapshot") return v.kind == VdiskKind::kSnapshot;
  if (type == "snapclone") return v.kind == VdiskKind::kActive && !v.copy_of.empty();
  return true;
}

}  // namespace sim::detail
