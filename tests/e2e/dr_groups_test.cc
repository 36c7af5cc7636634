// The DR group commands as an administrator meets them: the real program against helmgate-sim, compared by
// its whole output and by the requests the server logged. The state (tests/e2e/data/drm.json) holds
// "Lisbon" with app01, db01 and web01 and the folder "\Data Replication\Web\", and "Porto" with the disk
// groups "Default Disk Group" and "Logs"; the DR group "\Data Replication\drg_db" replicates db01 from
// Lisbon to Porto.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/envelope_forms.h"
#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

// These ids belong to the objects in drm.json. Whole requests are compared as text, so a change of
// an id in the state file has to be repeated here.
constexpr const char* kLisbonId = "4508800000000000000000000000000000000001";
constexpr const char* kPortoId = "4508800000000000000000000000000000000018";
constexpr const char* kGroupId = "4408800000000000000000000000000000000035";
constexpr const char* kApp01Id = "5608800000000000000000000000000000000014";
constexpr const char* kWeb01Id = "5608800000000000000000000000000000000016";
constexpr const char* kWebFolderId = "4608800000000000000000000000000000000017";
constexpr const char* kLisbonDefaultGroupId = "4708800000000000000000000000000000000003";
// Disk group ids belong to one system. Porto also has a "Default Disk Group", so a name looked up
// on the wrong system could still be found and would only show as a wrong id in the request.
constexpr const char* kPortoLogsGroupId = "4708800000000000000000000000000000000023";
// This is the refusal that follows the echo of each command given before SELECT SYSTEM.
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

using Properties = LoggedProperties;

/// helmgate-sim with the DR state (never saved) in the envelope form, and a request log in a scratch folder;
/// stopped and cleaned up when the object goes.
class DrSim : public SimServer {
 public:
  // The state file goes through the envelope form first, so a single drm.json serves every form
  // the tests run under.
  explicit DrSim(const EnvelopeForm& form)
      : SimServer({"--state", form.state(state_file("drm.json"))}, "tolvix-drm") {}
};

/// Every test runs under each envelope form of the answers.
class DrGroupEndToEnd : public ::testing::TestWithParam<EnvelopeForm> {};

// ADD DR_GROUP sends this request to find DESTINATION_SYSTEM. It is not the request of SELECT
// SYSTEM, which is kSystemList, and the expected logs below tell the two apart.
const std::string kSystemsObjectList = logged("Get", "Element", {{"ID", ""}, {"Type", "Element"}});
// This request reads one group in full, after a list has turned its name into the id. The ids are
// constexpr, so they are ready when these strings are built at start-up.
const std::string kGroupRead =
    logged("getproperties", "drmgroup",
           {{"scellid", kLisbonId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}});

// Builds the request that changes the membership of one virtual disk. The change is addressed to
// the disk, not to the group: the three identifying properties come first and the caller's follow
// in the order given, which has to be the order the program sends.
std::string member_change(const std::string& vdisk_id, const Properties& properties) {
  Properties all = {{"ID", vdisk_id}, {"ElementID", kLisbonId}, {"Type", "Storage"}};
  all.insert(all.end(), properties.begin(), properties.end());
  return logged("Set", "Storage", all);
}

// Builds the listing with one indented line for each entry. An empty list would give the heading
// alone, so for a listing without groups the caller passes the program's "No DR_Groups found" as
// the entry.
std::string names(const std::string& heading, const std::vector<std::string>& entries) {
  std::string text = "\n" + heading + " available on this Cell:";
  for (const std::string& entry : entries)
    text += "\n  " + entry;
  return text;
}

