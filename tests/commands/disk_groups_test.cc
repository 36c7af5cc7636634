// The disk group actions on the values their lines leave in the command area, against a scripted server:
// the whole requests they send, in order, and the whole output they print. SET DISK_GROUP finds the group,
// names a disk to remove by its id and sends the one pending property; which keyword makes which property
// is the grammar's table (tests/shell/command_grammar_test.cc).

#include "commands/disk_groups.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;

constexpr const char* kGroupId = "4708100000000000000000000000000000000010";
constexpr const char* kDiskId = "4108100000000000000000000000000000000012";
constexpr const char* kFolderId = "4608100000000000000000000000000000000011";
// Folder names end in a backslash, and the folder part of a typed path has to match that form. The
// wanted folder stands second, so a lookup that took the first entry would send the wrong id.
const std::vector<NamedObject> kFolders = {{"\\Disk Groups\\", "4608100000000000000000000000000000000001"},
                                           {"\\Disk Groups\\Lab\\", kFolderId}};
const std::vector<NamedObject> kGroups = {{"\\Disk Groups\\Default Disk Group", kGroupId}};
// Disk 002, the one a test removes, also stands second for the same reason.
const std::vector<NamedObject> kDisks = {
    {"\\Disk Groups\\Default Disk Group\\Disk 001", "4108100000000000000000000000000000000001"},
    {"\\Disk Groups\\Default Disk Group\\Disk 002", kDiskId}};

// The system id goes ahead of the credentials and the type, the given properties behind them.
// Requests are compared as text, so a property on the wrong side of that divide fails the test.
std::string create_group(const Properties& properties) {
  return object_request("Create", "DiskGroup", {{"ElementID", kSystemId}}, properties);
}
// A change names the group by id, and that "ID" comes before the "ElementID" of the system.
std::string set_group(const Properties& properties) {
  return object_request("Set", "DiskGroup", {{"ID", kGroupId}, {"ElementID", kSystemId}}, properties);
}

using DiskGroupAction = action_test::ActionTest;
using SetDiskGroupAction = action_test::ActionTest;

