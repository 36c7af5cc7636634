// The virtual disk, snapshot, copy and container commands run through the command driver against a
// scripted server: the whole requests they send, in order, and the whole output they print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

constexpr const char* kDefaultGroupId = "4708100000000000000000000000000000000010";
constexpr const char* kArchiveGroupId = "4708100000000000000000000000000000000011";
constexpr const char* kLabFolderId = "4608100000000000000000000000000000000012";
constexpr const char* kDb01Id = "5608100000000000000000000000000000000013";
constexpr const char* kSpareId = "5608100000000000000000000000000000000014";
constexpr const char* kRootFolder = "0303030303030303030303030303030303030303";
constexpr const char* kNoModel = "0000000000000000000000000000000000000000";
constexpr const char* kWwn1 = "6005-08B4-0001-0000-0000-0000-0000-0001";
constexpr const char* kWwn2 = "6005-08B4-0001-0000-0000-0000-0000-0002";

const std::vector<NamedObject> kFolders = {{"\\Virtual Disks\\", "4608100000000000000000000000000000000001"},
                                           {"\\Virtual Disks\\Lab\\", kLabFolderId}};
const std::vector<NamedObject> kGroups = {{"\\Disk Groups\\Archive", kArchiveGroupId},
                                          {"\\Disk Groups\\Default Disk Group", kDefaultGroupId}};
const std::vector<NamedObject> kVdisks = {{"\\Virtual Disks\\db01\\ACTIVE", kDb01Id},
                                          {"\\Virtual Disks\\spare01", kSpareId}};

const std::string kNoSize = "\nError: Object size not specified or invalid.";

std::string create_vdisk(const Properties& properties) {
  return object_request("Create", "Storage", {{"ElementID", kSystemId}}, properties);
}
std::string copy_of_db01(const std::string& type, const Properties& properties) {
  return object_request("Copy", type, {{"StorageID", kDb01Id}, {"ElementID", kSystemId}}, properties);
}
std::string create_container(const Properties& properties) {
  Properties all = {{"objecttype", "container"}, {"scellid", kSystemId}};
  all.insert(all.end(), properties.begin(), properties.end());
  return bridge_request("createobject", false, all);
}
std::string on_db01(const std::string& operation, const Properties& properties) {
  return object_request(operation, "Storage", {{"ID", kDb01Id}, {"ElementID", kSystemId}}, properties);
}
std::string read_db01() {
  return bridge_request("getproperties", false,
                        {{"scellid", kSystemId}, {"objectid", kDb01Id}, {"objecttype", "virtualdisk"}});
}
/// A version 3.2 answer with one virtual disk's properties.
std::string vdisk_properties(const std::string& lun) {
  return soap_fields("<version>3.2</version><objectid>" + std::string(kDb01Id) +
                     "</objectid><objectname>\\Virtual Disks\\db01\\ACTIVE</objectname><Lun>" + lun +
                     "</Lun>");
}

using VdiskCommandTest = ScriptedCommandTest;

