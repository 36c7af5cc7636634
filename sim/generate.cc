#include "generate.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "text.h"

namespace sim {

namespace {

constexpr std::uint64_t kScaleDiskCapacityGb = 2000;
constexpr std::uint64_t kMaxObjects = 1000000;
/// With dr=1, one virtual disk in this many is replicated, each in a DR group of its own.
constexpr std::uint64_t kVdisksPerDrGroup = 50;
/// With dr=1, the destination has one host for this many hosts of the source.
constexpr std::uint64_t kHostsPerDrHost = 10;
/// The disk group of each system of a DR pair that holds the DR logs.
constexpr const char* kLogGroupName = "\\Disk Groups\\DR Logs";
constexpr std::uint64_t kLogGroupDisks = 8;
constexpr std::uint64_t kMinGroupDisks = 8;
constexpr int kMaxLunNumber = 255;
/// The world wide names of the two systems blank=1 adds, in the order the bridge lists them.
constexpr const char* kBlankWwns[] = {"5000-AB00-00B1-0001", "5000-AB00-00B1-0002"};

/// What --generate was asked for.
struct Counts {
  std::uint64_t vdisks = 0, hosts = 0, luns = 0, folders = 0, disks = 0, dr = 0, blank = 0;
  bool disks_given = false;
};

std::string numbered(const char* prefix, std::uint64_t n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%06llu", prefix, static_cast<unsigned long long>(n));
  return text;
}

std::string hex_grouped(std::uint64_t prefix, std::uint64_t n, int digits) {
  char text[48];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(prefix + n));
  return group_by_four(text);
}

/// The disks a generated default disk group needs for `vdisks` disks of 1 GB: at least 8.
std::uint64_t default_group_disks(std::uint64_t vdisks) {
  return kMinGroupDisks + vdisks / kScaleDiskCapacityGb;
}

bool parse_counts(const std::string& text, Counts& counts, std::string& error) {
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::size_t equals = item.find('=');
    std::string key = item.substr(0, equals);
    std::optional<std::uint64_t> n;
    if (equals != std::string::npos) n = parse_decimal(item.substr(equals + 1));
    std::uint64_t* target = key == "vdisks"    ? &counts.vdisks
                            : key == "hosts"   ? &counts.hosts
                            : key == "luns"    ? &counts.luns
                            : key == "folders" ? &counts.folders
                            : key == "disks"   ? &counts.disks
                            : key == "dr"      ? &counts.dr
                            : key == "blank"   ? &counts.blank
                                               : nullptr;
    const bool flag = key == "dr" || key == "blank";
    if (!target || !n.has_value() || n.value() > kMaxObjects || (flag && n.value() > 1)) {
      error = "invalid --generate item '" + item +
              "' (expected vdisks=N,hosts=N,luns=N,folders=N,disks=N,dr=0|1 or blank=1[,disks=N])";
      return false;
    }
    *target = n.value();
    if (key == "disks") counts.disks_given = true;
  }
  return true;
}

bool check_counts(const Counts& c, const Manager& m, std::string& error) {
  if (c.blank == 1) {
    if (c.vdisks || c.hosts || c.luns || c.folders || c.dr) {
      error = "--generate: blank=1 takes only disks=N";
      return false;
    }
    return true;
  }
  if (c.luns > 0 && (c.hosts == 0 || c.vdisks == 0)) {
    error = "--generate: LUNs need hosts and virtual disks";
    return false;
  }
  if (c.luns > c.vdisks * c.hosts) {
    error = "--generate: more LUNs than host and virtual disk pairs";
    return false;
  }
  if (c.dr == 1 && c.vdisks == 0) {
    error = "--generate: dr=1 needs virtual disks to replicate";
    return false;
  }
  for (const auto& [id, s] : m.systems) {
    if (s.name == "Scale" || (c.dr == 1 && s.name == "ScaleDR")) {
      error = "--generate: a system named " + s.name + " already exists";
      return false;
    }
  }
  return true;
}

void add_disks(Manager& m, System& s, std::uint64_t count, const std::string& group_id) {
  for (std::uint64_t i = 0; i < count; ++i) {
    Disk d;
    d.id = m.new_id('K');
    char label[32];
    std::snprintf(label, sizeof label, "Disk %03llu", static_cast<unsigned long long>(s.disks.size() + 1));
    d.label = label;
    d.group_id = group_id;
    d.capacity_gb = kScaleDiskCapacityGb;
    d.hexuid = hex_grouped(0x2000000000000000ULL, m.next_sequence++, 16);
    s.disks.emplace(d.id, d);
  }
}