TEST_F(DiskGroupAction, AddSendsThePendingPropertiesWithTheSelectedSystem) {
  const std::vector<Properties> cases = {
      {{"Name", "g1"}},
      {{"SparePolicy", "Double"},
       {"diskgrpdisktype", "Near-Online"},
       {"occupancyalarmlevel", "80"},
       {"DeviceCount", "12"},
       {"comments", "for backups"},
       {"Name", "g1"}},
  };
  for (const Properties& properties : cases) {
    SCOPED_TRACE(properties.front().first);
    sent_.clear();
    next_command();
    area().object_name = "g1";
    pend(properties);
    replies_ = {kSuccess};
    EXPECT_FALSE(act(add_disk_group));
    EXPECT_EQ(std::vector<std::string>{create_group(properties)}, sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(DiskGroupAction, AddInAFolderSendsTheFolderIdAndTheLastComponent) {
  area().folder_path = "\\Disk Groups\\Lab\\";
  area().object_name = "g2";
  pend({{"SparePolicy", "Single"}, {"Name", "g2"}});
  replies_ = {object_list(kFolders), kSuccess};
  EXPECT_FALSE(act(add_disk_group));
  EXPECT_EQ((std::vector<std::string>{
                list_request("Folder"),
                create_group({{"FolderID", kFolderId}, {"SparePolicy", "Single"}, {"Name", "g2"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DiskGroupAction, AddFailures) {
  struct Case {
    const char* title;
    const char* folder;  // null: none
    std::deque<std::string> replies;
    size_t sent;
    std::string output;
  };
  const Case cases[] = {
      {"unknown folder",
       "\\Disk Groups\\Old\\",
       {object_list(kFolders)},
       1,
       "\nError: \\Disk Groups\\Old\\ not found"},
      {"refused", nullptr, {failure("Not enough ungrouped disks")}, 1, "\nError: Not enough ungrouped disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    if (c.folder) area().folder_path = c.folder;
    area().object_name = "g2";
    pend({{"DeviceCount", "40"}, {"Name", "g2"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(add_disk_group));
    EXPECT_EQ(c.sent, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST(OccupancyAlarm, IsAPercentage) {
  struct Case {
    uint32_t value;
    const char* recorded;  // null: refused
  };
  for (const Case& c : {Case{0, nullptr}, Case{1, "1"}, Case{100, "100"}, Case{101, nullptr}}) {
    SCOPED_TRACE(c.value);
    CapturedStream out;
    SessionState session;
    session.program.output_stream = out.get();
    CommandContext ctx;
    ctx.session = &session;
    ctx.number = c.value;
    const int status = record_occupancy_alarm(ctx);
    if (c.recorded == nullptr) {
      EXPECT_EQ(1, status);
      EXPECT_TRUE(ctx.pending().empty());
      EXPECT_EQ("\nError: Occupancy alarm level must be 1 to 100 inclusive", out.text());
    } else {
      EXPECT_EQ(0, status);
      ASSERT_EQ(1u, ctx.pending().size());
      EXPECT_EQ("occupancyalarmlevel", ctx.pending().front().name);
      EXPECT_EQ(c.recorded, ctx.pending().front().value);
      EXPECT_EQ("", out.text());
    }
  }
}

TEST_F(SetDiskGroupAction, FindsTheGroupAndSendsThePendingProperty) {
  area().object_name = "Default Disk Group";
  pend({{"AddDiskCount", "4"}});
  replies_ = {bridge_list(kGroups), kSuccess};
  EXPECT_FALSE(act(set_disk_group));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("diskgroup"), set_group({{"AddDiskCount", "4"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(SetDiskGroupAction, ADiskToRemoveIsNamedByItsId) {
  area().object_name = "Default Disk Group";
  area().disk_name = "Disk 002";
  replies_ = {object_list(kDisks), bridge_list(kGroups), kSuccess};
  EXPECT_FALSE(act(set_disk_group));
  EXPECT_EQ((std::vector<std::string>{list_request("Disk"), bridge_list_request("diskgroup"),
                                      set_group({{"DeleteDiskID", kDiskId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(SetDiskGroupAction, AnUnknownGroupOrDiskSendsNoSet) {
  struct Case {
    const char* title;
    const char* group;
    const char* disk;  // null: none to remove
    std::deque<std::string> replies;
    std::vector<std::string> sent;
    std::string output;
  };
  const Case cases[] = {
      {"group",
       "Archive",
       nullptr,
       {bridge_list(kGroups)},
       {bridge_list_request("diskgroup")},
       "\nError: Archive not found"},
      {"disk",
       "Default Disk Group",
       "Disk 009",
       {object_list(kDisks)},
       {list_request("Disk")},
       "\nError: Disk 009 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    area().object_name = c.group;
    if (c.disk) {
      area().disk_name = c.disk;
    } else {
      pend({{"AddDiskCount", "2"}});
    }
    replies_ = c.replies;
    EXPECT_TRUE(act(set_disk_group));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST_F(DiskGroupAction, DeleteSendsTheGroupsId) {
  area().object_name = "Default Disk Group";
  replies_ = {bridge_list(kGroups), kSuccess};
  EXPECT_FALSE(act(for_kind<delete_object, ObjectKind::DiskGroups>));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("diskgroup"),
                object_request("Delete", "DiskGroup", {{"ID", kGroupId}, {"ElementID", kSystemId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DiskGroupAction, ListGoesThroughTheBridgeAndShowThroughTheObjectInterface) {
  replies_ = {bridge_list(kGroups), object_list(kGroups)};
  EXPECT_FALSE(act(for_kind<ls_objects, ObjectKind::DiskGroups>));
  next_command();
  EXPECT_FALSE(act(for_kind<show_objects, ObjectKind::DiskGroups>));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("diskgroup"), list_request("DiskGroup")}), sent_);
  EXPECT_EQ(
      "\nDisk_Groups available on this Cell:\n  \\Disk Groups\\Default Disk Group"
      "\nDisk_Groups available on this Cell:\n  \\Disk Groups\\Default Disk Group",
      out_.text());
}

}  // namespace

}  // namespace tolvix
