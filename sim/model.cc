/*
 * Keeps the element manager's state as JSON: one half turns a Manager into text, the other
 * rebuilds a Manager from such text and refuses what breaks its rules. load_state clears the
 * manager, checks the numbers of the parsed document, then lets one StateReader walk it, the
 * systems first and then the DR groups that refer to them. save_state makes the same walk in the
 * other direction through system_json and drgroup_json, so a key added on one side needs its
 * counterpart on the other. write_state_file puts the saved text in place by way of a temporary
 * file. New ids are drawn from next_sequence, which is saved with the rest so that numbering goes
 * on after a reload.
 */
#include "model.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

namespace sim {

using Json = nlohmann::ordered_json;

// Null when no system has this id, so callers must test the result. Otherwise it points at the
// manager's own entry, not a copy: changes made through it change the state.
System* Manager::system(const std::string& id) {
  auto found = systems.find(id);
  return found == systems.end() ? nullptr : &found->second;
}

// Builds 40 hexadecimal digits: two for the character code of `kind`, the fixed 0810, then the
// sequence number padded to 34. Kind 'V' (0x56) with sequence 26 gives 560810, 32 zeros and 1A.
// The counter is shared by all kinds, so two ids of one manager differ even in their numeric part.
std::string Manager::new_id(char kind) {
  char text[48];
  // The cast to unsigned char keeps the first field at two digits; a negative char would otherwise
  // widen to eight. With that the text is always 40 characters and fits the buffer with its
  // terminator.
  std::snprintf(text, sizeof text, "%02X0810%034llX", static_cast<unsigned char>(kind),
                static_cast<unsigned long long>(next_sequence++));
  return text;
}

namespace {

// ---- writing ----

Json records_json(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const Record& r : records) {
    Json properties = Json::array();
    // Each property becomes a two-element array instead of a member of an object, so repeated
    // names survive. read_records takes the two parts by position, name at 0 and value at 1.
    for (const auto& [name, value] : r.properties)
      properties.push_back(Json::array({name, value}));
    out.push_back({{"id", r.id}, {"name", r.name}, {"properties", properties}});
  }
  return out;
}

Json hardware_json(const std::map<std::string, Hardware>& items) {
  Json out = Json::array();
  for (const auto& [id, h] : items) {
    out.push_back({{"id", h.id},
                   {"name", h.name},
                   {"comments", h.comments},
                   {"state", h.state},
                   {"restarts", h.restarts}});
  }
  return out;
}

// These texts are the ones read_vdisk accepts; a kind added here must be added there too, or a
// saved state is refused when it is loaded. Having no default label lets a compiler warn about an
// enumerator that is not handled.
const char* kind_text(VdiskKind kind) {
  switch (kind) {
    case VdiskKind::kSnapshot:
      return "snapshot";
    case VdiskKind::kContainer:
      return "container";
    case VdiskKind::kActive:
      break;
  }
  return "active";
}

// The first block is written for every disk. The keys after it appear only when they carry
// something, and read_vdisk supplies the defaults for those left out.
Json vdisk_json(const Vdisk& v) {
  Json out = {{"id", v.id},
              {"name", v.name},
              {"kind", kind_text(v.kind)},
              {"group", v.group_id},
              {"size_gb", v.size_gb},
              {"redundancy", v.redundancy},
              {"write_cache", v.write_cache},
              {"mirror_cache", v.mirror_cache},
              {"read_cache", v.read_cache},
              {"write_protect", v.write_protect},
              {"preferred_path", v.preferred_path},
              {"comments", v.comments},
              {"hexuid", v.hexuid},
              {"wwlunid", v.wwlunid}};
  // Tested as an optional, not as a number, so a unit id of 0 is still written.
  if (v.os_unit_id) out["os_unit_id"] = *v.os_unit_id;
  if (!v.source_id.empty()) out["source"] = v.source_id;
  // The space held matters only for a demand-allocated snapshot. One of 10 GB holding 3 is saved
  // with allocated_gb 3 and comes back with held_gb 3; for a disk without the key the reader sets
  // held_gb to 0.
  if (v.kind == VdiskKind::kSnapshot) {
    out["allocation"] = v.allocation;
    if (v.allocation == "demand") out["allocated_gb"] = v.held_gb;
  }
  if (!v.copy_of.empty()) out["copy_of"] = v.copy_of;
  // The group id decides for all four DR keys: a disk outside a DR group is saved without a mode
  // or a remote partner.
  if (!v.drm_group_id.empty()) {
    out["dr_group"] = v.drm_group_id;
    out["dr_mode"] = v.drm_mode;
    out["remote_vdisk"] = v.remote_vdisk_id;
    out["remote_system"] = v.remote_system_id;
  }
  return out;
}

// Writes one system with everything it owns. The order of the arrays here is free, because
// read_system fetches them by key and in an order of its own; disks precede their groups in the
// file but are read after them.
Json system_json(const System& s) {
  Json out = {{"id", s.id},
              {"name", s.name},
              {"initialized", s.initialized},
              {"wwn", s.wwn},
              {"comments", s.comments},
              {"firmware", s.firmware},
              {"managed", s.managed},
              {"rediscoveries", s.rediscoveries}};
  // Left out when unset, so that a reload can tell "no console LUN id" from the number 0.
  if (s.console_lun_id) out["console_lun_id"] = *s.console_lun_id;
  out["exercise"] = {
      {"running", s.exercise.running}, {"disks", s.exercise.disk_ids}, {"runs", s.exercise.runs}};
  Json disks = Json::array();
  for (const auto& [id, d] : s.disks) {
    disks.push_back({{"id", d.id},
                     {"label", d.label},
                     {"group", d.group_id},
                     {"shelf", d.shelf_id},
                     {"type", d.type},
                     {"capacity_gb", d.capacity_gb},
                     {"hexuid", d.hexuid},
                     {"comments", d.comments},
                     {"locate", d.locate}});
  }
  out["disks"] = disks;
  Json groups = Json::array();
  for (const auto& [id, g] : s.groups) {
    groups.push_back({{"id", g.id},
                      {"name", g.name},
                      {"spare_policy", g.spare_policy},
                      {"disk_type", g.disk_type},
                      {"occupancy_alarm", g.occupancy_alarm},
                      {"comments", g.comments}});
  }
  out["disk_groups"] = groups;
  Json folders = Json::array();
  for (const auto& [id, f] : s.folders)
    folders.push_back({{"id", f.id}, {"name", f.name}, {"comments", f.comments}});
  out["folders"] = folders;
  Json hosts = Json::array();
  for (const auto& [id, h] : s.hosts) {
    hosts.push_back({{"id", h.id},
                     {"name", h.name},
                     {"ip", h.ip},
                     {"os", h.os},
                     {"ports", h.ports},
                     {"comments", h.comments}});
  }
  out["hosts"] = hosts;
  Json vdisks = Json::array();
  for (const auto& [id, v] : s.vdisks)
    vdisks.push_back(vdisk_json(v));
  out["vdisks"] = vdisks;
  Json luns = Json::array();
  for (const auto& [id, l] : s.luns) {
    luns.push_back({{"id", l.id}, {"number", l.number}, {"host", l.host_id}, {"vdisk", l.vdisk_id}});
  }
  out["luns"] = luns;
  out["controllers"] = hardware_json(s.controllers);
  out["shelves"] = hardware_json(s.shelves);
  out["cabinets"] = hardware_json(s.cabinets);
  out["monitors"] = records_json(s.monitors);
  out["disk_events"] = records_json(s.disk_events);
  out["management_events"] = records_json(s.management_events);
  out["system_events"] = records_json(s.system_events);
  out["termination_events"] = records_json(s.termination_events);
  return out;
}

// DR groups are kept beside the systems and not inside one, since each ties a source system to a
// destination system. Only ids are written for the systems, disks and log groups it refers to.
Json drgroup_json(const DrGroup& g) {
  Json members = Json::array();
  for (const DrMember& m : g.members) {
    members.push_back({{"source", m.source_vdisk_id}, {"destination", m.destination_vdisk_id}});
  }
  return {{"id", g.id},
          {"name", g.name},
          {"source_system", g.source_system_id},
          {"destination_system", g.destination_system_id},
          {"members", members},
          {"access_mode", g.access_mode},
          {"comments", g.comments},
          {"write_mode", g.write_mode},
          {"suspend_state", g.suspend_state},
          {"failsafe", g.failsafe},
          {"link_down_autosuspend", g.link_down_autosuspend},
          {"log_size", g.log_size},
          {"link_version", g.link_version},
          {"log_group_source", g.log_group_source_id},
          {"log_group_destination", g.log_group_destination_id},
          {"full_copies", g.full_copies}};
}

// ---- reading ----

// Reads one state document; nlohmann reports type errors by throwing, caught in load_state.
class StateReader {
 public:
  // The reader keeps a reference to the caller's string, which must outlive it. Use a new reader
  // for each document: the ids it has met stay in ids_, and a second read of the same state would
  // find them all taken.
  explicit StateReader(std::string& error) : error_(error) {}

