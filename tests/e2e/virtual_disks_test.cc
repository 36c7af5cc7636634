// The virtual disk, snapshot, copy and container commands as their users meet them: the real program
// against helmgate-sim, compared by its whole output, its exit code and the requests the server received.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/tolvix_process.h"
#include "e2e/virtual_disks_support.h"

namespace {

using namespace e2e;
using namespace storage_e2e;

// The state's id for db01. Tests compare it in the requests, because commands name a disk by its
// name and the program must turn that name into this id before it sends a copy or a delete.
const std::string kDb01Id = "5608600000000000000000000000000000000021";
// What the program prints after its last prompt when the typed input runs out. It is expected only
// in runs started without arguments, where the input is the whole session.
const std::string kEndOfInput = "\nError: Input stream error:\n       Success";

// Each expected output is a chain of these echoes and the answers between them, in the order the
// commands were given. A command that succeeds silently adds nothing but its echo.
std::string braga(const std::string& line) {
  return echo("Braga", line);
}

/// The caret line under the character that follows `before` in a line echoed at the Braga prompt.
std::string caret_under(const std::string& before) {
  // The prompt "Braga> " takes 7 columns, so for `before` = "ADD VDISK vd1" (13 characters) the
  // caret comes after 20 blanks, under the character in column 21. The text has no line break of
  // its own: it follows the echo directly and the error line after it brings one.
  return std::string(std::string("Braga> ").size() + before.size(), ' ') + "^";
}

/// The list heading and names LS and SHOW print for the kind.
std::string listing(const std::string& kind, const std::vector<std::string>& names) {
  // The kind is printed exactly as passed, so callers must use the program's own spelling:
  // "Vdisks" and "LUNs", but "snapshot" and "container". Names are not sorted here; the caller
  // gives them in the order expected on the screen.
  std::string text = "\n" + kind + " available on this Cell:";
  for (const std::string& name : names)
    text += "\n  " + name;
  // An empty list keeps its heading: for "container" the text is "container available on this
  // Cell:" followed by "No container found".
  if (names.empty()) text += "\n  No " + kind + " found";
  return text;
}

/// The listings run under each envelope form of the answers.
class VdiskListing : public ::testing::TestWithParam<EnvelopeForm> {};

// The new disk is made last but listed first: the paths are in character order, where the capital
// L of "Lab" comes before the small d of "db01". Plain disks carry the suffix \ACTIVE in the list,
// while the container spare01 does not.
TEST_P(VdiskListing, AddInAFolderThenListAndShowIt) {
  StorageSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  const std::string add =
      "ADD VDISK \"\\Virtual Disks\\Lab\\vd1\" SIZE=4 REDUNDANCY=VRAID1 "
      "WORLD_WIDE_LUN_NAME=6000-1111-2222-3333-4444-5555-6666-7777 COMMENT=\"lab disk\" OS_UNIT_ID=12";
  // The last command gives only "vd1", so it also checks that a disk inside a folder is found by
  // its short name.
  const TolvixRun run = run_tolvix(on_system(sim, "Braga", {add, "LS VDISK", "LS VDISK vd1"}));
  // The world wide LUN name given in the command must come back as wwlunid, while objecthexuid
  // keeps the value the server assigned. The two are equal only for objects made without such a
  // name, as the snapshots further down show.
  EXPECT_EQ(selected(sim, "Braga") + braga(add) + braga("LS VDISK") +
                listing("Vdisks", {"\\Virtual Disks\\Lab\\vd1\\ACTIVE", "\\Virtual Disks\\db01\\ACTIVE",
                                   "\\Virtual Disks\\spare01", "\\Virtual Disks\\web01\\ACTIVE"}) +
                braga("LS VDISK vd1") + "\n\\Virtual Disks\\Lab\\vd1\\ACTIVE information:" +
                bridge_object({{"objectid", "5608100000000000000000000000000000001771"},
                               {"objectname", "\\Virtual Disks\\Lab\\vd1\\ACTIVE"},
                               {"objecthexuid", "6005-08B4-0000-0000-0000-0000-0000-1770"},
                               {"virtualdisktype", "vdisk"},
                               {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
                               {"requestedcapacity", "4"},
                               {"allocatedcapacity", "4"},
                               {"redundancy", "vraid1"},
                               {"writecache", "writeback"},
                               {"mirrorcache", "mirrored"},
                               {"readcache", "enable"},
                               {"writeprotect", "disable"},
                               {"osunitid", "12"},
                               {"preferredpath", "no_preference"},
                               {"wwlunid", "6000-1111-2222-3333-4444-5555-6666-7777"},
                               {"comments", "lab disk"},
                               {"drmmode", ""},
                               {"Lun", ""}}),
            run.output);
  // No command failed, so the program must report success to its caller.
  EXPECT_EQ(0, run.exit_code);
}

// These checks need nothing from the server, so they must come before any lookup of groups,
// folders or storage. A check moved behind such a lookup would still print the right error but
// would add a request to the log.
TEST(VdiskEndToEnd, RefusalsBeforeSendingLeaveNoRequest) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The numbers lie just outside the limits: sizes 0 and 65536 against the range 1 to 65535, and
  // OS id 32768 against the maximum 32767.
  const TolvixRun run = run_tolvix(on_system(
      sim, "Braga",
      {"ADD VDISK vd1", "ADD VDISK vd1 SIZE=0", "ADD VDISK vd1 SIZE=65536", "ADD COPY cp1", "ADD SNAPSHOT s1",
       "ADD CONTAINER c1 REDUNDANCY=VRAID5", "ADD VDISK vd1 SIZE=1 OS_UNIT_ID=32768",
       "ADD VDISK vd1 SIZE=1 WORLD_WIDE_LUN_NAME=6000<1>", "ADD VDISK vd1:x"}));
  // Two kinds of refusal appear here. A character that cannot stand in a value or name gets a
  // caret line pointing at it; a missing or out-of-range value gets only the error text. The run
  // goes on after each of them, so all nine commands are echoed.
  EXPECT_EQ(
      selected(sim, "Braga") + braga("ADD VDISK vd1") + "\nError: Object size not specified or invalid." +
          braga("ADD VDISK vd1 SIZE=0") + "\nError: Minumum size in GB is 1" +
          braga("ADD VDISK vd1 SIZE=65536") + "\nError: Maximum size in GB is 65535" + braga("ADD COPY cp1") +
          "\nError: Incomplete command" + braga("ADD SNAPSHOT s1") + "\nError: Incomplete command" +
          braga("ADD CONTAINER c1 REDUNDANCY=VRAID5") + "\nError: Object size not specified or invalid." +
          braga("ADD VDISK vd1 SIZE=1 OS_UNIT_ID=32768") + "\nError: Maximum OS ID is 32767" +
          braga("ADD VDISK vd1 SIZE=1 WORLD_WIDE_LUN_NAME=6000<1>") +
          caret_under("ADD VDISK vd1 SIZE=1 WORLD_WIDE_LUN_NAME=6000") +
          "\nError: Invalid character \"<\" in value at or near here" + braga("ADD VDISK vd1:x") +
          caret_under("ADD VDISK vd1") + "\nError: Invalid character \":\" in name at or near here",
      run.output);
  // The one request is the system list read while selecting Braga. Comparing the whole log, not
  // just looking for a create, shows that none of the nine commands reached the server.
  EXPECT_EQ(std::vector<std::string>{kSystemList}, sim.sent());
}

// Names are looked up within the selected system. A group called Fast does exist on Faro, where a
// later test creates a container in it, but that must not help a command given on Braga.
TEST(VdiskEndToEnd, UnknownGroupOrFolderSendsNoCreate) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(
      on_system(sim, "Braga",
                {"ADD VDISK vd1 SIZE=1 DISK_GROUP=Fast", "ADD VDISK \"\\Virtual Disks\\Old\\vd1\" SIZE=1"}));
  EXPECT_EQ(selected(sim, "Braga") + braga("ADD VDISK vd1 SIZE=1 DISK_GROUP=Fast") +
                "\nError: Fast not found" + braga("ADD VDISK \"\\Virtual Disks\\Old\\vd1\" SIZE=1") +
                "\nError: \\Virtual Disks\\Old\\ not found",
            run.output);
  // Each command stops at its first failed lookup: the first reads the group list, the second the
  // folder list. No create follows either, and the second command does not go on to read the
  // groups after its folder is missing.
  EXPECT_EQ((std::vector<std::string>{kSystemList, logged_list(kBragaId, "DiskGroup"),
                                      logged_list(kBragaId, "Folder")}),
            sim.sent());
}

