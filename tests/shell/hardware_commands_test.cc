// The hardware command lines through the command driver: a disk shelf takes no new name (the caret stands
// under NAME), and each command needs a selected system. The actions on their values are tested with the
// commands (tests/commands/hardware_test.cc).

#include <gtest/gtest.h>

#include <string>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

/// The manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on errors; each
/// request is answered with the next scripted reply, and a request beyond the script fails the test.
class UnitCommandTest : public ScriptedCommandTest {
 protected:
  UnitCommandTest() : ScriptedCommandTest(kLab1, Unscripted::kFailsTheTest) {}
};

TEST_F(UnitCommandTest, DiskShelfTakesNoNewName) {
  EXPECT_TRUE(run("SET DISKSHELF Shelf1 NAME=Shelf2"));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(std::string(27, ' ') + "^\nError: Syntax error at or near here", output());
}

TEST_F(UnitCommandTest, HardwareCommandsNeedASystem) {
  session_.system_id.reset();
  session_.system_name.reset();
  for (const char* line :
       {"LOCATE DISK \"Disk 001\" ON", "LS DISK", "SHOW MONITOR", "SET CABINET r COMMENT=\"x\""}) {
    SCOPED_TRACE(line);
    const size_t before = output().size();
    EXPECT_TRUE(run(line));
    EXPECT_EQ(kNoSystem, output().substr(before));
  }
  EXPECT_TRUE(sent_.empty());
}

}  // namespace

}  // namespace tolvix
