// What the element manager reports: lists, single objects and the properties the program reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "lab.h"

namespace simtest {
namespace {

// The names one kind of object goes by in the object interface and in the bridge interface.
struct KindPair {
  const char* object_type;
  const char* bridge_type;
};

// Every kind listed by both interfaces comes in byte order of its full names, with the same names and ids.
TEST(Lists, BothInterfacesListTheSameObjectsInNameOrder) {
  const KindPair kinds[] = {{"Disk", "disk"},
                            {"Folder", "folder"},
                            {"StorageClient", "host"},
                            {"Storage", "virtualdisk"},
                            {"PresentedUnit", "presentedunit"},
                            {"DiskGroup", "diskgroup"},
                            {"drmgroup", "drmgroup"}};
  for (const char* system : {"Lisbon", "Porto"}) {
    // A fresh state for each system, so nothing carries over from the first round to the second.
    Lab lab;
    for (const KindPair& kind : kinds) {
      // An empty ID asks for the whole list instead of one object.
      TableAnswer objects = lab.table(
          object_request("Get", kind.object_type, {{"ID", ""}, {"ElementID", lab.system_id(system)}}));
      BridgeAnswer bridge = lab.list(system, kind.bridge_type);
      // Without this check, two empty lists would agree and the loop below would compare nothing.
      ASSERT_FALSE(objects.objects.empty()) << system << " " << kind.object_type;
      // Must stop the test on a mismatch, because the loop pairs the entries of both lists by
      // index.
      ASSERT_EQ(objects.objects.size(), bridge.objects.size()) << kind.object_type;
      std::vector<std::string> names;
      for (std::size_t i = 0; i < objects.objects.size(); ++i) {
        const auto& fields = objects.objects[i];
        // Field 0 is the name and field 1 the id. Other tests here index list entries by these
        // positions, so a change in the order of the fields would break them too.
        ASSERT_EQ("Name", fields[0].name);
        ASSERT_EQ("ID", fields[1].name);
        EXPECT_FALSE(fields[0].value.empty());
        EXPECT_EQ(40u, fields[1].value.size());
        // BridgeAnswer::value gives an optional, and a missing field compares unequal to any
        // string, so absence fails here as well.
        EXPECT_EQ(fields[0].value, bridge.value(i, "objectname")) << kind.object_type;
        EXPECT_EQ(fields[1].value, bridge.value(i, "objectid")) << kind.object_type;
        names.push_back(fields[0].value);
      }
      // Strings compare byte by byte, so capitals come before small letters. Equal neighbours
      // pass.
      EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << kind.object_type;
    }
  }
}

TEST(Lists, NamesAreThePathsTheProgramExpects) {
  Lab lab;
  BridgeAnswer folders = lab.list("Lisbon", "folder");
  // Folder names end in a backslash and are matched exactly. The lookup gives "" for a name not in
  // the list, so a non-empty id proves that the path exists.
  for (const char* root : {"\\Virtual Disks\\", "\\Hosts\\", "\\Disk Groups\\", "\\Virtual Disks\\Lab\\"}) {
    EXPECT_FALSE(folders.id_of(root).empty()) << root;
  }
  EXPECT_FALSE(lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Default Disk Group").empty());
  EXPECT_FALSE(lab.id_of("Lisbon", "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE").empty());
  EXPECT_FALSE(lab.id_of("Lisbon", "host", "\\Hosts\\Web\\web01").empty());
  // A snapshot is listed under the folder path of its virtual disk, beside that disk's ACTIVE
  // member.
  EXPECT_FALSE(lab.id_of("Lisbon", "snapshot", "\\Virtual Disks\\web01\\snap01").empty());
  EXPECT_FALSE(lab.id_of("Lisbon", "container", "\\Virtual Disks\\spare01").empty());
  BridgeAnswer controllers = lab.list("Lisbon", "controller");
  // Asserted before the entries are read by position: A must come first, then B.
  ASSERT_EQ(2u, controllers.objects.size());
  EXPECT_EQ("\\Hardware\\Controller Enclosure\\Controller A", controllers.value(0, "objectname"));
  EXPECT_EQ("\\Hardware\\Controller Enclosure\\Controller B", controllers.value(1, "objectname"));
}

// An uninitialized system has no name of its own: both interfaces give the plain name, and the bridge its
// world wide name beside it (the program's bridge reader makes "Uninitialized Storage System [wwn]" of the
// two).
TEST(Systems, UninitializedSystemHasThePlainNameInBothInterfaces) {
  Lab lab;
  BridgeAnswer bridge = lab.bridge(
      bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}}));
  // The two named systems sort before "Uninitialized Storage System", so that one is at index 2.
  ASSERT_EQ(3u, bridge.objects.size());
  EXPECT_EQ("Uninitialized Storage System", bridge.value(2, "objectname"));
  EXPECT_EQ("5000-1FE1-5000-C300", bridge.value(2, "objectwwn"));
  // A list of systems is not tied to one system, so the request carries no ElementID.
  TableAnswer objects = lab.table(object_request("Get", "Element", {{"ID", ""}}));
  ASSERT_EQ(3u, objects.objects.size());
  EXPECT_EQ("Uninitialized Storage System", objects.objects[2][0].value);
  EXPECT_EQ(bridge.value(2, "objectid"), objects.objects[2][1].value);
  TableAnswer one = lab.table(object_request("Get", "Element", {{"ID", objects.objects[2][1].value}}));
  EXPECT_EQ("Uninitialized Storage System", one.field("Name"));
  EXPECT_EQ("5000-1FE1-5000-C300", one.field("Node_world_wide_name"));
  // Its properties cannot be read, with the one status the program tolerates there.
  std::string id = lab.system_id("");
  // The refusal must still be a well-formed bridge answer, because Lab::bridge fails the test on
  // text it cannot read.
  BridgeAnswer properties = lab.properties("", "storagecell", id);
  EXPECT_EQ("600054", properties.status);
  EXPECT_TRUE(properties.objects.empty());
}

