// The maintenance commands as an administrator meets them: the real program against helmgate-sim, compared
// by its whole output and by the requests the server logged. The state (tests/e2e/data/drm.json) holds
// "Lisbon" and "Porto", each with controllers A and B; Porto has the disk groups "Default Disk Group"
// (Disk 001 to 008), "Logs" (Disk 009 to 016) and the ungrouped Disk 017 and 018.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

using namespace e2e;

// These ids must match the objects in drm.json, because the expected requests are built from them
// and compared as text with what the server logged. The helpers below each produce one such log
// entry, and a test lists the entries in the order its commands should cause them. Both controller
// ids are Lisbon's.
constexpr const char* kLisbonId = "4508800000000000000000000000000000000001";
constexpr const char* kPortoId = "4508800000000000000000000000000000000018";
constexpr const char* kControllerA = "4308800000000000000000000000000000000012";
constexpr const char* kControllerB = "4308800000000000000000000000000000000013";
// REDISCOVER sends this id whether or not a system is selected, while REFRESH sends the id of the
// selected system.
constexpr const char* kAllSystems = "0000000000000000000000000000000000000000";
// Starts with a line feed and ends without one, because it is appended directly to the echo of the
// refused command. When neither a manager nor a system is selected, this message is the one
// expected, not kNoSystem.
const std::string kNoManager = "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";
const std::string kConnectError =
    "\nError: EMClientAPITNG error ->\n"
    "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n";

using Properties = LoggedProperties;

/// helmgate-sim with the state of the DR tests (never saved) and a request log in a scratch folder, where the
/// program runs too; stopped and cleaned up when the object goes.
class MaintenanceSim : public SimServer {
 public:
  // Each test constructs its own server, so counters start afresh. That is why the expected texts
  // can name "run 1" and "Restarts : 1" whatever order the tests run in.
  MaintenanceSim() : SimServer({"--state", state_file("drm.json")}, "tolvix-maintenance") {}
};

// Initialised before any test starts, so logged() must not depend on a global of another source
// file that is itself set up at run time.
const std::string kVersionRead = logged("getsysteminfo", "", {});

// For operations whose only property is the system: the summary and the stop of a disk exercise.
std::string library_request(const std::string& operation, const std::string& system_id) {
  return logged(operation, "", {{"scellid", system_id}});
}
// Every EXERCISE_DISK START that passes the selection checks asks for this list first, since the
// command line holds disk names and the start request needs ids. It is fetched again for each
// START, even within one run.
std::string disk_list(const std::string& system_id) {
  return logged("getobjectlist", "disk", {{"scellid", system_id}, {"objecttype", "disk"}});
}
// Adds one "diskid" entry per disk, so the same key repeats, in the order of `disk_ids`. For Disk
// 009 and then Disk 001 the ids ending in 24 and 1B follow the system id in that order, unsorted.
std::string start_on(const std::string& system_id, const std::vector<std::string>& disk_ids) {
  Properties properties = {{"scellid", system_id}};
  for (const std::string& id : disk_ids)
    properties.emplace_back("diskid", id);
  return logged("startdiskexercise", "", properties);
}
// REFRESH and REDISCOVER both cause this request and differ only in the id: a real system for the
// first, kAllSystems for the second.
std::string discover(const std::string& system_id) {
  return logged("discoverstoragecell", "", {{"scellid", system_id}});
}
// RESTART and SHUTDOWN ask for this list before anything else, to turn the controller's name into
// the id that set_power carries.
std::string controller_list(const std::string& system_id) {
  return logged("getobjectlist", "controller", {{"scellid", system_id}, {"objecttype", "controller"}});
}
// ElementID is fixed to Lisbon, so this serves only Lisbon's controllers. The caller adds what the
// command decides: Coupled is YES for ALL_PEERS and NO for NOALL_PEERS, and Restart is YES for
// RESTART and NO for SHUTDOWN.
std::string set_power(const std::string& controller_id, const Properties& properties) {
  Properties all = {{"ID", controller_id}, {"ElementID", kLisbonId}, {"Type", "Power"}};
  all.insert(all.end(), properties.begin(), properties.end());
  return logged("Set", "Power", all);
}