/// An initialized system as the element manager's initialization leaves it: its default disk group of
/// `disks` disks, the root folders and controllers A and B.
System initialized_system(Manager& m, const std::string& name, std::uint64_t disks) {
  System s;
  s.id = m.new_id('E');
  s.name = name;
  s.initialized = true;
  s.wwn = hex_grouped(0x5000AB0000000000ULL, m.next_sequence++, 16);
  s.comments = "Generated for benchmarks";
  DiskGroup group{m.new_id('G'), kDefaultGroupName, "single", "online", 95, ""};
  s.groups.emplace(group.id, group);
  add_disks(m, s, disks, group.id);
  for (const char* root : {kVirtualDisksRoot, kHostsRoot, kDiskGroupsRoot, kReplicationRoot}) {
    Folder f{m.new_id('F'), root, ""};
    s.folders.emplace(f.id, f);
  }
  for (const char* side : {"A", "B"}) {
    Hardware c;
    c.id = m.new_id('C');
    c.name = std::string("\\Hardware\\Controller Enclosure\\Controller ") + side;
    s.controllers.emplace(c.id, c);
  }
  return s;
}

std::string default_group_id(const System& s) {
  for (const auto& [id, group] : s.groups) {
    if (group.name == kDefaultGroupName) return id;
  }
  return "";
}

/// A second disk group of its own disks, for the DR logs.
std::string add_log_group(Manager& m, System& s) {
  DiskGroup group{m.new_id('G'), kLogGroupName, "none", "online", 90, ""};
  s.groups.emplace(group.id, group);
  add_disks(m, s, kLogGroupDisks, group.id);
  return group.id;
}

std::vector<std::string> add_hosts(Manager& m, System& s, std::uint64_t count) {
  std::vector<std::string> ids;
  for (std::uint64_t i = 0; i < count; ++i) {
    Host h;
    h.id = m.new_id('H');
    h.name = std::string(kHostsRoot) + numbered("host", i);
    h.os = "LINUX";
    h.ports.push_back(hex_grouped(0x1000000000000000ULL, m.next_sequence++, 16));
    ids.push_back(h.id);
    s.hosts.emplace(h.id, h);
  }
  return ids;
}

std::string new_hexuid(Manager& m) {
  char digits[40];
  std::snprintf(digits, sizeof digits, "600508B4%024llX", static_cast<unsigned long long>(m.next_sequence++));
  return group_by_four(digits);
}

/// The copy of `source` that a DR group keeps on the destination `d`, in its default disk group, and the
/// group that ties the two, its logs in the log groups of both systems.
void replicate(Manager& m, System& s, Vdisk& source, System& d, std::uint64_t n,
               const std::string& source_log, const std::string& destination_log) {
  DrGroup g;
  g.id = m.new_id('D');
  g.name = std::string(kReplicationRoot) + numbered("drg", n);
  g.source_system_id = s.id;
  g.destination_system_id = d.id;
  g.log_group_source_id = source_log;
  g.log_group_destination_id = destination_log;
  Vdisk copy = source;
  copy.id = m.new_id('V');
  copy.group_id = default_group_id(d);
  copy.hexuid = new_hexuid(m);
  copy.wwlunid = copy.hexuid;
  copy.drm_group_id = g.id;
  copy.drm_mode = "destination";
  copy.remote_vdisk_id = source.id;
  copy.remote_system_id = s.id;
  source.drm_group_id = g.id;
  source.drm_mode = "source";
  source.remote_vdisk_id = copy.id;
  source.remote_system_id = d.id;
  g.members.push_back({source.id, copy.id});
  d.vdisks.emplace(copy.id, copy);
  m.drgroups.emplace(g.id, g);
}

