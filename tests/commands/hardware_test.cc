// The generic actions on the hardware kinds (disks, controllers, disk shelves, cabinets, monitors, power
// and events), on the values their lines leave, against a scripted management server: every request they
// send, whole, and everything they print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;
using K = ObjectKind;
using Objects = std::vector<NamedObject>;

// The last part of each path is what the tests type: "Disk 025" matches "\Disk Groups\Ungrouped
// Disks\Disk 025" and yields d-25. With two entries and two ids, a command that took the first
// disk listed instead of the one named would send the wrong id.
const Objects kDisks = {{"\\Disk Groups\\Default Disk Group\\Disk 001", "d-1"},
                        {"\\Disk Groups\\Ungrouped Disks\\Disk 025", "d-25"}};

using UnitAction = ActionTest;

TEST_F(UnitAction, ListsAndShowsReadTheirKind) {
  struct Case {
    const char* title;
    CommandOperation action;
    std::string answer;
    std::string request;
    std::string heading;
  };
  const Objects hardware = {{"\\Hardware\\Rack 1", "x-1"}};
  const std::string bridge = bridge_list_with_status(hardware);
  const std::string soap = object_list(hardware);
  const std::vector<Case> cases = {
      {"LS DISK", for_kind<ls_objects, K::Disks>, bridge, bridge_list_request("disk"), "Disks"},
      {"SHOW DISK", for_kind<show_objects, K::Disks>, soap, list_request("Disk"), "Disks"},
      {"LS CONTROLLER", for_kind<ls_objects, K::Controller>, bridge, bridge_list_request("controller"),
       "controller"},
      {"LS DISKSHELF", for_kind<ls_objects, K::DiskShelf>, bridge, bridge_list_request("diskshelf"),
       "diskshelf"},
      {"LS CABINET", for_kind<ls_objects, K::Cabinet>, bridge, bridge_list_request("cabinet"), "cabinet"},
      // The monitors, the power supplies and the events are read through the object interface alone:
      // LS and SHOW of them are one action.
      {"SHOW MONITOR", for_kind<show_objects, K::Monitors>, soap, list_request("Monitor"), "Monitors"},
      {"SHOW POWER", for_kind<show_objects, K::Power>, soap, list_request("Power"), "Power"},
      {"SHOW DISK_EVENT", for_kind<show_objects, K::DiskEvents>, soap, list_request("DiskEvents"),
       "Disk_Events"},
      {"SHOW MANAGEMENT_EVENT", for_kind<show_objects, K::ManagementEvents>, soap,
       list_request("ManagementEvents"), "Management_Events"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    replies_ = {c.answer};
    EXPECT_FALSE(act(c.action));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ("\n" + c.heading + " available on this Cell:\n  \\Hardware\\Rack 1", out_.take());
  }
}

TEST_F(UnitAction, SetFindsTheObjectInItsBridgeListAndSetsItsType) {
  struct Case {
    CommandOperation action;
    const char* name;
    Objects listed;
    std::string list_request;
    std::string type;
    std::string id;
    Property sent;
  };
  const Objects controllers = {{"\\Hardware\\Controller Enclosure\\Controller A", "c-a"},
                               {"\\Hardware\\Controller Enclosure\\Controller B", "c-b"}};
  const Objects shelves = {{"\\Hardware\\Rack 1\\Disk Enclosure 1", "s-1"}};
  const Objects cabinets = {{"\\Hardware\\Rack 1", "r-1"}};
  const std::vector<Case> cases = {
      {for_kind<set_object, K::Disks>,
       "Disk 025",
       kDisks,
       bridge_list_request("disk"),
       "Disk",
       "d-25",
       {"comments", "Spare"}},
      {for_kind<set_object, K::Disks>,
       "Disk 001",
       kDisks,
       bridge_list_request("disk"),
       "Disk",
       "d-1",
       {"Name", "Disk101"}},
      {for_kind<set_object, K::Controller>,
       "Controller B",
       controllers,
       bridge_list_request("controller"),
       "monitor",
       "c-b",
       {"comments", "Left"}},
      {for_kind<set_object, K::Controller>,
       "Controller A",
       controllers,
       bridge_list_request("controller"),
       "monitor",
       "c-a",
       {"Name", "Top"}},
      {for_kind<set_object, K::DiskShelf>,
       "Disk Enclosure 1",
       shelves,
       bridge_list_request("diskshelf"),
       "monitor",
       "s-1",
       {"comments", "Row 3"}},
      {for_kind<set_object, K::Cabinet>,
       "Rack 1",
       cabinets,
       bridge_list_request("cabinet"),
       "monitor",
       "r-1",
       {"comments", "Hall B"}},
      {for_kind<set_object, K::Cabinet>,
       "Rack 1",
       cabinets,
       bridge_list_request("cabinet"),
       "monitor",
       "r-1",
       {"Name", "Rack7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.sent.first);
    sent_.clear();
    next_command();
    area().object_name = c.name;
    pend({c.sent});
    replies_ = {bridge_list_with_status(c.listed), kOperationCompleted};
    EXPECT_FALSE(act(c.action));
    EXPECT_EQ((std::vector<std::string>{
                  c.list_request,
                  object_request("Set", c.type, {{"ID", c.id}, {"ElementID", kSystemId}}, {c.sent})}),
              sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(UnitAction, LocateSwitchesTheLightOfTheDiskFoundInTheBridgeList) {
  // ON leaves its flag; OFF and no keyword leave none.
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "ON" : "OFF");
    sent_.clear();
    next_command();
    area().object_name = "Disk 025";
    if (on) area().command_flags |= CMD_ON;
    replies_ = {bridge_list_with_status(kDisks), bridge_answer("")};
    EXPECT_FALSE(act(for_kind<locate_by_name, K::Disks>));
    EXPECT_EQ(
        (std::vector<std::string>{bridge_list_request("disk"), bridge_request("setproperties", true,
                                                                              {{"locate", on ? "on" : "off"},
                                                                               {"scellid", kSystemId},
                                                                               {"objectid", "d-25"},
                                                                               {"objecttype", "disk"}})}),
        sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(UnitAction, LocateFailures) {
  struct Case {
    const char* name;
    std::deque<std::string> replies;
    size_t sent;
    std::string output;
  };
  const Case cases[] = {
      // An unknown disk sends only the list.
      {"Disk 099", {bridge_list_with_status(kDisks)}, 1, "\nError: Disk 099 not found"},
      {"Disk 001",
       {bridge_list_with_status(kDisks), bridge_failure("600007", "Disk cannot be located")},
       2,
       "\nError: Disk cannot be located"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    next_command();
    area().object_name = c.name;
    area().command_flags |= CMD_ON;
    replies_ = c.replies;
    EXPECT_TRUE(act(for_kind<locate_by_name, K::Disks>));
    EXPECT_EQ(c.sent, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

}  // namespace

}  // namespace tolvix