TEST_F(VdiskCommandTest, AddSendsEveryOptionAndTheLaterCreationModeReplacesTheDefault) {
  replies_ = {kSuccess};
  EXPECT_FALSE(run(std::string("ADD VDISK vd1 SIZE=10 COMMENT=\"db\" MIRRORCACHE=NOTMIRRORED "
                               "WRITECACHE=WRITETHROUGH OS_UNIT_ID=7 PREFERRED_PATH=PATH_B_BOTH READ_CACHE "
                               "REDUNDANCY=VRAID1 WORLD_WIDE_LUN_NAME=") +
                   kWwn1 + " NOWAIT_FOR_COMPLETION WRITE_PROTECT"));
  EXPECT_EQ(std::vector<std::string>{create_vdisk({{"WriteProtect", "YES"},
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
                                                   {"creationmode", "asynchronous"}})},
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, AddOptionsCombineAsTyped) {
  struct Case {
    const char* options;
    Properties sent;  // ahead of Size, Name and creationmode
    const char* mode;
  };
  const Case cases[] = {
      {"", {}, "synchronous"},
      {"WAIT_FOR_COMPLETION", {}, "synchronous"},
      {"NOWAIT_FOR_COMPLETION WAIT_FOR_COMPLETION", {}, "synchronous"},
      // Which keyword gives which property is the grammar tests' to say; here, that the Create carries them.
      {"PREFERRED_PATH=PATH_A_FAILOVER NOPREFERRED_PATH", {{"PrefPath", "NO_PREFERENCE"}}, "synchronous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    sent_.clear();
    replies_ = {kSuccess};
    EXPECT_FALSE(run(std::string("ADD VDISK vd1 SIZE=1 ") + c.options));
    Properties sent = c.sent;
    sent.insert(sent.end(), {{"Size", "1"}, {"Name", "vd1"}, {"creationmode", c.mode}});
    EXPECT_EQ(std::vector<std::string>{create_vdisk(sent)}, sent_);
  }
}

TEST_F(VdiskCommandTest, EveryWorldWideLunNameIsSent) {
  replies_ = {kSuccess};
  EXPECT_FALSE(run(std::string("ADD STORAGE vd1 SIZE=1 WORLD_WIDE_LUN_NAME=") + kWwn1 +
                   " WORLD_WIDE_LUN_NAME=" + kWwn2));
  EXPECT_EQ(std::vector<std::string>{create_vdisk({{"lunwwn", kWwn2},
                                                   {"lunwwn", kWwn1},
                                                   {"Size", "1"},
                                                   {"Name", "vd1"},
                                                   {"creationmode", "synchronous"}})},
            sent_);
}

TEST_F(VdiskCommandTest, SizeIsOneTo65535Gigabytes) {
  struct Case {
    const char* size;
    std::string refusal;  // empty: sent
  };
  const Case cases[] = {
      {"", kNoSize},       {" SIZE=0", "\nError: Minumum size in GB is 1"},         {" SIZE=1", ""},
      {" SIZE=65535", ""}, {" SIZE=65536", "\nError: Maximum size in GB is 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    sent_.clear();
    replies_ = {kSuccess};
    const bool failed = run(std::string("ADD VDISK vd1") + c.size);
    EXPECT_EQ(!c.refusal.empty(), failed);
    EXPECT_EQ(c.refusal.empty() ? 1u : 0u, sent_.size());
    EXPECT_EQ(c.refusal, fresh_output());
  }
}

TEST_F(VdiskCommandTest, AddInAFolderAndAGroupSendsTheirIds) {
  replies_ = {object_list(kFolders), object_list(kGroups), kSuccess};
  EXPECT_FALSE(run("ADD VDISK \"\\Virtual Disks\\Lab\\vd2\" SIZE=5 DISK_GROUP=Archive"));
  EXPECT_EQ((std::vector<std::string>{list_request("Folder"), list_request("DiskGroup"),
                                      create_vdisk({{"GroupID", kArchiveGroupId},
                                                    {"FolderID", kLabFolderId},
                                                    {"Size", "5"},
                                                    {"Name", "vd2"},
                                                    {"creationmode", "synchronous"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, ALeadingBackslashIsNoFolder) {
  replies_ = {kSuccess};
  EXPECT_FALSE(run("ADD VDISK \\vd3 SIZE=2"));
  EXPECT_EQ(std::vector<std::string>{create_vdisk(
                {{"Size", "2"}, {"Name", "vd3"}, {"creationmode", "synchronous"}})},
            sent_);
}

TEST_F(VdiskCommandTest, AnUnknownFolderOrGroupStopsTheAdd) {
  struct Case {
    const char* line;
    std::vector<std::string> sent;
    const char* message;
  };
  const Case cases[] = {
      {"ADD VDISK \"\\Virtual Disks\\Old\\vd2\" SIZE=5 DISK_GROUP=Archive",
       {list_request("Folder")},
       "\nError: \\Virtual Disks\\Old\\ not found"},
      {"ADD VDISK vd2 SIZE=5 GROUP=Fast", {list_request("DiskGroup")}, "\nError: Fast not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {object_list(kFolders), object_list(kGroups)};
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.message, fresh_output());
  }
}

TEST_F(VdiskCommandTest, AddReportsTheServersRefusal) {
  replies_ = {failure("Not enough free capacity")};
  EXPECT_TRUE(run("ADD VDISK vd1 SIZE=65535"));
  EXPECT_EQ("\nError: Not enough free capacity", out_.text());
}

TEST_F(VdiskCommandTest, CommandsNeedASelectedSystemAndSendNothingWithout) {
  expect_each_needs_a_system({"ADD VDISK vd1 SIZE=1", "ADD SNAPSHOT s1 VDISK=db01", "ADD COPY c1 VDISK=db01",
                              "ADD CONTAINER c1 SIZE=1", "SET VDISK db01 READ_CACHE", "DELETE VDISK db01",
                              "LS VDISK", "LS CONTAINER", "LS SNAPSHOT", "SHOW VDISK"});
}

TEST_F(VdiskCommandTest, CopiesNeedANameAndASourceBeforeAnything) {
  deselect_manager();
  for (const char* line :
       {"ADD SNAPSHOT", "ADD SNAPSHOT s1", "ADD COPY c1 WAIT_FOR_COMPLETION", "ADD COPY"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(run(line));
    EXPECT_EQ(kIncomplete, fresh_output());
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(VdiskCommandTest, SnapshotCopiesTheSourceWithoutAMode) {
  replies_ = {object_list(kVdisks), kSuccess};
  EXPECT_FALSE(run(std::string("ADD SNAPSHOT snap1 VDISK=db01 ALLOCATION_POLICY=FULLY OS_UNIT_ID=9 "
                               "REDUNDANCY=VRAID0 WORLD_WIDE_LUN_NAME=") +
                   kWwn1));
  EXPECT_EQ(
      (std::vector<std::string>{list_request("Storage"), copy_of_db01("Snapshot", {{"lunwwn", kWwn1},
                                                                                   {"RedundType", "NONE"},
                                                                                   {"MirID", "9"},
                                                                                   {"spaceefficiency", "1"},
                                                                                   {"Name", "snap1"}})}),
      sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, SnapshotInAFolderOnDemand) {
  replies_ = {object_list(kFolders), object_list(kVdisks), kSuccess};
  EXPECT_FALSE(run("ADD SNAPSHOT \"\\Virtual Disks\\Lab\\snap2\" STORAGE=db01 ALLOCATION_POLICY=DEMAND"));
  EXPECT_EQ((std::vector<std::string>{
                list_request("Folder"), list_request("Storage"),
                copy_of_db01("Snapshot",
                             {{"FolderID", kLabFolderId}, {"spaceefficiency", "0"}, {"Name", "snap2"}})}),
            sent_);
}

TEST_F(VdiskCommandTest, CopyIntoAContainerSendsEveryId) {
  replies_ = {object_list(kFolders), object_list(kGroups), bridge_list(kVdisks), object_list(kVdisks),
              kSuccess};
  EXPECT_FALSE(
      run("ADD COPY \"\\Virtual Disks\\Lab\\cp1\" VDISK=db01 CONTAINER=spare01 DISK_GROUP=Archive "
          "WAIT_FOR_COMPLETION REDUNDANCY=VRAID5"));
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

TEST_F(VdiskCommandTest, CopyWaitsForNothingByDefault) {
  replies_ = {object_list(kVdisks), kSuccess};
  EXPECT_FALSE(run("ADD COPY cp1 WAIT_FOR_COMPLETION VDISK=db01 NOWAIT_FOR_COMPLETION"));
  EXPECT_EQ(
      (std::vector<std::string>{list_request("Storage"),
                                copy_of_db01("Clone", {{"Name", "cp1"}, {"creationmode", "asynchronous"}})}),
      sent_);
}

TEST_F(VdiskCommandTest, AnUnknownContainerOrSourceStopsTheCopy) {
  struct Case {
    const char* line;
    std::vector<std::string> replies;
    std::vector<std::string> sent;
    const char* message;
  };
  const Case cases[] = {
      {"ADD COPY cp1 VDISK=db01 CONTAINER=spare09",
       {bridge_list(kVdisks)},
       {bridge_list_request("virtualdisk")},
       "\nError: spare09 not found"},
      {"ADD COPY cp1 VDISK=db09",
       {object_list(kVdisks)},
       {list_request("Storage")},
       "\nError: db09 not found"},
      {"ADD SNAPSHOT s1 VDISK=db09",
       {object_list(kVdisks)},
       {list_request("Storage")},
       "\nError: db09 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_.assign(c.replies.begin(), c.replies.end());
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.message, fresh_output());
  }
}

TEST_F(VdiskCommandTest, ContainerInANamedGroup) {
  replies_ = {object_list(kGroups), kSuccess};
  EXPECT_FALSE(run("ADD CONTAINER c1 SIZE=20 DISK_GROUP=Archive REDUNDANCY=VRAID1"));
  EXPECT_EQ(
      (std::vector<std::string>{list_request("DiskGroup"), create_container({{"containermodelid", kNoModel},
                                                                             {"diskgroupid", kArchiveGroupId},
                                                                             {"objectid", kRootFolder},
                                                                             {"targetredundancy", "vraid1"},
                                                                             {"containercapacity", "20"},
                                                                             {"objectname", "c1"}})}),
      sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, ContainerWithoutAGroupGoesIntoTheDefaultGroup) {
  replies_ = {object_list(kFolders), bridge_list(kGroups), kSuccess};
  EXPECT_FALSE(run("ADD CONTAINER \"\\Virtual Disks\\Lab\\c2\" SIZE=5"));
  EXPECT_EQ((std::vector<std::string>{list_request("Folder"), bridge_list_request("diskgroup"),
                                      create_container({{"containermodelid", kNoModel},
                                                        {"diskgroupid", kDefaultGroupId},
                                                        {"objectid", kLabFolderId},
                                                        {"containercapacity", "5"},
                                                        {"objectname", "c2"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, ContainerWithoutAGroupWhereThereIsNoDefaultGroup) {
  replies_ = {bridge_list({{"\\Disk Groups\\Archive", kArchiveGroupId}})};
  EXPECT_TRUE(run("ADD CONTAINER c1 SIZE=5"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("diskgroup")}, sent_);
  EXPECT_EQ("\nError: Disk group not specified and the \"Default Disk Group\" does not exist.", out_.text());
}

TEST_F(VdiskCommandTest, AnUnreadableGroupListIsNotAMissingDefaultGroup) {
  EXPECT_TRUE(run("ADD CONTAINER c1 SIZE=5"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("diskgroup")}, sent_);
  EXPECT_EQ(kConnectError, out_.text());
}

TEST_F(VdiskCommandTest, ContainerSizeIsCheckedFirst) {
  deselect_manager();
  for (const char* line : {"ADD CONTAINER", "ADD CONTAINER c1", "ADD CONTAINER c1 REDUNDANCY=VRAID0"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(run(line));
    EXPECT_EQ(kNoSize, fresh_output());
  }
  EXPECT_TRUE(run("ADD CONTAINER c1 SIZE=65536"));
  EXPECT_EQ("\nError: Maximum size in GB is 65535", fresh_output());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(VdiskCommandTest, SetSendsTheOneSetting) {
  struct Case {
    const char* setting;
    Properties sent;
  };
  const Case cases[] = {
      // The grammar tests map every setting to its properties; here, that the Set carries what was recorded,
      // one property or two, after the lookup of the disk.
      {"COMMENT=\"primary\"", {{"comments", "primary"}}},
      {"MIRRORED_WRITEBACK", {{"mirrorcache", "mirrored"}, {"writecache", "writeback"}}},
      {"NAME=db02", {{"Name", "db02"}}},
      {"SIZE=30", {{"Size", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    sent_.clear();
    replies_ = {bridge_list(kVdisks), kSuccess};
    EXPECT_FALSE(run(std::string("SET VDISK db01 ") + c.setting));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("virtualdisk"), on_db01("Set", c.sent)}), sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, SetOfAnUnknownDiskSendsNoSet) {
  replies_ = {bridge_list(kVdisks)};
  EXPECT_TRUE(run("SET STORAGE db09 READ_CACHE"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("virtualdisk")}, sent_);
  EXPECT_EQ("\nError: db09 not found", out_.text());
}

TEST_F(VdiskCommandTest, DeleteReadsTheDiskFirstAndSendsTheDeletionMode) {
  struct Case {
    const char* options;
    const char* mode;
  };
  for (const Case& c : {Case{"", "asynchronous"}, Case{" WAIT_FOR_COMPLETION", "synchronous"},
                        Case{" WAIT_FOR_COMPLETION NOWAIT_FOR_COMPLETION", "asynchronous"}}) {
    SCOPED_TRACE(c.options);
    sent_.clear();
    replies_ = {bridge_list(kVdisks), vdisk_properties(""), kSuccess};
    EXPECT_FALSE(run(std::string("DELETE VDISK db01") + c.options));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("virtualdisk"), read_db01(),
                                        on_db01("Delete", {{"deletionmode", c.mode}})}),
              sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(VdiskCommandTest, DeleteOfAPresentedDiskIsRefusedWhileDeletesAreSafe) {
  replies_ = {bridge_list(kVdisks), vdisk_properties("1")};
  EXPECT_TRUE(run("DELETE VDISK db01"));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("virtualdisk"), read_db01()}), sent_);
  EXPECT_EQ(
      "\nError: Cannot delete Vdisks when LUNs are still present.\n"
      "       Delete all LUNS associated with this STORAGE first",
      out_.text());
}

TEST_F(VdiskCommandTest, ListsShowsAndFindChooseTheirKind) {
  struct Case {
    const char* line;
    std::string reply;
    std::string sent;
    std::string output;
  };
  const Case cases[] = {
      {"LS VDISK", bridge_list({}), bridge_list_request("virtualdisk"),
       "\nVdisks available on this Cell:\n  No Vdisks found"},
      {"LS CONTAINER", bridge_list({}), bridge_list_request("container"),
       "\ncontainer available on this Cell:\n  No container found"},
      {"LS SNAPSHOT", bridge_list({}), bridge_list_request("snapshot"),
       "\nsnapshot available on this Cell:\n  No snapshot found"},
      {"SHOW VDISK", object_list({}), list_request("Storage"),
       "\nVdisks available on this Cell:\n  No Vdisks found"},
      {"FIND VDISK LUNWWID=6005-08B4-0001-0000-0000-0000-0000-0001", bridge_list({}),
       bridge_request(
           "findobject", true,
           {{"objecttype", "virtualdisk"}, {"findlunwwid", "6005-08B4-0001-0000-0000-0000-0000-0001"}}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {c.reply};
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(std::vector<std::string>{c.sent}, sent_);
    EXPECT_EQ(c.output, fresh_output());
  }
}

}  // namespace

}  // namespace tolvix
