// The disk group commands as their users meet them: the real program against helmgate-sim, compared by
// its whole output, its exit code and the requests the server received.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tolvix_process.h"
#include "e2e/virtual_disks_support.h"

namespace {

using namespace e2e;
using namespace storage_e2e;

// The id stays with the group when it is renamed, so the tests use it for "Fast" and for "Quick"
// alike.
const std::string kFastId = "470860000000000000000000000000000000002A";

std::string faro(const std::string& line) {
  return echo("Faro", line);
}

/// The property display SHOW prints for one disk group read through the object interface.
std::string shown_group(const std::string& name, const std::string& id, int disks, const std::string& spares,
                        int alarm, int space, const std::string& comments) {
  // Labels are right-aligned to 26 characters. Used space is fixed at 0 and available space
  // repeats the total, so this helper fits only groups of online disks that hold no virtual disks.
  return "\n" + name + " information:" + "\n                      Name : " + name +
         "\n                        ID : " + id + "\n                totaldisks : " + std::to_string(disks) +
         "\n      requestedsparepolicy : " + spares + "\n             diskdrivetype : online" +
         "\n       occupancyalarmlevel : " + std::to_string(alarm) +
         "\n         totalstoragespace : " + std::to_string(space) +
         "\n          usedstoragespace : 0\n     availablestoragespace : " + std::to_string(space) +
         "\n                  comments : " + comments;
}

/// The listings run under each envelope form of the answers.
class DiskGroupListing : public ::testing::TestWithParam<EnvelopeForm> {};

TEST_P(DiskGroupListing, AddWithEveryOptionThenListIt) {
  StorageSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  const std::string add =
      "ADD DISK_GROUP \"\\Disk Groups\\g2\" DEVICE_COUNT=8 COMMENT=\"new\" SPARE_POLICY=NONE "
      "OCCUPANCY_ALARM=70 "
      "DISKGROUP_DISKTYPE=ONLINE";
  // The group is created by its full path and read back by its short name, and GROUP is accepted
  // for DISK_GROUP.
  const TolvixRun run = run_tolvix(on_system(sim, "Faro", {add, "LS DISK_GROUP", "LS GROUP g2"}));
  // The sizes here and in the SET test fit 146 for each disk not held back as a spare: 8 disks
  // without spares give 8 * 146 = 1168.
  EXPECT_EQ(selected(sim, "Faro") + faro(add) + faro("LS DISK_GROUP") +
                "\nDisk_Groups available on this Cell:\n  \\Disk Groups\\Fast\n  \\Disk Groups\\g2" +
                faro("LS GROUP g2") + "\n\\Disk Groups\\g2 information:" +
                "\nobject\n"
                "  objectid .............................: 4708100000000000000000000000000000001770\n"
                "  objectname ...........................: \\Disk Groups\\g2\n"
                "  totaldisks ...........................: 8\n"
                "  requestedsparepolicy .................: none\n"
                "  diskdrivetype ........................: online\n"
                "  occupancyalarmlevel ..................: 70\n"
                "  totalstoragespace ....................: 1168\n"
                "  usedstoragespace .....................: 0\n"
                "  availablestoragespace ................: 1168\n"
                "  comments .............................: new\n",
            run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  // The assertion ends the test when requests are missing; without it, sent[2] would read past the
  // end of the vector.
  ASSERT_LE(3u, sent.size());
  // The folder in the path has to be turned into an id first; that id is the FolderID of the
  // Create below.
  EXPECT_EQ(logged_list(kFaroId, "Folder"), sent[1]);
  // The properties have an order of their own, not that of the command: DEVICE_COUNT was typed
  // first but comes next to last. Keywords are respelled on the way, ONLINE to "Online" and NONE
  // to "None".
  EXPECT_EQ(logged("Create", "DiskGroup",
                   {{"ElementID", kFaroId},
                    {"Type", "DiskGroup"},
                    {"FolderID", "4608600000000000000000000000000000000041"},
                    {"diskgrpdisktype", "Online"},
                    {"occupancyalarmlevel", "70"},
                    {"SparePolicy", "None"},
                    {"comments", "new"},
                    {"DeviceCount", "8"},
                    {"Name", "g2"}}),
            sent[2]);
}

TEST(DiskGroupEndToEnd, RefusalsOfTheServerAndBeforeSending) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The refusals come from different places. The server counts the free disks, the program misses
  // the folder "Nope" in the server's list, and it rejects the alarm levels and the "%" by itself.
  // 0 and 101 lie just outside the range of 1 to 100.
  const TolvixRun run =
      run_tolvix(on_system(sim, "Faro",
                           {"ADD DISK_GROUP g2 DEVICE_COUNT=20", "ADD DISK_GROUP \"Nope\\g3\"",
                            "ADD DISK_GROUP g4 OCCUPANCY_ALARM=0", "ADD DISK_GROUP g4 OCCUPANCY_ALARM=101",
                            "ADD DISK_GROUP g4%"}));
  // The caret is indented by the length of the prompt and the command up to "g4", 23 characters,
  // which puts it under the "%".
  EXPECT_EQ(selected(sim, "Faro") + faro("ADD DISK_GROUP g2 DEVICE_COUNT=20") +
                "\nError: Not enough ungrouped online disks: 20 requested, 8 available" +
                faro("ADD DISK_GROUP \"Nope\\g3\"") + "\nError: Nope\\ not found" +
                faro("ADD DISK_GROUP g4 OCCUPANCY_ALARM=0") +
                "\nError: Occupancy alarm level must be 1 to 100 inclusive" +
                faro("ADD DISK_GROUP g4 OCCUPANCY_ALARM=101") +
                "\nError: Occupancy alarm level must be 1 to 100 inclusive" + faro("ADD DISK_GROUP g4%") +
                std::string(std::string("Faro> ADD DISK_GROUP g4").size(), ' ') + "^" +
                "\nError: Invalid character \"%\" in name at or near here",
            run.output);
  // The whole log is compared, so a request for any of the last three commands would fail the
  // test. A name without a folder needs no folder list, and its Create has no FolderID.
  EXPECT_EQ(
      (std::vector<std::string>{
          kSystemList,
          logged("Create", "DiskGroup",
                 {{"ElementID", kFaroId}, {"Type", "DiskGroup"}, {"DeviceCount", "20"}, {"Name", "g2"}}),
          logged_list(kFaroId, "Folder")}),
      sim.sent());
}

TEST(DiskGroupEndToEnd, SetEachPropertyAndRemoveADisk) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The rename must stay last, because the settings before it find the group as "Fast".
  const std::vector<std::string> sets = {
      "SET DISK_GROUP Fast DELETE=\"Disk 012\"", "SET DISK_GROUP Fast COMMENT=\"fast pool\"",
      "SET DISK_GROUP Fast OCCUPANCY_ALARM=80", "SET DISK_GROUP Fast SPARE_POLICY=DOUBLE",
      "SET GROUP Fast NAME=Quick"};
  // The settings are kept in a list of their own because each should print its echo and nothing
  // else, which the loop below relies on.
  std::vector<std::string> commands = sets;
  commands.insert(commands.end(),
                  {"SHOW DISK_GROUP Quick", "SET DISK_GROUP Quick ADD=2", "SHOW DISK_GROUP FULL"});
  const TolvixRun run = run_tolvix(on_system(sim, "Faro", commands));
  std::string expected = selected(sim, "Faro");
  for (const std::string& set : sets)
    expected += faro(set);
  // ADD=2 takes the group from 11 disks to 13. With double sparing the space fits four disks held
  // back: (11 - 4) * 146 = 1022, then (13 - 4) * 146 = 1314.
  expected += faro("SHOW DISK_GROUP Quick") +
              shown_group("\\Disk Groups\\Quick", kFastId, 11, "double", 80, 1022, "fast pool") +
              faro("SET DISK_GROUP Quick ADD=2") + faro("SHOW DISK_GROUP FULL") +
              "\nDisk_Groups available on this Cell:" +
              shown_group("\\Disk Groups\\Quick", kFastId, 13, "double", 80, 1314, "fast pool");
  EXPECT_EQ(expected, run.output);
  const std::vector<std::string> sent = sim.sent();
  ASSERT_LE(4u, sent.size());
  // The disk's label is looked up before the group's name, and the Set then carries only ids. The
  // first request, the system list of SELECT SYSTEM, is skipped.
  EXPECT_EQ(
      (std::vector<std::string>{logged_list(kFaroId, "Disk"), logged_bridge_list(kFaroId, "diskgroup"),
                                logged("Set", "DiskGroup",
                                       {{"ID", kFastId},
                                        {"ElementID", kFaroId},
                                        {"Type", "DiskGroup"},
                                        {"DeleteDiskID", "4B08600000000000000000000000000000000036"}})}),
      std::vector<std::string>(sent.begin() + 1, sent.begin() + 4));
}