TEST_P(DrGroupEndToEnd, ListAndShowTheGroupsOfTheSystem) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // SHOW without a name prints the same names as LS; only a named group gets the full display.
  const TolvixRun run = run_tolvix(
      on_system(sim, "Lisbon", {"LS DR_GROUP", "SHOW DR_GROUP", "SHOW DR_GROUP drg_db"}), "", sim.scratch());
  // The display keeps the order and the repeats of the answer: statuscode, objectname and objectid
  // each appear twice, first for the group and then for its member in the case of the last two.
  // Folding equal names together would lose lines. The scellid and scellname shown are those of
  // Porto, the partner, although Lisbon is selected.
  EXPECT_EQ(selected(sim, "Lisbon") + echo("Lisbon", "LS DR_GROUP") +
                names("DR_Groups", {"\\Data Replication\\drg_db"}) + echo("Lisbon", "SHOW DR_GROUP") +
                names("DR_Groups", {"\\Data Replication\\drg_db"}) + echo("Lisbon", "SHOW DR_GROUP drg_db") +
                "\n\\Data Replication\\drg_db information:"
                "\n                   version : 3.2"
                "\n                statuscode : 0"
                "\n         statusdescription : Success"
                "\n                statuscode : 0"
                "\n                  objectid : 4408800000000000000000000000000000000035"
                "\n                objectname : \\Data Replication\\drg_db"
                "\n                   scellid : 4508800000000000000000000000000000000018"
                "\n                 scellname : Porto"
                "\n                   drmmode : source"
                "\n                objectname : \\Virtual Disks\\db01\\ACTIVE"
                "\n                  objectid : 5608800000000000000000000000000000000015"
                "\n               linkversion : 4000"
                "\n      logdiskdiskgroupname : \\Disk Groups\\Default Disk Group"
                "\nremotelogdiskdiskgroupname : \\Disk Groups\\Default Disk Group"
                "\n                accessmode : readonly"
                "\n                drcomments : Replicates the database"
                "\n                 writemode : synchronous"
                "\n              suspendstate : resume"
                "\n                  failsafe : disable"
                "\n                drmlogsize : 0"
                "\n       linkdownautosuspend : disable"
                "\n                fullcopies : 0",
            run.output);
  EXPECT_EQ(0, run.exit_code);
  // LS asks through the bridge list and SHOW through the object list. The two SHOW commands each
  // fetch the list again, and the named one adds the read of the group by the id it found.
  EXPECT_EQ((std::vector<std::string>{kSystemList, logged_bridge_list(kLisbonId, "drmgroup"),
                                      logged_list(kLisbonId, "drmgroup"), logged_list(kLisbonId, "drmgroup"),
                                      kGroupRead}),
            sim.sent());
}

