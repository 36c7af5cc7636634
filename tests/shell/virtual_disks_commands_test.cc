// The virtual disk, snapshot, copy and container command lines through the command driver: a leading
// backslash names no folder, each command needs a selected system, a copy needs a name and a source and a
// container a size before anything else. The actions on their values are tested with the commands
// (tests/commands/virtual_disks_test.cc).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

const std::string kNoSize = "\nError: Object size not specified or invalid.";

std::string create_vdisk(const Properties& properties) {
  return object_request("Create", "Storage", {{"ElementID", kSystemId}}, properties);
}

using VdiskCommandTest = ScriptedCommandTest;

TEST_F(VdiskCommandTest, ALeadingBackslashIsNoFolder) {
  replies_ = {kSuccess};
  EXPECT_FALSE(run("ADD VDISK \\vd3 SIZE=2"));
  EXPECT_EQ(std::vector<std::string>{create_vdisk(
                {{"Size", "2"}, {"Name", "vd3"}, {"creationmode", "synchronous"}})},
            sent_);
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

}  // namespace

}  // namespace tolvix
