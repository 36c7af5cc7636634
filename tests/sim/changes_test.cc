// Creating, changing and deleting objects: the model changes, and a real array's refusals come back.
#include <gtest/gtest.h>

#include "lab.h"

namespace simtest {
namespace {

// Every test starts from a newly built Lab, so changes made in one cannot reach another. Requests
// go through the change, table and bridge calls; the outcome is then checked by looking objects up
// by path and reading their properties, or by comparing the whole saved state. Ids are looked up
// by path in the running Lab before a request needs them. A change hands back its failure text,
// and an empty text means it succeeded.
constexpr const char* kDb01 = "\\Virtual Disks\\db01\\ACTIVE";
constexpr const char* kWeb01 = "\\Virtual Disks\\web01\\ACTIVE";

// Looks a disk up by its full path, which ends in \ACTIVE for a virtual disk. A path that matches
// nothing gives an empty id, so a test that sends the id on should assert it first, or a failed
// lookup could pass for a refusal by the model.
std::string vdisk_id(Lab& lab, const std::string& name, const std::string& system = "Lisbon") {
  return lab.id_of(system, "virtualdisk", name);
}

// Sends the settings in the words of the request and reads them back in the words of the bridge,
// which differ: MIRROR returns as vraid1, Off as disable, YES as enable and B_BOTH as
// b_failover_failback. Both vocabularies have to stay in step with the model.
TEST(Create, VirtualDiskAppearsWithItsSettingsInBothInterfaces) {
  Lab lab;
  std::string folder = lab.id_of("Lisbon", "folder", "\\Virtual Disks\\Lab\\");
  std::string group = lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive");
  EXPECT_EQ("", lab.change("Create", "Storage",
                           {{"WriteProtect", "YES"},
                            {"RedundType", "MIRROR"},
                            {"ReadCache", "Off"},
                            {"PrefPath", "B_BOTH"},
                            {"MirID", "77"},
                            {"lunwwn", "6005-08b4-0001-0002-0003-0004-0005-0006"},
                            {"GroupID", group},
                            {"FolderID", folder},
                            {"Name", "new01"},
                            {"creationmode", "synchronous"},
                            {"Size", "4"},
                            {"comments", "made here"}}));
  // The disk was created with only the name new01; the rest of this path comes from FolderID. If
  // the folder were ignored, the lookup would fail here and the checks below would have no disk to
  // read.
  std::string id = vdisk_id(lab, "\\Virtual Disks\\Lab\\new01\\ACTIVE");
  ASSERT_FALSE(id.empty());
  TableAnswer storage =
      lab.table(object_request("Get", "Storage", {{"ID", ""}, {"ElementID", lab.system_id("Lisbon")}}));
  bool listed = false;
  // The id is compared by position, as the second field of each listed object. A field added ahead
  // of it in the answer would make this search miss a disk that is there.
  for (const auto& object : storage.objects)
    listed = listed || object[1].value == id;
  EXPECT_TRUE(listed);
  // The second interface is asked for the same id that the table listing was searched for, so both
  // must show one and the same object.
  BridgeAnswer disk = lab.properties("Lisbon", "virtualdisk", id);
  EXPECT_EQ("\\Disk Groups\\Archive", disk.value(0, "diskgroupname"));
  EXPECT_EQ("4", disk.value(0, "requestedcapacity"));
  EXPECT_EQ("vraid1", disk.value(0, "redundancy"));
  EXPECT_EQ("disable", disk.value(0, "readcache"));
  EXPECT_EQ("enable", disk.value(0, "writeprotect"));
  EXPECT_EQ("b_failover_failback", disk.value(0, "preferredpath"));
  // MirID is the request's name for what the bridge reports as osunitid. On a storage system the
  // same request name sets Console_LUN_ID instead, as the initialization test shows.
  EXPECT_EQ("77", disk.value(0, "osunitid"));
  EXPECT_EQ("made here", disk.value(0, "comments"));
  // World wide LUN names keep one written form, so a captured SET VDISK line replays unchanged.
  EXPECT_EQ("6005-08B4-0001-0002-0003-0004-0005-0006", disk.value(0, "wwlunid"));
  // A LUN name given at creation replaces only the visible name and leaves the disk's own
  // identifier alone. Without one the two are equal, which the next test checks.
  EXPECT_NE(disk.value(0, "wwlunid"), disk.value(0, "objecthexuid"));
}

// Gives only a name and a size, so each property read below is a default of the model. Changing a
// default there means changing it here.
TEST(Create, DiskWithoutGroupGoesToTheDefaultGroupWithDefaults) {
  Lab lab;
  ASSERT_EQ("", lab.change("Create", "Storage", {{"Name", "plain"}, {"Size", "1"}}));
  BridgeAnswer disk =
      lab.properties("Lisbon", "virtualdisk", vdisk_id(lab, "\\Virtual Disks\\plain\\ACTIVE"));
  EXPECT_EQ("\\Disk Groups\\Default Disk Group", disk.value(0, "diskgroupname"));
  EXPECT_EQ("writeback", disk.value(0, "writecache"));
  EXPECT_EQ("mirrored", disk.value(0, "mirrorcache"));
  EXPECT_EQ("no_preference", disk.value(0, "preferredpath"));
  EXPECT_EQ(disk.value(0, "objecthexuid"), disk.value(0, "wwlunid"));
}

// Checks two rules at once: how the host mode is reported, and in what order and letter case the
// ports come back. Mode 0 is reported as UNKNOWN, a keyword as itself, and the hexadecimal digits
// of a custom mask in upper case.
TEST(Create, HostKeepsPortsInTypedOrderAndReportsAKeywordMode) {
  struct Case {
    const char* mode;
    const char* reported;
  };
  const Case cases[] = {
      {"0", "UNKNOWN"}, {"LINUX", "LINUX"}, {"CUSTOM=00000000-0000000f", "CUSTOM=00000000-0000000F"}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case needs its own Lab because all of them register the same two adapters. In a shared
    // one the second host would be refused, since an adapter can belong to one host only.
    Lab lab;
    std::string name = "h" + std::to_string(++n);
    // The program pushes every adapter to the front: the last typed comes first on the wire.
    ASSERT_EQ("", lab.change("Create", "StorageClient",
                             {{"StorageClientAdapterID", "5000-1fe1-0099-0002"},
                              {"StorageClientAdapterID", "5000-1fe1-0099-0001"},
                              {"StorageClientMode", c.mode},
                              {"Name", name}}));
    std::string id = lab.id_of("Lisbon", "host", "\\Hosts\\" + name);
    TableAnswer host = lab.table(
        object_request("Get", "StorageClient", {{"ID", id}, {"ElementID", lab.system_id("Lisbon")}}));
    EXPECT_EQ(c.reported, host.field("Operating_system"));
    // Sent as 0002 then 0001 in lower case, the adapters must come back as 0001 then 0002 in upper
    // case. The model therefore reverses the order of arrival; sorting would give the same result
    // for these two values.
    EXPECT_EQ((std::vector<std::string>{"5000-1FE1-0099-0001", "5000-1FE1-0099-0002"}), host.all("Port"));
  }
}

// Shows how paths are put together for objects that hang below others. LUN 7 on \Hosts\db01
// becomes \Hosts\db01\7, and a folder's path is its parent's path plus its name and a closing
// backslash.
TEST(Create, LunFolderAndDiskGroup) {
  Lab lab;
  std::string host = lab.id_of("Lisbon", "host", "\\Hosts\\db01");
  std::string disk = vdisk_id(lab, "\\Virtual Disks\\Lab\\test01\\ACTIVE");
  ASSERT_EQ("", lab.change("Create", "PresentedUnit",
                           {{"LUN", "7"}, {"StorageClientID", host}, {"StorageID", disk}}));
  EXPECT_FALSE(lab.id_of("Lisbon", "presentedunit", "\\Hosts\\db01\\7").empty());
  std::string parent = lab.id_of("Lisbon", "folder", "\\Hosts\\");
  // For a new folder the ID property names the parent, not the folder being made. In Set and
  // Delete requests the same property names the object itself.
  ASSERT_EQ("",
            lab.change("Create", "Folder", {{"Name", "Lab"}, {"ID", parent}, {"comments", "test hosts"}}));
  EXPECT_FALSE(lab.id_of("Lisbon", "folder", "\\Hosts\\Lab\\").empty());
}

TEST(Create, DiskGroupTakesUngroupedDisksOfItsType) {
  Lab lab;
  // Captured ADD DISK_GROUP lines carry the \Disk Groups\ folder.
  std::string folder = lab.id_of("Lisbon", "folder", "\\Disk Groups\\");
  // Four disks are refused although four online disks are ungrouped, so the refusal is not for
  // want of disks. The next request asks for eight and fails on the supply instead.
  EXPECT_NE(
      "", lab.change("Create", "DiskGroup", {{"Name", "Small"}, {"FolderID", folder}, {"DeviceCount", "4"}}));
  EXPECT_NE("",
            lab.change("Create", "DiskGroup", {{"Name", "Fast"}, {"FolderID", folder}, {"DeviceCount", "8"}}))
      << "only 4 online disks are ungrouped";
  // Emptying the Archive group frees its 8 near-online disks.
  ASSERT_EQ("",
            lab.change("Delete", "Storage", {{"ID", vdisk_id(lab, "\\Virtual Disks\\Lab\\test01\\ACTIVE")}}));
  // The order matters: a disk group that still holds a virtual disk cannot be deleted, so test01
  // has to go first. Only after this step are there enough near-online disks for the group created
  // next.
  ASSERT_EQ("", lab.change("Delete", "DiskGroup",
                           {{"ID", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive")}}));
  ASSERT_EQ("", lab.change("Create", "DiskGroup",
                           {{"Name", "Near"},
                            {"FolderID", folder},
                            {"DeviceCount", "8"},
                            {"diskgrpdisktype", "Near-Online"},
                            {"SparePolicy", "Double"},
                            {"occupancyalarmlevel", "70"}}));
  std::string id = lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Near");
  BridgeAnswer group = lab.properties("Lisbon", "diskgroup", id);
  // All eight freed disks must have been taken. The type and spare policy are sent as Near-Online
  // and Double but read back as nearonline and double.
  EXPECT_EQ("8", group.value(0, "totaldisks"));
  EXPECT_EQ("nearonline", group.value(0, "diskdrivetype"));
  EXPECT_EQ("double", group.value(0, "requestedsparepolicy"));
  EXPECT_EQ("70", group.value(0, "occupancyalarmlevel"));
}

// Each refusal leaves the model exactly as it was.
TEST(Refusals, ARealArraysRefusalsComeBackAsFailureTexts) {
  // One row per refusal. The text in what takes no part in the request; it only labels a failing
  // row in the test output.
  struct Case {
    const char* what;
    const char* operation;
    const char* type;
    // A function instead of a ready list, because many rows need ids that exist only once the Lab
    // for that row has been built. The lambdas capture nothing, which is what lets them convert to
    // this plain function pointer.
    Pairs (*properties)(Lab&);
  };
  static const Case cases[] = {
      {"duplicate virtual disk", "Create", "Storage",
       [](Lab&) {
         return Pairs{{"Name", "db01"}, {"Size", "1"}};
       }},
      {"unknown disk group", "Create", "Storage",
       [](Lab&) {
         return Pairs{{"Name", "x"}, {"Size", "1"}, {"GroupID", "4708100000000000000000000000000000009999"}};
       }},
      {"not enough capacity", "Create", "Storage",
       [](Lab&) {
         // 65535 is the largest size the container command line lets through, so the row asks for
         // a size a user could really type and leaves the refusal to the group's free space.
         return Pairs{{"Name", "huge"}, {"Size", "65535"}};
       }},
      {"size zero", "Create", "Storage",
       [](Lab&) {
         return Pairs{{"Name", "zero"}, {"Size", "0"}};
       }},
      {"unknown property", "Create", "Storage",
       [](Lab&) {
         // Name and size would do for a new disk, as the test with the default group shows. The
         // extra property alone has to cause the refusal; it must not be dropped silently.
         return Pairs{{"Name", "x"}, {"Size", "1"}, {"Colour", "red"}};
       }},
      {"duplicate host", "Create", "StorageClient",
       [](Lab&) {
         return Pairs{{"Name", "db01"}, {"StorageClientMode", "0"}};
       }},
      {"unknown host mode", "Create", "StorageClient",
       [](Lab&) {
         return Pairs{{"Name", "h"}, {"StorageClientMode", "BEOS"}};
       }},
      {"custom mask over 64 bits", "Create", "StorageClient",
       [](Lab&) {
         // A one followed by sixteen hexadecimal zeros is 2 to the power of 64, the first value
         // that no longer fits in 64 bits. A parser that let it wrap would end up with a mask of
         // zero and accept it.
         return Pairs{{"Name", "h"}, {"StorageClientMode", "CUSTOM=1-0000000000000000"}};
       }},
      {"adapter of another host", "Create", "StorageClient",
       [](Lab&) {
         return Pairs{
             {"Name", "h"}, {"StorageClientMode", "0"}, {"StorageClientAdapterID", "5000-1FE1-0015-0A60"}};
       }},
      {"LUN number used on the host", "Create", "PresentedUnit",
       [](Lab& lab) {
         // The host already has a unit at LUN 1, while test01 is a different disk, so only the
         // number clashes. LUN 7 with the same host and disk is accepted in an earlier test.
         return Pairs{
             {"LUN", "1"},
             {"StorageClientID", lab.id_of("Lisbon", "host", "\\Hosts\\db01")},
             {"StorageID", lab.id_of("Lisbon", "virtualdisk", "\\Virtual Disks\\Lab\\test01\\ACTIVE")}};
       }},
      {"unknown host", "Create", "PresentedUnit",
       [](Lab& lab) {
         return Pairs{{"LUN", "9"},
                      {"StorageClientID", "48"},
                      {"StorageID", lab.id_of("Lisbon", "virtualdisk", kWeb01)}};
       }},
      {"non-empty disk group", "Delete", "DiskGroup",
       [](Lab& lab) {
         // The virtual disk test01 lives in this group. Once that disk is deleted the same request
         // succeeds, as the test that creates the Near group shows.
         return Pairs{{"ID", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive")}};
       }},
      {"non-empty folder", "Delete", "Folder",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "folder", "\\Virtual Disks\\Lab\\")}};
       }},
      {"root folder", "Delete", "Folder",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "folder", "\\Hosts\\")}};
       }},
      {"host with presentations", "Delete", "StorageClient",
       [](Lab& lab) {
         // A host with units is refused, whereas deleting a virtual disk removes its units along
         // with it. The two directions are deliberately not alike.
         return Pairs{{"ID", lab.id_of("Lisbon", "host", "\\Hosts\\db01")}};
       }},
      {"DR member", "Delete", "Storage",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "virtualdisk", kDb01)}, {"deletionmode", "asynchronous"}};
       }},
      {"disk with snapshots", "Delete", "Storage",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "virtualdisk", kWeb01)}, {"deletionmode", "asynchronous"}};
       }},
      {"shrinking a disk", "Set", "Storage",
       [](Lab& lab) {
         // web01 has 10 GB, so 2 would shrink it. Growing it to 12 is accepted in the settings
         // test.
         return Pairs{{"ID", lab.id_of("Lisbon", "virtualdisk", kWeb01)}, {"Size", "2"}};
       }},
      {"rename onto another disk", "Set", "Storage",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "virtualdisk", kWeb01)}, {"Name", "db01"}};
       }},
      {"deleting an absent port", "Set", "StorageClient",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "host", "\\Hosts\\db01")},
                      {"StorageClientAdapterID", "5000-1FE1-0000-0000"},
                      {"Operation", "deleteAdapterID"}};
       }},
      {"occupancy alarm 101", "Set", "DiskGroup",
       [](Lab& lab) {
         return Pairs{{"ID", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive")},
                      {"occupancyalarmlevel", "101"}};
       }},
      {"more disks than ungrouped", "Set", "DiskGroup",
       [](Lab& lab) {
         // Five is one more than the four online disks left ungrouped, so this row sits right at
         // the edge. Ungrouping another disk in the Lab would make the request valid and break the
         // row.
         return Pairs{{"ID", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Default Disk Group")},
                      {"AddDiskCount", "5"}};
       }},
      {"folder below Disk Groups", "Create", "Folder",
       [](Lab& lab) {
         return Pairs{{"Name", "x"}, {"ID", lab.id_of("Lisbon", "folder", "\\Disk Groups\\")}};
       }},
      {"markup in a value", "Create", "StorageClient",
       [](Lab&) {
         return Pairs{{"Name", "h"}, {"StorageClientMode", "0"}, {"StorageClientIP", "1.2.3.4&lt;"}};
       }},
  };
  for (const Case& c : cases) {
    Lab lab;
    // The properties are worked out before the state is saved, so the lookups lie outside the span
    // that is compared and only the refused change can account for a difference.
    Pairs properties = c.properties(lab);
    std::string before = sim::save_state(lab.manager());
    std::string failure = lab.change(c.operation, c.type, properties);
    EXPECT_NE("", failure) << c.what;
    // A non-empty text alone is not enough: one that contains this word does not count as a
    // refusal and fails the row as well.
    EXPECT_EQ(std::string::npos, failure.find("neither")) << c.what;
    // Comparing the entire saved text catches a change that was refused halfway, such as disks
    // already taken from a group or an object already added, without naming the fields that might
    // be affected.
    EXPECT_EQ(before, sim::save_state(lab.manager())) << c.what;
  }
}