  // Fills `m` as it goes, so after a false return it may hold part of the document. Keys that are
  // absent keep the values the Manager was constructed with, or the defaults given here.
  bool read(const Json& doc, Manager& m) {
    if (!doc.is_object()) return fail("the state is not a JSON object");
    if (doc.contains("manager")) {
      m.version = doc["manager"].value("version", m.version);
      m.build = doc["manager"].value("build", m.build);
    }
    // The type of the default decides the type that value() converts to. A plain 1 would read the
    // sequence as an int and lose the upper half of a large one. A state whose ids came from
    // new_id must carry this key, because numbering otherwise starts again at 1.
    m.next_sequence = doc.value("next_sequence", std::uint64_t{1});
    if (doc.contains("envelopes")) {
      const Json& e = doc["envelopes"];
      m.envelopes.object = e.value("object", m.envelopes.object);
      m.envelopes.bridge = e.value("bridge", m.envelopes.bridge);
      if (!is_envelope_tag(m.envelopes.object) || !is_envelope_tag(m.envelopes.bridge))
        return fail("an envelope is not one opening tag such as <SOAP:Envelope>");
    }
    for (const Json& u : doc.value("users", Json::array())) {
      User user{u.at("name").get<std::string>(), u.value("password", ""), u.value("hash", "")};
      // Either credential will do, and a user may have both; start-up then takes the hash and
      // leaves the password aside.
      if (user.name.empty() || (user.password.empty() && user.hash.empty()))
        return fail("a user needs a name and a password or hash");
      m.users.push_back(user);
    }
    for (const Json& s : doc.value("systems", Json::array())) {
      System system;
      if (!read_system(s, system)) return false;
      // A copy of its own, because the message on the next line still needs the id after the
      // system has been moved from.
      std::string id = system.id;
      if (!m.systems.emplace(id, std::move(system)).second) return fail("system id " + id + " appears twice");
    }
    // Must come after the systems: read_drgroup looks up both ends of the group in m.systems.
    for (const Json& g : doc.value("dr_groups", Json::array())) {
      DrGroup group;
      if (!read_drgroup(g, m, group)) return false;
      m.drgroups.emplace(group.id, std::move(group));
    }
    return true;
  }