/// Porto's disk ids: Disk 001 to 016 are grouped, 017 and 018 are not.
std::string porto_disk(int number) {
  // The ids have to be listed because they cannot be computed from the disk number: Disk 008 ends
  // in 22, but Disk 009 ends in 24.
  static const char* const kIds[] = {
      "4B0880000000000000000000000000000000001B", "4B0880000000000000000000000000000000001C",
      "4B0880000000000000000000000000000000001D", "4B0880000000000000000000000000000000001E",
      "4B0880000000000000000000000000000000001F", "4B08800000000000000000000000000000000020",
      "4B08800000000000000000000000000000000021", "4B08800000000000000000000000000000000022",
      "4B08800000000000000000000000000000000024", "4B08800000000000000000000000000000000025",
      "4B08800000000000000000000000000000000026", "4B08800000000000000000000000000000000027",
      "4B08800000000000000000000000000000000028", "4B08800000000000000000000000000000000029",
      "4B0880000000000000000000000000000000002A", "4B0880000000000000000000000000000000002B",
      "4B0880000000000000000000000000000000002C", "4B0880000000000000000000000000000000002D"};
  // `number` must be from 1 to 18; nothing checks it here. Disk 017, for example, is entry 16, the
  // id ending in 2C.
  return kIds[number - 1];
}

// Counts matches that do not overlap, because each search resumes behind the previous match: "aa"
// occurs twice in "aaaa". `part` must not be empty, or the search would find the same position for
// ever.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// One run shows both sides of the rule: with port 2301 typed, EMVERSION still gets its answer,
// while REDISCOVER uses the typed port and ends in a connect error. The version text nevertheless
// names the manager as it was typed.
TEST(MaintenanceEndToEnd, EmVersionAsksPort12301WhateverPortTheManagerCarries) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  const std::string manager = sim.address() + ":2301";
  const TolvixRun run =
      run_tolvix({kNoOptionWaits, select_manager(manager), "EMVERSION", "REDISCOVER"}, "", sim.scratch());
  // The version comes from port 12301; the request layer's own requests go to the port typed.
  EXPECT_EQ(std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) + select_manager_echo(manager) +
                echo("NoSystemSelected", "EMVERSION") + "\nElement manager information (at " + manager +
                ")\n  Version: 4.1.0\n  Build: 4.1.0.112" + echo("NoSystemSelected", "REDISCOVER") +
                kConnectError,
            run.output);
  // The failed connection does not change the exit code, since this run never asks to halt on
  // errors.
  EXPECT_EQ(0, run.exit_code);
  // The single entry confirms that the REDISCOVER never arrived at the simulator.
  EXPECT_EQ(std::vector<std::string>{kVersionRead}, sim.sent());
}

// Sends the same command lines twice in one run, first with no manager and then with a manager but
// no system, so that each line meets both checks. `arguments` and `output` must grow in step, one
// echo and one message for each line.
TEST(MaintenanceEndToEnd, SelectionChecksComeBeforeAnythingIsSent) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  // These lines are well formed, so the missing selection is the only reason for them to fail.
  const std::vector<std::string> need_system = {"REFRESH",
                                                "EXERCISE_DISK START ALL",
                                                "EXERCISE_DISK START \"\\Disk Groups\\Logs\\Disk 009\"",
                                                "EXERCISE_DISK STOP",
                                                "EXERCISE_DISK SUMMARY",
                                                "RESTART \"Controller A\"",
                                                "SHUTDOWN \"Controller A\" ALL_PEERS",
                                                "LS POWER",
                                                "SHOW POWER"};
  // EMVERSION and REDISCOVER appear only in this first half. They need no system, so after SELECT
  // MANAGER they would send requests and the log would no longer be empty.
  std::vector<std::string> arguments = {kNoOptionWaits, "EMVERSION", "REDISCOVER"};
  std::string output = std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) +
                       echo("NoSystemSelected", "EMVERSION") + kNoManager +
                       echo("NoSystemSelected", "REDISCOVER") + kNoManager;
  for (const std::string& line : need_system) {
    arguments.push_back(line);
    output += echo("NoSystemSelected", line) + kNoManager;
  }
  // From here on the manager check passes and the same lines must fail on the system check
  // instead. The prompt stays "NoSystemSelected" throughout.
  arguments.push_back(select_manager(sim.address()));
  output += select_manager_echo(sim.address());
  for (const std::string& line : need_system) {
    arguments.push_back(line);
    output += echo("NoSystemSelected", line) + kNoSystem;
  }
  const TolvixRun run = run_tolvix(arguments, "", sim.scratch());
  EXPECT_EQ(output, run.output);
  EXPECT_EQ(0, run.exit_code);
  // Stays empty although a manager was selected, so SELECT MANAGER itself causes no logged request
  // either.
  EXPECT_TRUE(sim.sent().empty());
}