// 65535 is the largest size that passes the program's own check, so the command gets as far as the
// server, which turns it down for lack of capacity.
TEST(VdiskEndToEnd, TheServersRefusalStopsTheRunUnderExitOnError) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(on_system(
      sim, "Braga", {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", "ADD VDISK big SIZE=65535", "LS VDISK"}));
  // The expected text ends with the error. LS VDISK is not even echoed, which shows that the run
  // stopped there instead of going on as it does without the option.
  EXPECT_EQ(selected(sim, "Braga") + braga("SET OPTIONS ON_ERROR=EXIT_ON_ERROR") +
                braga("ADD VDISK big SIZE=65535") +
                "\nError: Not enough free capacity in disk group \\Disk Groups\\Default Disk Group",
            run.output);
  // Under EXIT_ON_ERROR the failure must also reach the calling shell as a nonzero code.
  EXPECT_EQ(1, run.exit_code);
}

// The order matters: the second snapshot needs the first to collide with, and the listings at the
// end show what the copy did to the container.
TEST(VdiskEndToEnd, SnapshotAndCopyIntoAContainer) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The target has a folder in its path, the source and the container are short names, and the
  // copy is to be waited for. Each of these becomes a separate field of the request checked below.
  const std::string copy =
      "ADD COPY \"\\Virtual Disks\\Lab\\cp1\" VDISK=db01 CONTAINER=spare01 WAIT_FOR_COMPLETION";
  const TolvixRun run = run_tolvix(
      on_system(sim, "Braga",
                {"ADD SNAPSHOT snap1 STORAGE=web01 ALLOCATION_POLICY=DEMAND",
                 "ADD SNAPSHOT snap1 VDISK=web01", copy, "LS SNAPSHOT", "LS CONTAINER", "LS VDISK"}));
  // STORAGE= and VDISK= both name the source. The copy uses up spare01: no container is left
  // afterwards, and cp1 stands among the disks with the suffix \ACTIVE. A snapshot is listed under
  // its source disk and also appears in the Vdisks list.
  EXPECT_EQ(selected(sim, "Braga") + braga("ADD SNAPSHOT snap1 STORAGE=web01 ALLOCATION_POLICY=DEMAND") +
                braga("ADD SNAPSHOT snap1 VDISK=web01") +
                "\nError: An object named \\Virtual Disks\\web01\\snap1 already exists" + braga(copy) +
                braga("LS SNAPSHOT") + listing("snapshot", {"\\Virtual Disks\\web01\\snap1"}) +
                braga("LS CONTAINER") + listing("container", {}) + braga("LS VDISK") +
                listing("Vdisks", {"\\Virtual Disks\\Lab\\cp1\\ACTIVE", "\\Virtual Disks\\db01\\ACTIVE",
                                   "\\Virtual Disks\\web01\\ACTIVE", "\\Virtual Disks\\web01\\snap1"}),
            run.output);
  const std::vector<std::string> sent = sim.sent();
  // The count is 1 for the system list, 2 for each snapshot command, 4 for the copy and 3 for the
  // listings. It must hold before the fixed positions below are read, since a shorter log would be
  // indexed past its end.
  ASSERT_EQ(12u, sent.size());
  // The storage list is read first because the snapshot request needs the id of web01, not its
  // name.
  EXPECT_EQ(logged_list(kBragaId, "Storage"), sent[1]);
  // ALLOCATION_POLICY=DEMAND goes out as spaceefficiency 0. The snapshot was named without a
  // folder, so no FolderID is sent.
  EXPECT_EQ(logged("Copy", "Snapshot",
                   {{"StorageID", "5608600000000000000000000000000000000022"},
                    {"ElementID", kBragaId},
                    {"Type", "Snapshot"},
                    {"spaceefficiency", "0"},
                    {"Name", "snap1"}}),
            sent[2]);
  // The copy resolves its three names in this order before it sends anything: the folder Lab, the
  // container spare01, then the source db01.
  EXPECT_EQ(logged_list(kBragaId, "Folder"), sent[5]);
  EXPECT_EQ(logged_bridge_list(kBragaId, "virtualdisk"), sent[6]);
  EXPECT_EQ(logged_list(kBragaId, "Storage"), sent[7]);
  // The path "\Virtual Disks\Lab\cp1" is split: the folder travels as FolderID and only "cp1" as
  // Name. WAIT_FOR_COMPLETION becomes creationmode synchronous.
  EXPECT_EQ(logged("Copy", "Clone",
                   {{"StorageID", kDb01Id},
                    {"ElementID", kBragaId},
                    {"Type", "Clone"},
                    {"attachcontainerid", "5608600000000000000000000000000000000023"},
                    {"FolderID", "460860000000000000000000000000000000001F"},
                    {"Name", "cp1"},
                    {"creationmode", "synchronous"}}),
            sent[8]);
}

/// A snapshot of web01 as LS SNAPSHOT prints it.
std::string web01_snapshot(const std::string& id, const std::string& name, const std::string& hexuid,
                           const std::string& allocated, const std::string& policy) {
  // Only the arguments differ between the snapshots. The hexuid fills both objecthexuid and
  // wwlunid, because no world wide name was given. Compared with a plain disk, a snapshot has two
  // more properties, sharingsourcename and allocationpolicy, which must stand between comments and
  // drmmode.
  return "\n\\Virtual Disks\\web01\\" + name + " information:" +
         bridge_object({{"objectid", id},
                        {"objectname", "\\Virtual Disks\\web01\\" + name},
                        {"objecthexuid", hexuid},
                        {"virtualdisktype", "snapshot"},
                        {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
                        {"requestedcapacity", "5"},
                        {"allocatedcapacity", allocated},
                        {"redundancy", "vraid1"},
                        {"writecache", "writeback"},
                        {"mirrorcache", "mirrored"},
                        {"readcache", "enable"},
                        {"writeprotect", "disable"},
                        {"osunitid", ""},
                        {"preferredpath", "no_preference"},
                        {"wwlunid", hexuid},
                        {"comments", ""},
                        {"sharingsourcename", "\\Virtual Disks\\web01\\ACTIVE"},
                        {"allocationpolicy", policy},
                        {"drmmode", ""},
                        {"Lun", ""}});
}

// A demand-allocated snapshot holds nothing yet; a fully allocated one holds its source's size.
TEST(VdiskEndToEnd, ANewSnapshotReportsTheCapacityItHolds) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The first snapshot gives no policy and must report "demand", so this also fixes the default.
  const TolvixRun run = run_tolvix(
      on_system(sim, "Braga",
                {"ADD SNAPSHOT sd VDISK=web01", "ADD SNAPSHOT sf VDISK=web01 ALLOCATION_POLICY=FULLY",
                 "LS SNAPSHOT sd", "LS SNAPSHOT sf"}));
  // Both snapshots request 5, the size of web01, but sd has 0 allocated and sf has 5. The ids
  // depend on the order of creation: sd gets 1770 and 1771 as its last digits, sf 1773 and 1774,
  // so another create placed before them would change the expected text.
  EXPECT_EQ(selected(sim, "Braga") + braga("ADD SNAPSHOT sd VDISK=web01") +
                braga("ADD SNAPSHOT sf VDISK=web01 ALLOCATION_POLICY=FULLY") + braga("LS SNAPSHOT sd") +
                web01_snapshot("5308100000000000000000000000000000001771", "sd",
                               "6005-08B4-0000-0000-0000-0000-0000-1770", "0", "demand") +
                braga("LS SNAPSHOT sf") +
                web01_snapshot("5308100000000000000000000000000000001774", "sf",
                               "6005-08B4-0000-0000-0000-0000-0000-1773", "5", "fully"),
            run.output);
  EXPECT_EQ(0, run.exit_code);
}

// A change that names nothing to change is refused by the server; in a script that halts on errors it
// ends the run.
TEST(VdiskEndToEnd, AChangeWithNothingToChangeFailsAndHaltsAScript) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const std::string script = sim.scratch_file("halting.txt");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file, so the program finds the script complete when it starts.
  std::ofstream(script) << "SET OPTIONS ON_ERROR=HALT_ON_ERROR\nSET VDISK web01\nLS VDISK\n";
  const std::string refused = "\nError: No property to change was given";
  // The second argument is the typed input: one return, which answers the "Press return to exit"
  // prompt of the halted run.
  const TolvixRun run = run_tolvix(
      on_system(sim, "Braga",
                {"SET CABINET \"Rack 1\"", "SET VDISK web01 COMMENT=\"kept\"", "FILE " + script, "LS VDISK"}),
      "\n");
  // The same error has two outcomes. After SET CABINET the run continues, since halting is not yet
  // on; after the script's SET VDISK it ends. Neither the LS VDISK in the script nor the one after
  // FILE is echoed, so the halt ends the whole run and not only the script.
  EXPECT_EQ(selected(sim, "Braga") + braga("SET CABINET \"Rack 1\"") + refused +
                braga("SET VDISK web01 COMMENT=\"kept\"") + braga("FILE " + script) +
                braga("SET OPTIONS ON_ERROR=HALT_ON_ERROR") + braga("SET VDISK web01") + refused +
                "\n\nPress return to exit",
            run.output);
  EXPECT_EQ(1, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  ASSERT_FALSE(sent.empty());
  // The request names the disk but carries no property, which shows that the empty change is sent
  // rather than stopped in the program. Being the last entry, it also shows that no listing
  // followed.
  EXPECT_EQ(
      logged(
          "Set", "Storage",
          {{"ID", "5608600000000000000000000000000000000022"}, {"ElementID", kBragaId}, {"Type", "Storage"}}),
      sent.back());
}

// Braga has a default disk group and Faro has none, so the same kind of command succeeds on one
// system and fails on the other until a group is named.
TEST(VdiskEndToEnd, ContainerWithoutAGroupNeedsTheDefaultGroup) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(
      on_system(sim, "Braga",
                {"ADD CONTAINER c2 SIZE=3 REDUNDANCY=VRAID0", "LS CONTAINER", "SELECT SYSTEM Faro",
                 "ADD CONTAINER c1 SIZE=2", "ADD CONTAINER c1 SIZE=2 GROUP=Fast", "LS CONTAINER"}));
  EXPECT_EQ(selected(sim, "Braga") + braga("ADD CONTAINER c2 SIZE=3 REDUNDANCY=VRAID0") +
                braga("LS CONTAINER") +
                listing("container", {"\\Virtual Disks\\c2", "\\Virtual Disks\\spare01"}) +
                braga("SELECT SYSTEM Faro") + echo("Faro", "ADD CONTAINER c1 SIZE=2") +
                "\nError: Disk group not specified and the \"Default Disk Group\" does not exist." +
                echo("Faro", "ADD CONTAINER c1 SIZE=2 GROUP=Fast") + echo("Faro", "LS CONTAINER") +
                listing("container", {"\\Virtual Disks\\c1"}),
            run.output);
  const std::vector<std::string> sent = sim.sent();
  // Positions 0 to 2 are the system list, the group lookup and the create on Braga. Positions 3
  // and 4 belong to the listing and the change of system, 5 to 7 to the two commands on Faro, and
  // 8 to the last listing.
  ASSERT_EQ(9u, sent.size());
  EXPECT_EQ(logged_bridge_list(kBragaId, "diskgroup"), sent[1]);
  // The id of the default group is filled in although the command named no group. The redundancy
  // is sent in lower case.
  EXPECT_EQ(logged("createobject", "container",
                   {{"objecttype", "container"},
                    {"scellid", kBragaId},
                    {"containermodelid", "0000000000000000000000000000000000000000"},
                    {"diskgroupid", "4708600000000000000000000000000000000006"},
                    {"objectid", "0303030303030303030303030303030303030303"},
                    {"targetredundancy", "vraid0"},
                    {"containercapacity", "3"},
                    {"objectname", "c2"}}),
            sent[2]);
  // Faro has no default group: its group list is read and nothing is created.
  EXPECT_EQ(logged_bridge_list(kFaroId, "diskgroup"), sent[5]);
  // A group named in the command is looked up through a different request from the one that
  // searches for the default group, so the two commands on Faro leave different entries.
  EXPECT_EQ(logged_list(kFaroId, "DiskGroup"), sent[6]);
  // Without REDUNDANCY in the command the field targetredundancy is left out altogether, not sent
  // with a default.
  EXPECT_EQ(logged("createobject", "container",
                   {{"objecttype", "container"},
                    {"scellid", kFaroId},
                    {"containermodelid", "0000000000000000000000000000000000000000"},
                    {"diskgroupid", "470860000000000000000000000000000000002A"},
                    {"objectid", "0303030303030303030303030303030303030303"},
                    {"containercapacity", "2"},
                    {"objectname", "c1"}}),
            sent[7]);
}