TEST_P(DrGroupEndToEnd, AddInAFolderWithEveryOptionReplicatesToTheDestination) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // The options mix names from both systems: the folder, web01 and "Default Disk Group" are to be
  // found on Lisbon, "Logs" on Porto.
  const std::string add =
      "ADD DR_GROUP \"\\Data Replication\\Web\\drg_web\" VDISK=web01 DESTINATION_SYSTEM=Porto "
      "DESTINATION_DISK_GROUP=Logs LOG_SOURCE_DISK_GROUP=\"Default Disk Group\" "
      "LOG_DESTINATION_DISK_GROUP=Logs "
      "DESTINATION_VDISK_NAME=web01r COMMENT=\"web pair\" WRITEMODE=ASYNCHRONOUS MAX_LOG_SIZE=278528 "
      "ACCESSMODE=DISABLE LINK_DOWN_AUTOSUSPEND=ENABLE TARGETREDUNDANCY=VRAID5";
  // The results are listed on both systems because the ADD has to show on each: the group on both,
  // and the new copy web01r on Porto beside the db01 that was there before.
  const TolvixRun run = run_tolvix(
      on_system(sim, "Lisbon", {add, "LS DR_GROUP", "SELECT SYSTEM Porto", "LS VDISK", "LS DR_GROUP"}), "",
      sim.scratch());
  EXPECT_EQ(selected(sim, "Lisbon") + echo("Lisbon", add) + echo("Lisbon", "LS DR_GROUP") +
                names("DR_Groups", {"\\Data Replication\\Web\\drg_web", "\\Data Replication\\drg_db"}) +
                echo("Lisbon", "SELECT SYSTEM Porto") + echo("Porto", "LS VDISK") +
                names("Vdisks", {"\\Virtual Disks\\db01\\ACTIVE", "\\Virtual Disks\\web01r\\ACTIVE"}) +
                echo("Porto", "LS DR_GROUP") +
                names("DR_Groups", {"\\Data Replication\\Web\\drg_web", "\\Data Replication\\drg_db"}),
            run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  // Only the first eight requests are compared, and this keeps the range below inside the vector.
  // The requests of the listings come after them.
  ASSERT_GE(sent.size(), 8u);
  // Names are resolved one at a time before anything is created: the folder, the virtual disk, the
  // destination system, then the three disk groups. The destination groups are looked up on Porto
  // and the source log group on Lisbon. Porto's list is fetched twice, because "Logs" is named by
  // two options. In the create request objectid is the id of the folder, as the group has none
  // yet, and the keywords are sent in lower case.
  EXPECT_EQ((std::vector<std::string>{kSystemList, logged_list(kLisbonId, "Folder"),
                                      logged_list(kLisbonId, "Storage"), kSystemsObjectList,
                                      logged_list(kPortoId, "DiskGroup"), logged_list(kLisbonId, "DiskGroup"),
                                      logged_list(kPortoId, "DiskGroup"),
                                      logged("createobject", "drmgroup",
                                             {{"targetredundancy", "vraid5"},
                                              {"scellid", kLisbonId},
                                              {"objectid", kWebFolderId},
                                              {"objecttype", "drmgroup"},
                                              {"objectname", "drg_web"},
                                              {"destscellid", kPortoId},
                                              {"virtualdiskid", kWeb01Id},
                                              {"remotevirtualdiskname", "web01r"},
                                              {"destdiskgroupid", kPortoLogsGroupId},
                                              {"drmmode", "source"},
                                              {"drcomments", "web pair"},
                                              {"writemode", "asynchronous"},
                                              {"drmlogsize", "278528"},
                                              {"accessmode", "disable"},
                                              {"linkdownautosuspend", "enable"},
                                              {"drmlogdiskgroupidsrc", kLisbonDefaultGroupId},
                                              {"drmlogdiskgroupiddest", kPortoLogsGroupId}})}),
            std::vector<std::string>(sent.begin(), sent.begin() + 8));
}

TEST_P(DrGroupEndToEnd, AddIsRefusedBeforeAnythingIsCreated) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // Each pair is a command and its refusal. The size limits follow from the units in the message,
  // counted in blocks of 512 bytes: 136 MB is 136 * 2048 = 278528 blocks and 2 TB is 4294967296.
  // The last two cases are one block outside them. The upper one does not fit in 32 bits, where it
  // would wrap round to 1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ADD DR_GROUP drg2", "\nError: VDISK must be specified"},
      {"ADD DR_GROUP drg2 VDISK=web01", "\nError: DESTINATION_SYSTEM must be specified"},
      {"ADD DR_GROUP drg2 VDISK=web09 DESTINATION_SYSTEM=Porto", "\nError: web09 not found"},
      {"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Faro", "\nError: Faro not found"},
      {"ADD DR_GROUP \"\\Data Replication\\Old\\drg2\" VDISK=web01 DESTINATION_SYSTEM=Porto",
       "\nError: \\Data Replication\\Old\\ not found"},
      {"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto DESTINATION_DISK_GROUP=Fast",
       "\nError: Fast not found"},
      {"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto MAX_LOG_SIZE=278527",
       "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and 4294967296 (2TB)"},
      {"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto MAX_LOG_SIZE=4294967297",
       "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and 4294967296 (2TB)"},
  };
  std::vector<std::string> commands;
  std::string output = selected(sim, "Lisbon");
  // Command and expected text are built from the same pair, so a new case needs one entry here,
  // plus its lookups in the request list below.
  for (const auto& [line, message] : cases) {
    commands.push_back(line);
    output += echo("Lisbon", line) + message;
  }
  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon", commands), "", sim.scratch());
  EXPECT_EQ(output, run.output);
  // All eight commands fail, yet the exit code is 0: without HALT_ON_ERROR a failed command does
  // not fail the run.
  EXPECT_EQ(0, run.exit_code);
  // After the system list, web09 costs one disk list; Faro a disk list and a system lookup; the
  // folder "Old" only the folder list, as folders are resolved first; and "Fast" a disk list, a
  // system lookup and Porto's disk groups. The missing options and the two sizes are refused
  // without any request, and no createobject appears.
  EXPECT_EQ((std::vector<std::string>{kSystemList, logged_list(kLisbonId, "Storage"),
                                      logged_list(kLisbonId, "Storage"), kSystemsObjectList,
                                      logged_list(kLisbonId, "Folder"), logged_list(kLisbonId, "Storage"),
                                      kSystemsObjectList, logged_list(kPortoId, "DiskGroup")}),
            sim.sent());
}