// Follows one exercise through its states: none yet, running, a refused second start, stopped, and
// finally a start with an unknown disk that ends the run.
TEST(MaintenanceEndToEnd, DiskExerciseStartsStopsAndSummarises) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  // The disks come from two groups and are named in reverse order, with a blank after the comma.
  // Both the start request and the summary must keep the order typed.
  const std::string two_disks =
      "EXERCISE_DISK START \"\\Disk Groups\\Logs\\Disk 009, \\Disk Groups\\Default Disk Group\\Disk 001\"";
  // One disk exists and one does not. The command must fail as a whole, without starting an
  // exercise on the disk it did find.
  const std::string unknown_disk =
      "EXERCISE_DISK START \"\\Disk Groups\\Logs\\Disk 009,\\Disk Groups\\Logs\\Disk 099\"";
  // Under HALT_ON_ERROR the unknown disk stops the run, so the last EXERCISE_DISK SUMMARY is never
  // echoed. The "\n" is the input for the "Press return to exit" prompt that follows.
  const TolvixRun run = run_tolvix(
      on_system(sim, "Porto",
                {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "EXERCISE_DISK SUMMARY", "EXERCISE_DISK STOP",
                 two_disks, "EXERCISE_DISK SUMMARY", "EXERCISE_DISK START ALL", "EXERCISE_DISK STOP",
                 "EXERCISE_DISK SUMMARY", unknown_disk, "EXERCISE_DISK SUMMARY"}),
      "\n", sim.scratch());
  // The server's refusals print as errors but do not fail the command; a disk that is not there does. The
  // library prints the envelope's description before the operation's.
  EXPECT_EQ(selected(sim, "Porto") + echo("Porto", "SET OPTIONS ON_ERROR=HALT_ON_ERROR") +
                echo("Porto", "EXERCISE_DISK SUMMARY") +
                "\nNo disk exercise has been run on this storage system." +
                echo("Porto", "EXERCISE_DISK STOP") +
                "\nError: Operation failed No disk exercise is running on this storage system" +
                echo("Porto", two_disks) + echo("Porto", "EXERCISE_DISK SUMMARY") +
                "\nDisk exercise running on 2 disk(s), run 1:\n  \\Disk Groups\\Logs\\Disk 009: no errors\n"
                "  \\Disk Groups\\Default Disk Group\\Disk 001: no errors" +
                echo("Porto", "EXERCISE_DISK START ALL") +
                "\nError: Operation failed A disk exercise is already running on this storage system" +
                echo("Porto", "EXERCISE_DISK STOP") + echo("Porto", "EXERCISE_DISK SUMMARY") +
                "\nDisk exercise stopped on 2 disk(s), run 1:\n  \\Disk Groups\\Logs\\Disk 009: no errors\n"
                "  \\Disk Groups\\Default Disk Group\\Disk 001: no errors" +
                echo("Porto", unknown_disk) +
                "\nError: One or more disks cannot be found. Disk names need to be fully qualified for this "
                "command.\n\nPress return to exit",
            run.output);
  EXPECT_EQ(1, run.exit_code);
  // START ALL names all 18 disks, the two ungrouped ones included. The server refuses it because
  // an exercise is running, which is why the later summary still shows run 1 with 2 disks.
  std::vector<std::string> every_disk;
  for (int number = 1; number <= 18; ++number)
    every_disk.push_back(porto_disk(number));
  // Refused requests are logged too, such as the first stop and the START ALL. The log ends with a
  // disk list: the unknown name is noticed when that answer is searched, so no start request
  // follows.
  EXPECT_EQ(
      (std::vector<std::string>{kSystemList, library_request("diskexercisesummary", kPortoId),
                                library_request("stopdiskexercise", kPortoId), disk_list(kPortoId),
                                start_on(kPortoId, {porto_disk(9), porto_disk(1)}),
                                library_request("diskexercisesummary", kPortoId), disk_list(kPortoId),
                                start_on(kPortoId, every_disk), library_request("stopdiskexercise", kPortoId),
                                library_request("diskexercisesummary", kPortoId), disk_list(kPortoId)}),
      sim.sent());
}