// The server names a disk outside the group by the label its users know.
TEST(DiskGroupEndToEnd, ADiskOutsideTheGroupIsNamedByItsLabel) {
  // "Disk 013" exists, so the program finds its id and sends the Set; it is the server that
  // refuses. An unknown disk, as in the next test, never gets that far.
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(on_system(sim, "Faro", {"SET DISK_GROUP Fast DELETE=\"Disk 013\""}));
  EXPECT_EQ(selected(sim, "Faro") + faro("SET DISK_GROUP Fast DELETE=\"Disk 013\"") +
                "\nError: Disk 013 is not in this disk group",
            run.output);
}

TEST(DiskGroupEndToEnd, AnUnknownDiskSendsNoSet) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(on_system(sim, "Faro", {"SET DISK_GROUP Fast DELETE=\"Disk 099\""}));
  EXPECT_EQ(
      selected(sim, "Faro") + faro("SET DISK_GROUP Fast DELETE=\"Disk 099\"") + "\nError: Disk 099 not found",
      run.output);
  // The log ends with the disk list: the disk is looked up first, so its absence stops the command
  // before the group is even searched for.
  EXPECT_EQ((std::vector<std::string>{kSystemList, logged_list(kFaroId, "Disk")}), sim.sent());
}

TEST(DiskGroupEndToEnd, DeleteAnEmptyGroupButNotOneWithVirtualDisks) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The refusal on Braga must not end the run, as the commands for Faro follow it.
  const TolvixRun run = run_tolvix(on_system(sim, "Braga",
                                             {"DELETE GROUP \"Default Disk Group\"", "SELECT SYSTEM Faro",
                                              "DELETE DISK_GROUP Fast", "LS DISK_GROUP"}));
  EXPECT_EQ(selected(sim, "Braga") + echo("Braga", "DELETE GROUP \"Default Disk Group\"") +
                "\nError: The disk group holds virtual disks" + echo("Braga", "SELECT SYSTEM Faro") +
                faro("DELETE DISK_GROUP Fast") + faro("LS DISK_GROUP") +
                "\nDisk_Groups available on this Cell:\n  No Disk_Groups found",
            run.output);
  const std::vector<std::string> sent = sim.sent();
  ASSERT_LE(6u, sent.size());
  // The refused DELETE on Braga and the second SELECT SYSTEM come first, so the Delete for Faro is
  // the sixth request.
  EXPECT_EQ(logged("Delete", "DiskGroup", {{"ID", kFastId}, {"ElementID", kFaroId}, {"Type", "DiskGroup"}}),
            sent[5]);
}

// This runs the listing test once for each envelope form; without it the TEST_P would have no
// values to run with. The plain TESTs above run once, with the form StorageSim takes by default.
INSTANTIATE_TEST_SUITE_P(EnvelopeForms, DiskGroupListing, ::testing::ValuesIn(envelope_forms()),
                         EnvelopeFormName());

}  // namespace