// The answer while safe deletes are on, which is how a run begins: the disk stays and no question
// is asked.
const std::string kPresented =
    "\nError: Cannot delete Vdisks when LUNs are still present.\n"
    "       Delete all LUNS associated with this STORAGE first";
// Printed ahead of the question when safe deletes are off and the disk still has LUNs.
const std::string kAlsoLuns = "\nThis command will also delete all LUNs associated with this storage!";
// The text ends in a blank with no line break, and piped answers are not echoed, so whatever the
// program prints next follows on the same line of the captured output.
const std::string kAreYouSure =
    "\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ";

TEST(VdiskEndToEnd, APresentedDiskIsKeptWhileDeletesAreSafeAndGoesWithoutQuestionInArguments) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run =
      run_tolvix(on_system(sim, "Braga",
                           {"DELETE VDISK db01", "SET OPTIONS NOSAFE_DELETE",
                            "DELETE VDISK db01 WAIT_FOR_COMPLETION", "LS VDISK", "LS LUN"}));
  // Deleting db01 takes its LUNs with it, hence the empty LUN list. The question does not appear,
  // because commands passed as arguments have nobody to answer it.
  EXPECT_EQ(selected(sim, "Braga") + braga("DELETE VDISK db01") + kPresented +
                braga("SET OPTIONS NOSAFE_DELETE") + braga("DELETE VDISK db01 WAIT_FOR_COMPLETION") +
                braga("LS VDISK") +
                listing("Vdisks", {"\\Virtual Disks\\spare01", "\\Virtual Disks\\web01\\ACTIVE"}) +
                braga("LS LUN") + listing("LUNs", {}),
            run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  // At least six requests are needed, or the range taken from the log below would run past its
  // end. The listings add more, which are not compared.
  ASSERT_LE(6u, sent.size());
  // Reading the disk's properties comes before each delete, since they tell whether LUNs are
  // present.
  const std::string read_db01 =
      logged("getproperties", "virtualdisk",
             {{"scellid", kBragaId}, {"objectid", kDb01Id}, {"objecttype", "virtualdisk"}});
  // Both deletes do the same two reads, but only the second goes on to send Delete, so the safe
  // refusal comes from the program itself. No separate request removes the LUNs first.
  // WAIT_FOR_COMPLETION becomes deletionmode synchronous.
  EXPECT_EQ((std::vector<std::string>{kSystemList, logged_bridge_list(kBragaId, "virtualdisk"), read_db01,
                                      logged_bridge_list(kBragaId, "virtualdisk"), read_db01,
                                      logged("Delete", "Storage",
                                             {{"ID", kDb01Id},
                                              {"ElementID", kBragaId},
                                              {"Type", "Storage"},
                                              {"deletionmode", "synchronous"}})}),
            std::vector<std::string>(sent.begin(), sent.begin() + 6));
}

