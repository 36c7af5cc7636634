// A configuration captured from the answers, replayed with the requests the program composes from the
// captured lines, captures exactly as the original did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "lab.h"

namespace simtest {
namespace {

// The cast to unsigned char matters: passing a negative char to toupper is undefined behaviour.
std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The length is checked first because the subtraction is unsigned and would wrap when the suffix
// is longer than the text.
bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Folds an absent field and an empty one into the same result, so optional settings need a single
// test.
std::string value_or_empty(const std::optional<std::string>& v) {
  return v.value_or("");
}

// One captured command: its words, as the capture writes them (settings in upper case).
using Line = std::vector<std::string>;

// Reads what the capture reads, in the order it visits the objects (Step1A, and the disks of 1B/1C).
std::vector<Line> capture(Lab& lab, const std::string& system) {
  // The order of the lines is a rule: each one may name only objects that earlier lines have made.
  // So the system comes first, then disk groups, folders, hosts, disks with their LUNs, and
  // containers. Required fields are read with value(), which throws when they are absent, so an
  // incomplete answer fails the test.
  std::vector<Line> lines;
  std::string sid = lab.system_id(system);
  BridgeAnswer groups = lab.list(system, "diskgroup");
  std::vector<Line> group_lines;
  // The candidate is the group that ADD SYSTEM itself will bring into being. Its disk count and
  // settings go into that line instead of an ADD DISK_GROUP line of its own. The system needs at
  // least one group, because the settings are read by index below.
  std::string candidate;
  std::uint64_t candidate_count = 0;
  Line candidate_settings;
  for (std::size_t i = 0; i < groups.objects.size(); ++i) {
    BridgeAnswer g = lab.properties(system, "diskgroup", groups.value(i, "objectid").value());
    std::string name = g.value(0, "objectname").value();
    Line line = {"ADD DISK_GROUP", name, "DEVICE_COUNT=" + g.value(0, "totaldisks").value(),
                 "SPARE_POLICY=" + upper(g.value(0, "requestedsparepolicy").value())};
    std::string type = value_or_empty(g.value(0, "diskdrivetype"));
    if (type == "online" || type == "nearonline") line.push_back("DISKGROUP_DISKTYPE=" + upper(type));
    line.push_back("OCCUPANCY_ALARM=" + g.value(0, "occupancyalarmlevel").value());
    if (!value_or_empty(g.value(0, "comments")).empty())
      line.push_back("COMMENT=" + g.value(0, "comments").value());
    // Inserting at the front writes the groups in the reverse of the order in which they were
    // listed.
    group_lines.insert(group_lines.begin(), line);
    std::uint64_t count = std::stoull(g.value(0, "totaldisks").value());
    // The group with the default name wins wherever it stands in the list, and nothing replaces it
    // afterwards. Without one, the largest group wins. The comparison is strict, so with counts 8,
    // 12 and 12 the second group is kept.
    if (candidate != "\\Disk Groups\\Default Disk Group" &&
        (name == "\\Disk Groups\\Default Disk Group" || count > candidate_count)) {
      candidate = name;
      candidate_count = count;
      // Holds the spare policy, the disk type and the occupancy alarm, in that order. The alarm is
      // the last word, or the one before a trailing comment: a line with neither type nor comment
      // has five words and gives index 4, and with a comment it has six and still gives index 4.
      // Unlike the group's own line, this always states a disk type, with ONLINE for an empty one.
      candidate_settings = {line[3],
                            type.empty() ? "DISKGROUP_DISKTYPE=ONLINE" : "DISKGROUP_DISKTYPE=" + upper(type),
                            line[line.size() - (line.back().rfind("COMMENT=", 0) == 0 ? 2 : 1)]};
    }
  }
  TableAnswer element = lab.table(object_request("Get", "Element", {{"ID", sid}}));
  // This line must stay first, since replay() takes the system name from the front of the list.
  Line system_line = {"ADD SYSTEM", element.field("Name").value(),
                      "DEVICE_COUNT=" + std::to_string(candidate_count), candidate_settings[0],
                      candidate_settings[1]};
  if (!value_or_empty(element.field("Console_LUN_ID")).empty())
    system_line.push_back("CONSOLE_LUN_ID=" + element.field("Console_LUN_ID").value());
  if (!value_or_empty(element.field("Comments")).empty())
    system_line.push_back("COMMENT=" + element.field("Comments").value());
  lines.push_back(system_line);
  // The candidate is left out because creating the system already makes it; a second creation
  // would clash with it.
  for (const Line& line : group_lines) {
    if (line[1] != candidate) lines.push_back(line);
  }
  // ADD SYSTEM has no word for the occupancy alarm, so the candidate's level follows in a line of
  // its own.
  lines.push_back({"SET DISK_GROUP", candidate, candidate_settings[2]});

  TableAnswer folders = lab.table(object_request("Get", "Folder", {{"ID", ""}, {"ElementID", sid}}));
  std::vector<std::string> folder_names;
  for (const auto& f : folders.objects)
    folder_names.push_back(f[0].value);
  std::stable_sort(folder_names.begin(), folder_names.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') < std::count(b.begin(), b.end(), '\\');
  });
  for (const std::string& name : folder_names) {
    std::string cut = name.substr(0, name.size() - 1);
    if (cut.rfind("\\Virtual Disks\\", 0) == 0 || cut.rfind("\\Hosts\\", 0) == 0)
      lines.push_back({"ADD FOLDER", cut});
  }

