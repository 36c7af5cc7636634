// Whole scenarios as an administrator runs them: for each family of objects a script
// (tests/e2e/data/scenario/*.txt) builds a realistic configuration on the lab state
// (tests/e2e/data/scenario/lab.json: Lisbon, Porto and an uninitialized system, as the demo has them, with
// twelve ungrouped disks in Lisbon and labelled hardware), changes it and tears it down again. It runs with
// FILE as a halting script, so the first failed command would end the run with exit code 1.
//
// The model is compared through what LS and SHOW print of the kinds a script touched, before and after,
// not through the state the server saves: a saved state differs after any change by design (the id
// counter moves on, every change leaves a management event, controller restarts and disk exercise runs are
// counted), so only the objects themselves can read the same again.

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace {

/// One scenario: its script, the displays that must read the same before and after it, and displays that
/// the run must print on the way (the configuration built and changed as the script asked).
struct Scenario {
  const char* name;
  const char* script;
  std::vector<std::string> inventory;
  std::vector<std::string> evidence;
};

/// A failed case names its scenario, not the bytes of its record.
void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

constexpr const char* kHaltingScript = "SET OPTIONS NOCOMMAND_DELAY NORETRIES ON_ERROR=HALT_ON_ERROR";

std::string script_path(const Scenario& scenario) {
  return std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/scenario/" + scenario.script;
}

/// The lines of the script, as FILE reads them.
std::vector<std::string> script_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream script(path);
  for (std::string line; std::getline(script, line);)
    lines.push_back(line);
  return lines;
}

/// The first non-empty script line whose echo is missing from `output`, looked for in script order; empty
/// when the script ran to its end.
std::string first_line_not_run(const std::vector<std::string>& lines, const std::string& output) {
  size_t from = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const size_t at = output.find("> " + line + "\n", from);
    if (at == std::string::npos) return line;
    from = at + line.size();
  }
  return "";
}

/// The inventory's displays: the manager selected, then every command of the inventory.
TolvixRun run_inventory(const e2e::SimServer& sim, const Scenario& scenario) {
  std::vector<std::string> arguments = {e2e::kNoOptionWaits, e2e::select_manager(sim)};
  arguments.insert(arguments.end(), scenario.inventory.begin(), scenario.inventory.end());
  return run_tolvix(arguments);
}

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, EveryCommandSucceedsAndTheModelReadsAsBefore) {
  const Scenario& scenario = GetParam();
  e2e::SimServer sim({"--state", e2e::state_file("scenario/lab.json")}, "tolvix-scenario");
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::vector<std::string> lines = script_lines(script_path(scenario));
  ASSERT_FALSE(lines.empty()) << script_path(scenario);

  const TolvixRun before = run_inventory(sim, scenario);
  ASSERT_EQ(0, before.exit_code) << before.output;
  ASSERT_EQ(std::string::npos, before.output.find("Error:")) << before.output;

  const TolvixRun run =
      run_tolvix({kHaltingScript, e2e::select_manager(sim), "FILE " + script_path(scenario)});
  EXPECT_EQ(0, run.exit_code) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("Error:")) << run.output;
  EXPECT_EQ("", first_line_not_run(lines, run.output)) << run.output;
  for (const std::string& display : scenario.evidence)
    EXPECT_NE(std::string::npos, run.output.find(display)) << display << "\n---- in ----\n" << run.output;

  const TolvixRun after = run_inventory(sim, scenario);
  EXPECT_EQ(0, after.exit_code);
  EXPECT_EQ(before.output, after.output);
}