/// LUN i presents disk i to host i, each host using numbers from 1 up. Where the counts share a factor that
/// walk reaches only some of the host and disk pairs; the LUNs still due then take the others in order.
void present(Manager& m, System& s, const std::vector<std::string>& hosts,
             const std::vector<std::string>& vdisks, std::uint64_t luns) {
  std::vector<int> next_number(hosts.size(), 1);
  std::set<std::pair<std::uint64_t, std::uint64_t>> used;
  std::uint64_t placed = 0;
  auto place = [&](std::uint64_t host, std::uint64_t vdisk) {
    if (!used.insert({host, vdisk}).second || next_number[host] > kMaxLunNumber) return;
    Lun l{m.new_id('L'), next_number[host]++, hosts[host], vdisks[vdisk]};
    s.luns.emplace(l.id, l);
    ++placed;
  };
  const std::uint64_t walk = luns * 4 + hosts.size() * vdisks.size();
  for (std::uint64_t k = 0; placed < luns && k <= walk; ++k)
    place(k % hosts.size(), (k / hosts.size() + k) % vdisks.size());
  for (std::uint64_t pair = 0; placed < luns && pair < hosts.size() * vdisks.size(); ++pair)
    place(pair / vdisks.size(), pair % vdisks.size());
}

void generate_scale(const Counts& c, Manager& m) {
  System s = initialized_system(m, "Scale", std::max(c.disks, default_group_disks(c.vdisks)));
  for (std::uint64_t i = 0; i < c.folders; ++i) {
    Folder f{m.new_id('F'), std::string(kVirtualDisksRoot) + numbered("folder", i) + "\\", ""};
    s.folders.emplace(f.id, f);
  }
  std::vector<std::string> host_ids = add_hosts(m, s, c.hosts);
  std::vector<std::string> vdisk_ids;
  for (std::uint64_t i = 0; i < c.vdisks; ++i) {
    Vdisk v;
    v.id = m.new_id('V');
    v.name = std::string(kVirtualDisksRoot) + numbered("vd", i) + "\\ACTIVE";
    v.group_id = default_group_id(s);
    v.size_gb = 1;
    v.redundancy = "vraid0";
    v.hexuid = new_hexuid(m);
    v.wwlunid = v.hexuid;
    vdisk_ids.push_back(v.id);
    s.vdisks.emplace(v.id, v);
  }
  if (c.luns > 0) present(m, s, host_ids, vdisk_ids, c.luns);
  if (c.dr == 1) {
    const std::uint64_t groups = (c.vdisks + kVdisksPerDrGroup - 1) / kVdisksPerDrGroup;
    System d = initialized_system(m, "ScaleDR", default_group_disks(groups));
    const std::string source_log = add_log_group(m, s);
    const std::string destination_log = add_log_group(m, d);
    std::vector<std::string> copy_ids;
    for (std::uint64_t n = 0; n < groups; ++n) {
      Vdisk& source = s.vdisks.at(vdisk_ids[n * kVdisksPerDrGroup]);
      replicate(m, s, source, d, n, source_log, destination_log);
      copy_ids.push_back(source.remote_vdisk_id);
    }
    // The destination presents each copy to one host of its own.
    std::vector<std::string> dr_hosts =
        add_hosts(m, d, std::max<std::uint64_t>(1, c.hosts / kHostsPerDrHost));
    std::vector<int> next_number(dr_hosts.size(), 1);
    for (std::uint64_t n = 0; n < copy_ids.size(); ++n) {
      const std::uint64_t host = n % dr_hosts.size();
      if (next_number[host] > kMaxLunNumber) continue;
      Lun l{m.new_id('L'), next_number[host]++, dr_hosts[host], copy_ids[n]};
      d.luns.emplace(l.id, l);
    }
    m.systems.emplace(d.id, std::move(d));
  }
  m.systems.emplace(s.id, std::move(s));
}

/// Two uninitialized systems, each with `disks` ungrouped online disks of 2000 GB.
void generate_blank(Manager& m, std::uint64_t disks) {
  for (const char* wwn : kBlankWwns) {
    System s;
    s.id = m.new_id('E');
    s.name = kUninitializedName;
    s.initialized = false;
    s.wwn = wwn;
    add_disks(m, s, disks, "");
    m.systems.emplace(s.id, std::move(s));
  }
}

}  // namespace

bool generate_system(const std::string& counts, Manager& m, std::string& error) {
  Counts c;
  if (!parse_counts(counts, c, error) || !check_counts(c, m, error)) return false;
  if (c.blank == 1) {
    // Enough for what a capture of the largest generated pair of systems asks of either system: the
    // default disk group and the DR log group.
    generate_blank(m, c.disks_given ? c.disks : default_group_disks(kMaxObjects) + kLogGroupDisks);
  } else {
    generate_scale(c, m);
  }
  return true;
}

}  // namespace sim