  TableAnswer hosts = lab.table(object_request("Get", "StorageClient", {{"ID", ""}, {"ElementID", sid}}));
  // The list is used only for the ids, in the second field; each host is then asked for by id to
  // get its details.
  for (const auto& h : hosts.objects) {
    TableAnswer host =
        lab.table(object_request("Get", "StorageClient", {{"ID", h[1].value}, {"ElementID", sid}}));
    Line line = {"ADD HOST", host.field("Name").value()};
    std::string ip = value_or_empty(host.field("IPAddress"));
    // The text for a dynamic address is no address to replay, so it is dropped; comparing in upper
    // case ignores how it was written.
    if (!ip.empty() && upper(ip) != "DYNAMIC IP ASSIGNMENT") line.push_back("IP=" + upper(ip));
    line.push_back("OPERATING_SYSTEM=" + upper(host.field("Operating_system").value()));
    // ADD HOST takes only the first port. The others follow as one SET HOST line each, in reported
    // order, so the replay adds them in the same sequence.
    std::vector<std::string> ports = host.all("Port");
    if (!ports.empty()) line.push_back("WORLD_WIDE_NAME=" + upper(ports[0]));
    if (!value_or_empty(host.field("Comments")).empty())
      line.push_back("COMMENT=" + host.field("Comments").value());
    lines.push_back(line);
    for (std::size_t i = 1; i < ports.size(); ++i) {
      lines.push_back({"SET HOST", host.field("Name").value(), "ADD_WORLD_WIDE_NAME=" + upper(ports[i])});
    }
  }

