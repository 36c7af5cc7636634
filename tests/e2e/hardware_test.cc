// The disk, controller, disk shelf, cabinet, monitor, power and event commands as an administrator meets
// them: the real program against helmgate-sim with the demo state (system Lisbon: 28 disks, controllers A
// and B, two disk shelves in one cabinet, three monitors, event lists), compared by the whole output.

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "e2e/lisbon_session.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

// Checks the commands for physical parts, monitors and events against expected text put together
// by small helpers. disk_list(), disk025_shown() and hardware_listed() hold the long answers, so a
// test passes in only what its commands change, such as a name, a locate light or a comment. Tests
// start the server and run their steps in order, reading a change back after making it. The last
// test leaves out the system selection to check that the commands are then refused without a
// request.
const std::string kBannerText(kBanner);

// The ID stays with the disk when it is renamed to Disk125, so the same constant serves before and
// after.
const std::string kDisk025Id = "4B0810000000000000000000000000000000001D";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

/// The names of the demo system's disks: 17 to 24 in "Archive", 1 to 16 in the default group, 25 to 28
/// ungrouped.
std::string disk_list() {
  // Groups come in order of their names and disks by number within a group, so disk 17 is listed
  // ahead of disk 1. The three ranges give 8 + 16 + 4 = 28 lines.
  std::string text = "\nDisks available on this Cell:";
  auto add = [&text](const std::string& group, int first, int last) {
    for (int disk = first; disk <= last; ++disk) {
      char name[16];
      // The number is padded to three digits, so 1 becomes "Disk 001". That is 8 characters and a
      // closing null, well within the 16 of the buffer.
      std::snprintf(name, sizeof name, "Disk %03d", disk);
      text += "\n  \\Disk Groups\\" + group + "\\" + name;
    }
  };
  add("Archive", 17, 24);
  add("Default Disk Group", 1, 16);
  add("Ungrouped Disks", 25, 28);
  return text;
}

/// SHOW DISK of disk 025 under its name, with its locate light and comment.
std::string disk025_shown(const std::string& name, const std::string& locate, const std::string& comments) {
  // The group is fixed in the path and again in diskgroupname, so this text fits only while the
  // disk stays ungrouped. A rename changes the last part of the path and nothing else.
  const std::string path = "\\Disk Groups\\Ungrouped Disks\\" + name;
  return "\n" + path + " information:" + shown("Name", path) + shown("ID", kDisk025Id) +
         shown("objecthexuid", "2000-1FE1-5000-F119") +
         shown("diskgroupname", "\\Disk Groups\\Ungrouped Disks") + shown("formattedcapacity", "146") +
         shown("diskdrivetype", "online") + shown("locate", locate) + shown("diskexercise", "idle") +
         shown("shelfname", "\\Hardware\\Rack 1\\Disk Enclosure 1") + shown("operationalstate", "good") +
         shown("comments", comments);
}

/// A controller, disk shelf or cabinet as LS prints it.
std::string hardware_listed(const std::string& id, const std::string& name, const std::string& comments) {
  // Begins with its own line break and heading, so the same text serves as the whole answer for
  // one named unit and as an entry placed after the heading of a FULL listing.
  return "\n" + name + " information:\nobject\n" + aligned("objectid", id) + aligned("objectname", name) +
         aligned("operationalstate", "good") + aligned("comments", comments);
}

class UnitCommands : public LisbonSession {};

// The disk is changed step by step and the order counts: the light is switched on, read, switched
// off and read again, and the comment is set under the old name before the rename. The last SHOW
// must therefore find the new name, the light off and the comment "Spare" together. A disk can be
// named by its last part alone or with its group in front.
TEST_F(UnitCommands, DisksListedShownLocatedAndChanged) {
  start_server();
  expect_steps({
      {"LS DISK", disk_list()},
      {"LS DISK \"Disk 025\"",
       "\n\\Disk Groups\\Ungrouped Disks\\Disk 025 information:\nobject\n" + aligned("objectid", kDisk025Id) +
           aligned("objectname", "\\Disk Groups\\Ungrouped Disks\\Disk 025") +
           aligned("objecthexuid", "2000-1FE1-5000-F119") +
           aligned("diskgroupname", "\\Disk Groups\\Ungrouped Disks") + aligned("formattedcapacity", "146") +
           aligned("diskdrivetype", "online") + aligned("locate", "off") + aligned("diskexercise", "idle") +
           aligned("shelfname", "\\Hardware\\Rack 1\\Disk Enclosure 1") +
           aligned("operationalstate", "good") + aligned("comments", "")},
      {"LOCATE DISK \"Disk 025\" ON", ""},
      {"SHOW DISK \"Disk 025\"", disk025_shown("Disk 025", "on", "")},
      // Without ON the light goes off.
      {"LOCATE DISK \"Ungrouped Disks\\Disk 025\"", ""},
      {"SHOW DISK \"Disk 025\"", disk025_shown("Disk 025", "off", "")},
      {"LOCATE DISK \"Disk 099\" ON", "\nError: Disk 099 not found"},
      {"SET DISK \"Disk 025\" COMMENT=\"Spare\"", ""},
      {"SET DISK \"Disk 025\" NAME=Disk125", ""},
      {"SHOW DISK Disk125", disk025_shown("Disk125", "off", "Spare")},
  });
}