 private:
  // Returns false so that a check can record its message and leave in one statement, `return
  // fail(...)`. Callers pass that false straight up, which keeps the innermost message.
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  // Every object needs an id and a name; ids are unique across the whole state. Neither may hold
  // characters that would break the answers' framing.
  bool identify(const Json& j, std::string& id, std::string& name, const char* what) {
    // A missing key or one that is not a string throws here and is reported by load_state; the
    // test below is for keys that are present but empty.
    id = j.at("id").get<std::string>();
    name = j.at("name").get<std::string>();
    if (id.empty() || name.empty()) return fail(std::string("a ") + what + " without id or name");
    if (markup(id) || markup(name))
      return fail(std::string("a ") + what + " whose id or name holds '<', '>' or '&'");
    // The set spans all kinds and all systems, so a host may not reuse the id of a disk group,
    // even one in another system. Disks and LUNs do not pass through here and enter their ids into
    // the same set themselves.
    if (!ids_.insert(id).second) return fail("id " + id + " appears twice");
    return true;
  }

  static bool markup(const std::string& text) { return text.find_first_of("<>&") != std::string::npos; }

  bool read_records(const Json& j, std::vector<Record>& out) {
    for (const Json& r : j) {
      Record record;
      if (!identify(r, record.id, record.name, "record")) return false;
      for (const Json& p : r.value("properties", Json::array())) {
        // at() throws when a property has fewer than two elements, which ends the load with the
        // library's message.
        std::string name = p.at(0).get<std::string>();
        std::string value = p.at(1).get<std::string>();
        // The program takes these names for an object's own name and id.
        if (name == "Name" || name == "ID" || name == "ElementName" || name == "ElementID" || name.empty())
          return fail("record " + record.name + " has a property named '" + name + "'");
        if (markup(name) || markup(value)) return fail("record " + record.name + " holds '<', '>' or '&'");
        record.properties.emplace_back(name, value);
      }
      out.push_back(std::move(record));
    }
    return true;
  }