// The closing quote is the last character of the line and the disk belongs to no group. If the
// name were lost, or taken for ALL, the number of "diskid" entries would give it away.
TEST(MaintenanceEndToEnd, OneDiskNamedAtTheEndOfTheLineIsTheOnlyOneExercised) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  const std::string start = "EXERCISE_DISK START \"\\Disk Groups\\Ungrouped Disks\\Disk 017\"";
  const TolvixRun run = run_tolvix(on_system(sim, "Porto", {start}), "", sim.scratch());
  // A start that succeeds prints nothing after its echo.
  EXPECT_EQ(selected(sim, "Porto") + echo("Porto", start), run.output);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(
      (std::vector<std::string>{kSystemList, disk_list(kPortoId), start_on(kPortoId, {porto_disk(17)})}),
      sim.sent());
}

// The final SHOW POWER reveals what the earlier commands did. Only Controller A was named in the
// restart, yet both controllers show one restart because of ALL_PEERS; the shutdown with
// NOALL_PEERS then left A "good" and B "shutdown".
TEST(MaintenanceEndToEnd, ControllersRestartAndShutDown) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run =
      run_tolvix(on_system(sim, "Lisbon",
                           {"RESTART \"Controller A\" ALL_PEERS", "SHUTDOWN \"Controller B\" NOALL_PEERS",
                            "RESTART \"Controller C\"", "LS POWER", "SHOW POWER \"Controller B\""}),
                 "", sim.scratch());
  // The manager answers for both controllers whichever one is asked for.
  EXPECT_EQ(selected(sim, "Lisbon") + echo("Lisbon", "RESTART \"Controller A\" ALL_PEERS") +
                echo("Lisbon", "SHUTDOWN \"Controller B\" NOALL_PEERS") +
                echo("Lisbon", "RESTART \"Controller C\"") + "\nError: Controller C not found" +
                echo("Lisbon", "LS POWER") +
                "\nPower available on this Cell:\n  \\Hardware\\Controller Enclosure\\Controller A\n"
                "  \\Hardware\\Controller Enclosure\\Controller B" +
                echo("Lisbon", "SHOW POWER \"Controller B\"") +
                "\n\\Hardware\\Controller Enclosure\\Controller B information:"
                "\n                      Name : \\Hardware\\Controller Enclosure\\Controller A"
                "\n                        ID : 4308800000000000000000000000000000000012"
                "\n         Operational_state : good"
                "\n                  Restarts : 1"
                "\n                  Comments : "
                "\n                      Name : \\Hardware\\Controller Enclosure\\Controller B"
                "\n                        ID : 4308800000000000000000000000000000000013"
                "\n         Operational_state : shutdown"
                "\n                  Restarts : 1"
                "\n                  Comments : ",
            run.output);
  // The unknown Controller C prints an error, but without HALT_ON_ERROR the run continues and
  // still ends with 0.
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sim.sent();
  // Must be an ASSERT: with fewer than six entries, `sent.begin() + 6` below would point past the
  // end of the vector.
  ASSERT_GE(sent.size(), 6u);
  // Compares only the requests up to the controller list that RESTART "Controller C" asks for.
  // What LS POWER and SHOW POWER send afterwards is not pinned down here.
  EXPECT_EQ((std::vector<std::string>{
                kSystemList, controller_list(kLisbonId),
                set_power(kControllerA, {{"Coupled", "YES"}, {"Restart", "YES"}}), controller_list(kLisbonId),
                set_power(kControllerB, {{"Coupled", "NO"}, {"Restart", "NO"}}), controller_list(kLisbonId)}),
            std::vector<std::string>(sent.begin(), sent.begin() + 6));
}

