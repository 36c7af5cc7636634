/*
 * Builds one populated storage system from a list of counts and adds it to the manager. The counts
 * are read and checked first, then the objects are made in order of dependence: the disk group
 * before the disks and virtual disks that store its id, and hosts and virtual disks before the
 * LUNs that join them. Everything is gathered in a local System, which moves into the manager as
 * the last step.
 */
#include "generate.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "text.h"

namespace sim {

namespace {

constexpr std::uint64_t kScaleDiskCapacityGb = 2000;
// Indexes run from 0 to 999999 at this limit, which just fits the six digits of numbered. It also
// keeps the product of virtual disks and hosts at or below 10^12, far inside 64 bits.
constexpr std::uint64_t kMaxObjects = 1000000;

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

}  // namespace

// Each check that can fail comes before the first new_id, so a refusal leaves the manager
// unchanged. An empty string is accepted and gives a system without hosts, virtual disks or LUNs;
// a repeated key keeps its last value.
bool generate_system(const std::string& counts, Manager& m, std::string& error) {
  std::uint64_t vdisks = 0, hosts = 0, luns = 0, folders = 0, disks = 0;
  std::stringstream items(counts);
  std::string item;
  while (std::getline(items, item, ',')) {
    std::size_t equals = item.find('=');
    std::string key = item.substr(0, equals);
    std::optional<std::uint64_t> n;
    if (equals != std::string::npos) n = parse_decimal(item.substr(equals + 1));
    std::uint64_t* target = key == "vdisks"    ? &vdisks
                            : key == "hosts"   ? &hosts
                            : key == "luns"    ? &luns
                            : key == "folders" ? &folders
                            : key == "disks"   ? &disks
                                               : nullptr;
    if (!target || !n.has_value() || n.value() > kMaxObjects) {
      error = "invalid --generate item '" + item + "' (expected vdisks=N,hosts=N,luns=N,folders=N,disks=N)";
      return false;
    }
    *target = n.value();
  }
  // Besides making no sense, such a request would take a remainder by zero in the LUN loop.
  if (luns > 0 && (hosts == 0 || vdisks == 0)) {
    error = "--generate: LUNs need hosts and virtual disks";
    return false;
  }
  if (luns > vdisks * hosts) {
    error = "--generate: more LUNs than host and virtual disk pairs";
    return false;
  }
  for (const auto& [id, s] : m.systems) {
    if (s.name == "Scale") {
      error = "--generate: a system named Scale already exists";
      return false;
    }
  }
  System s;
  s.id = m.new_id('E');
  s.name = "Scale";
  s.initialized = true;
  s.wwn = hex_grouped(0x5000AB0000000000ULL, m.next_sequence, 16);
  s.comments = "Generated for benchmarks";
  DiskGroup group{m.new_id('G'), kDefaultGroupName, "single", "online", 95, ""};
  s.groups.emplace(group.id, group);
  // The requested number of disks is only a lower bound. Virtual disks take 1 GB each without
  // redundancy, so one disk holds 2000 of them: vdisks=4000 needs at least 8 + 2 = 10 disks, even
  // with disks=4.
  std::uint64_t needed_disks = std::max<std::uint64_t>(disks, 8 + vdisks / kScaleDiskCapacityGb);
  for (std::uint64_t i = 0; i < needed_disks; ++i) {
    Disk d;
    d.id = m.new_id('K');
    char label[32];
    std::snprintf(label, sizeof label, "Disk %03llu", static_cast<unsigned long long>(i + 1));
    d.label = label;
    d.group_id = group.id;
    d.capacity_gb = kScaleDiskCapacityGb;
    d.hexuid = hex_grouped(0x2000000000000000ULL, i, 16);
    s.disks.emplace(d.id, d);
  }
  for (const char* root : {kVirtualDisksRoot, kHostsRoot, kDiskGroupsRoot, kReplicationRoot}) {
    Folder f{m.new_id('F'), root, ""};
    s.folders.emplace(f.id, f);
  }
  for (std::uint64_t i = 0; i < folders; ++i) {
    Folder f{m.new_id('F'), std::string(kVirtualDisksRoot) + numbered("folder", i) + "\\", ""};
    s.folders.emplace(f.id, f);
  }
  for (const char* side : {"A", "B"}) {
    Hardware c;
    c.id = m.new_id('C');
    c.name = std::string("\\Hardware\\Controller Enclosure\\Controller ") + side;
    s.controllers.emplace(c.id, c);
  }
  std::vector<std::string> host_ids;
  for (std::uint64_t i = 0; i < hosts; ++i) {
    Host h;
    h.id = m.new_id('H');
    h.name = std::string(kHostsRoot) + numbered("host", i);
    h.os = "LINUX";
    h.ports.push_back(hex_grouped(0x1000000000000000ULL, m.next_sequence, 16));
    host_ids.push_back(h.id);
    s.hosts.emplace(h.id, h);
  }
  std::vector<std::string> vdisk_ids;
  for (std::uint64_t i = 0; i < vdisks; ++i) {
    Vdisk v;
    v.id = m.new_id('V');
    v.name = std::string(kVirtualDisksRoot) + numbered("vd", i) + "\\ACTIVE";
    v.group_id = group.id;
    v.size_gb = 1;
    v.redundancy = "vraid0";
    char digits[40];
    // Eight fixed digits and 24 from the sequence make 32. Advancing next_sequence here gives each
    // virtual disk its own number.
    std::snprintf(digits, sizeof digits, "600508B4%024llX",
                  static_cast<unsigned long long>(m.next_sequence++));
    v.hexuid = group_by_four(digits);
    v.wwlunid = v.hexuid;
    vdisk_ids.push_back(v.id);
    s.vdisks.emplace(v.id, v);
  }
  // LUN i presents disk i to host i, each host using numbers from 1 up.
  std::vector<int> next_number(hosts, 1);
  std::set<std::pair<std::uint64_t, std::uint64_t>> used;
  for (std::uint64_t i = 0, k = 0; i < luns; ++k) {
    std::uint64_t host = k % hosts;
    // Adding k / hosts shifts the disks by one after each round of hosts. With 2 hosts and 2
    // disks, k = 0 to 3 gives the pairs (0,0), (1,1), (0,1), (1,0); without the shift, k = 2 would
    // repeat (0,0).
    std::uint64_t vdisk = (k / hosts + k) % vdisks;
    // A skipped pair advances k but not i, so i counts only LUNs really made.
    if (!used.insert({host, vdisk}).second || next_number[host] > 255) continue;
    Lun l{m.new_id('L'), next_number[host]++, host_ids[host], vdisk_ids[vdisk]};
    s.luns.emplace(l.id, l);
    ++i;
    if (k > luns * 4 + hosts * vdisks) break;
  }
  m.systems.emplace(s.id, std::move(s));
  return true;
}

}  // namespace sim