  bool read_hardware(const Json& j, std::map<std::string, Hardware>& out) {
    for (const Json& h : j) {
      Hardware item;
      if (!identify(h, item.id, item.name, "hardware object")) return false;
      item.comments = h.value("comments", "");
      item.state = h.value("state", "good");
      item.restarts = h.value("restarts", 0);
      // The pair builds its key before its value, so item.id is copied before the move empties it.
      // The other emplace calls of this form rely on the same order.
      out.emplace(item.id, std::move(item));
    }
    return true;
  }

  bool read_vdisk(const Json& j, Vdisk& v) {
    if (!identify(j, v.id, v.name, "virtual disk")) return false;
    std::string kind = j.value("kind", "active");
    if (kind == "snapshot") {
      v.kind = VdiskKind::kSnapshot;
    } else if (kind == "container") {
      v.kind = VdiskKind::kContainer;
    } else if (kind != "active") {
      // An unknown word is refused here, since it would otherwise pass as an active disk, the kind
      // a Vdisk is given when the key is absent.
      return fail("virtual disk " + v.name + " has an unknown kind " + kind);
    }
    v.group_id = j.value("group", "");
    v.size_gb = j.value("size_gb", std::uint64_t{1});
    v.redundancy = j.value("redundancy", v.redundancy);
    v.write_cache = j.value("write_cache", v.write_cache);
    v.mirror_cache = j.value("mirror_cache", v.mirror_cache);
    v.read_cache = j.value("read_cache", v.read_cache);
    v.write_protect = j.value("write_protect", v.write_protect);
    v.preferred_path = j.value("preferred_path", v.preferred_path);
    // The key is tested first because operator[] on a const document must not be given a missing
    // one. Its absence leaves the optional empty, which is not the same as unit 0.
    if (j.contains("os_unit_id")) v.os_unit_id = j["os_unit_id"].get<int>();
    v.comments = j.value("comments", "");
    v.hexuid = j.value("hexuid", "");
    // Falls back to the hexuid read just above, so the two lines must keep their order. A state
    // needs to give wwlunid only where it differs.
    v.wwlunid = j.value("wwlunid", v.hexuid);
    v.source_id = j.value("source", "");
    v.allocation = j.value("allocation", v.allocation);
    v.held_gb = j.value("allocated_gb", std::uint64_t{0});
    // Needs size_gb to have been read already. A disk of 10 GB may hold 10 but not 11; one without
    // allocated_gb holds 0 and passes.
    if (v.held_gb > v.size_gb) return fail("snapshot " + v.name + " holds more than its size");
    v.copy_of = j.value("copy_of", "");
    // The DR group and the remote system may not have been read yet at this point, so these
    // references are taken over as text.
    v.drm_group_id = j.value("dr_group", "");
    v.drm_mode = j.value("dr_mode", "");
    v.remote_vdisk_id = j.value("remote_vdisk", "");
    v.remote_system_id = j.value("remote_system", "");
    return true;
  }