// Runs each command both without a system and with Porto selected. Only REFRESH depends on the
// selection: it is refused at first and later carries Porto's id.
TEST(MaintenanceEndToEnd, RediscoverNeedsNoSystemRefreshAsksForTheSelectedOne) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix({kNoOptionWaits, select_manager(sim.address()), "REDISCOVER", "REFRESH",
                                    "SELECT SYSTEM Porto", "REFRESH", "REDISCOVER"},
                                   "", sim.scratch());
  EXPECT_EQ(std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) +
                select_manager_echo(sim.address()) + echo("NoSystemSelected", "REDISCOVER") +
                echo("NoSystemSelected", "REFRESH") + kNoSystem +
                echo("NoSystemSelected", "SELECT SYSTEM Porto") + echo("Porto", "REFRESH") +
                echo("Porto", "REDISCOVER"),
            run.output);
  EXPECT_EQ(0, run.exit_code);
  // There are four entries for five commands after SELECT MANAGER, because the first REFRESH is
  // refused before it sends anything. kSystemList comes from SELECT SYSTEM, which looks up Porto's
  // id.
  EXPECT_EQ((std::vector<std::string>{discover(kAllSystems), kSystemList, discover(kPortoId),
                                      discover(kAllSystems)}),
            sim.sent());
}

// The two REDISCOVER commands send the same request, but only the first runs with the dump on. The
// output can therefore be checked as a fixed part before the server's answer, the answer itself,
// and a fixed part after it.
TEST(MaintenanceEndToEnd, DebugKeywordsSwitchTheDumpAndReport) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  const TolvixRun run = run_tolvix(
      {kNoOptionWaits, select_manager(sim.address()), "DEBUG", "DEBUG DEBUG", "DEBUG DUMP RETRYINFO",
       "REDISCOVER", "DEBUG NODUMP RETRYNOINFO DEBUG", "REDISCOVER", "DEBUG INFORMATION"},
      "", sim.scratch());
  // The composer's length counts the whole request text, the manager's address in its "Host:" line too.
  const std::string length = std::to_string(739 + sim.address().size());
  // The dump shows the request with eight asterisks in place of the password, and this text has to
  // match it character for character, including the bare line feeds and the two blanks after
  // "Content-Length:".
  const std::string request =
      "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:" + sim.address() +
      ":12301\nContent-Type: text/SOAP\nSOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n"
      "Content-Length:  " +
      length +
      "\n\n\n<Envelope "
      "xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4'>\n<Header>\n"
      "<version>4.00</version>\n<application>\n<hostip>111.111.111.111</hostip>\n"
      "<hostname>notspecified</hostname>\n<applicationname>Tolvix</applicationname>\n"
      "<applicationtype>0a</applicationtype>\n</application>\n<tracerequest>always</tracerequest>\n"
      "<disablevalidation/>\n</Header>\n<Body>\n<username>demo</username>\n<userpassword>********</"
      "userpassword>\n"
      "<NsaServerOperation>\n<discoverstoragecell>\n<scellid>0000000000000000000000000000000000000000</"
      "scellid>\n"
      "</discoverstoragecell>\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
  // Ends just before the length of the answer, the first thing in the output that depends on what
  // the server wrote. The DEBUG keyword adds its "always successful" line, while DEBUG with no
  // keyword prints nothing.
  const std::string before_answer =
      std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) + select_manager_echo(sim.address()) +
      echo("NoSystemSelected", "DEBUG") + echo("NoSystemSelected", "DEBUG DEBUG") +
      "\nDEBUG: DEBUG DEBUG always successful" + echo("NoSystemSelected", "DEBUG DUMP RETRYINFO") +
      echo("NoSystemSelected", "REDISCOVER") + "\nSend SOAP command:++++++++++++++++++++\n\n*****" + request +
      "*****\n\n\nSOAP response:--------------------\nLength of buffer = ";
  // Starts with the asterisks that close the dumped answer. The second REDISCOVER contributes only
  // its echo, which shows that NODUMP took effect.
  const std::string after_answer =
      "*****\n\n" + echo("NoSystemSelected", "DEBUG NODUMP RETRYNOINFO DEBUG") +
      "\nDEBUG: DEBUG DEBUG always successful" + echo("NoSystemSelected", "REDISCOVER") +
      echo("NoSystemSelected", "DEBUG INFORMATION") +
      "\n\nTolvix for Morvane Vantrel Helmgate Quenda 4.1 on Aug  9 2005 at 11:31:16 [v4.1.12]\n"
      "DR support enabled\nEMClientAPITNG Version 4.1.2, Build date: Aug  9 2005\n";
  // Stops the test on a mismatch, because the lines below cut the output at positions that mean
  // something only if this beginning is right.
  ASSERT_EQ(before_answer, run.output.substr(0, before_answer.size()));
  // The sizes are unsigned, so with a shorter output the subtractions below would wrap round to
  // huge values. The check also keeps the two fixed parts from overlapping.
  ASSERT_GE(run.output.size(), before_answer.size() + after_answer.size());
  EXPECT_EQ(after_answer, run.output.substr(run.output.size() - after_answer.size()));
  // Between them: the answer's length, then the answer itself as the server sent it.
  const std::string middle =
      run.output.substr(before_answer.size(), run.output.size() - before_answer.size() - after_answer.size());
  // `middle` is the length, two line feeds, five asterisks and the answer. For "312\n\n*****<?xml"
  // the separator is found at 3, so the length is the first 3 characters and the answer starts at
  // 3 + 7 = 10.
  const size_t text_start = middle.find("\n\n*****");
  // Without this check a missing separator would give npos, and npos + 7 wraps round to 6, cutting
  // the text at a meaningless place.
  ASSERT_NE(std::string::npos, text_start);
  const std::string answer = middle.substr(text_start + 7);
  // The announced length must equal the number of characters dumped, so a shortened or altered
  // answer would be noticed.
  EXPECT_EQ(std::to_string(answer.size()), middle.substr(0, text_start));
  EXPECT_EQ(0u, answer.find("<?xml version=\"1.0\""));
  EXPECT_NE(std::string::npos, answer.find("<statuscode>0</statuscode>"));
  EXPECT_EQ(0, run.exit_code);
  // Both requests reached the server, so the dump changes only what is printed and not what is
  // sent.
  EXPECT_EQ((std::vector<std::string>{discover(kAllSystems), discover(kAllSystems)}), sim.sent());
}

