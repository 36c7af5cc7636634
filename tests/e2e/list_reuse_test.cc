// The lists a script's lookups read, counted in helmgate-sim's request log: within a script run (FILE at any
// depth, REGRESSION TEST) a lookup uses the list of its kind read since the outermost script began, until a
// command that may change the kind's names drops it; at the prompt and in the arguments every lookup lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/step_files.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

constexpr const char* kLisbonId = "4508100000000000000000000000000000000001";
const std::string kHostList = logged_list(kLisbonId, "StorageClient");
const std::string kVdiskList = logged_bridge_list(kLisbonId, "virtualdisk");

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

/// The logged requests that are lists, in order; every other request as its operation and type.
std::vector<std::string> lists_and_operations(const SimServer& sim) {
  const std::vector<std::string> sent = sim.sent();
  const std::vector<std::string> operations = sim.operations();
  std::vector<std::string> shown;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == kHostList) {
      shown.push_back("host list");
    } else if (sent[i] == kVdiskList) {
      shown.push_back("vdisk list");
    } else {
      shown.push_back(operations[i]);
    }
  }
  return shown;
}

std::string lun(int number, const std::string& host, const std::string& vdisk = "web01") {
  return "ADD LUN " + std::to_string(number) + " VDISK=\"\\Virtual Disks\\" + vdisk +
         "\\ACTIVE\" HOST=\"\\Hosts\\" + host + "\"";
}

TEST(ListReuse, AScriptReusesAListUntilAChangeOfItsKindAndThePromptListsAfresh) {
  SimServer sim({}, "tolvix-list-reuse");
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::string inner = sim.scratch_file("inner.txt");
  write_file(inner, lun(6, "aix01") + "\n");
  const std::string outer = sim.scratch_file("outer.txt");
  write_file(outer,
             "SET OPTIONS ON_ERROR=HALT_ON_ERROR\n" + lun(5, "db01") + "\nFILE " + inner + "\n" +
                 "ADD HOST \"\\Hosts\\h9\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0F01\n" +
                 lun(7, "h9") + "\nADD VDISK v9 SIZE=1 REDUNDANCY=VRAID0\n" + lun(8, "h9", "v9") + "\n");
  const std::string reference = sim.scratch_file("reference.txt");
  write_file(reference, "\n> " + lun(9, "db01", "v9") + "\n\n> " + lun(10, "db01", "Lab\\test01") + "\n");
  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon",
                                             {"FILE " + outer, lun(11, "esx01", "v9"), lun(12, "aix01", "v9"),
                                              "REGRESSION TEST " + reference}),
                                   "\n", sim.scratch());
  EXPECT_EQ(std::string::npos, run.output.find("Error")) << run.output;
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(
      (std::vector<std::string>{"getobjectlist storagecell",
                                // The script: the hosts and the virtual disks are listed once for LUNs 5 and
                                // 6 (the latter in a script the script runs); a new host drops the hosts'
                                // list, a new virtual disk the virtual disks'.
                                "host list", "vdisk list", "Create PresentedUnit", "Create PresentedUnit",
                                "Get Folder", "Create StorageClient", "host list", "Create PresentedUnit",
                                "Create Storage", "vdisk list", "Create PresentedUnit",
                                // Each command given as an argument lists what it looks up.
                                "host list", "vdisk list", "Create PresentedUnit", "host list", "vdisk list",
                                "Create PresentedUnit",
                                // The replay of a regression test is a script run of its own.
                                "host list", "vdisk list", "Create PresentedUnit", "Create PresentedUnit"}),
      lists_and_operations(sim));

  // At the prompt too, every lookup lists.
  const size_t before = sim.sent().size();
  const TolvixRun prompt =
      run_tolvix({}, select_manager(sim) + "\nSELECT SYSTEM Lisbon\n" + lun(15, "esx01", "Lab\\test01") +
                         "\n" + lun(16, "aix01", "Lab\\test01") + "\n");
  EXPECT_EQ(std::string::npos, prompt.output.find("not found")) << prompt.output;
  const std::vector<std::string> all = lists_and_operations(sim);
  EXPECT_EQ(
      (std::vector<std::string>{"getobjectlist storagecell", "host list", "vdisk list",
                                "Create PresentedUnit", "host list", "vdisk list", "Create PresentedUnit"}),
      std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()));
}

/// How many lists of the type the server was sent, through the object interface ("Get" of every object) or
/// the bridge ("getobjectlist").
size_t lists_of(const SimServer& sim, const std::string& operation, const std::string& type) {
  const std::string list = "\"operation\":\"" + operation + "\",\"type\":\"" + type + "\",\"properties\":[" +
                           (operation == "Get" ? "[\"ID\",\"\"]" : "");
  size_t lists = 0;
  for (const std::string& request : sim.sent())
    lists += request.starts_with(list) ? 1 : 0;
  return lists;
}

