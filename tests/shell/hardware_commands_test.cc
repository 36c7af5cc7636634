// The disk, controller, disk shelf, cabinet, monitor, power and event commands as typed, against a scripted
// management server: every request they send, whole, and everything they print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

const Objects kDisks = {{"\\Disk Groups\\Default Disk Group\\Disk 001", "d-1"},
                        {"\\Disk Groups\\Ungrouped Disks\\Disk 025", "d-25"}};

/// The manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on errors; each
/// request is answered with the next scripted reply, and a request beyond the script fails the test.
class UnitCommandTest : public ScriptedCommandTest {
 protected:
  UnitCommandTest() : ScriptedCommandTest(kLab1, Unscripted::kFailsTheTest) {}
};

struct ReadCase {
  const char* line;
  std::string answer;
  std::string request;
  std::string heading;
};

TEST_F(UnitCommandTest, ListsAndShowsReadTheirKind) {
  const Objects hardware = {{"\\Hardware\\Rack 1", "x-1"}};
  const std::vector<ReadCase> cases = {
      {"LS DISK", bridge_list_with_status(hardware), bridge_list_request("disk", kLab1.id), "Disks"},
      {"SHOW DISK", object_list(hardware), list_request("Disk", kLab1.id), "Disks"},
      {"LS CONTROLLER", bridge_list_with_status(hardware), bridge_list_request("controller", kLab1.id),
       "controller"},
      {"LS DISKSHELF", bridge_list_with_status(hardware), bridge_list_request("diskshelf", kLab1.id),
       "diskshelf"},
      {"LS CABINET", bridge_list_with_status(hardware), bridge_list_request("cabinet", kLab1.id), "cabinet"},
      {"LS MONITOR", object_list(hardware), list_request("Monitor", kLab1.id), "Monitors"},
      {"SHOW MONITOR", object_list(hardware), list_request("Monitor", kLab1.id), "Monitors"},
      {"LS POWER", object_list(hardware), list_request("Power", kLab1.id), "Power"},
      {"SHOW POWER", object_list(hardware), list_request("Power", kLab1.id), "Power"},
      {"LS DISK_EVENT", object_list(hardware), list_request("DiskEvents", kLab1.id), "Disk_Events"},
      {"SHOW DISK_EVENT", object_list(hardware), list_request("DiskEvents", kLab1.id), "Disk_Events"},
      {"LS MANAGEMENT_EVENT", object_list(hardware), list_request("ManagementEvents", kLab1.id),
       "Management_Events"},
      {"SHOW MANAGEMENT_EVENT", object_list(hardware), list_request("ManagementEvents", kLab1.id),
       "Management_Events"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {c.answer};
    const size_t before = output().size();
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ("\n" + c.heading + " available on this Cell:\n  \\Hardware\\Rack 1", output().substr(before));
  }
}

struct SetCase {
  const char* line;
  Objects listed;
  std::string list_request;
  std::string type;
  std::string id;
  Properties sent;
};

TEST_F(UnitCommandTest, SetFindsTheObjectInItsBridgeListAndSetsItsType) {
  const Objects controllers = {{"\\Hardware\\Controller Enclosure\\Controller A", "c-a"},
                               {"\\Hardware\\Controller Enclosure\\Controller B", "c-b"}};
  const Objects shelves = {{"\\Hardware\\Rack 1\\Disk Enclosure 1", "s-1"}};
  const Objects cabinets = {{"\\Hardware\\Rack 1", "r-1"}};
  const std::vector<SetCase> cases = {
      {"SET DISK \"Disk 025\" COMMENT=\"Spare\"",
       kDisks,
       bridge_list_request("disk", kLab1.id),
       "Disk",
       "d-25",
       {{"comments", "Spare"}}},
      {"SET DISK \"Disk 001\" NAME=Disk101",
       kDisks,
       bridge_list_request("disk", kLab1.id),
       "Disk",
       "d-1",
       {{"Name", "Disk101"}}},
      {"SET CONTROLLER \"Controller B\" COMMENT=\"Left\"",
       controllers,
       bridge_list_request("controller", kLab1.id),
       "monitor",
       "c-b",
       {{"comments", "Left"}}},
      {"SET CONTROLLER \"Controller A\" NAME=Top",
       controllers,
       bridge_list_request("controller", kLab1.id),
       "monitor",
       "c-a",
       {{"Name", "Top"}}},
      {"SET DISKSHELF \"Disk Enclosure 1\" COMMENT=\"Row 3\"",
       shelves,
       bridge_list_request("diskshelf", kLab1.id),
       "monitor",
       "s-1",
       {{"comments", "Row 3"}}},
      {"SET CABINET \"Rack 1\" COMMENT=\"Hall B\"",
       cabinets,
       bridge_list_request("cabinet", kLab1.id),
       "monitor",
       "r-1",
       {{"comments", "Hall B"}}},
      {"SET CABINET \"Rack 1\" NAME=Rack7",
       cabinets,
       bridge_list_request("cabinet", kLab1.id),
       "monitor",
       "r-1",
       {{"Name", "Rack7"}}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {bridge_list_with_status(c.listed), kOperationCompleted};
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(
        (std::vector<std::string>{
            c.list_request, object_request("Set", c.type, {{"ID", c.id}, {"ElementID", "sys-1"}}, c.sent)}),
        sent_);
  }
  EXPECT_EQ("", output());
}

TEST_F(UnitCommandTest, DiskShelfTakesNoNewName) {
  EXPECT_TRUE(run("SET DISKSHELF Shelf1 NAME=Shelf2"));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(std::string(27, ' ') + "^\nError: Syntax error at or near here", output());
}

struct LocateCase {
  const char* line;
  const char* locate;
};

TEST_F(UnitCommandTest, LocateSwitchesTheLightOfTheDiskFoundInTheBridgeList) {
  for (const LocateCase& c :
       {LocateCase{"LOCATE DISK \"Disk 025\" ON", "on"}, LocateCase{"LOCATE DISK \"Disk 025\" OFF", "off"},
        LocateCase{"LOCATE DISK \"Disk 025\"", "off"}}) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {bridge_list_with_status(kDisks), bridge_answer("")};
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(
        (std::vector<std::string>{
            bridge_list_request("disk", kLab1.id),
            bridge_request(
                "setproperties", true,
                {{"locate", c.locate}, {"scellid", "sys-1"}, {"objectid", "d-25"}, {"objecttype", "disk"}})}),
        sent_);
  }
  EXPECT_EQ("", output());
}

TEST_F(UnitCommandTest, LocateOfAnUnknownDiskSendsOnlyTheList) {
  replies_ = {bridge_list_with_status(kDisks)};
  EXPECT_TRUE(run("LOCATE DISK \"Disk 099\" ON"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("disk", kLab1.id)}, sent_);
  EXPECT_EQ("\nError: Disk 099 not found", output());
}

TEST_F(UnitCommandTest, LocateRefusedByTheServerFails) {
  replies_ = {bridge_list_with_status(kDisks), bridge_failure("600007", "Disk cannot be located")};
  EXPECT_TRUE(run("LOCATE DISK \"Disk 001\" ON"));
  EXPECT_EQ(2u, sent_.size());
  EXPECT_EQ("\nError: Disk cannot be located", output());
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