  // These tables are read with at(), which throws on a word they lack, so an unexpected answer
  // stops the test rather than slipping into the capture.
  static const std::map<std::string, std::string> kReadCache = {{"enable", "READ_CACHE"},
                                                                {"disable", "NOREAD_CACHE"}};
  static const std::map<std::string, std::string> kProtect = {{"enable", "WRITE_PROTECT"},
                                                              {"disable", "NOWRITE_PROTECT"}};
  static const std::map<std::string, std::string> kPath = {{"a_failover", "PATH_A_FAILOVER"},
                                                           {"a_failover_failback", "PATH_A_BOTH"},
                                                           {"b_failover", "PATH_B_FAILOVER"},
                                                           {"b_failover_failback", "PATH_B_BOTH"}};
  BridgeAnswer disks = lab.list(system, "virtualdisk");
  for (std::size_t i = 0; i < disks.objects.size(); ++i) {
    BridgeAnswer d = lab.properties(system, "virtualdisk", disks.value(i, "objectid").value());
    std::string name = d.value(0, "objectname").value();
    // Only names ending in \ACTIVE are captured. The suffix is seven characters long, so \Virtual
    // Disks\db01\ACTIVE gives the family \Virtual Disks\db01.
    if (!ends_with(name, "\\ACTIVE")) continue;
    std::string family = name.substr(0, name.size() - 7);
    Line line = {"ADD VDISK",
                 family,
                 "DISK_GROUP=" + d.value(0, "diskgroupname").value(),
                 "SIZE=" + d.value(0, "requestedcapacity").value(),
                 "REDUNDANCY=" + upper(d.value(0, "redundancy").value()),
                 "WRITECACHE=" + upper(d.value(0, "writecache").value()),
                 "MIRRORCACHE=" + upper(d.value(0, "mirrorcache").value()),
                 kReadCache.at(d.value(0, "readcache").value()),
                 kProtect.at(d.value(0, "writeprotect").value())};
    if (!value_or_empty(d.value(0, "osunitid")).empty())
      line.push_back("OS_UNIT_ID=" + d.value(0, "osunitid").value());
    std::string path = d.value(0, "preferredpath").value();
    // No preference is a bare word and the other cases are keyword and value; replay() tells them
    // apart by looking for the bare word first.
    line.push_back(path == "no_preference" ? "NOPREFERRED_PATH" : "PREFERRED_PATH=" + kPath.at(path));
    line.push_back("WAIT_FOR_COMPLETION");
    if (!value_or_empty(d.value(0, "comments")).empty())
      line.push_back("COMMENT=" + d.value(0, "comments").value());
    lines.push_back(line);
    // The LUN name gets its own line after ADD VDISK, because the disk must exist before it can be
    // set.
    lines.push_back({"SET VDISK", family, "WORLD_WIDE_LUN_NAME=" + upper(d.value(0, "wwlunid").value())});
    // The same disk is asked for again in version 3.2, whose flat answer repeats a field for each
    // presentation.
    TableAnswer flat = lab.table(bridge_request(
        "3.2", "getproperties",
        {{"scellid", sid}, {"objectid", disks.value(i, "objectid").value()}, {"objecttype", "virtualdisk"}}));
    std::vector<std::string> numbers = flat.all("lunnumber");
    std::vector<std::string> host_names = flat.all("hostname");
    // The two lists run in parallel: the n-th LUN number belongs to the n-th host name. The disk
    // keeps its full name with \ACTIVE here, so replay() can look it up as it stands.
    for (std::size_t n = 0; n < numbers.size(); ++n)
      lines.push_back({"ADD LUN", numbers[n], name, host_names[n]});
  }
  BridgeAnswer containers = lab.list(system, "container");
  for (std::size_t i = 0; i < containers.objects.size(); ++i) {
    BridgeAnswer c = lab.properties(system, "container", containers.value(i, "objectid").value());
    // Keeps what stands before the first space, so "3 GB" would give "3". Without a space, find
    // returns npos and the whole text stays.
    std::string size = c.value(0, "allocatedcapacity").value();
    lines.push_back({"ADD CONTAINER", c.value(0, "objectname").value(),
                     "DISK_GROUP=" + c.value(0, "diskgroupname").value(),
                     "SIZE=" + size.substr(0, size.find(' ')),
                     "REDUNDANCY=" + upper(c.value(0, "redundancy").value())});
  }
  return lines;
}

// Matching is anchored at the start of the word and includes the equals sign, so WORLD_WIDE_NAME
// does not match ADD_WORLD_WIDE_NAME=. A missing keyword gives an empty string, the same as an
// empty value; callers use that to leave out optional properties.
std::string setting(const Line& line, const std::string& keyword) {
  for (const std::string& word : line) {
    if (word.rfind(keyword + "=", 0) == 0) return word.substr(keyword.size() + 1);
  }
  return "";
}

// Compares whole words, so READ_CACHE is not found in a line that holds NOREAD_CACHE.
bool has_word(const Line& line, const std::string& word) {
  return std::find(line.begin(), line.end(), word) != line.end();
}

// Turns DOUBLE into Double, the spelling used for SparePolicy in the requests. An empty word stays
// empty.
std::string title(const std::string& upper_word) {
  std::string out = upper_word.substr(0, 1);
  for (std::size_t i = 1; i < upper_word.size(); ++i)
    out += static_cast<char>(std::tolower(upper_word[i]));
  return out;
}

// Keeps the trailing backslash, as folder names have it: \Hosts\db01 gives \Hosts\. Without a
// backslash, npos plus one wraps to zero and the result is empty.
std::string folder_of(const std::string& name) {
  return name.substr(0, name.rfind('\\') + 1);
}
// The counterpart of folder_of(): the two results joined give the name again. A name without a
// backslash comes back whole.
std::string last_of(const std::string& name) {
  return name.substr(name.rfind('\\') + 1);
}

// The requests the program sends for each captured line, with the ids it looks up by name.
void replay(Lab& lab, const std::string& target_id, const std::vector<Line>& lines) {
  // Ids are looked up line by line, not in advance, because the objects come into being as the
  // lines run. Lookups by system name work only once ADD SYSTEM has given the target that name.
  std::string system = lines.front()[1];
  for (const Line& line : lines) {
    const std::string& command = line[0];
    std::string failure;
    auto folder_id = [&](const std::string& path) { return lab.id_of(system, "folder", path); };
    // Everything but NEARONLINE counts as online, the empty string included.
    auto disk_type = [](const std::string& keyword) {
      return keyword == "NEARONLINE" ? "Near-Online" : "Online";
    };
    if (command == "ADD SYSTEM") {
      // The target is addressed by its id here, since it has no name yet to be found by.
      Pairs p = {{"ID", target_id},
                 {"Name", line[1]},
                 {"DeviceCount", setting(line, "DEVICE_COUNT")},
                 {"SparePolicy", title(setting(line, "SPARE_POLICY"))},
                 {"scdisktype", disk_type(setting(line, "DISKGROUP_DISKTYPE"))}};
      if (!setting(line, "CONSOLE_LUN_ID").empty()) p.emplace_back("MirID", setting(line, "CONSOLE_LUN_ID"));
      if (!setting(line, "COMMENT").empty()) p.emplace_back("comments", setting(line, "COMMENT"));
      failure = lab.change("Create", "Element", p);
    } else if (command == "ADD DISK_GROUP") {
      Pairs p = {{"Name", last_of(line[1])},
                 {"FolderID", folder_id(folder_of(line[1]))},
                 {"DeviceCount", setting(line, "DEVICE_COUNT")},
                 {"SparePolicy", title(setting(line, "SPARE_POLICY"))},
                 {"occupancyalarmlevel", setting(line, "OCCUPANCY_ALARM")}};
      // Sent only if the group's line stated a type, so a group without one is not given one by
      // the replay.
      if (!setting(line, "DISKGROUP_DISKTYPE").empty())
        p.emplace_back("diskgrpdisktype", disk_type(setting(line, "DISKGROUP_DISKTYPE")));
      if (!setting(line, "COMMENT").empty()) p.emplace_back("comments", setting(line, "COMMENT"));
      failure = lab.change("Create", "DiskGroup", p, system);
    } else if (command == "SET DISK_GROUP") {
      failure = lab.change("Set", "DiskGroup",
                           {{"ID", lab.id_of(system, "diskgroup", line[1])},
                            {"occupancyalarmlevel", setting(line, "OCCUPANCY_ALARM")}},
                           system);
    } else if (command == "ADD FOLDER") {
      failure = lab.change("Create", "Folder",
                           {{"Name", last_of(line[1])}, {"ID", folder_id(folder_of(line[1]))}}, system);
    } else if (command == "ADD HOST") {
      Pairs p = {{"Name", last_of(line[1])},
                 {"FolderID", folder_id(folder_of(line[1]))},
                 {"StorageClientMode", setting(line, "OPERATING_SYSTEM")}};
      if (!setting(line, "IP").empty()) p.emplace_back("StorageClientIP", setting(line, "IP"));
      if (!setting(line, "WORLD_WIDE_NAME").empty())
        p.emplace_back("StorageClientAdapterID", setting(line, "WORLD_WIDE_NAME"));
      if (!setting(line, "COMMENT").empty()) p.emplace_back("comments", setting(line, "COMMENT"));
      failure = lab.change("Create", "StorageClient", p, system);
    } else if (command == "SET HOST") {
      // Each request adds a single port to those the host already has.
      failure = lab.change("Set", "StorageClient",
                           {{"ID", lab.id_of(system, "host", line[1])},
                            {"StorageClientAdapterID", setting(line, "ADD_WORLD_WIDE_NAME")},
                            {"Operation", "addAdapterID"}},
                           system);
    } else if (command == "ADD VDISK") {
      // Requests and answers use different words for the same setting, so this table leads back
      // from the answer's word: vraid1, captured as VRAID1, must be sent as MIRROR.
      static const std::map<std::string, std::string> kRedundancy = {
          {"VRAID0", "NONE"}, {"VRAID1", "MIRROR"}, {"VRAID5", "PARITY"}};
      static const std::map<std::string, std::string> kPath = {{"PATH_A_FAILOVER", "A_FAILOVER"},
                                                               {"PATH_A_BOTH", "A_BOTH"},
                                                               {"PATH_B_FAILOVER", "B_FAILOVER"},
                                                               {"PATH_B_BOTH", "B_BOTH"}};
      // Creation is requested as synchronous, because later lines look this disk up by name.
      // WAIT_FOR_COMPLETION in the captured line is not read for this.
      Pairs p = {{"Name", last_of(line[1])},
                 {"FolderID", folder_id(folder_of(line[1]))},
                 {"GroupID", lab.id_of(system, "diskgroup", setting(line, "DISK_GROUP"))},
                 {"Size", setting(line, "SIZE")},
                 {"RedundType", kRedundancy.at(setting(line, "REDUNDANCY"))},
                 {"writecache", lower(setting(line, "WRITECACHE"))},
                 {"mirrorcache", lower(setting(line, "MIRRORCACHE"))},
                 {"ReadCache", has_word(line, "READ_CACHE") ? "On" : "Off"},
                 {"WriteProtect", has_word(line, "WRITE_PROTECT") ? "YES" : "NO"},
                 {"PrefPath", has_word(line, "NOPREFERRED_PATH") ? "NO_PREFERENCE"
                                                                 : kPath.at(setting(line, "PREFERRED_PATH"))},
                 {"creationmode", "synchronous"}};
      if (!setting(line, "OS_UNIT_ID").empty()) p.emplace_back("MirID", setting(line, "OS_UNIT_ID"));
      if (!setting(line, "COMMENT").empty()) p.emplace_back("comments", setting(line, "COMMENT"));
      failure = lab.change("Create", "Storage", p, system);
    } else if (command == "SET VDISK") {
      // The line holds the family name, so the suffix that capture() cut off is put back for the
      // lookup.
      failure = lab.change("Set", "Storage",
                           {{"ID", lab.id_of(system, "virtualdisk", line[1] + "\\ACTIVE")},
                            {"lunwwn", setting(line, "WORLD_WIDE_LUN_NAME")}},
                           system);
    } else if (command == "ADD LUN") {
      TableAnswer hosts =
          lab.table(object_request("Get", "StorageClient", {{"ID", ""}, {"ElementID", target_id}}));
      // Stays empty if no listed host has the name, and then goes into the request as it is.
      std::string host_id;
      for (const auto& h : hosts.objects) {
        if (h[0].value == line[3]) host_id = h[1].value;
      }
      failure = lab.change("Create", "PresentedUnit",
                           {{"LUN", line[1]},
                            {"StorageClientID", host_id},
                            {"StorageID", lab.id_of(system, "virtualdisk", line[2])}},
                           system);
    } else if (command == "ADD CONTAINER") {
      static const std::map<std::string, std::string> kTarget = {
          {"VRAID0", "vraid0"}, {"VRAID1", "vraid1"}, {"VRAID5", "vraid5"}};
      // Containers are made through the bridge, not with lab.change(), so success has to be read
      // from the answer here. The objectid property carries the id of the parent folder.
      TableAnswer made = lab.table(
          bridge_request("3.2", "createobject",
                         {{"targetredundancy", kTarget.at(setting(line, "REDUNDANCY"))},
                          {"objecttype", "container"},
                          {"scellid", target_id},
                          {"containercapacity", setting(line, "SIZE")},
                          {"objectid", folder_id(folder_of(line[1]))},
                          {"diskgroupid", lab.id_of(system, "diskgroup", setting(line, "DISK_GROUP"))},
                          {"containermodelid", kAllSystems},
                          {"objectname", last_of(line[1])}}));
      // An answer with neither message counts as a failure too, with a text of its own.
      if (!made.field("SuccessMsg")) failure = made.field("NotSuccessMsg").value_or("no answer");
    }
    // EXPECT rather than ASSERT lets the remaining lines run, so one test run shows each command
    // that failed.
    EXPECT_EQ("", failure) << command << " " << line[1];
  }
}

// Joins the lines into one text, so a mismatch is shown as readable lines. The separator keeps
// word boundaries visible to the comparison.
std::string printed(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    for (const std::string& word : line)
      out += word + " | ";
    out += "\n";
  }
  return out;
}