// A refusal names a disk as its users know it, by its label, not by its id.
TEST(Refusals, ADiskOutsideTheGroupIsNamedByItsLabel) {
  Lab lab;
  std::string ungrouped = lab.id_of("Lisbon", "disk", "\\Disk Groups\\Ungrouped Disks\\Disk 025");
  // Makes sure the disk was found, so that the message below is about a real disk in the wrong
  // group and not about an id that matches nothing.
  ASSERT_FALSE(ungrouped.empty());
  EXPECT_EQ("Disk 025 is not in this disk group",
            lab.change("Set", "DiskGroup",
                       {{"ID", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive")},
                        {"DeleteDiskID", ungrouped}}));
}

// A change that names its object and nothing to change is refused on both interfaces, and changes nothing.
TEST(Refusals, AChangeWithNothingToChangeIsRefusedOnBothInterfaces) {
  Lab lab;
  const std::string lisbon = lab.system_id("Lisbon");
  const std::string before = sim::save_state(lab.manager());
  const std::string cabinet = lab.id_of("Lisbon", "cabinet", "\\Hardware\\Rack 1");
  // Pairs the type name used in the request with the id of an existing object of that kind. The
  // name need not match the one used for the lookup: a cabinet is changed as monitor.
  struct ObjectCase {
    const char* type;
    std::string id;
  };
  const ObjectCase object_cases[] = {
      {"monitor", cabinet},
      {"Storage", vdisk_id(lab, kWeb01)},
      {"DiskGroup", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Archive")},
      {"Folder", lab.id_of("Lisbon", "folder", "\\Virtual Disks\\Lab\\")},
      {"Element", lisbon}};
  for (const ObjectCase& c : object_cases) {
    Pairs front = {{"ID", c.id}};
    // For Element the object is the storage system itself, so its ID already says which system is
    // meant. The other types need ElementID to name the system they belong to.
    if (std::string(c.type) != "Element") front.emplace_back("ElementID", lisbon);
    // The answer is read as a table instead of through change, because the message number and the
    // absence of a success message have to be checked too, not just the failure text.
    TableAnswer answer = lab.table(object_request("Set", c.type, front));
    EXPECT_EQ("No property to change was given", answer.field("NotSuccessMsg")) << c.type;
    EXPECT_EQ("600007", answer.field("MessageNum")) << c.type;
    EXPECT_FALSE(answer.field("SuccessMsg")) << c.type;
  }
  struct BridgeCase {
    const char* type;
    std::string id;
  };
  // These go through the bridge, which carries the same number and text as status and description.
  // The virtual disk appears in both lists, so one object is refused on either path.
  const BridgeCase bridge_cases[] = {
      {"drmgroup", lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01")},
      {"disk", lab.list("Lisbon", "disk").value(0, "objectid").value()},
      {"virtualdisk", vdisk_id(lab, kWeb01)}};
  for (const BridgeCase& c : bridge_cases) {
    ASSERT_FALSE(c.id.empty()) << c.type;
    BridgeAnswer answer = lab.bridge(bridge_request(
        "4.00", "setproperties", {{"scellid", lisbon}, {"objectid", c.id}, {"objecttype", c.type}}));
    EXPECT_EQ("600007", answer.status) << c.type;
    EXPECT_EQ("No property to change was given", answer.description) << c.type;
  }
  // One comparison after both loops covers all eight requests. If it fails, the request at fault
  // has to be found by comparing inside the loops.
  EXPECT_EQ(before, sim::save_state(lab.manager()));
}

TEST(Refusals, UninitializedSystemRefusesChanges) {
  Lab lab;
  // The fourth argument picks the system to change; the calls without it work on Lisbon's objects.
  // The text is searched for its reason, since a refusal for some other cause would also be
  // non-empty.
  std::string failure = lab.change("Create", "Storage", {{"Name", "x"}, {"Size", "1"}}, "");
  EXPECT_NE(std::string::npos, failure.find("not initialized"));
}

// Create on an Element makes no new system: it initializes one that is already there, names it and
// fills it with its first objects. The id is therefore looked up beforehand and must be unchanged
// afterwards.
TEST(Initialize, CreateElementMakesTheDefaultGroupFoldersAndControllers) {
  Lab lab;
  std::string id = lab.system_id("");
  ASSERT_EQ("", lab.change("Create", "Element",
                           {{"ID", id},
                            {"Name", "Faro"},
                            {"DeviceCount", "10"},
                            {"SparePolicy", "Double"},
                            {"MirID", "5"},
                            {"comments", "new site"}}));
  EXPECT_EQ(id, lab.system_id("Faro"));
  BridgeAnswer groups = lab.list("Faro", "diskgroup");
  // Asserted, not just expected, because the lines below read the first group and would have
  // nothing to read from an empty list.
  ASSERT_EQ(1u, groups.objects.size());
  EXPECT_EQ("\\Disk Groups\\Default Disk Group", groups.value(0, "objectname"));
  BridgeAnswer group = lab.properties("Faro", "diskgroup", groups.value(0, "objectid").value());
  EXPECT_EQ("10", group.value(0, "totaldisks"));
  EXPECT_EQ("double", group.value(0, "requestedsparepolicy"));
  for (const char* root : {"\\Virtual Disks\\", "\\Hosts\\", "\\Disk Groups\\"}) {
    EXPECT_FALSE(lab.id_of("Faro", "folder", root).empty()) << root;
  }
  EXPECT_EQ(2u, lab.list("Faro", "controller").objects.size());
  TableAnswer system = lab.table(object_request("Get", "Element", {{"ID", id}}));
  EXPECT_EQ("5", system.field("Console_LUN_ID"));
  EXPECT_EQ("new site", system.field("Comments"));
  // Initializing works once per system. The same id with a fresh name is still refused, because it
  // now belongs to Faro.
  EXPECT_NE("", lab.change("Create", "Element", {{"ID", id}, {"Name", "Again"}}));
}

// Both refusals use the same uninitialized system. Ten disks are accepted in the test above and
// thirteen are not; Porto is already the name of another system.
TEST(Initialize, TooManyDisksOrATakenNameIsRefused) {
  Lab lab;
  std::string id = lab.system_id("");
  EXPECT_NE("", lab.change("Create", "Element", {{"ID", id}, {"Name", "Faro"}, {"DeviceCount", "13"}}));
  EXPECT_NE("", lab.change("Create", "Element", {{"ID", id}, {"Name", "Porto"}}));
  // Checked after both attempts, so a system that took its name before its disk count was refused
  // would be noticed.
  EXPECT_EQ("", lab.system_id("Faro"));
}

// Deleting a system works only once no DR group links it to another one. The steps therefore run
// as refusal, removal of the group, then the same delete again, this time with success.
TEST(Delete, SystemBecomesUninitializedAgain) {
  Lab lab;
  std::string porto = lab.system_id("Porto");
  EXPECT_NE("", lab.change("Delete", "Element", {{"ID", porto}})) << "a DR group still ties it to Lisbon";
  std::string lisbon = lab.system_id("Lisbon");
  std::string group = lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01");
  // A bridge request of version 3.2 is read through table and checked for SuccessMsg, while those
  // of version 4.00 are read through bridge with a status and description. The version and the
  // reader have to be chosen together.
  TableAnswer deleted = lab.table(bridge_request(
      "3.2", "deleteobject", {{"scellid", lisbon}, {"objectid", group}, {"objecttype", "drmgroup"}}));
  ASSERT_TRUE(deleted.field("SuccessMsg"));
  ASSERT_EQ("", lab.change("Delete", "Element", {{"ID", porto}}));
  BridgeAnswer systems = lab.bridge(
      bridge_request("4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}}));
  // Porto is not dropped from the list but stays as an uninitialized entry. The Lab starts with
  // one such system, so one plus Porto makes two.
  int uninitialized = 0;
  for (std::size_t i = 0; i < systems.objects.size(); ++i) {
    uninitialized += systems.value(i, "objectname") == "Uninitialized Storage System" ? 1 : 0;
  }
  EXPECT_EQ(2, uninitialized);
}

// Ids survive a rename, and the paths of everything below the renamed object change with it. Each
// step renames one kind of parent and looks up a child under the new path: a snapshot, a disk in a
// folder, a LUN and a disk's group name.
TEST(Set, RenamesFollowThroughNames) {
  Lab lab;
  std::string web = vdisk_id(lab, kWeb01);
  ASSERT_EQ("", lab.change("Set", "Storage", {{"ID", web}, {"Name", "www"}}));
  EXPECT_EQ(web, vdisk_id(lab, "\\Virtual Disks\\www\\ACTIVE"));
  EXPECT_FALSE(lab.id_of("Lisbon", "snapshot", "\\Virtual Disks\\www\\snap01").empty());
  std::string folder = lab.id_of("Lisbon", "folder", "\\Virtual Disks\\Lab\\");
  ASSERT_EQ("", lab.change("Set", "Folder", {{"ID", folder}, {"Name", "Test"}}));
  EXPECT_FALSE(vdisk_id(lab, "\\Virtual Disks\\Test\\test01\\ACTIVE").empty());
  std::string host = lab.id_of("Lisbon", "host", "\\Hosts\\db01");
  ASSERT_EQ("", lab.change("Set", "StorageClient", {{"ID", host}, {"Name", "db02"}}));
  EXPECT_FALSE(lab.id_of("Lisbon", "presentedunit", "\\Hosts\\db02\\1").empty());
  std::string group = lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Default Disk Group");
  ASSERT_EQ("", lab.change("Set", "DiskGroup", {{"ID", group}, {"Name", "Main"}}));
  // The disk itself was not touched by the group's rename. Its group name must therefore follow
  // from the link to the group and not be a copy made when the disk was created.
  BridgeAnswer disk = lab.properties("Lisbon", "virtualdisk", web);
  EXPECT_EQ("\\Disk Groups\\Main", disk.value(0, "diskgroupname"));
}

TEST(Set, VirtualDiskSettingsAndPorts) {
  Lab lab;
  std::string web = vdisk_id(lab, kWeb01);
  ASSERT_EQ("", lab.change("Set", "Storage",
                           {{"ID", web}, {"writecache", "writeback"}, {"mirrorcache", "notmirrored"}}));
  // Twelve is above the disk's present 10 GB, so this is a growth; a smaller value would be
  // refused.
  ASSERT_EQ("", lab.change("Set", "Storage", {{"ID", web}, {"Size", "12"}}));
  ASSERT_EQ("", lab.change("Set", "Storage", {{"ID", web}, {"PrefPath", "NO_PREFERENCE"}}));
  BridgeAnswer disk = lab.properties("Lisbon", "virtualdisk", web);
  EXPECT_EQ("notmirrored", disk.value(0, "mirrorcache"));
  EXPECT_EQ("12", disk.value(0, "requestedcapacity"));
  EXPECT_EQ("no_preference", disk.value(0, "preferredpath"));
  std::string host = lab.id_of("Lisbon", "host", "\\Hosts\\esx01");
  std::string lisbon = lab.system_id("Lisbon");
  // The port is added in lower case and must be listed in upper case. Adding 0C21 and then
  // deleting 0C20 has to leave exactly 0C21, so an add that replaced the list or a delete that
  // emptied it would show up.
  ASSERT_EQ("", lab.change("Set", "StorageClient",
                           {{"ID", host},
                            {"StorageClientAdapterID", "5000-1fe1-0015-0c21"},
                            {"Operation", "addAdapterID"}}));
  ASSERT_EQ("", lab.change("Set", "StorageClient",
                           {{"ID", host},
                            {"StorageClientAdapterID", "5000-1FE1-0015-0C20"},
                            {"Operation", "deleteAdapterID"}}));
  TableAnswer after =
      lab.table(object_request("Get", "StorageClient", {{"ID", host}, {"ElementID", lisbon}}));
  EXPECT_EQ((std::vector<std::string>{"5000-1FE1-0015-0C21"}), after.all("Port"));
}

TEST(Delete, VirtualDiskTakesItsPresentationsAlong) {
  Lab lab;
  std::string test = vdisk_id(lab, "\\Virtual Disks\\Lab\\test01\\ACTIVE");
  std::string host = lab.id_of("Lisbon", "host", "\\Hosts\\esx01");
  // Gives test01 a unit on a host first, so that the delete has something to take along.
  ASSERT_EQ("", lab.change("Create", "PresentedUnit",
                           {{"LUN", "4"}, {"StorageClientID", host}, {"StorageID", test}}));
  ASSERT_EQ("", lab.change("Delete", "Storage", {{"ID", test}, {"deletionmode", "synchronous"}}));
  EXPECT_EQ("", vdisk_id(lab, "\\Virtual Disks\\Lab\\test01\\ACTIVE"));
  EXPECT_EQ("", lab.id_of("Lisbon", "presentedunit", "\\Hosts\\esx01\\4"));
  std::string lab_folder = lab.id_of("Lisbon", "folder", "\\Virtual Disks\\Lab\\");
  // Succeeds only if the folder is really empty. While test01 was in it the same request was
  // refused, so this also shows that the disk left its folder.
  EXPECT_EQ("", lab.change("Delete", "Folder", {{"ID", lab_folder}}));
}

// Follows ids through the kinds of copy. A snapshot sits below its source's path, a clone is a
// disk of its own, and attaching a container turns that container into the new disk.
TEST(Copies, SnapshotCloneAndContainerAttach) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  std::string web = vdisk_id(lab, kWeb01);
  ASSERT_EQ(
      "", lab.change("Copy", "Snapshot", {{"Name", "snap02"}, {"StorageID", web}, {"spaceefficiency", "1"}}));
  std::string snap = lab.id_of("Lisbon", "snapshot", "\\Virtual Disks\\web01\\snap02");
  ASSERT_FALSE(snap.empty());
  EXPECT_EQ("fully", lab.properties("Lisbon", "snapshot", snap).value(0, "allocationpolicy"));
  ASSERT_EQ("", lab.change("Copy", "Clone",
                           {{"Name", "webcopy"}, {"StorageID", web}, {"creationmode", "asynchronous"}}));
  EXPECT_FALSE(vdisk_id(lab, "\\Virtual Disks\\webcopy\\ACTIVE").empty());
  std::string container = lab.id_of("Lisbon", "container", "\\Virtual Disks\\spare01");
  ASSERT_EQ("", lab.change("Copy", "Clone",
                           {{"Name", "webfill"}, {"StorageID", web}, {"attachcontainerid", container}}));
  // The container's id now belongs to the disk, and the lookup of the old container path must find
  // nothing. The change is one of kind, not a second object beside the first.
  EXPECT_EQ(container, vdisk_id(lab, "\\Virtual Disks\\webfill\\ACTIVE"));
  EXPECT_EQ("", lab.id_of("Lisbon", "container", "\\Virtual Disks\\spare01"));
  // A container can be made from a disk no one uses, and a new one through the bridge.
  std::string test = vdisk_id(lab, "\\Virtual Disks\\Lab\\test01\\ACTIVE");
  ASSERT_EQ("", lab.change("Set", "Storage", {{"ID", test}, {"changeintocontainer", "true"}}));
  // The way back keeps the id as well. Only the path changes, losing its \ACTIVE ending because a
  // container has no such part.
  EXPECT_EQ(test, lab.id_of("Lisbon", "container", "\\Virtual Disks\\Lab\\test01"));
  TableAnswer made = lab.table(
      bridge_request("3.2", "createobject",
                     {{"targetredundancy", "vraid1"},
                      {"objecttype", "container"},
                      {"scellid", lisbon},
                      {"containercapacity", "3"},
                      {"objectid", "0303030303030303030303030303030303030303"},
                      {"diskgroupid", lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Default Disk Group")},
                      {"containermodelid", kAllSystems},
                      {"objectname", "c2"}}));
  EXPECT_TRUE(made.field("SuccessMsg"));
  std::string c2 = lab.id_of("Lisbon", "container", "\\Virtual Disks\\c2");
  BridgeAnswer props = lab.properties("Lisbon", "container", c2);
  EXPECT_EQ("3", props.value(0, "allocatedcapacity"));
  EXPECT_EQ("vraid1", props.value(0, "redundancy"));
}

// A demand-allocated snapshot holds only what has changed on its source since it was taken, and takes only
// that from its group; a fully allocated one, like a container, holds its whole size.
TEST(Copies, SnapshotsReportTheCapacityTheyHold) {
  Lab lab;
  std::string web = vdisk_id(lab, kWeb01);
  const std::string group = lab.id_of("Lisbon", "diskgroup", "\\Disk Groups\\Default Disk Group");
  // Asks the model anew on each call, so the value before and after a snapshot can be compared.
  auto free_gb = [&] {
    return lab.properties("Lisbon", "diskgroup", group).value(0, "availablestoragespace");
  };
  // A snapshot of web01 (10 GB) with the allocation policy, as the bridge reads it.
  auto snapshot = [&](const std::string& name, const char* efficiency) {
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a lambda that returns one.
    EXPECT_EQ("", lab.change("Copy", "Snapshot",
                             {{"Name", name}, {"StorageID", web}, {"spaceefficiency", efficiency}}));
    return lab.properties("Lisbon", "snapshot",
                          lab.id_of("Lisbon", "snapshot", "\\Virtual Disks\\web01\\" + name));
  };
  const auto free_before = free_gb();
  BridgeAnswer demand = snapshot("demand", "0");
  EXPECT_EQ("10", demand.value(0, "requestedcapacity"));
  EXPECT_EQ("0", demand.value(0, "allocatedcapacity"));
  // The demand-allocated snapshot reports a size of 10 GB but holds 0, so the group's free space
  // must not move. The fully allocated one below holds all 10 and must change it.
  EXPECT_EQ(free_before, free_gb());
  BridgeAnswer fully = snapshot("fully", "1");
  EXPECT_EQ("10", fully.value(0, "requestedcapacity"));
  EXPECT_EQ("10", fully.value(0, "allocatedcapacity"));
  EXPECT_NE(free_before, free_gb());
  // What a snapshot holds is kept in the state ("allocated_gb"), and can be no more than its size.
  const std::string snap01 = lab.id_of("Lisbon", "snapshot", "\\Virtual Disks\\web01\\snap01");
  const std::string lisbon = lab.system_id("Lisbon");
  // Set directly in the model to give the snapshot a known amount: 3 lies between nothing and the
  // full size, so neither default could produce it by chance.
  lab.manager().systems.at(lisbon).vdisks.at(snap01).held_gb = 3;
  EXPECT_EQ("3", lab.properties("Lisbon", "snapshot", snap01).value(0, "allocatedcapacity"));
  sim::Manager reloaded;
  std::string error;
  std::string saved = sim::save_state(lab.manager());
  ASSERT_TRUE(sim::load_state(saved, reloaded, error)) << error;
  EXPECT_EQ(3u, reloaded.systems.at(lab.system_id("Lisbon")).vdisks.at(snap01).held_gb);
  // The search relies on the exact spelling of the saved text, including the single space after
  // the colon. The assertion below stops the test if that layout changes, before the replace runs
  // with a position that was not found.
  std::size_t held = saved.find("\"allocated_gb\": 3");
  ASSERT_NE(std::string::npos, held);
  // 11 is one more than the 10 GB of web01, so the loader has to check the held amount against the
  // snapshot's size and not just read the number.
  saved.replace(held, std::string("\"allocated_gb\": 3").size(), "\"allocated_gb\": 11");
  EXPECT_FALSE(sim::load_state(saved, reloaded, error));
}

}  // namespace
}  // namespace simtest
