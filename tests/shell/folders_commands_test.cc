// ADD FOLDER as typed: the action is chosen at FOLDER, and a name without a parent path is a root folder.
// The folder actions on their values are tested with the commands (tests/commands/folders_test.cc).

#include "commands/folders.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

/// The manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on errors; each
/// request is answered with the next scripted reply, and a request beyond the script fails the test.
class FolderCommandTest : public ScriptedCommandTest {
 protected:
  FolderCommandTest() : ScriptedCommandTest(kLab1, Unscripted::kFailsTheTest) {}
};

TEST_F(FolderCommandTest, RootFoldersCannotBeCreatedEvenWithoutAManager) {
  session_.manager_address.reset();
  session_.system_id.reset();
  session_.system_name.reset();
  // The action is chosen at FOLDER, so a missing name is a folder without a parent as well.
  for (const char* line :
       {"ADD FOLDER", "ADD FOLDER Lab", "ADD FOLDER \\Lab", "ADD FOLDER \"Lab 2\" COMMENT=\"x\""}) {
    SCOPED_TRACE(line);
    const size_t before = output().size();
    EXPECT_TRUE(run(line));
    EXPECT_EQ("\nError: Root folders cannot be created", output().substr(before));
  }
  EXPECT_TRUE(sent_.empty());
}

}  // namespace

}  // namespace tolvix