TEST(Capture, ReplayedConfigurationCapturesAsTheOriginal) {
  Lab original;
  // The replication group is removed first because a system tied by one cannot be deleted. Both
  // labs get the same removal, so they differ only in the emptying and the replay.
  std::string lisbon = original.system_id("Lisbon");
  std::string group = original.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01");
  ASSERT_TRUE(
      original
          .table(bridge_request("3.2", "deleteobject",
                                {{"scellid", lisbon}, {"objectid", group}, {"objecttype", "drmgroup"}}))
          .field("SuccessMsg"));
  std::vector<Line> captured = capture(original, "Lisbon");
  // Guards against a capture that comes out nearly empty and would then match another one just as
  // empty.
  ASSERT_GT(captured.size(), 15u);

  // The same array, emptied: its configuration is gone, its disks stay.
  Lab rebuilt;
  ASSERT_TRUE(
      rebuilt
          .table(bridge_request("3.2", "deleteobject",
                                {{"scellid", lisbon}, {"objectid", group}, {"objecttype", "drmgroup"}}))
          .field("SuccessMsg"));
  // The ids come from the first lab and are used in the second, which relies on fresh labs
  // starting out with identical ids.
  ASSERT_EQ("", rebuilt.change("Delete", "Element", {{"ID", lisbon}}));
  replay(rebuilt, lisbon, captured);
  EXPECT_EQ(printed(captured), printed(capture(rebuilt, "Lisbon")));
  // The lists come in the same order too.
  for (const char* kind : {"virtualdisk", "host", "folder", "diskgroup", "presentedunit", "container"}) {
    BridgeAnswer a = original.list("Lisbon", kind);
    BridgeAnswer b = rebuilt.list("Lisbon", kind);
    std::vector<std::string> names_a, names_b;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
      std::string name = a.value(i, "objectname").value();
      // Snapshots and their presentations are not part of a capture.
      if (name.find("snap01") == std::string::npos && name != "\\Hosts\\Web\\web01\\2")
        names_a.push_back(name);
    }
    // The rebuilt list is not filtered, so an object the replay made in excess shows up as a
    // difference.
    for (std::size_t i = 0; i < b.objects.size(); ++i)
      names_b.push_back(b.value(i, "objectname").value());
    EXPECT_EQ(names_a, names_b) << kind;
  }
}

}  // namespace
}  // namespace simtest
