#pragma once
// What the element manager's rules look objects up by, beside the model: the names taken in each system,
// the LUNs of each host and virtual disk, the space of each disk group, and the world wide LUN names and
// adapter ports in use. The element manager tells the index of every object a request creates, changes or
// removes, so that a check costs about the same at any size of the model.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model.h"

namespace sim {

/// The space a disk group's disks give and its virtual disks take.
struct GroupSpace {
  std::uint64_t raw_gb = 0;
  std::multiset<std::uint64_t> disk_gb;
  std::uint64_t used_quarters = 0;
  bool operator==(const GroupSpace&) const = default;
};

class ModelIndex {
 public:
  /// Indexes the whole model afresh.
  void rebuild(const Manager& m);
  /// Indexes the objects of one system afresh, and the DR groups it belongs to: after a change of many of
  /// its objects at once.
  void rebuild_system(const Manager& m, const System& s);

  // After a request changed an object, the index follows it: the object with this id as the system holds it
  // now, or, when it is gone, nothing.
  void sync_vdisk(const System& s, const std::string& id);
  void sync_host(const System& s, const std::string& id);
  void sync_folder(const System& s, const std::string& id);
  void sync_group(const System& s, const std::string& id);
  void sync_disk(const System& s, const std::string& id);
  void sync_lun(const System& s, const std::string& id);
  void sync_drgroup(const Manager& m, const std::string& id);

  /// An object of the system (virtual disk, host, folder, disk group or DR group) is named `name`, or a
  /// folder is named `name` and a backslash.
  bool name_taken(const std::string& system_id, const std::string& name) const;
  /// A virtual disk other than `except_id`, in any system, has the world wide LUN name.
  bool wwlun_taken(const std::string& wwlun, const std::string& except_id) const;
  /// The host with the port, as system id and host id: the first in the order of the model. Null when
  /// no host has it.
  const std::pair<std::string, std::string>* port_holder(const std::string& port) const;
  /// The space of a disk group: none for a group without disks and virtual disks.
  const GroupSpace& space(const std::string& system_id, const std::string& group_id) const;
  /// The ids of the LUNs of a virtual disk, or of a host, in the order of the model.
  const std::set<std::string>& luns_of_vdisk(const std::string& system_id, const std::string& vdisk_id) const;
  const std::set<std::string>& luns_of_host(const std::string& system_id, const std::string& host_id) const;
  /// The first LUN, in the order of the model, of the host with this number, or presenting this virtual
  /// disk; empty when there is none.
  std::string lun_numbered(const std::string& system_id, const std::string& host_id, int number) const;
  std::string lun_presenting(const std::string& system_id, const std::string& host_id,
                             const std::string& vdisk_id) const;

  bool operator==(const ModelIndex&) const = default;

 private:
  /// What the index took from each object, so that it can take it back when the object changes.
  struct VdiskEntry {
    std::string name;
    std::string wwlun;
    std::string group_id;
    std::uint64_t quarters = 0;
    bool operator==(const VdiskEntry&) const = default;
  };
  struct HostEntry {
    std::string name;
    std::vector<std::string> ports;
    bool operator==(const HostEntry&) const = default;
  };
  struct DiskEntry {
    std::string group_id;
    std::uint64_t capacity_gb = 0;
    bool operator==(const DiskEntry&) const = default;
  };
  struct LunEntry {
    std::string host_id;
    int number = 0;
    std::string vdisk_id;
    bool operator==(const LunEntry&) const = default;
  };
  struct DrGroupEntry {
    std::string name;
    std::vector<std::string> system_ids;
    bool operator==(const DrGroupEntry&) const = default;
  };
  using Counts = std::unordered_map<std::string, std::size_t>;
  using Ids = std::set<std::string>;

  struct SystemIndex {
    std::unordered_map<std::string, VdiskEntry> vdisks;
    std::unordered_map<std::string, HostEntry> hosts;
    std::unordered_map<std::string, std::string> folders;
    std::unordered_map<std::string, std::string> groups;
    std::unordered_map<std::string, DiskEntry> disks;
    std::unordered_map<std::string, LunEntry> luns;
    /// Every name of a virtual disk, host, folder, disk group or DR group of the system, and how many
    /// objects carry it; the folders' names once more on their own.
    Counts names;
    Counts folder_names;
    std::unordered_map<std::string, GroupSpace> space;
    std::unordered_map<std::string, Ids> luns_of_vdisk;
    std::unordered_map<std::string, Ids> luns_of_host;
    std::map<std::pair<std::string, int>, Ids> lun_numbers;
    std::map<std::pair<std::string, std::string>, Ids> lun_presentations;
    bool operator==(const SystemIndex&) const = default;
  };

  SystemIndex& of(const std::string& system_id) { return systems_[system_id]; }
  const SystemIndex* find(const std::string& system_id) const;
  /// The LUNs of the system that one of its maps holds for `key`.
  const Ids& luns_by(const std::string& system_id, std::unordered_map<std::string, Ids> SystemIndex::*luns,
                     const std::string& key) const;
  void forget_vdisk(const std::string& system_id, SystemIndex& index, const std::string& id);
  void forget_host(const std::string& system_id, SystemIndex& index, const std::string& id);
  void forget_lun(SystemIndex& index, const std::string& id);
  void forget_drgroup(const std::string& id);

  std::map<std::string, SystemIndex> systems_;
  std::unordered_map<std::string, DrGroupEntry> drgroups_;
  /// Per world wide LUN name, the virtual disks that have it, as system id and virtual disk id.
  std::unordered_map<std::string, std::set<std::pair<std::string, std::string>>> wwluns_;
  /// Per adapter port, the hosts that have it, as system id and host id.
  std::unordered_map<std::string, std::set<std::pair<std::string, std::string>>> ports_;
};

}  // namespace sim