  // The order of the blocks matters: disk groups come before the disks and virtual disks that name
  // them, and hosts and virtual disks before the LUNs that join them. Moved ahead of what it
  // refers to, a valid object would be refused as naming an unknown one.
  bool read_system(const Json& j, System& s) {
    if (!identify(j, s.id, s.name, "system")) return false;
    s.initialized = j.value("initialized", false);
    s.wwn = j.value("wwn", "");
    s.comments = j.value("comments", "");
    s.firmware = j.value("firmware", s.firmware);
    s.managed = j.value("managed", true);
    s.rediscoveries = j.value("rediscoveries", 0);
    if (j.contains("console_lun_id")) s.console_lun_id = j["console_lun_id"].get<int>();
    if (j.contains("exercise")) {
      const Json& e = j["exercise"];
      s.exercise.running = e.value("running", false);
      s.exercise.disk_ids = e.value("disks", std::vector<std::string>{});
      s.exercise.runs = e.value("runs", 0);
    }
    for (const Json& g : j.value("disk_groups", Json::array())) {
      DiskGroup group;
      if (!identify(g, group.id, group.name, "disk group")) return false;
      group.spare_policy = g.value("spare_policy", group.spare_policy);
      group.disk_type = g.value("disk_type", group.disk_type);
      group.occupancy_alarm = g.value("occupancy_alarm", group.occupancy_alarm);
      group.comments = g.value("comments", "");
      s.groups.emplace(group.id, std::move(group));
    }
    for (const Json& d : j.value("disks", Json::array())) {
      Disk disk;
      disk.id = d.at("id").get<std::string>();
      disk.label = d.at("label").get<std::string>();
      // A disk has a label in place of a name, so it cannot go through identify. The insertion
      // comes last in the condition: an id is claimed only once both texts are known to be
      // non-empty.
      if (disk.id.empty() || disk.label.empty() || !ids_.insert(disk.id).second)
        return fail("a disk without a unique id or a label");
      disk.group_id = d.value("group", "");
      // An empty group is valid and means an ungrouped disk; only a group that is named must exist
      // in this system.
      if (!disk.group_id.empty() && !s.groups.count(disk.group_id))
        return fail("disk " + disk.label + " names an unknown disk group");
      disk.shelf_id = d.value("shelf", "");
      disk.type = d.value("type", disk.type);
      disk.capacity_gb = d.value("capacity_gb", disk.capacity_gb);
      disk.hexuid = d.value("hexuid", "");
      disk.comments = d.value("comments", "");
      disk.locate = d.value("locate", false);
      s.disks.emplace(disk.id, std::move(disk));
    }
    for (const Json& f : j.value("folders", Json::array())) {
      Folder folder;
      if (!identify(f, folder.id, folder.name, "folder")) return false;
      // back() needs a non-empty string, which identify has just ensured.
      if (folder.name.back() != '\\') return fail("folder " + folder.name + " does not end with a backslash");
      folder.comments = f.value("comments", "");
      s.folders.emplace(folder.id, std::move(folder));
    }
    for (const Json& h : j.value("hosts", Json::array())) {
      Host host;
      if (!identify(h, host.id, host.name, "host")) return false;
      host.ip = h.value("ip", "");
      host.os = h.value("os", host.os);
      host.ports = h.value("ports", std::vector<std::string>{});
      host.comments = h.value("comments", "");
      s.hosts.emplace(host.id, std::move(host));
    }
    for (const Json& v : j.value("vdisks", Json::array())) {
      Vdisk vdisk;
      if (!read_vdisk(v, vdisk)) return false;
      // Unlike a physical disk, a virtual disk must have a group: an absent key reads as the empty
      // string, which is never a group id because identify refuses empty ids.
      if (!s.groups.count(vdisk.group_id))
        return fail("virtual disk " + vdisk.name + " names an unknown disk group");
      s.vdisks.emplace(vdisk.id, std::move(vdisk));
    }
    for (const Json& l : j.value("luns", Json::array())) {
      Lun lun;
      lun.id = l.at("id").get<std::string>();
      lun.number = l.at("number").get<int>();
      lun.host_id = l.at("host").get<std::string>();
      lun.vdisk_id = l.at("vdisk").get<std::string>();
      if (lun.id.empty() || !ids_.insert(lun.id).second) return fail("a LUN without a unique id");
      // Both ends are looked up in this system alone, so a LUN cannot present a disk of another
      // system.
      if (!s.hosts.count(lun.host_id) || !s.vdisks.count(lun.vdisk_id))
        return fail("LUN " + lun.id + " names an unknown host or virtual disk");
      s.luns.emplace(lun.id, lun);
    }
    // The program handles at most two controllers, A and B.
    if (j.value("controllers", Json::array()).size() > 2)
      return fail("system " + s.name + " has more than two controllers");
    // The chain stops at the first reader that fails, so error_ keeps the message of that failure.
    return read_hardware(j.value("controllers", Json::array()), s.controllers) &&
           read_hardware(j.value("shelves", Json::array()), s.shelves) &&
           read_hardware(j.value("cabinets", Json::array()), s.cabinets) &&
           read_records(j.value("monitors", Json::array()), s.monitors) &&
           read_records(j.value("disk_events", Json::array()), s.disk_events) &&
           read_records(j.value("management_events", Json::array()), s.management_events) &&
           read_records(j.value("system_events", Json::array()), s.system_events) &&
           read_records(j.value("termination_events", Json::array()), s.termination_events);
  }