// A capture names each host and virtual disk only after every object of its kind is created (the further
// adapters after all hosts, the world wide LUN names and LUNs after all virtual disks): the replay of its
// Step1A reads each of those lists once, however many hosts and disks it creates.
TEST(ListReuse, AReplayedStep1AReadsTheListsOfHostsAndVirtualDisksOnce) {
  const std::string blank = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/blank.json";
  const std::string build =
      std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/data/capture/build_configuration.txt";
  const std::string credentials = " USERNAME=capture PASSWORD=roundtrip";
  SimServer source({"--state", blank}, "tolvix-list-reuse");
  ASSERT_TRUE(source.ready()) << source.ready_line();
  const std::string capture = source.scratch_file("braga.txt");
  const TolvixRun captured =
      run_tolvix({kNoOptionWaits, "SELECT MANAGER " + source.address() + credentials, "FILE " + build,
                  "SELECT SYSTEM Braga", "CAPTURE CONFIGURATION " + capture},
                 "", source.scratch());
  ASSERT_EQ(std::string::npos, captured.output.find("Error")) << captured.output;

  SimServer replay({"--state", blank}, "tolvix-list-reuse");
  ASSERT_TRUE(replay.ready()) << replay.ready_line();
  const TolvixRun replayed =
      run_tolvix({kNoOptionWaits, "SELECT MANAGER " + replay.address() + credentials,
                  "SELECT SYSTEM \"Uninitialized Storage System [5000-1FE1-5110-0A00]\"",
                  "FILE " + source.scratch_file("braga_Step1A.txt")},
                 "", replay.scratch());
  ASSERT_EQ(std::string::npos, replayed.output.find("Error")) << replayed.output;
  // Three hosts, two of them with further adapters; three virtual disks and a container, one disk with a
  // world wide LUN name, two with LUNs.
  EXPECT_EQ(3u, count_of(replayed.output, "> ADD HOST ")) << replayed.output;
  EXPECT_EQ(3u, count_of(replayed.output, "> SET HOST ")) << replayed.output;
  EXPECT_EQ(3u, count_of(replayed.output, "> ADD VDISK ")) << replayed.output;
  EXPECT_EQ(2u, count_of(replayed.output, "> ADD LUN ")) << replayed.output;
  // SET HOST looks hosts up through the bridge, ADD LUN through the object interface; SET VDISK and ADD LUN
  // find the virtual disks in one bridge list; the disk groups of ADD VDISK and ADD CONTAINER in one list.
  EXPECT_EQ(1u, lists_of(replay, "getobjectlist", "host"));
  EXPECT_EQ(1u, lists_of(replay, "Get", "StorageClient"));
  EXPECT_EQ(1u, lists_of(replay, "getobjectlist", "virtualdisk"));
  EXPECT_EQ(1u, lists_of(replay, "Get", "DiskGroup"));
}

// The DR state: Lisbon (app01, db01, web01) and Porto, whose disk group "Logs" takes the copies and the
// destination's log.
constexpr const char* kDrLisbonId = "4508800000000000000000000000000000000001";
constexpr const char* kPortoId = "4508800000000000000000000000000000000018";

std::string add_dr_group(const std::string& name, const std::string& vdisk) {
  return "ADD DR_GROUP " + name + " VDISK=" + vdisk +
         " DESTINATION_SYSTEM=Porto DESTINATION_DISK_GROUP=Logs LOG_SOURCE_DISK_GROUP=\"Default Disk Group\" "
         "LOG_DESTINATION_DISK_GROUP=Logs";
}

// A DR group's lookups alternate between the destination's disk groups and the source's: each is read once
// per script run, and so is the list of systems. A new DR group or member makes its copy on the destination
// and keeps the source's virtual disks' lists; deleting a group drops them.
TEST(ListReuse, DrGroupsOfAScriptReadTheDestinationOnceAndKeepTheSourceDisks) {
  SimServer sim({"--state", state_file("drm.json")}, "tolvix-list-reuse");
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::string script = sim.scratch_file("groups.txt");
  write_file(script,
             add_dr_group("g1", "web01") + "\n" + add_dr_group("g2", "app01") +
                 "\nDELETE DR_GROUP g2\n"
                 "SET DR_GROUP g1 ADD_VDISK=app01 DESTINATION_VDISK_NAME=app01b DESTINATION_DISK_GROUP=Logs\n"
                 "SET VDISK web01 COMMENT=\"Replicated\"\n");
  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon", {"SET OPTIONS NOSAFE_DELETE", "FILE " + script}),
                                   "", sim.scratch());
  EXPECT_EQ(std::string::npos, run.output.find("Error")) << run.output;
  const std::vector<std::pair<std::string, std::string>> named_lists = {
      {logged("Get", "Element", {{"ID", ""}, {"Type", "Element"}}), "systems"},
      {logged_list(kDrLisbonId, "Storage"), "source disks"},
      {logged_bridge_list(kDrLisbonId, "virtualdisk"), "source disks (bridge)"},
      {logged_list(kDrLisbonId, "drmgroup"), "DR groups"},
      {logged_bridge_list(kDrLisbonId, "drmgroup"), "DR groups (bridge)"},
      {logged_list(kPortoId, "DiskGroup"), "destination disk groups"},
      {logged_list(kDrLisbonId, "DiskGroup"), "source disk groups"}};
  const std::vector<std::string> sent = sim.sent();
  const std::vector<std::string> operations = sim.operations();
  std::vector<std::string> shown;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == kSystemList) continue;
    const auto named = std::find_if(named_lists.begin(), named_lists.end(),
                                    [&](const auto& list) { return list.first == sent[i]; });
    shown.push_back(named != named_lists.end() ? named->second : operations[i]);
  }
  EXPECT_EQ(
      (std::vector<std::string>{// ADD DR_GROUP g1 and g2: the source disks are read once.
                                "source disks", "systems", "destination disk groups", "source disk groups",
                                "createobject drmgroup", "createobject drmgroup",
                                // DELETE DR_GROUP lists afresh, and drops the source disks' lists.
                                "DR groups (bridge)", "deleteobject drmgroup",
                                // ADD_VDISK reads what the deletion dropped; the destination's disk groups
                                // were set aside.
                                "DR groups", "getproperties drmgroup", "source disks (bridge)", "Set Storage",
                                // and keeps the source disks' list for SET VDISK.
                                "Set Storage"}),
      shown);
}

}  // namespace