TEST_P(DrGroupEndToEnd, ServerRefusalStopsARunThatHaltsOnErrors) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // All the names here exist, so the program's own lookups pass. It is the server that objects to
  // a destination equal to the source.
  const std::string add = "ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Lisbon";
  // The line break is the program's input and answers the prompt "Press return to exit", which
  // appears when the run halts.
  const TolvixRun run =
      run_tolvix(on_system(sim, "Lisbon", {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", add, "LS DR_GROUP"}), "\n",
                 sim.scratch());
  // The output ends at that prompt. LS DR_GROUP has no echo, which shows that it was never
  // started.
  EXPECT_EQ(selected(sim, "Lisbon") + echo("Lisbon", "SET OPTIONS ON_ERROR=HALT_ON_ERROR") +
                echo("Lisbon", add) +
                "\nError: The destination must be another storage system\n\nPress return to exit",
            run.output);
  EXPECT_EQ(1, run.exit_code);
}

TEST_P(DrGroupEndToEnd, EverySimpleSettingReachesTheGroup) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // NAME comes last because the other settings find the group as drg_db. The MAX_LOG_SIZE is the
  // highest value allowed, which must be accepted as it stands.
  const std::vector<std::string> settings = {
      "SET DR_GROUP drg_db SUSPEND",
      "SET DR_GROUP drg_db COMMENT=\"nightly copy\"",
      "SET DR_GROUP drg_db ACCESSMODE=PRESENTONLY",
      "SET DR_GROUP drg_db MAX_LOG_SIZE=4294967296",
      "SET DR_GROUP drg_db FAILSAFE",
      "SET DR_GROUP drg_db WRITEMODE=ASYNCHRONOUS",
      "SET DR_GROUP drg_db LINK_DOWN_AUTOSUSPEND=ENABLE",
      "SET DR_GROUP drg_db FORCEFULLCOPY",
      "SET DR_GROUP drg_db NAME=drg_main",
  };
  std::vector<std::string> commands = settings;
  // The old name no longer exists after the rename, so this command fails. That is why the display
  // below still has "suspend" from the first setting.
  commands.push_back("SET DR_GROUP drg_db NOSUSPEND");
  commands.push_back("SHOW DR_GROUP drg_main");
  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon", commands), "", sim.scratch());
  std::string output = selected(sim, "Lisbon");
  // A setting that succeeds prints nothing, so only the echoes are expected; a refusal of any of
  // them would change the output.
  for (const std::string& line : settings)
    output += echo("Lisbon", line);
  output += echo("Lisbon", "SET DR_GROUP drg_db NOSUSPEND") + "\nError: drg_db not found" +
            echo("Lisbon", "SHOW DR_GROUP drg_main") +
            "\n\\Data Replication\\drg_main information:"
            "\n                   version : 3.2"
            "\n                statuscode : 0"
            "\n         statusdescription : Success"
            "\n                statuscode : 0"
            "\n                  objectid : 4408800000000000000000000000000000000035"
            "\n                objectname : \\Data Replication\\drg_main"
            "\n                   scellid : 4508800000000000000000000000000000000018"
            "\n                 scellname : Porto"
            "\n                   drmmode : source"
            "\n                objectname : \\Virtual Disks\\db01\\ACTIVE"
            "\n                  objectid : 5608800000000000000000000000000000000015"
            "\n               linkversion : 4000"
            "\n      logdiskdiskgroupname : \\Disk Groups\\Default Disk Group"
            "\nremotelogdiskdiskgroupname : \\Disk Groups\\Default Disk Group"
            "\n                accessmode : presentonly"
            "\n                drcomments : nightly copy"
            "\n                 writemode : asynchronous"
            "\n              suspendstate : suspend"
            "\n                  failsafe : enable"
            "\n                drmlogsize : 4294967296"
            "\n       linkdownautosuspend : enable"
            "\n                fullcopies : 1";
  // The closing SHOW checks the effect of all nine settings at once, while only the request of the
  // first one is compared below. FORCEFULLCOPY is visible as fullcopies going from 0 to 1, and the
  // objectid is unchanged by the rename.
  EXPECT_EQ(output, run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  // The system list and the lookup of the group come first, so the first setting is the third
  // request.
  ASSERT_GE(sent.size(), 3u);
  // Each setting is the seeded request with the group filled in and the one setting behind it.
  EXPECT_EQ(logged("setproperties", "drmgroup",
                   {{"scellid", kLisbonId},
                    {"objectid", kGroupId},
                    {"objecttype", "drmgroup"},
                    {"suspend", "suspend"}}),
            sent[2]);
}

TEST_P(DrGroupEndToEnd, FailoverTurnsTheGroupAround) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // FAILOVER prints nothing itself, so the second command is there to prove it: Lisbon began as
  // the source, and the refusal of a new member there shows that it is the source no more.
  const TolvixRun run = run_tolvix(
      on_system(sim, "Lisbon", {"SET DR_GROUP drg_db FAILOVER", "SET DR_GROUP drg_db ADD_VDISK=web01"}), "",
      sim.scratch());
  EXPECT_EQ(selected(sim, "Lisbon") + echo("Lisbon", "SET DR_GROUP drg_db FAILOVER") +
                echo("Lisbon", "SET DR_GROUP drg_db ADD_VDISK=web01") +
                "\nError: Members are added on the DR group's source system",
            run.output);
  const std::vector<std::string> sent = sim.sent();
  ASSERT_GE(sent.size(), 3u);
  // A plain FAILOVER is sent as the value "resume" of sitefailover, and it goes to the selected
  // system, here the source that is giving up its role.
  EXPECT_EQ(logged("setproperties", "drmgroup",
                   {{"scellid", kLisbonId},
                    {"objectid", kGroupId},
                    {"objecttype", "drmgroup"},
                    {"sitefailover", "resume"}}),
            sent[2]);
}