  // Expects `m` to hold all systems already. Both system ids are required and must be known, while
  // most other settings fall back to the defaults of a new DrGroup.
  bool read_drgroup(const Json& j, const Manager& m, DrGroup& g) {
    if (!identify(j, g.id, g.name, "DR group")) return false;
    g.source_system_id = j.at("source_system").get<std::string>();
    g.destination_system_id = j.at("destination_system").get<std::string>();
    if (!m.systems.count(g.source_system_id) || !m.systems.count(g.destination_system_id))
      return fail("DR group " + g.name + " names an unknown system");
    for (const Json& member : j.value("members", Json::array())) {
      g.members.push_back(
          {member.at("source").get<std::string>(), member.at("destination").get<std::string>()});
    }
    g.access_mode = j.value("access_mode", g.access_mode);
    g.comments = j.value("comments", "");
    g.write_mode = j.value("write_mode", g.write_mode);
    g.suspend_state = j.value("suspend_state", g.suspend_state);
    g.failsafe = j.value("failsafe", g.failsafe);
    g.link_down_autosuspend = j.value("link_down_autosuspend", g.link_down_autosuspend);
    // The typed zero makes value() read 64 bits, as for next_sequence.
    g.log_size = j.value("log_size", std::uint64_t{0});
    g.link_version = j.value("link_version", g.link_version);
    g.log_group_source_id = j.value("log_group_source", "");
    g.log_group_destination_id = j.value("log_group_destination", "");
    g.full_copies = j.value("full_copies", 0);
    return true;
  }

