// The disk group command lines through the command driver: each needs a selected system, and says which
// selection is missing before it sends anything. The actions on their values are tested with the commands
// (tests/commands/disk_groups_test.cc), the keywords in the grammar's tables.

#include <gtest/gtest.h>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

using DiskGroupCommandTest = ScriptedCommandTest;

TEST_F(DiskGroupCommandTest, EveryCommandNeedsASelectedSystem) {
  expect_each_needs_a_system({"ADD DISK_GROUP g1", "ADD DISK_GROUP \"\\Disk Groups\\Lab\\g1\"",
                              "SET DISK_GROUP g1 ADD=2", "SET DISK_GROUP g1 DELETE=d1",
                              "DELETE DISK_GROUP g1", "LS DISK_GROUP", "SHOW DISK_GROUP"});
}

}  // namespace

}  // namespace tolvix