TEST(VdiskEndToEnd, AtThePromptAPresentedDiskGoesOnlyAfterYes) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  // The two answers mark the limits of what counts as consent: "yes" in small letters aborts,
  // while "Y e s" is accepted despite its blanks. NOSAFE_DELETE extends the options line begun by
  // the constant, so it needs its leading blank.
  const std::string input =
      std::string(kNoOptionWaits) + " NOSAFE_DELETE\n" + select_manager(sim) +
      "\nSELECT SYSTEM Braga\nDELETE VDISK db01\nyes\nDELETE VDISK db01\nY e s\nLS VDISK\n";
  const TolvixRun run = run_tolvix({}, input);
  // Typed lines are not echoed, so only prompts and answers appear. The prompt changes to Braga
  // after the third line. The second question is followed by the next prompt without "Command
  // aborted", and db01 is then missing from the list.
  EXPECT_EQ(std::string(kBanner) + "\nNoSystemSelected> \nNoSystemSelected> \nNoSystemSelected> \nBraga> " +
                kAlsoLuns + kAreYouSure + "\nCommand aborted\n" + "\nBraga> " + kAlsoLuns + kAreYouSure +
                "\nBraga> " +
                listing("Vdisks", {"\\Virtual Disks\\spare01", "\\Virtual Disks\\web01\\ACTIVE"}) +
                "\nBraga> " + kEndOfInput,
            run.output);
  // Neither an aborted command nor the end of the input counts as a failure of the run.
  EXPECT_EQ(0, run.exit_code);
}

