// The SET DISK_GROUP action on the values its line leaves in the command area: it finds the group, names a
// disk to remove by its id, and sends the one pending property. Which keyword makes which property is
// the grammar's table (tests/shell/command_grammar_test.cc).

#include "commands/disk_groups.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "commands/action_test_support.h"

namespace tolvix {

namespace {

using namespace action_test;

constexpr const char* kGroupId = "4708100000000000000000000000000000000010";
constexpr const char* kDiskId = "4108100000000000000000000000000000000012";
const std::vector<NamedObject> kGroups = {{"\\Disk Groups\\Default Disk Group", kGroupId}};
const std::vector<NamedObject> kDisks = {
    {"\\Disk Groups\\Default Disk Group\\Disk 001", "4108100000000000000000000000000000000001"},
    {"\\Disk Groups\\Default Disk Group\\Disk 002", kDiskId}};

std::string set_group(const Properties& properties) {
  return object_request("Set", "DiskGroup", {{"ID", kGroupId}, {"ElementID", kSystemId}}, properties);
}

using SetDiskGroupAction = action_test::ActionTest;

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

}  // namespace

}  // namespace tolvix
