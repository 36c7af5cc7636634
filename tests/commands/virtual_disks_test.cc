// The virtual disk, snapshot, copy and container actions on the values their lines leave, against a
// scripted server: the whole requests they send, in order, and the whole output they print; and the size
// recorders. Which keyword leaves which property is the grammar's table (tests/shell).

#include "commands/virtual_disks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;
using K = ObjectKind;

// The lists below and the expected requests share these ids. Commands are given names, so an id in
// a request shows that the lookup picked the right entry.
constexpr const char* kDefaultGroupId = "4708100000000000000000000000000000000010";
constexpr const char* kArchiveGroupId = "4708100000000000000000000000000000000011";
constexpr const char* kLabFolderId = "4608100000000000000000000000000000000012";
constexpr const char* kDb01Id = "5608100000000000000000000000000000000013";
constexpr const char* kSpareId = "5608100000000000000000000000000000000014";
// Sent as a container's objectid when the command names no folder.
constexpr const char* kRootFolder = "0303030303030303030303030303030303030303";
// Sent as containermodelid in every container request these tests expect.
constexpr const char* kNoModel = "0000000000000000000000000000000000000000";
constexpr const char* kWwn1 = "6005-08B4-0001-0000-0000-0000-0000-0001";
constexpr const char* kWwn2 = "6005-08B4-0001-0000-0000-0000-0000-0002";

// Folder names end in a backslash and the command gives the whole path. Groups and disks are given
// by the last part of their name.
const std::vector<NamedObject> kFolders = {{"\\Virtual Disks\\", "4608100000000000000000000000000000000001"},
                                           {"\\Virtual Disks\\Lab\\", kLabFolderId}};
const std::vector<NamedObject> kGroups = {{"\\Disk Groups\\Archive", kArchiveGroupId},
                                          {"\\Disk Groups\\Default Disk Group", kDefaultGroupId}};
// One disk is listed with a trailing \ACTIVE and one without. The tests ask for "db01" and
// "spare01", so the lookup has to match a disk in both forms.
const std::vector<NamedObject> kVdisks = {{"\\Virtual Disks\\db01\\ACTIVE", kDb01Id},
                                          {"\\Virtual Disks\\spare01", kSpareId}};

const std::string kNoSize = "\nError: Object size not specified or invalid.";

std::string create_vdisk(const Properties& properties) {
  // Nothing but the system's id is fixed. The ids of a group and a folder, when given, are
  // expected among the properties, ahead of what the command line left.
  return object_request("Create", "Storage", {{"ElementID", kSystemId}}, properties);
}
std::string copy_of_db01(const std::string& type, const Properties& properties) {
  // The disk copied from goes out as StorageID. The type tells the two uses apart: Snapshot for a
  // snapshot and Clone for a full copy.
  return object_request("Copy", type, {{"StorageID", kDb01Id}, {"ElementID", kSystemId}}, properties);
}
std::string create_container(const Properties& properties) {
  // Containers are made by a bridge operation, so the system is named by scellid and not by
  // ElementID. The caller's properties follow these two in the order given.
  Properties all = {{"objecttype", "container"}, {"scellid", kSystemId}};
  all.insert(all.end(), properties.begin(), properties.end());
  return bridge_request("createobject", false, all);
}
std::string on_db01(const std::string& operation, const Properties& properties) {
  // Set and Delete act on the disk itself, so its id goes out as ID, where a copy sends it as
  // StorageID.
  return object_request(operation, "Storage", {{"ID", kDb01Id}, {"ElementID", kSystemId}}, properties);
}
std::string read_db01() {
  // The read a delete makes between the lookup and the Delete, to learn whether the disk is
  // presented.
  return bridge_request("getproperties", false,
                        {{"scellid", kSystemId}, {"objectid", kDb01Id}, {"objecttype", "virtualdisk"}});
}
/// A version 3.2 answer with one virtual disk's properties.
std::string vdisk_properties(const std::string& lun) {
  // The lun value decides what a delete does with the answer: an empty text means not presented
  // and lets it go on, while "1" makes it refuse.
  return soap_fields("<version>3.2</version><objectid>" + std::string(kDb01Id) +
                     "</objectid><objectname>\\Virtual Disks\\db01\\ACTIVE</objectname><Lun>" + lun +
                     "</Lun>");
}