TEST_P(DrGroupEndToEnd, MembersAreAddedDetachedAndDeleted) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // The steps depend on each other, so their order has to stay. The group starts with db01, gains
  // app01 and web01, then loses web01 by DELETE_VDISK and app01 by DETACH_VDISK, which leaves db01
  // as the last member. The lower-case path is "not found" rather than "not a member", because
  // names are matched with their case.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"SET DR_GROUP drg_db ADD_VDISK=app01 DESTINATION_DISK_GROUP=Logs DESTINATION_VDISK_NAME=app01r "
       "TARGETREDUNDANCY=VRAID1",
       ""},
      {"SET DR_GROUP drg_db ADD_VDISK=web01", ""},
      // The member is the disk the name picks, by the id the group reports: the short name will do, and a
      // disk that left the group is no member any more.
      {"SET DR_GROUP drg_db DELETE_VDISK=web01", ""},
      {"SET DR_GROUP drg_db DELETE_VDISK=\"\\Virtual Disks\\web01\\ACTIVE\"",
       "\nError: \\Virtual Disks\\web01\\ACTIVE not a member of drg_db"},
      {"SET DR_GROUP drg_db DETACH_VDISK=\"\\virtual disks\\app01\\active\"",
       "\nError: \\virtual disks\\app01\\active not found"},
      {"SET DR_GROUP drg_db DETACH_VDISK=\"\\Virtual Disks\\app01\\ACTIVE\"", ""},
      {"SET DR_GROUP drg_db DETACH_VDISK=\"\\Virtual Disks\\db01\\ACTIVE\"",
       "\nError: The last member of a DR group cannot be removed; delete the group instead"},
      {"SET DR_GROUP drg9 ADD_VDISK=web01", "\nError: drg9 not found"},
  };
  std::vector<std::string> commands;
  std::string output = selected(sim, "Lisbon");
  // The successful steps have an empty message, so for them the echo alone is expected.
  for (const auto& [line, message] : steps) {
    commands.push_back(line);
    output += echo("Lisbon", line) + message;
  }
  // The difference between DELETE_VDISK and DETACH_VDISK cannot be seen on Lisbon. It shows only
  // in the copies left on Porto, hence the listing there.
  commands.insert(commands.end(), {"SELECT SYSTEM Porto", "LS VDISK"});
  // The detached copy stays on the destination; the deleted one is gone.
  output += echo("Lisbon", "SELECT SYSTEM Porto") + echo("Porto", "LS VDISK") +
            names("Vdisks", {"\\Virtual Disks\\app01r\\ACTIVE", "\\Virtual Disks\\db01\\ACTIVE"});
  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon", commands), "", sim.scratch());
  EXPECT_EQ(output, run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::string group_list = logged_list(kLisbonId, "drmgroup");
  // SET finds a member through the bridge list, whereas ADD DR_GROUP finds its VDISK through the
  // object list of type Storage.
  const std::string vdisk_list = logged_bridge_list(kLisbonId, "virtualdisk");
  // Each step starts with the group list. The first ADD_VDISK also reads the group, before "Logs"
  // is looked up on its partner Porto; the second names no disk group and does without both.
  // Removals always read the group, to compare the disk's id with its members. The two refused
  // names therefore end after the disk list without a change request. Detaching db01 does send
  // one, so the rule about the last member is the server's. The unknown drg9 ends at the group
  // list.
  EXPECT_EQ((std::vector<std::string>{
                kSystemList,
                group_list,
                kGroupRead,
                logged_list(kPortoId, "DiskGroup"),
                vdisk_list,
                member_change(kApp01Id, {{"targetredundancy", "vraid1"},
                                         {"remotevirtualdiskname", "app01r"},
                                         {"scellid", kLisbonId},
                                         {"destdiskgroupid", kPortoLogsGroupId},
                                         {"addtogroupid", kGroupId}}),
                group_list,
                vdisk_list,
                member_change(kWeb01Id, {{"scellid", kLisbonId},
                                         {"destdiskgroupid", "0000000000000000000000000000000000000000"},
                                         {"addtogroupid", kGroupId}}),
                group_list,
                kGroupRead,
                vdisk_list,
                member_change(kWeb01Id, {{"removefromdrgroup", "delete"}, {"scellid", kLisbonId}}),
                group_list,
                kGroupRead,
                vdisk_list,
                group_list,
                kGroupRead,
                vdisk_list,
                group_list,
                kGroupRead,
                vdisk_list,
                member_change(kApp01Id, {{"removefromdrgroup", "detach"}, {"scellid", kLisbonId}}),
                group_list,
                kGroupRead,
                vdisk_list,
                member_change("5608800000000000000000000000000000000015",
                              {{"removefromdrgroup", "detach"}, {"scellid", kLisbonId}}),
                group_list,
                kSystemList,
                logged_bridge_list(kPortoId, "virtualdisk"),
            }),
            sim.sent());
}