TEST(VdiskEndToEnd, AScriptDeletesAPresentedDiskWithoutAsking) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const std::string script = sim.scratch_file("delete.txt");
  // The option is set inside the script, not at the prompt, and the file is closed at the end of
  // this statement, before the program reads it.
  std::ofstream(script) << "SET OPTIONS NOSAFE_DELETE\nDELETE VDISK db01\n";
  // Were the script to ask, it would take the next line typed as its answer.
  const std::string input = std::string(kNoOptionWaits) + "\n" + select_manager(sim) +
                            "\nSELECT SYSTEM Braga\nFILE " + script + "\nLS VDISK\n";
  const TolvixRun run = run_tolvix({}, input);
  // Searching from the end finds the prompt that precedes the final listing and skips the
  // session's start and the script's own output. If the text is absent the test must stop here,
  // because taking a substring at npos throws.
  const size_t listed = run.output.rfind("\nBraga> \nVdisks available");
  ASSERT_NE(std::string::npos, listed);
  EXPECT_EQ("\nBraga> " + listing("Vdisks", {"\\Virtual Disks\\spare01", "\\Virtual Disks\\web01\\ACTIVE"}) +
                "\nBraga> " + kEndOfInput,
            run.output.substr(listed));
  // The whole output is searched, including the part before the listing where the script ran.
  EXPECT_EQ(std::string::npos, run.output.find("Are you sure"));
}