using VdiskAction = ActionTest;

// Without a folder or a group there is nothing to look up, so one request and one reply are the
// whole exchange. The properties must arrive in the order they were left, repeated names included.
TEST_F(VdiskAction, AddSendsThePendingPropertiesWithTheSelectedSystem) {
  const std::vector<Properties> cases = {
      {{"WriteProtect", "YES"},
       {"lunwwn", kWwn1},
       {"RedundType", "MIRROR"},
       {"ReadCache", "On"},
       {"PrefPath", "B_BOTH"},
       {"MirID", "7"},
       {"writecache", "writethrough"},
       {"mirrorcache", "notmirrored"},
       {"comments", "db"},
       {"Size", "10"},
       {"Name", "vd1"},
       {"creationmode", "asynchronous"}},
      // Every world wide LUN name is sent.
      {{"lunwwn", kWwn2},
       {"lunwwn", kWwn1},
       {"Size", "10"},
       {"Name", "vd1"},
       {"creationmode", "synchronous"}},
  };
  for (const Properties& properties : cases) {
    SCOPED_TRACE(properties.front().first);
    sent_.clear();
    next_command();
    area().object_name = "vd1";
    // The action wants the size in the area as well as in the Size property. With the property
    // alone it would take the size as missing.
    area().size_value = 10;
    pend(properties);
    replies_ = {kSuccess};
    EXPECT_FALSE(act(add_vdisk));
    // In the second case both lunwwn values are expected, kWwn2 before kWwn1, so the properties
    // must not be sorted or merged by name.
    EXPECT_EQ(std::vector<std::string>{create_vdisk(properties)}, sent_);
  }
  EXPECT_EQ("", out_.text());
}

// The recorders are called directly on a context built here, since they run while a line is being
// read and send nothing.
TEST(VdiskSize, IsOneTo65535GigabytesForDisksAndContainers) {
  struct Case {
    uint32_t size;
    std::string refusal;  // empty: recorded
  };
  // The values on both sides of each limit: 0 and 65536 are refused, 1 and 65535 are recorded.
  const Case cases[] = {
      {0, "\nError: Minumum size in GB is 1"},
      {1, ""},
      {65535, ""},
      {65536, "\nError: Maximum size in GB is 65535"},
  };
  struct Recorder {
    CommandOperation record;
    const char* property;
  };
  // Both recorders share the limits and the messages. They differ in the property they leave: Size
  // for a disk, containercapacity for a container.
  for (const auto& [recorder, property] :
       {Recorder{record_vdisk_size, "Size"}, Recorder{record_container_capacity, "containercapacity"}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(property) + "=" + std::to_string(c.size));
      CapturedStream out;
      // A new session for each value, so that a recorded size or property cannot carry over into a
      // row that expects 0 and an empty list.
      SessionState session;
      session.program.output_stream = out.get();
      CommandContext ctx;
      ctx.session = &session;
      ctx.number = c.size;
      EXPECT_EQ(c.refusal.empty() ? 0 : 1, recorder(ctx));
      EXPECT_EQ(c.refusal, out.text());
      // An accepted size goes to two places, the area as a number and the pending properties as
      // text. A refused one goes to neither, and the size stays 0.
      EXPECT_EQ(c.refusal.empty() ? c.size : 0u, session.command_area.size_value);
      if (c.refusal.empty()) {
        // Ends the test when nothing was recorded, because front() of an empty list is undefined.
        ASSERT_EQ(1u, ctx.pending().size());
        EXPECT_EQ(property, ctx.pending().front().name);
        EXPECT_EQ(std::to_string(c.size), ctx.pending().front().value);
      } else {
        EXPECT_TRUE(ctx.pending().empty());
      }
    }
  }
}