// Systems of one name come in the order of their world wide names, the same in both interfaces, so the
// program numbers them alike ("x", "x{1}") whichever list it reads.
TEST(Systems, SeveralUninitializedSystemsComeInOneOrderInBothInterfaces) {
  Lab lab;
  // A copy, so the edits below leave the system already in the manager as it is. The lookup throws
  // if the demo state has no uninitialized system.
  sim::System second = lab.manager().systems.at(lab.system_id(""));
  second.id = "4508100000000000000000000000000000009999";
  // Lower than the existing C300, so the added system must be listed ahead of it, at index 2 and
  // not at the end.
  second.wwn = "5000-1FE1-5000-B000";
  second.disks.clear();
  // The key has to equal the system's own id, since systems are looked up by id, as in the line
  // that made the copy.
  lab.manager().systems.emplace(second.id, second);
  BridgeAnswer bridge = lab.bridge(
      bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}}));
  TableAnswer objects = lab.table(object_request("Get", "Element", {{"ID", ""}}));
  ASSERT_EQ(4u, bridge.objects.size());
  ASSERT_EQ(4u, objects.objects.size());
  EXPECT_EQ("5000-1FE1-5000-B000", bridge.value(2, "objectwwn"));
  EXPECT_EQ("5000-1FE1-5000-C300", bridge.value(3, "objectwwn"));
  // Two entries share one name, so only their position and id tell them apart; comparing index by
  // index catches a different order in either interface.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bridge.value(i, "objectname"), objects.objects[i][0].value) << i;
    EXPECT_EQ(bridge.value(i, "objectid"), objects.objects[i][1].value) << i;
  }
}

TEST(Systems, SystemPropertiesForTheCapture) {
  Lab lab;
  TableAnswer system = lab.table(object_request("Get", "Element", {{"ID", lab.system_id("Lisbon")}}));
  EXPECT_EQ("Lisbon", system.field("Name"));
  // Tests only that the field is there; an empty value would pass too.
  EXPECT_TRUE(system.field("Console_LUN_ID"));
  EXPECT_TRUE(system.field("Comments"));
  BridgeAnswer cell = lab.properties("Lisbon", "storagecell", lab.system_id("Lisbon"));
  EXPECT_EQ("Lisbon", cell.value(0, "objectname"));
  EXPECT_EQ("5000-1FE1-5000-A100", cell.value(0, "objectwwn"));
}

