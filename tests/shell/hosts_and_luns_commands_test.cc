// ADD HOST as typed: a line without a name is incomplete, and one with a name needs a system. The host, LUN
// and world wide name actions on their values are tested with the commands
// (tests/commands/hosts_and_luns_test.cc).

#include <gtest/gtest.h>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

/// The manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on errors; each
/// request is answered with the next scripted reply, and a request beyond the script fails the test.
class HostCommandTest : public ScriptedCommandTest {
 protected:
  HostCommandTest() : ScriptedCommandTest(kLab1, Unscripted::kFailsTheTest) {}
};

TEST_F(HostCommandTest, AddHostNeedsASystemAndAName) {
  EXPECT_TRUE(run("ADD HOST"));
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_TRUE(run("ADD HOST web05"));
  EXPECT_EQ(kIncomplete + kNoSystem, output());
  EXPECT_TRUE(sent_.empty());
}

}  // namespace

}  // namespace tolvix