TEST_F(UnitCommands, ControllersShelvesAndCabinetsListedAndChanged) {
  start_server();
  const std::string controller_a = "\\Hardware\\Controller Enclosure\\Controller A";
  const std::string controller_b = "\\Hardware\\Controller Enclosure\\Controller B";
  const std::string shelf_2 = "\\Hardware\\Rack 1\\Disk Enclosure 2";
  // Kept in a variable because the expected caret position is worked out from it. NAME starts at
  // offset 33; adding 6 for "Lisbon" and 2 for the "> " of the prompt gives 41 blanks, which puts
  // the caret under the N of NAME. The command is refused as a syntax error, as a disk shelf takes
  // a COMMENT but no NAME, while controllers and cabinets take both.
  const std::string set_shelf_name = "SET DISKSHELF \"Disk Enclosure 2\" NAME=Bottom";
  // Controller B's comment is read back before the rename, since that LS still asks for the old
  // name. The later LS CONTROLLER then shows that only the last part of the path changed.
  expect_steps({
      {"LS CONTROLLER", "\ncontroller available on this Cell:\n  " + controller_a + "\n  " + controller_b},
      {"SET CONTROLLER \"Controller B\" COMMENT=\"Right\"", ""},
      {"LS CONTROLLER \"Controller B\" XML",
       "\n" + controller_b +
           " information:\n<object>\n  <objectid>4308100000000000000000000000000000000022</objectid>\n"
           "  <objectname>" +
           controller_b +
           "</objectname>\n  <operationalstate>good</operationalstate>\n"
           "  <comments>Right</comments>\n</object>\n"},
      {"SET CONTROLLER \"Controller B\" NAME=CtlB", ""},
      {"LS CONTROLLER", "\ncontroller available on this Cell:\n  " + controller_a +
                            "\n  \\Hardware\\Controller Enclosure\\CtlB"},
      {"LS DISKSHELF",
       "\ndiskshelf available on this Cell:\n  \\Hardware\\Rack 1\\Disk Enclosure 1\n  " + shelf_2},
      {"SET DISKSHELF \"Disk Enclosure 2\" COMMENT=\"Bottom\"", ""},
      {"LS DISKSHELF \"Disk Enclosure 2\"",
       hardware_listed("5908100000000000000000000000000000000004", shelf_2, "Bottom")},
      {set_shelf_name,
       std::string(6 + set_shelf_name.find("NAME") + 2, ' ') + "^\nError: Syntax error at or near here"},
      {"LS CABINET", "\ncabinet available on this Cell:\n  \\Hardware\\Rack 1"},
      {"SET CABINET \"Rack 1\" NAME=Rack9", ""},
      {"LS CABINET FULL",
       "\ncabinet available on this Cell:" +
           hardware_listed("4208100000000000000000000000000000000002", "\\Hardware\\Rack9", "")},
  });
}

TEST_F(UnitCommands, MonitorsEventsAndPowerShownThroughTheObjectInterface) {
  start_server();
  const std::string monitors =
      "\nMonitors available on this Cell:\n  \\Monitors\\Fans\n  \\Monitors\\Power Supplies\n  "
      "\\Monitors\\Temperature";
  // Used twice below: without a name, LS and SHOW must print the same list.
  const std::string disk_events =
      "\nDisk_Events available on this Cell:\n  \\Events\\Disk\\0001\n  \\Events\\Disk\\0002";
  // Named objects print their properties, unnamed ones a list of paths. SHOW POWER lists the two
  // controllers, not objects with paths of their own.
  expect_steps({
      {"LS MONITOR", monitors},
      {"SHOW MONITOR Temperature",
       "\n\\Monitors\\Temperature information:" + shown("Name", "\\Monitors\\Temperature") +
           shown("ID", "5208100000000000000000000000000000000061") + shown("Sensor_count", "8") +
           shown("State", "normal") + shown("Highest_reading", "34 C")},
      {"LS DISK_EVENT", disk_events},
      {"SHOW DISK_EVENT", disk_events},
      // Runs of blanks in a value print as one.
      {"SHOW DISK_EVENT 0001", "\n\\Events\\Disk\\0001 information:" + shown("Name", "\\Events\\Disk\\0001") +
                                   shown("ID", "5208100000000000000000000000000000000064") +
                                   shown("Event_time", "Tue Aug 9 10:02:11 2005") +
                                   shown("Event_code", "0x0d33") +
                                   shown("Description", "Disk drive inserted") + shown("Disk", "Disk 001")},
      {"LS MANAGEMENT_EVENT",
       "\nManagement_Events available on this Cell:\n  \\Events\\Management\\0001\n  "
       "\\Events\\Management\\0002"},
      {"SHOW POWER",
       "\nPower available on this Cell:\n  \\Hardware\\Controller Enclosure\\Controller A\n"
       "  \\Hardware\\Controller Enclosure\\Controller B"},
  });
}

// The final false leaves out the system selection, so each command meets the same refusal, whether
// it reads or changes something and whether or not it names an object.
TEST_F(UnitCommands, HardwareCommandsNeedASystem) {
  start_server();
  expect_steps(
      {
          {"LS DISK", kNoSystem},
          {"SHOW DISK", kNoSystem},
          {"LOCATE DISK \"Disk 025\" ON", kNoSystem},
          {"SET CABINET \"Rack 1\" COMMENT=\"x\"", kNoSystem},
          {"LS CONTROLLER", kNoSystem},
          {"SHOW MONITOR", kNoSystem},
      },
      0, false);
  // Not even a lookup may be sent. The server is running, so an empty log shows that the program
  // itself refused the commands.
  EXPECT_TRUE(logged_requests().empty());
}

}  // namespace