// The last SET uses the old name on purpose: each command looks the disk up afresh, so after the
// renaming web01 is no longer found.
TEST(VdiskEndToEnd, SetChangesOnePropertyOfTheDisk) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run =
      run_tolvix(on_system(sim, "Braga",
                           {"SET VDISK web01 SIZE=8", "SET VDISK web01 WRITECACHE=WRITETHROUGH",
                            "SET VDISK web01 NAME=web02", "SET VDISK web01 READ_CACHE", "LS VDISK"}));
  EXPECT_EQ(selected(sim, "Braga") + braga("SET VDISK web01 SIZE=8") +
                braga("SET VDISK web01 WRITECACHE=WRITETHROUGH") + braga("SET VDISK web01 NAME=web02") +
                braga("SET VDISK web01 READ_CACHE") + "\nError: web01 not found" + braga("LS VDISK") +
                listing("Vdisks", {"\\Virtual Disks\\db01\\ACTIVE", "\\Virtual Disks\\spare01",
                                   "\\Virtual Disks\\web02\\ACTIVE"}),
            run.output);
  const std::vector<std::string> sent = sim.sent();
  ASSERT_LE(3u, sent.size());
  // Position 2 follows the system list and the lookup of web01. Besides the fields that identify
  // the disk, the request holds only Size, so the other properties are not sent back with old
  // values.
  EXPECT_EQ(logged("Set", "Storage",
                   {{"ID", "5608600000000000000000000000000000000022"},
                    {"ElementID", kBragaId},
                    {"Type", "Storage"},
                    {"Size", "8"}}),
            sent[2]);
}