TEST(MaintenanceEndToEnd, VexaFlagsSetTheLibraryTraceForEveryLaterRequest) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  // The program runs in the scratch folder, and that is where the library's log is expected.
  const std::string log = sim.scratch() + "/EMClientAPIDebug.txt";
  // This run has to come first: it shows that no log appears without VEXA_FLAGS, and the next run
  // creates the file in the same folder.
  const TolvixRun quiet =
      run_tolvix({kNoOptionWaits, select_manager(sim.address()), "REDISCOVER"}, "", sim.scratch());
  EXPECT_EQ(0, quiet.exit_code);
  EXPECT_FALSE(std::filesystem::exists(log));

  // Sets the flags to 1, 111 and 1 again, with one REDISCOVER after each, to show that a later
  // value replaces the earlier one in both directions.
  const TolvixRun run =
      run_tolvix({kNoOptionWaits, select_manager(sim.address()), "DEBUG VEXA_FLAGS=1", "REDISCOVER",
                  "DEBUG VEXA_FLAGS=111", "REDISCOVER", "DEBUG VEXA_FLAGS=1", "REDISCOVER"},
                 "", sim.scratch());
  EXPECT_EQ(std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) +
                select_manager_echo(sim.address()) + echo("NoSystemSelected", "DEBUG VEXA_FLAGS=1") +
                echo("NoSystemSelected", "REDISCOVER") + echo("NoSystemSelected", "DEBUG VEXA_FLAGS=111") +
                echo("NoSystemSelected", "REDISCOVER") + echo("NoSystemSelected", "DEBUG VEXA_FLAGS=1") +
                echo("NoSystemSelected", "REDISCOVER"),
            run.output);
  const std::string trace = file_text(log);
  // Level 1 traces every exchange; only level 2 adds the timing entries around each command.
  EXPECT_EQ(3u, count_of(trace, " ** Request sent to server ->"));
  // Only the REDISCOVER under 111 writes this entry. A count of 2 would mean that the last
  // VEXA_FLAGS=1 had not lowered the level again.
  EXPECT_EQ(1u, count_of(trace, "(       Start Command)"));
  EXPECT_EQ(std::string::npos, trace.find("helmgate-demo"));
}