TEST_P(DrGroupEndToEnd, DeleteLeavesTheCopiesAsOrdinaryDisks) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // The unknown group comes first to show that its failure does not keep the next DELETE from
  // running. SHOW without a name gives the same "No DR_Groups found" as LS once the group is gone.
  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon",
                                             {"DELETE DR_GROUP drg7", "DELETE DR_GROUP drg_db", "LS DR_GROUP",
                                              "SHOW DR_GROUP", "SELECT SYSTEM Porto", "LS VDISK"}),
                                   "", sim.scratch());
  // Deleting the group ends the replication but not the copy: db01 is still listed on Porto.
  EXPECT_EQ(selected(sim, "Lisbon") + echo("Lisbon", "DELETE DR_GROUP drg7") + "\nError: drg7 not found" +
                echo("Lisbon", "DELETE DR_GROUP drg_db") + echo("Lisbon", "LS DR_GROUP") +
                names("DR_Groups", {"No DR_Groups found"}) + echo("Lisbon", "SHOW DR_GROUP") +
                names("DR_Groups", {"No DR_Groups found"}) + echo("Lisbon", "SELECT SYSTEM Porto") +
                echo("Porto", "LS VDISK") + names("Vdisks", {"\\Virtual Disks\\db01\\ACTIVE"}),
            run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  // Four requests are needed for the range below, which starts at sent[1] to leave out the system
  // list.
  ASSERT_GE(sent.size(), 4u);
  // Each DELETE fetches the list anew. For drg7 nothing follows the lookup; for drg_db the delete
  // request follows with the id found. The lookup here is the bridge list, not the object list
  // that SET uses.
  EXPECT_EQ((std::vector<std::string>{
                logged_bridge_list(kLisbonId, "drmgroup"), logged_bridge_list(kLisbonId, "drmgroup"),
                logged("deleteobject", "drmgroup",
                       {{"scellid", kLisbonId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}})}),
            std::vector<std::string>(sent.begin() + 1, sent.begin() + 4));
}