TEST_P(VdiskListing, ShowVdiskReadsThroughTheObjectInterface) {
  StorageSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(on_system(sim, "Braga", {"SHOW VDISK", "SHOW STORAGE web01"}));
  // SHOW STORAGE is taken as SHOW VDISK with the same kind of answer. The text is spelled out
  // because it begins with version and status lines, statuscode twice, that the LS form lacks.
  // Names are right-aligned to 26 columns: "version" has 19 blanks before it, "statusdescription"
  // 9.
  EXPECT_EQ(selected(sim, "Braga") + braga("SHOW VDISK") +
                listing("Vdisks", {"\\Virtual Disks\\db01\\ACTIVE", "\\Virtual Disks\\spare01",
                                   "\\Virtual Disks\\web01\\ACTIVE"}) +
                braga("SHOW STORAGE web01") + "\n\\Virtual Disks\\web01\\ACTIVE information:" +
                "\n                   version : 3.2"
                "\n                statuscode : 0"
                "\n         statusdescription : Success"
                "\n                statuscode : 0"
                "\n                  objectid : 5608600000000000000000000000000000000022"
                "\n                objectname : \\Virtual Disks\\web01\\ACTIVE"
                "\n              objecthexuid : 6005-08B4-0600-0000-0000-0000-0000-0002"
                "\n           virtualdisktype : vdisk"
                "\n             diskgroupname : \\Disk Groups\\Default Disk Group"
                "\n         requestedcapacity : 5"
                "\n         allocatedcapacity : 5"
                "\n                redundancy : vraid1"
                "\n                writecache : writeback"
                "\n               mirrorcache : mirrored"
                "\n                 readcache : enable"
                "\n              writeprotect : disable"
                "\n                  osunitid : "
                "\n             preferredpath : no_preference"
                "\n                   wwlunid : 6005-08B4-0600-0000-0000-0000-0000-0002"
                "\n                  comments : "
                "\n                   drmmode : "
                "\n                       Lun : ",
            run.output);
}