// With the traffic dump and the library's full trace on, neither the output nor the debug log holds any
// password: not of lines that fail before it, not of the selection that works.
TEST(MaintenanceEndToEnd, NoPasswordReachesTheOutputTheTrafficDumpOrTheDebugLog) {
  MaintenanceSim sim;
  ASSERT_TRUE(sim.ready());
  // The dump and the trace are switched on before the first SELECT MANAGER, so all three
  // selections run under them. The first fails on an unknown word ahead of its password and the
  // second has no address; the closing REDISCOVER makes the dump and the trace record a real
  // exchange.
  const TolvixRun run =
      run_tolvix({kNoOptionWaits, "DEBUG DUMP VEXA_FLAGS=111",
                  "SELECT MANAGER " + sim.address() + " BOGUS PASSWORD=secret1",
                  "SELECT MANAGER PASSWORD=secret4", select_manager(sim.address()), "REDISCOVER"},
                 "", sim.scratch());
  EXPECT_EQ(0, run.exit_code);
  // Neither failed selection caused a request; the one entry belongs to REDISCOVER.
  EXPECT_EQ((std::vector<std::string>{discover(kAllSystems)}), sim.sent());
  const std::string trace = file_text(sim.scratch() + "/EMClientAPIDebug.txt");
  // These two checks prove that the dump and the password step of the trace were really written.
  // Without them, the searches below would also succeed on an empty output or log.
  EXPECT_NE(std::string::npos, run.output.find("\nSend SOAP command:"));
  EXPECT_NE(std::string::npos, trace.find(" ** Username password pair build for MD5 hashing ->"));
  // The first two passwords come from the lines that fail and the third from the selection that
  // works. Each must be absent from the printed output, echoes included, and from the log.
  for (const std::string password : {"secret1", "secret4", "helmgate-demo"}) {
    EXPECT_EQ(std::string::npos, run.output.find(password)) << password;
    EXPECT_EQ(std::string::npos, trace.find(password)) << password;
  }
}

// Needs no server, because the command only asks its question and reports the result.
// HALT_ON_ERROR is set so that a FAILURE that counted as a command error would end the run early.
TEST(MaintenanceEndToEnd, AreYouSureReportsTheAnswerAndNeverFails) {
  const std::string question =
      "\nThis is a test of the \"Are you sure\" capability of Tolvix\n\nAre you sure you wish to execute "
      "this "
      "command?\nIf so, type \"Yes\" (Note: case sensitive) ";
  // Two lines of input serve three questions. "Y e s" is accepted, so blanks do not matter; "yes"
  // is refused because case does; the third question finds the input at its end, which counts as a
  // refusal.
  const TolvixRun run = run_tolvix({"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "DEBUG ARE_YOU_SURE",
                                    "DEBUG ARE_YOU_SURE DEBUG", "DEBUG ARE_YOU_SURE"},
                                   "Y e s\nyes\n");
  EXPECT_EQ(std::string(kBanner) + echo("NoSystemSelected", "SET OPTIONS ON_ERROR=HALT_ON_ERROR") +
                echo("NoSystemSelected", "DEBUG ARE_YOU_SURE") + question + "\nA SUCCESS was returned" +
                echo("NoSystemSelected", "DEBUG ARE_YOU_SURE DEBUG") + question +
                "\nCommand aborted\n\nA FAILURE was returned\nDEBUG: DEBUG DEBUG always successful" +
                echo("NoSystemSelected", "DEBUG ARE_YOU_SURE") + question +
                "\nCommand aborted\n\nA FAILURE was returned",
            run.output);
  // Still 0 after two aborted questions, and all three were asked, so a refusal is not an error
  // even under HALT_ON_ERROR.
  EXPECT_EQ(0, run.exit_code);
}

}  // namespace