TEST(Objects, HostAnswerCarriesOnePortPerAdapterAndAKnownOperatingSystem) {
  Lab lab;
  std::string id = lab.id_of("Lisbon", "host", "\\Hosts\\Web\\web01");
  TableAnswer host =
      lab.table(object_request("Get", "StorageClient", {{"ID", id}, {"ElementID", lab.system_id("Lisbon")}}));
  EXPECT_EQ("\\Hosts\\Web\\web01", host.field("Name"));
  EXPECT_EQ("10.0.0.21", host.field("IPAddress"));
  EXPECT_EQ("WINDOWS", host.field("Operating_system"));
  // Compares the whole vector, so a missing, extra or reordered port fails the test.
  EXPECT_EQ((std::vector<std::string>{"5000-1FE1-0015-0B10", "5000-1FE1-0015-0B11", "5000-1FE1-0015-0B12"}),
            host.all("Port"));
  // A host whose address field holds a fixed phrase in place of an address.
  std::string esx = lab.id_of("Lisbon", "host", "\\Hosts\\esx01");
  TableAnswer dynamic = lab.table(
      object_request("Get", "StorageClient", {{"ID", esx}, {"ElementID", lab.system_id("Lisbon")}}));
  EXPECT_EQ("Dynamic IP Assignment", dynamic.field("IPAddress"));
}

TEST(Objects, ControllerAnswerCarriesBothNamesAThenB) {
  Lab lab;
  BridgeAnswer controllers = lab.list("Lisbon", "controller");
  TableAnswer power =
      lab.table(object_request("Get", "Power", {{"ID", ""}, {"ElementID", lab.system_id("Lisbon")}}));
  ASSERT_EQ(2u, power.objects.size());
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(controllers.value(i, "objectid"), power.objects[i][1].value);
    // Asks for one controller by id, yet the answer must name both, A before B, whichever of the
    // two was asked for.
    TableAnswer one = lab.table(object_request(
        "Get", "Power", {{"ID", power.objects[i][1].value}, {"ElementID", lab.system_id("Lisbon")}}));
    EXPECT_EQ((std::vector<std::string>{"\\Hardware\\Controller Enclosure\\Controller A",
                                        "\\Hardware\\Controller Enclosure\\Controller B"}),
              one.all("Name"));
  }
}

TEST(Objects, VirtualDiskPropertiesUseTheCaptureVocabulary) {
  Lab lab;
  std::string id = lab.id_of("Lisbon", "virtualdisk", "\\Virtual Disks\\web01\\ACTIVE");
  BridgeAnswer disk = lab.properties("Lisbon", "virtualdisk", id);
  ASSERT_EQ(1u, disk.objects.size());
  EXPECT_EQ("\\Virtual Disks\\web01\\ACTIVE", disk.value(0, "objectname"));
  EXPECT_EQ("\\Disk Groups\\Default Disk Group", disk.value(0, "diskgroupname"));
  EXPECT_EQ("10", disk.value(0, "requestedcapacity"));
  EXPECT_EQ("vraid1", disk.value(0, "redundancy"));
  EXPECT_EQ("writeback", disk.value(0, "writecache"));
  EXPECT_EQ("mirrored", disk.value(0, "mirrorcache"));
  EXPECT_EQ("enable", disk.value(0, "readcache"));
  EXPECT_EQ("disable", disk.value(0, "writeprotect"));
  EXPECT_EQ("a_failover_failback", disk.value(0, "preferredpath"));
  // The LUN's world wide id is the same text as the object's hex id.
  EXPECT_EQ(disk.value(0, "objecthexuid"), disk.value(0, "wwlunid"));
  // The field must be present and empty: a missing field gives nullopt, which does not equal "".
  EXPECT_EQ("", disk.value(0, "drmmode"));
  // The version 3.2 answer is flat and names the presentations in the order of the LUN list.
  TableAnswer flat = lab.table(bridge_request(
      "3.2", "getproperties",
      {{"scellid", lab.system_id("Lisbon")}, {"objectid", id}, {"objecttype", "virtualdisk"}}));
  EXPECT_EQ("3.2", flat.field("version"));
  EXPECT_EQ("0", flat.field("statuscode"));
  // Lun repeats the first entry of the LUN list below.
  EXPECT_EQ("1", flat.field("Lun"));
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), flat.all("lunnumber"));
  // Numbers and hosts belong together by position: LUN 1 goes to web01 and LUN 3 to esx01.
  EXPECT_EQ((std::vector<std::string>{"\\Hosts\\Web\\web01", "\\Hosts\\esx01"}), flat.all("hostname"));
  EXPECT_FALSE(flat.field("NotSuccessMsg"));
}