TEST(VdiskEndToEnd, FindVdiskByItsWorldWideLunName) {
  StorageSim sim;
  ASSERT_TRUE(sim.ready());
  const std::string found = "FIND VDISK LUNWWID=6005-08B4-0600-0000-0000-0000-0000-0002";
  const std::string none = "FIND VDISK LUNWWID=6005-08B4-0600-0000-0000-0000-0000-0009";
  // The same search is made as text and as XML, then once for a name no disk has.
  const TolvixRun run = run_tolvix(on_system(sim, "Braga", {found, found + " XML", none}));
  // Both forms end with scellname, the system that holds the disk, which LS does not print. In
  // XML, properties without a value stay as empty elements. A search that finds nothing prints
  // neither a result nor an error, so only its echo is expected.
  EXPECT_EQ(selected(sim, "Braga") + braga(found) +
                bridge_object({{"objectid", "5608600000000000000000000000000000000022"},
                               {"objectname", "\\Virtual Disks\\web01\\ACTIVE"},
                               {"objecthexuid", "6005-08B4-0600-0000-0000-0000-0000-0002"},
                               {"virtualdisktype", "vdisk"},
                               {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
                               {"requestedcapacity", "5"},
                               {"allocatedcapacity", "5"},
                               {"redundancy", "vraid1"},
                               {"writecache", "writeback"},
                               {"mirrorcache", "mirrored"},
                               {"readcache", "enable"},
                               {"writeprotect", "disable"},
                               {"osunitid", ""},
                               {"preferredpath", "no_preference"},
                               {"wwlunid", "6005-08B4-0600-0000-0000-0000-0000-0002"},
                               {"comments", ""},
                               {"drmmode", ""},
                               {"Lun", ""},
                               {"scellname", "Braga"}}) +
                braga(found + " XML") +
                "\n<object>\n  <objectid>5608600000000000000000000000000000000022</objectid>\n"
                "  <objectname>\\Virtual Disks\\web01\\ACTIVE</objectname>\n"
                "  <objecthexuid>6005-08B4-0600-0000-0000-0000-0000-0002</objecthexuid>\n"
                "  <virtualdisktype>vdisk</virtualdisktype>\n"
                "  <diskgroupname>\\Disk Groups\\Default Disk Group</diskgroupname>\n"
                "  <requestedcapacity>5</requestedcapacity>\n  <allocatedcapacity>5</allocatedcapacity>\n"
                "  <redundancy>vraid1</redundancy>\n  <writecache>writeback</writecache>\n"
                "  <mirrorcache>mirrored</mirrorcache>\n  <readcache>enable</readcache>\n"
                "  <writeprotect>disable</writeprotect>\n  <osunitid></osunitid>\n"
                "  <preferredpath>no_preference</preferredpath>\n"
                "  <wwlunid>6005-08B4-0600-0000-0000-0000-0000-0002</wwlunid>\n  <comments></comments>\n"
                "  <drmmode></drmmode>\n  <Lun></Lun>\n  <scellname>Braga</scellname>\n</object>\n" +
                braga(none),
            run.output);
  const std::vector<std::string> sent = sim.sent();
  // One request for the system list and one for each search: FIND needs no listing beforehand.
  ASSERT_EQ(4u, sent.size());
  // The request carries no system id although Braga is selected, so the search is not tied to that
  // system by what is sent.
  EXPECT_EQ(
      logged("findobject", "virtualdisk",
             {{"objecttype", "virtualdisk"}, {"findlunwwid", "6005-08B4-0600-0000-0000-0000-0000-0009"}}),
      sent[3]);
}

// Runs both listing tests once for each envelope form. The other tests start the server with the
// first form only, the default of StorageSim.
INSTANTIATE_TEST_SUITE_P(EnvelopeForms, VdiskListing, ::testing::ValuesIn(envelope_forms()),
                         EnvelopeFormName());

}  // namespace
