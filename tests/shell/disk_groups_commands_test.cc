// The disk group commands run through the command driver against a scripted server: the whole requests
// they send, in order, and the whole output they print. SET DISK_GROUP's keywords are the grammar's table,
// its action is tested on its own (tests/commands/disk_groups_test.cc).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

constexpr const char* kGroupId = "4708100000000000000000000000000000000010";
constexpr const char* kFolderId = "4608100000000000000000000000000000000011";

const std::vector<NamedObject> kFolders = {{"\\Disk Groups\\", "4608100000000000000000000000000000000001"},
                                           {"\\Disk Groups\\Lab\\", kFolderId}};
const std::vector<NamedObject> kGroups = {{"\\Disk Groups\\Default Disk Group", kGroupId}};

std::string create_group(const Properties& properties) {
  return object_request("Create", "DiskGroup", {{"ElementID", kSystemId}}, properties);
}

using DiskGroupCommandTest = ScriptedCommandTest;

TEST_F(DiskGroupCommandTest, AddSendsEveryOptionWithTheSelectedSystem) {
  replies_ = {kSuccess};
  EXPECT_FALSE(
      run("ADD DISK_GROUP g1 COMMENT=\"for backups\" DEVICE_COUNT=12 OCCUPANCY_ALARM=80 "
          "DISKGROUP_DISKTYPE=NEARONLINE SPARE_POLICY=DOUBLE"));
  EXPECT_EQ(std::vector<std::string>{create_group({{"SparePolicy", "Double"},
                                                   {"diskgrpdisktype", "Near-Online"},
                                                   {"occupancyalarmlevel", "80"},
                                                   {"DeviceCount", "12"},
                                                   {"comments", "for backups"},
                                                   {"Name", "g1"}})},
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DiskGroupCommandTest, AddWithoutOptionsLeavesTheDiskCountToTheServer) {
  replies_ = {kSuccess};
  EXPECT_FALSE(run("ADD GROUP g1"));
  EXPECT_EQ(std::vector<std::string>{create_group({{"Name", "g1"}})}, sent_);
}

TEST_F(DiskGroupCommandTest, AddInAFolderSendsTheFolderIdAndTheLastComponent) {
  replies_ = {object_list(kFolders), kSuccess};
  EXPECT_FALSE(run("ADD DISK_GROUP \"\\Disk Groups\\Lab\\g2\" SPARE_POLICY=SINGLE"));
  EXPECT_EQ((std::vector<std::string>{
                list_request("Folder"),
                create_group({{"FolderID", kFolderId}, {"SparePolicy", "Single"}, {"Name", "g2"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DiskGroupCommandTest, AddInAnUnknownFolderSendsNoCreate) {
  replies_ = {object_list(kFolders)};
  EXPECT_TRUE(run("ADD DISK_GROUP \"\\Disk Groups\\Old\\g2\""));
  EXPECT_EQ(std::vector<std::string>{list_request("Folder")}, sent_);
  EXPECT_EQ("\nError: \\Disk Groups\\Old\\ not found", out_.text());
}

TEST_F(DiskGroupCommandTest, AddReportsTheServersRefusal) {
  replies_ = {failure("Not enough ungrouped disks")};
  EXPECT_TRUE(run("ADD DISK_GROUP g1 DEVICE_COUNT=40"));
  EXPECT_EQ(1u, sent_.size());
  EXPECT_EQ("\nError: Not enough ungrouped disks", out_.text());
}

TEST_F(DiskGroupCommandTest, OccupancyAlarmIsAPercentage) {
  struct Case {
    const char* value;
    const char* sent;  // null: refused while matching
  };
  for (const Case& c : {Case{"0", nullptr}, Case{"1", "1"}, Case{"100", "100"}, Case{"101", nullptr}}) {
    SCOPED_TRACE(c.value);
    sent_.clear();
    replies_ = {kSuccess};
    const bool failed = run(std::string("ADD DISK_GROUP g1 OCCUPANCY_ALARM=") + c.value);
    if (c.sent == nullptr) {
      EXPECT_TRUE(failed);
      EXPECT_TRUE(sent_.empty());
      EXPECT_EQ("\nError: Occupancy alarm level must be 1 to 100 inclusive", fresh_output());
    } else {
      EXPECT_FALSE(failed);
      EXPECT_EQ(std::vector<std::string>{create_group({{"occupancyalarmlevel", c.sent}, {"Name", "g1"}})},
                sent_);
    }
  }
}

TEST_F(DiskGroupCommandTest, EveryCommandNeedsASelectedSystem) {
  expect_each_needs_a_system({"ADD DISK_GROUP g1", "ADD DISK_GROUP \"\\Disk Groups\\Lab\\g1\"",
                              "SET DISK_GROUP g1 ADD=2", "SET DISK_GROUP g1 DELETE=d1",
                              "DELETE DISK_GROUP g1", "LS DISK_GROUP", "SHOW DISK_GROUP"});
}

TEST_F(DiskGroupCommandTest, DeleteSendsTheGroupsId) {
  replies_ = {bridge_list(kGroups), kSuccess};
  EXPECT_FALSE(run("DELETE DISK_GROUP \"Default Disk Group\""));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("diskgroup"),
                object_request("Delete", "DiskGroup", {{"ID", kGroupId}, {"ElementID", kSystemId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DiskGroupCommandTest, ListGoesThroughTheBridgeAndShowThroughTheObjectInterface) {
  replies_ = {bridge_list(kGroups)};
  EXPECT_FALSE(run("LS DISK_GROUP"));
  replies_ = {object_list(kGroups)};
  EXPECT_FALSE(run("SHOW DISK_GROUP"));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("diskgroup"), list_request("DiskGroup")}), sent_);
  EXPECT_EQ(
      "\nDisk_Groups available on this Cell:\n  \\Disk Groups\\Default Disk Group"
      "\nDisk_Groups available on this Cell:\n  \\Disk Groups\\Default Disk Group",
      out_.text());
}

}  // namespace

}  // namespace tolvix