// Neither the area nor the properties hold a size. The command is refused with nothing sent, so
// the server does not have to reject it.
TEST_F(VdiskAction, AddWithoutASizeIsRefused) {
  area().object_name = "vd1";
  pend({{"Name", "vd1"}, {"creationmode", "synchronous"}});
  EXPECT_TRUE(act(add_vdisk));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(kNoSize, out_.text());
}

// The folder is looked up before the group, yet GroupID stands before FolderID in the request: an
// id found later goes in front of the earlier ones, and both go ahead of the pending properties.
TEST_F(VdiskAction, AddInAFolderAndAGroupSendsTheirIds) {
  area().folder_path = "\\Virtual Disks\\Lab\\";
  area().object_name = "vd2";
  area().disk_group_name = "Archive";
  area().size_value = 5;
  pend({{"Size", "5"}, {"Name", "vd2"}, {"creationmode", "synchronous"}});
  replies_ = {object_list(kFolders), object_list(kGroups), kSuccess};
  EXPECT_FALSE(act(add_vdisk));
  EXPECT_EQ((std::vector<std::string>{list_request("Folder"), list_request("DiskGroup"),
                                      create_vdisk({{"GroupID", kArchiveGroupId},
                                                    {"FolderID", kLabFolderId},
                                                    {"Size", "5"},
                                                    {"Name", "vd2"},
                                                    {"creationmode", "synchronous"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

// The lookups run one after the other and the first failure ends the command. In the first row a
// group is given too, but no group list is asked for once the folder is unknown.
TEST_F(VdiskAction, AnUnknownFolderOrGroupOrARefusalStopsTheAdd) {
  struct Case {
    const char* title;
    const char* folder;  // null: none given
    const char* group;   // null: none given
    std::deque<std::string> replies;
    std::vector<std::string> sent;
    std::string message;
  };
  // A message repeats the name as the command gave it: the full path for a folder, the short name
  // for a group.
  const Case cases[] = {
      {"unknown folder",
       "\\Virtual Disks\\Old\\",
       "Archive",
       {object_list(kFolders)},
       {list_request("Folder")},
       "\nError: \\Virtual Disks\\Old\\ not found"},
      {"unknown group",
       nullptr,
       "Fast",
       {object_list(kGroups)},
       {list_request("DiskGroup")},
       "\nError: Fast not found"},
      {"refused",
       nullptr,
       nullptr,
       {failure("Not enough free capacity")},
       {create_vdisk({{"Size", "65535"}, {"Name", "vd2"}, {"creationmode", "synchronous"}})},
       "\nError: Not enough free capacity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    // Has to clear the area's folder and group. Left over from the first row, the old folder would
    // make the second row ask for a folder list it does not expect.
    next_command();
    if (c.folder) area().folder_path = c.folder;
    if (c.group) area().disk_group_name = c.group;
    area().object_name = "vd2";
    // The largest size the recorder accepts, so the refusal in the last row comes from the server
    // and not from a check of the size.
    area().size_value = 65535;
    pend({{"Size", "65535"}, {"Name", "vd2"}, {"creationmode", "synchronous"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(add_vdisk));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.message, out_.take());
  }
}

// A snapshot needs no size: the area has none and the command still goes through. The source's
// name becomes StorageID through the Storage list, and the properties follow unchanged.
TEST_F(VdiskAction, SnapshotCopiesTheSourceWithoutAMode) {
  const Properties properties = {
      {"lunwwn", kWwn1}, {"RedundType", "NONE"}, {"MirID", "9"}, {"spaceefficiency", "1"}, {"Name", "snap1"}};
  area().object_name = "snap1";
  area().source_vdisk = "db01";
  pend(properties);
  replies_ = {object_list(kVdisks), kSuccess};
  EXPECT_FALSE(act(add_snapshot));
  EXPECT_EQ((std::vector<std::string>{list_request("Storage"), copy_of_db01("Snapshot", properties)}), sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskAction, SnapshotInAFolder) {
  area().folder_path = "\\Virtual Disks\\Lab\\";
  area().object_name = "snap2";
  area().source_vdisk = "db01";
  pend({{"spaceefficiency", "0"}, {"Name", "snap2"}});
  // The folder is resolved before the source disk, so the replies must come in that order. In the
  // request FolderID then leads the pending properties.
  replies_ = {object_list(kFolders), object_list(kVdisks), kSuccess};
  EXPECT_FALSE(act(add_snapshot));
  EXPECT_EQ((std::vector<std::string>{
                list_request("Folder"), list_request("Storage"),
                copy_of_db01("Snapshot",
                             {{"FolderID", kLabFolderId}, {"spaceefficiency", "0"}, {"Name", "snap2"}})}),
            sent_);
}

// Four lookups come before the copy: folder, group, container, source. The first three ids stand
// in the request in the reverse order, container first. The source's id is not among them, as it
// belongs to the fixed part.
TEST_F(VdiskAction, CopyIntoAContainerSendsEveryId) {
  area().folder_path = "\\Virtual Disks\\Lab\\";
  area().object_name = "cp1";
  area().source_vdisk = "db01";
  area().container_name = "spare01";
  area().disk_group_name = "Archive";
  pend({{"RedundType", "PARITY"}, {"Name", "cp1"}, {"creationmode", "synchronous"}});
  // The disks are listed twice and in two forms. The container is looked up in a bridge list and
  // the source in an object list, so swapping the two replies would give a reader the wrong
  // format.
  replies_ = {object_list(kFolders), object_list(kGroups), bridge_list(kVdisks), object_list(kVdisks),
              kSuccess};
  EXPECT_FALSE(act(add_copy));
  EXPECT_EQ((std::vector<std::string>{list_request("Folder"), list_request("DiskGroup"),
                                      bridge_list_request("virtualdisk"), list_request("Storage"),
                                      copy_of_db01("Clone", {{"attachcontainerid", kSpareId},
                                                             {"GroupID", kArchiveGroupId},
                                                             {"FolderID", kLabFolderId},
                                                             {"RedundType", "PARITY"},
                                                             {"Name", "cp1"},
                                                             {"creationmode", "synchronous"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

// The container is resolved before the source. In the first row the source db01 exists, but no
// Storage list is requested once spare09 is not found.
TEST_F(VdiskAction, AnUnknownContainerOrSourceStopsTheCopy) {
  struct Case {
    const char* title;
    CommandOperation action;
    const char* source;
    const char* container;  // null: none given
    std::deque<std::string> replies;
    std::vector<std::string> sent;
    const char* message;
  };
  const Case cases[] = {
      {"container",
       add_copy,
       "db01",
       "spare09",
       {bridge_list(kVdisks)},
       {bridge_list_request("virtualdisk")},
       "\nError: spare09 not found"},
      {"copy's source",
       add_copy,
       "db09",
       nullptr,
       {object_list(kVdisks)},
       {list_request("Storage")},
       "\nError: db09 not found"},
      {"snapshot's source",
       add_snapshot,
       "db09",
       nullptr,
       {object_list(kVdisks)},
       {list_request("Storage")},
       "\nError: db09 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    area().object_name = "cp1";
    area().source_vdisk = c.source;
    // Without a name the container lookup is left out, and the Storage list becomes the first
    // request, as the other two rows expect.
    if (c.container) area().container_name = c.container;
    pend({{"Name", "cp1"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(c.action));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.message, out_.take());
  }
}

// The two ways to a group use different requests: a named group is looked up in the object list,
// the default one in the bridge list. Without a folder the container goes to kRootFolder, with one
// to that folder's id.
TEST_F(VdiskAction, ContainerGoesIntoTheNamedGroupOrTheDefaultGroup) {
  area().object_name = "c1";
  area().disk_group_name = "Archive";
  area().size_value = 20;
  pend({{"targetredundancy", "vraid1"}, {"containercapacity", "20"}, {"objectname", "c1"}});
  replies_ = {object_list(kGroups), kSuccess};
  EXPECT_FALSE(act(add_container));
  EXPECT_EQ(
      (std::vector<std::string>{list_request("DiskGroup"), create_container({{"containermodelid", kNoModel},
                                                                             {"diskgroupid", kArchiveGroupId},
                                                                             {"objectid", kRootFolder},
                                                                             {"targetredundancy", "vraid1"},
                                                                             {"containercapacity", "20"},
                                                                             {"objectname", "c1"}})}),
      sent_);

  // The second command has to start without the first one's group, or Archive would be used again
  // and the default would not be looked up.
  sent_.clear();
  next_command();
  area().folder_path = "\\Virtual Disks\\Lab\\";
  area().object_name = "c2";
  area().size_value = 5;
  pend({{"containercapacity", "5"}, {"objectname", "c2"}});
  // The default group is the second entry of the list. It must be picked by its name, "Default
  // Disk Group", and not by its position.
  replies_ = {object_list(kFolders), bridge_list(kGroups), kSuccess};
  EXPECT_FALSE(act(add_container));
  EXPECT_EQ((std::vector<std::string>{list_request("Folder"), bridge_list_request("diskgroup"),
                                      create_container({{"containermodelid", kNoModel},
                                                        {"diskgroupid", kDefaultGroupId},
                                                        {"objectid", kLabFolderId},
                                                        {"containercapacity", "5"},
                                                        {"objectname", "c2"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

// Both rows stop after the group list without creating anything. The message tells a list that
// lacks the default group from a list that could not be read.
TEST_F(VdiskAction, ContainerWithoutAGroupFails) {
  struct Case {
    const char* title;
    std::deque<std::string> replies;
    std::string message;
  };
  const Case cases[] = {
      {"no default group",
       {bridge_list({{"\\Disk Groups\\Archive", kArchiveGroupId}})},
       "\nError: Disk group not specified and the \"Default Disk Group\" does not exist."},
      // An unreadable group list is not a missing default group.
      {"unreadable group list", {}, kConnectError},
  };
  // The second row has no reply on purpose and stands for a broken connection, so a request
  // without a scripted answer must not fail the test.
  unscripted_fails_ = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    area().object_name = "c1";
    area().size_value = 5;
    pend({{"containercapacity", "5"}, {"objectname", "c1"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(add_container));
    EXPECT_EQ(std::vector<std::string>{bridge_list_request("diskgroup")}, sent_);
    EXPECT_EQ(c.message, out_.take());
  }
}

// Two things are wrong here, the size and the manager are both missing, and a command prints one
// error. Getting kNoSize shows that the size is tested first.
TEST_F(VdiskAction, ContainerSizeIsCheckedBeforeTheSelection) {
  deselect_manager();
  area().object_name = "c1";
  pend({{"targetredundancy", "vraid0"}, {"objectname", "c1"}});
  EXPECT_TRUE(act(add_container));
  EXPECT_EQ(kNoSize, out_.text());
  EXPECT_TRUE(sent_.empty());
}

// Unlike an add, a change works without a size: three of the rows leave it at 0 and are not
// refused. The disk is looked up first and its id is sent with just the recorded properties.
TEST_F(VdiskAction, SetSendsWhatWasRecordedAfterTheLookupOfTheDisk) {
  struct Case {
    Properties properties;
    uint32_t size;
  };
  const Case cases[] = {
      {{{"comments", "primary"}}, 0},
      {{{"mirrorcache", "mirrored"}, {"writecache", "writeback"}}, 0},
      {{{"Name", "db02"}}, 0},
      {{{"Size", "30"}}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties.front().first);
    sent_.clear();
    next_command();
    area().object_name = "db01";
    area().size_value = c.size;
    pend(c.properties);
    // A Set finds its disk in the bridge list. The source of a copy or snapshot is found in the
    // Storage list instead.
    replies_ = {bridge_list(kVdisks), kSuccess};
    EXPECT_FALSE(act(set_vdisk));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("virtualdisk"), on_db01("Set", c.properties)}),
              sent_);
  }
  EXPECT_EQ("", out_.text());
}

// The lookup is the one request. A disk that is not in the list ends the command before the Set is
// built.
TEST_F(VdiskAction, SetOfAnUnknownDiskSendsNoSet) {
  area().object_name = "db09";
  pend({{"ReadCache", "On"}});
  replies_ = {bridge_list(kVdisks)};
  EXPECT_TRUE(act(set_vdisk));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("virtualdisk")}, sent_);
  EXPECT_EQ("\nError: db09 not found", out_.text());
}

// Three exchanges in a fixed order: the lookup gives the id, the read gives the Lun, and the
// Delete follows because that Lun is empty. The mode is passed on as it was recorded.
TEST_F(VdiskAction, DeleteReadsTheDiskFirstAndSendsTheDeletionMode) {
  for (const char* mode : {"asynchronous", "synchronous"}) {
    SCOPED_TRACE(mode);
    sent_.clear();
    next_command();
    area().object_name = "db01";
    pend({{"deletionmode", mode}});
    replies_ = {bridge_list(kVdisks), vdisk_properties(""), kSuccess};
    EXPECT_FALSE(act(for_kind<delete_object, K::Vdisks>));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("virtualdisk"), read_db01(),
                                        on_db01("Delete", {{"deletionmode", mode}})}),
              sent_);
  }
  EXPECT_EQ("", out_.text());
}

// The test does not set the safe-delete option and so relies on the fixture's starting state. The
// Lun of "1" stops the command after the read, which is why no third reply is scripted.
TEST_F(VdiskAction, DeleteOfAPresentedDiskIsRefusedWhileDeletesAreSafe) {
  area().object_name = "db01";
  pend({{"deletionmode", "asynchronous"}});
  replies_ = {bridge_list(kVdisks), vdisk_properties("1")};
  EXPECT_TRUE(act(for_kind<delete_object, K::Vdisks>));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("virtualdisk"), read_db01()}), sent_);
  EXPECT_EQ(
      "\nError: Cannot delete Vdisks when LUNs are still present.\n"
      "       Delete all LUNS associated with this STORAGE first",
      out_.text());
}

// The LS rows read through bridge lists and SHOW VDISK through the object list. An empty list is a
// success, not an error: the heading is printed, then a line saying that none was found.
TEST_F(VdiskAction, ListsShowsAndFindReadTheirKind) {
  struct Case {
    const char* title;
    CommandOperation action;
    std::string reply;
    std::string sent;
    std::string output;
  };
  const Case cases[] = {
      {"LS VDISK", for_kind<ls_objects, K::Vdisks>, bridge_list({}), bridge_list_request("virtualdisk"),
       "\nVdisks available on this Cell:\n  No Vdisks found"},
      {"LS CONTAINER", for_kind<ls_objects, K::Container>, bridge_list({}), bridge_list_request("container"),
       "\ncontainer available on this Cell:\n  No container found"},
      {"LS SNAPSHOT", for_kind<ls_objects, K::Snapshot>, bridge_list({}), bridge_list_request("snapshot"),
       "\nsnapshot available on this Cell:\n  No snapshot found"},
      {"SHOW VDISK", for_kind<show_objects, K::Vdisks>, object_list({}), list_request("Storage"),
       "\nVdisks available on this Cell:\n  No Vdisks found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    replies_ = {c.reply};
    EXPECT_FALSE(act(c.action));
    EXPECT_EQ(std::vector<std::string>{c.sent}, sent_);
    EXPECT_EQ(c.output, out_.take());
  }
  sent_.clear();
  next_command();
  // A find leaves the matching to the server: the world wide name goes out in the findobject
  // request itself, after the object type, and no list is fetched first.
  pend({{"findlunwwid", kWwn1}});
  replies_ = {bridge_list({})};
  EXPECT_FALSE(act(for_kind<show_found_objects, K::Vdisks>));
  EXPECT_EQ(std::vector<std::string>{bridge_request("findobject", true,
                                                    {{"objecttype", "virtualdisk"}, {"findlunwwid", kWwn1}})},
            sent_);
  // A find without a match prints nothing at all and still succeeds, unlike the empty lists above
  // with their heading.
  EXPECT_EQ("", out_.take());
}

}  // namespace

}  // namespace tolvix