TEST(Objects, UnpresentedDiskHasAnEmptyLun) {
  Lab lab;
  std::string id = lab.id_of("Lisbon", "virtualdisk", "\\Virtual Disks\\Lab\\test01\\ACTIVE");
  TableAnswer flat = lab.table(bridge_request(
      "3.2", "getproperties",
      {{"scellid", lab.system_id("Lisbon")}, {"objectid", id}, {"objecttype", "virtualdisk"}}));
  // Without a presentation the Lun field stays, with an empty value, while the lunnumber entries
  // are gone altogether.
  EXPECT_EQ("", flat.field("Lun"));
  EXPECT_TRUE(flat.all("lunnumber").empty());
}

TEST(Objects, DrGroupNamesTheOtherSystemFirstOnBothSides) {
  Lab lab;
  // One end of the replication: the system asked, its partner and the mode the system should
  // report for itself.
  struct Side {
    const char* system;
    const char* other;
    const char* mode;
  };
  for (const Side& side : {Side{"Lisbon", "Porto", "source"}, Side{"Porto", "Lisbon", "destination"}}) {
    std::string id = lab.id_of(side.system, "drmgroup", "\\Data Replication\\drg_db01");
    ASSERT_FALSE(id.empty()) << side.system;
    TableAnswer flat = lab.table(bridge_request(
        "3.2", "getproperties",
        {{"scellid", lab.system_id(side.system)}, {"objectid", id}, {"objecttype", "drmgroup"}}));
    // The lookup by name returns the first match, so this holds only while the partner's scellid
    // stands ahead of any other scellid in the answer.
    EXPECT_EQ(lab.system_id(side.other), flat.field("scellid")) << side.system;
    EXPECT_EQ(side.other, flat.field("scellname"));
    EXPECT_EQ(side.mode, flat.field("drmmode"));
    // The group's own name comes first, then the one member disk.
    EXPECT_EQ((std::vector<std::string>{"\\Data Replication\\drg_db01", "\\Virtual Disks\\db01\\ACTIVE"}),
              flat.all("objectname"));
    BridgeAnswer group = lab.properties(side.system, "drmgroup", id);
    // Only the presence of these fields is required, whatever their values, on the source and on
    // the destination alike.
    for (const char* name :
         {"accessmode", "drcomments", "writemode", "suspendstate", "failsafe", "drmlogsize",
          "linkdownautosuspend", "linkversion", "logdiskdiskgroupname", "remotelogdiskdiskgroupname"}) {
      EXPECT_TRUE(group.value(0, name)) << name;
    }
    // The member disk has the same path on both systems, so one name finds the local disk and,
    // further down, its counterpart.
    std::string member = lab.id_of(side.system, "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE");
    BridgeAnswer disk = lab.properties(side.system, "virtualdisk", member);
    EXPECT_EQ(side.mode, disk.value(0, "drmmode"));
    // The disk must point across to the partner system and to the id its twin has there, seen from
    // either side.
    EXPECT_EQ(lab.system_id(side.other), disk.value(0, "remotescellid"));
    EXPECT_EQ(lab.id_of(side.other, "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE"),
              disk.value(0, "remotevirtualdiskid"));
  }
}