const Scenario kScenarios[] = {
    {"DiskGroups",
     "disk_groups.txt",
     {"SELECT SYSTEM Lisbon", "LS DISK_GROUP FULL", "SHOW DISK_GROUP FULL", "LS DISK FULL", "LS VDISK",
      "LS SYSTEM Lisbon"},
     {R"(
Lisbon> SHOW DISK_GROUP Tier1

\Disk Groups\Tier1 information:
                      Name : \Disk Groups\Tier1
                        ID : 4708100000000000000000000000000000001072
                totaldisks : 11
      requestedsparepolicy : double
             diskdrivetype : online
       occupancyalarmlevel : 90
         totalstoragespace : 1638
          usedstoragespace : 0
     availablestoragespace : 1638
                  comments : Fast tier with double sparing
Lisbon> )"}},
    {"VirtualDisksSnapshotsCopiesAndContainers",
     "vdisks.txt",
     {"SELECT SYSTEM Lisbon", "LS VDISK FULL", "SHOW VDISK FULL", "LS SNAPSHOT", "LS CONTAINER",
      "LS DISK_GROUP FULL", "LS FOLDER"},
     {R"(
Lisbon> SHOW VDISK orders

\Virtual Disks\Lab\orders\ACTIVE information:
                   version : 3.2
                statuscode : 0
         statusdescription : Success
                statuscode : 0
                  objectid : 5608100000000000000000000000000000001073
                objectname : \Virtual Disks\Lab\orders\ACTIVE
              objecthexuid : 6005-08B4-0000-0000-0000-0000-0000-1072
           virtualdisktype : vdisk
             diskgroupname : \Disk Groups\Archive
         requestedcapacity : 60
         allocatedcapacity : 60
                redundancy : vraid5
                writecache : writethrough
               mirrorcache : mirrored
                 readcache : disable
              writeprotect : disable
                  osunitid : 43
             preferredpath : b_failover_failback
                   wwlunid : 6005-08B4-0013-0000-0000-0000-0000-0041
                  comments : Order database after the upgrade
                   drmmode : 
                       Lun : 
Lisbon> )",
      R"(
Lisbon> LS CONTAINER

container available on this Cell:
  \Virtual Disks\Lab\orders_qa
  \Virtual Disks\spare01
Lisbon> )"}},
    {"HostsAndLuns",
     "hosts_luns.txt",
     {"SELECT SYSTEM Lisbon", "LS HOST FULL", "SHOW HOST FULL", "LS LUN FULL", "SHOW LUN FULL",
      "LS WORLD_WIDE_NAME", "LS VDISK FULL"},
     {R"(
Lisbon> SHOW HOST app01

\Hosts\Web\app01 information:
                      Name : \Hosts\Web\app01
                        ID : 4808100000000000000000000000000000001072
                 IPAddress : 192.0.2.41
          Operating_system : LINUX
                      Port : 5000-1FE1-0013-0A01
                      Port : 5000-1FE1-0013-0A03
                  Comments : Order entry server
            Presented_LUNs : 2
Lisbon> )",
      R"(
Lisbon> LS LUN

LUNs available on this Cell:
  \Hosts\Web\app01\1
  \Hosts\Web\app01\2
  \Hosts\Web\report01\1
  \Hosts\Web\web01\1
  \Hosts\Web\web01\2
  \Hosts\db01\1
  \Hosts\esx01\3
Lisbon> )"}},
    {"FoldersAndHardware",
     "folders_hardware.txt",
     {"SELECT SYSTEM Lisbon", "LS FOLDER FULL", "SHOW FOLDER FULL", "LS VDISK", "LS DISK FULL",
      "SHOW DISK FULL", "LS CONTROLLER FULL", "LS DISKSHELF FULL", "LS CABINET FULL", "LS MONITOR"},
     {R"(
Lisbon> SHOW FOLDER "\Virtual Disks\Lab\Projects\Q4\"

\Virtual Disks\Lab\Projects\Q4\ information:
                      Name : \Virtual Disks\Lab\Projects\Q4\
                        ID : 4608100000000000000000000000000000001075
                  Comments : Third quarter
Lisbon> )",
      R"(
Lisbon> LS CABINET FULL

cabinet available on this Cell:
\Hardware\Rack 2 information:
object
  objectid .............................: 4208130000000000000000000000000000000002
  objectname ...........................: \Hardware\Rack 2
  operationalstate .....................: good
  comments .............................: Machine room 3 row A

Lisbon> )"}},
    {"DrGroups",
     "dr_groups.txt",
     {"SELECT SYSTEM Lisbon", "LS DR_GROUP FULL", "SHOW DR_GROUP FULL", "LS VDISK FULL", "LS DISK_GROUP FULL",
      "SELECT SYSTEM Porto", "LS DR_GROUP FULL", "SHOW DR_GROUP FULL", "LS VDISK FULL", "LS DISK_GROUP FULL"},
     {R"(
Porto> LS DR_GROUP drg_sales

\Data Replication\drg_sales information:
object
  objectid .............................: 440810000000000000000000000000000000107B
  objectname ...........................: \Data Replication\drg_sales
  scellid ..............................: 4508130000000000000000000000000000000001
  scellname ............................: Lisbon
  drmmode ..............................: source
  membervirtualdisks
    member
      objectname .......................: \Virtual Disks\orders_dr\ACTIVE
      objectid .........................: 560810000000000000000000000000000000107C
    member
      objectname .......................: \Virtual Disks\orders_log_dr\ACTIVE
      objectid .........................: 560810000000000000000000000000000000107F
  linkversion ..........................: 4000
  logdiskdiskgroupname .................: \Disk Groups\Default Disk Group
  remotelogdiskdiskgroupname ...........: \Disk Groups\Archive
  accessmode ...........................: presentonly
  drcomments ...........................: Orders and their log to Porto
  writemode ............................: asynchronous
  suspendstate .........................: suspend
  failsafe .............................: disable
  drmlogsize ...........................: 0
  linkdownautosuspend ..................: enable
  fullcopies ...........................: 1

Porto> )"}},
    {"Maintenance",
     "maintenance.txt",
     {"SELECT SYSTEM Lisbon", "LS CONTROLLER FULL", "LS DISK FULL"},
     {R"(
Lisbon> SHOW POWER "Controller A"

\Hardware\Controller Enclosure\Controller A information:
                      Name : \Hardware\Controller Enclosure\Controller A
                        ID : 4308130000000000000000000000000000000021
         Operational_state : good
                  Restarts : 2
                  Comments : Top slot
                      Name : \Hardware\Controller Enclosure\Controller B
                        ID : 4308130000000000000000000000000000000022
         Operational_state : good
                  Restarts : 3
                  Comments : Bottom slot
Lisbon> )",
      R"(
Lisbon> EXERCISE_DISK SUMMARY

Disk exercise running on 2 disk(s), run 1:
  \Disk Groups\Default Disk Group\Disk 003: no errors
  \Disk Groups\Default Disk Group\Disk 004: no errors
Lisbon> )"}},
};

INSTANTIATE_TEST_SUITE_P(ObjectParts, ScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& scenario) {
                           return scenario.param.name;
                         });

}  // namespace
