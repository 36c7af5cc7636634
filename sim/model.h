#pragma once
// The element manager's model: the storage systems it manages and every object in them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "answer.h"

namespace sim {

/// A physical disk; it belongs to a disk group or is ungrouped.
struct Disk {
  std::string id;
  std::string label;     ///< last name component, "Disk 001"
  std::string group_id;  ///< empty while ungrouped
  std::string shelf_id;
  std::string type = "online";  ///< "online" or "nearonline"
  std::uint64_t capacity_gb = 146;
  std::string hexuid;
  std::string comments;
  bool locate = false;
};

/// A disk group: a pool of disks that virtual disks take their space from.
struct DiskGroup {
  std::string id;
  std::string name;  ///< "\Disk Groups\Default Disk Group"
  std::string spare_policy = "single";
  std::string disk_type = "online";
  int occupancy_alarm = 95;
  std::string comments;
};

/// A folder; its name ends with a backslash.
struct Folder {
  std::string id;
  std::string name;
  std::string comments;
};

/// A host and its Fibre Channel adapter ports.
struct Host {
  std::string id;
  std::string name;
  std::string ip;              ///< empty: dynamic assignment
  std::string os = "UNKNOWN";  ///< an OPERATING_SYSTEM keyword, or "CUSTOM=" and the mask
  std::vector<std::string> ports;
  std::string comments;
};

/// What a virtual disk object is.
enum class VdiskKind { kActive, kSnapshot, kContainer };

/// A virtual disk, snapshot or container.
struct Vdisk {
  std::string id;
  std::string name;  ///< "\Virtual Disks\db01\ACTIVE", a snapshot "\Virtual Disks\db01\snap1"
  VdiskKind kind = VdiskKind::kActive;
  std::string group_id;
  std::uint64_t size_gb = 1;
  std::string redundancy = "vraid5";
  std::string write_cache = "writeback";
  std::string mirror_cache = "mirrored";
  std::string read_cache = "enable";
  std::string write_protect = "disable";
  std::string preferred_path = "no_preference";
  std::optional<int> os_unit_id;
  std::string comments;
  std::string hexuid;
  std::string wwlunid;
  std::string source_id;              ///< snapshot: its source disk
  std::string allocation = "demand";  ///< snapshot: "demand" or "fully"
  std::uint64_t held_gb = 0;          ///< demand-allocated snapshot: the space it holds so far
  std::string copy_of;                ///< snapclone: the disk it was copied from
  std::string drm_group_id;           ///< DR group membership
  std::string drm_mode;               ///< "", "source" or "destination"
  std::string remote_vdisk_id;
  std::string remote_system_id;
};

/// One presentation of a virtual disk to a host under a LUN number.
struct Lun {
  std::string id;
  int number = 1;
  std::string host_id;
  std::string vdisk_id;
};

/// A controller, disk shelf or cabinet.
struct Hardware {
  std::string id;
  std::string name;
  std::string comments;
  std::string state = "good";
  int restarts = 0;
};

/// A monitor or event: a name, an id and properties the server reports as they are.
struct Record {
  std::string id;
  std::string name;
  std::vector<std::pair<std::string, std::string>> properties;
};

/// One member of a DR group: the source disk and its copy on the destination system.
struct DrMember {
  std::string source_vdisk_id;
  std::string destination_vdisk_id;
};

/// A DR group, seen from both systems it ties together.
struct DrGroup {
  std::string id;
  std::string name;  ///< "\Data Replication\drg1"
  std::string source_system_id;
  std::string destination_system_id;
  std::vector<DrMember> members;
  std::string access_mode = "disable";
  std::string comments;
  std::string write_mode = "synchronous";
  std::string suspend_state = "resume";
  std::string failsafe = "disable";
  std::string link_down_autosuspend = "disable";
  std::uint64_t log_size = 0;
  int link_version = 4000;
  std::string log_group_source_id;
  std::string log_group_destination_id;
  int full_copies = 0;
};

/// The state of the disk exercise of one system.
struct DiskExercise {
  bool running = false;
  std::vector<std::string> disk_ids;
  int runs = 0;
};

/// One storage system (cell).
struct System {
  std::string id;
  std::string name;  ///< meaningless while not initialized
  bool initialized = false;
  std::string wwn;  ///< node world wide name, 16 hex digits grouped
  std::string comments;
  std::optional<int> console_lun_id;
  std::string firmware = "6110";
  bool managed = true;
  int rediscoveries = 0;
  DiskExercise exercise;
  std::map<std::string, Disk> disks;
  std::map<std::string, DiskGroup> groups;
  std::map<std::string, Folder> folders;
  std::map<std::string, Host> hosts;
  std::map<std::string, Vdisk> vdisks;
  std::map<std::string, Lun> luns;
  std::map<std::string, Hardware> controllers;
  std::map<std::string, Hardware> shelves;
  std::map<std::string, Hardware> cabinets;
  std::vector<Record> monitors;
  std::vector<Record> disk_events;
  std::vector<Record> management_events;
  std::vector<Record> system_events;
  std::vector<Record> termination_events;
};

/// A user of the element manager: the hash of "user:password", or a password given in the clear.
struct User {
  std::string name;
  std::string password;
  std::string hash;
};

/// The element manager itself: the systems it manages and the DR groups between them.
struct Manager {
  std::string version = "4.1.0";
  std::string build = "4.1.0.112";
  std::vector<User> users;
  std::map<std::string, System> systems;
  std::map<std::string, DrGroup> drgroups;
  std::uint64_t next_sequence = 1;
  Envelopes envelopes;

  /// The system with this id, or nullptr.
  System* system(const std::string& id);
  /// A new id: 40 hex digits, unique within this manager and stable in its saved state.
  std::string new_id(char kind);
};

/// Reads a state document. False with a message when it is not a valid state.
bool load_state(const std::string& text, Manager& manager, std::string& error);
/// The state document of a manager.
std::string save_state(const Manager& manager);
/// Writes the state to `path` through a temporary file and a rename.
bool write_state_file(const Manager& manager, const std::string& path, std::string& error);

/// Root folders of an initialized system.
inline constexpr const char* kVirtualDisksRoot = "\\Virtual Disks\\";
inline constexpr const char* kHostsRoot = "\\Hosts\\";
inline constexpr const char* kDiskGroupsRoot = "\\Disk Groups\\";
inline constexpr const char* kReplicationRoot = "\\Data Replication\\";
inline constexpr const char* kDefaultGroupName = "\\Disk Groups\\Default Disk Group";
inline constexpr const char* kUninitializedName = "Uninitialized Storage System";

}  // namespace sim