TEST_P(DrGroupEndToEnd, NothingIsSentWithoutASelectedSystem) {
  DrSim sim(GetParam());
  ASSERT_TRUE(sim.ready());
  // Every verb is covered, and SET in three forms, since a plain setting, an added member and a
  // detached one each start their own sequence of requests when a system is selected.
  const std::vector<std::string> commands = {"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto",
                                             "SET DR_GROUP drg_db SUSPEND",
                                             "SET DR_GROUP drg_db ADD_VDISK=web01",
                                             "SET DR_GROUP drg_db DETACH_VDISK=web01",
                                             "DELETE DR_GROUP drg_db",
                                             "LS DR_GROUP",
                                             "SHOW DR_GROUP"};
  // The arguments are put together by hand because on_system would also select a system. The
  // manager is still selected, so the refusals are about the missing system and not about a
  // missing server.
  std::vector<std::string> arguments = {kNoOptionWaits, select_manager(sim)};
  arguments.insert(arguments.end(), commands.begin(), commands.end());
  std::string output = manager_selected(sim);
  // The prompt is still "NoSystemSelected" after SELECT MANAGER; only SELECT SYSTEM replaces it
  // with a name.
  for (const std::string& line : commands)
    output += echo("NoSystemSelected", line) + kNoSystem;
  const TolvixRun run = run_tolvix(arguments, "", sim.scratch());
  EXPECT_EQ(output, run.output);
  EXPECT_EQ(0, run.exit_code);
  // The log is completely empty, so SELECT MANAGER sends nothing that is logged either. In the
  // other tests the first entry is the system list, which comes with SELECT SYSTEM.
  EXPECT_TRUE(sim.sent().empty());
}

// Every test of this suite runs once for each form in envelope_forms(), so a form added there is
// covered here without further change. EnvelopeFormName supplies the part of the test name that
// tells which form failed.
INSTANTIATE_TEST_SUITE_P(EnvelopeForms, DrGroupEndToEnd, ::testing::ValuesIn(envelope_forms()),
                         EnvelopeFormName());

}  // namespace