TEST(Objects, DiskGroupPropertiesForTheCapture) {
  Lab lab;
  std::string id = lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive");
  BridgeAnswer group = lab.properties("Lisbon", "diskgroup", id);
  // Numbers come back as text, so they are compared as strings.
  EXPECT_EQ("8", group.value(0, "totaldisks"));
  EXPECT_EQ("none", group.value(0, "requestedsparepolicy"));
  EXPECT_EQ("nearonline", group.value(0, "diskdrivetype"));
  EXPECT_EQ("90", group.value(0, "occupancyalarmlevel"));
  EXPECT_EQ("Backups and test data", group.value(0, "comments"));
}

TEST(Objects, UnknownIdsAndTypesAreRefusedInTheRequestsDialect) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  // Lab::table fails the test on text it cannot read, so a refusal must keep the normal form of an
  // object answer and carry the failure in its fields.
  TableAnswer object = lab.table(object_request("Get", "Storage", {{"ID", "1234"}, {"ElementID", lisbon}}));
  EXPECT_TRUE(object.field("NotSuccessMsg"));
  EXPECT_TRUE(object.field("MessageNum"));
  TableAnswer unknown_type = lab.table(object_request("Get", "Gizmo", {{"ID", ""}, {"ElementID", lisbon}}));
  EXPECT_TRUE(unknown_type.field("NotSuccessMsg"));
  // Reads the raw text because the bridge reader does not keep the nsatrace element.
  std::string text = lab.ask(bridge_request(
      "4.00", "getproperties", {{"scellid", lisbon}, {"objectid", "1234"}, {"objecttype", "virtualdisk"}}));
  EXPECT_NE(std::string::npos, text.find("<nsatrace><entry><level>1</level><text>in getproperties of "
                                         "virtualdisk</text></entry></nsatrace>"));
  BridgeAnswer bridge = lab.properties("Lisbon", "virtualdisk", "1234");
  EXPECT_NE("0", bridge.status);
  // Header and body must report the same status code, and a refusal carries no object.
  EXPECT_EQ(bridge.status, bridge.header_status);
  EXPECT_TRUE(bridge.objects.empty());
  // A version 3.2 request is refused in the flat dialect, with NotSuccessMsg, unlike the 4.00
  // request above it.
  TableAnswer flat = lab.table(bridge_request(
      "3.2", "getproperties", {{"scellid", lisbon}, {"objectid", "1234"}, {"objecttype", "drmgroup"}}));
  EXPECT_TRUE(flat.field("NotSuccessMsg"));
  EXPECT_FALSE(flat.field("SuccessMsg"));
}

TEST(Lists, FlatListKeepsEachObjectInItsOwnGroup) {
  Lab lab;
  TableAnswer flat = lab.table(
      bridge_request("3.2", "getobjectlist", {{"scellid", lab.system_id("Lisbon")}, {"objecttype", "host"}}));
  // Order goes by the full path in bytes: 'W' is 87 and 'a' is 97, so the host in the Web folder
  // comes before aix01.
  EXPECT_EQ(
      (std::vector<std::string>{"\\Hosts\\Web\\web01", "\\Hosts\\aix01", "\\Hosts\\db01", "\\Hosts\\esx01"}),
      flat.all("objectname"));
}

TEST(Objects, EventMonitorAndWorldWideNameLists) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  for (const char* type : {"Monitor", "DiskEvents", "ManagementEvents", "WorldWideNames"}) {
    TableAnswer list = lab.table(object_request("Get", type, {{"ID", ""}, {"ElementID", lisbon}}));
    ASSERT_FALSE(list.objects.empty()) << type;
    // Takes the first list entry, asks for it by its id, and expects the same name back.
    TableAnswer one =
        lab.table(object_request("Get", type, {{"ID", list.objects[0][1].value}, {"ElementID", lisbon}}));
    EXPECT_EQ(list.objects[0][0].value, one.field("Name")) << type;
  }
}

}  // namespace
}  // namespace simtest