  std::string& error_;
  // Every id met so far in this document, whatever the kind of its object.
  std::set<std::string> ids_;
};

// Closes a file descriptor when it goes out of scope.
struct FileDescriptor {
  // -1 stands for "nothing open", so an object whose open failed closes nothing. Do not copy one:
  // both copies would close the same descriptor.
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

namespace {

/// Every number of a state is a whole number: one written with a fraction or an exponent would be read into
/// an integer field, beyond its range as like as not.
bool whole_numbers_only(const Json& j) {
  // The library also parses an integer too large for 64 bits as a floating-point number, so that
  // is refused here as well. 2000 passes; 2000.0, 2e3 and 18446744073709551616 do not.
  if (j.is_number_float()) return false;
  // Covers arrays and objects alike; iterating an object yields its values, so numbers at any
  // depth are reached.
  if (j.is_structured()) {
    for (const Json& item : j)
      if (!whole_numbers_only(item)) return false;
  }
  return true;
}

}  // namespace

bool load_state(const std::string& text, Manager& manager, std::string& error) {
  // Starting from a fresh Manager drops whatever the caller's object held and puts back the
  // defaults that the reader falls back on. The old content is gone even when the load then fails.
  manager = Manager{};
  try {
    Json doc = Json::parse(text);
    // Has to run before the reader, whose conversions to integer fields would accept a fraction
    // and silently cut it off.
    if (!whole_numbers_only(doc)) {
      error = "a number that is not a whole number";
      return false;
    }
    return StateReader(error).read(doc, manager);
  } catch (const std::exception& e) {
    // Syntax errors, missing required keys and values of the wrong type all arrive here as
    // exceptions, whereas broken rules of the state return false through fail.
    error = e.what();
    return false;
  }
}

std::string save_state(const Manager& m) {
  Json doc;
  doc["format"] = "helmgate-sim state 1";
  doc["manager"] = {{"version", m.version}, {"build", m.build}};
  doc["next_sequence"] = m.next_sequence;
  doc["envelopes"] = {{"object", m.envelopes.object}, {"bridge", m.envelopes.bridge}};
  Json users = Json::array();
  for (const User& u : m.users) {
    Json user = {{"name", u.name}};
    // Each credential is written only if it is set, in the form it was loaded; a plain password is
    // saved as plain text.
    if (!u.hash.empty()) user["hash"] = u.hash;
    if (!u.password.empty()) user["password"] = u.password;
    users.push_back(user);
  }
  doc["users"] = users;
  Json systems = Json::array();
  for (const auto& [id, s] : m.systems)
    systems.push_back(system_json(s));
  doc["systems"] = systems;
  Json groups = Json::array();
  for (const auto& [id, g] : m.drgroups)
    groups.push_back(drgroup_json(g));
  doc["dr_groups"] = groups;
  // Indents by one space per level. The ordered JSON type keeps keys in the order they were
  // assigned, so the layout stays the same from one save to the next.
  return doc.dump(1) + "\n";
}

// Replaces the file at `path` whole or not at all: on failures up to and including the rename, the
// old file stays as it was. The directory must be writable, since the new file is created beside
// the old one.
bool write_state_file(const Manager& manager, const std::string& path, std::string& error) {
  std::string text = save_state(manager);
  // Being in the same directory puts the temporary file on the same file system in the ordinary
  // case, which rename requires.
  std::string temporary = path + ".XXXXXX";
  FileDescriptor file;
  // mkstemp overwrites the six X characters in place, so from here on `temporary` is the real
  // name, used for the messages, the unlinks and the rename. The file is created for its owner
  // alone, and the rename carries that mode over to `path`.
  file.fd = ::mkstemp(temporary.data());
  if (file.fd < 0) {
    error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(file.fd, data, left);
    // A signal that arrived before any byte was written is no failure; the same bytes are tried
    // again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = "cannot write " + temporary + ": " + std::strerror(errno);
      ::unlink(temporary.c_str());
      return false;
    }
    // write may take less than it was offered. If 4096 of 10000 bytes went out, the next round
    // starts at byte 4096 with 5904 left.
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // The rename below must never expose a file whose bytes are not yet on disk.
  if (::fsync(file.fd) != 0) {
    error = "cannot flush " + temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // rename swaps the name in one step, so another process opening `path` finds either the complete
  // old state or the complete new one. The descriptor is still open here and is closed on return.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
