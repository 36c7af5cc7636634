// Faults of the management server and of the network as the program meets them: helmgate-sim injects
// busy statuses, the restarting web page, refused credentials, closed, dropped, split and slow answers, and
// the real program runs against it. Every case compares the whole output and checks in the server's
// request log that a change was carried out exactly once, or not at all.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "client/client_library.h"
#include "client/exchange.h"
#include "e2e/lisbon_session.h"
#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/step_files.h"
#include "e2e/tolvix_process.h"
#include "session/session.h"
#include "shell/driver.h"
#include "test_support/captured_stream.h"
#include "test_support/scratch_folder.h"

namespace tolvix {

namespace {

using namespace e2e;

const std::string kBannerText(kBanner);
const std::string kLisbonId = "4508100000000000000000000000000000000001";
const std::string kAddFolder = "ADD FOLDER \"\\Virtual Disks\\faults\"";
const std::string kFolders =
    "\nFolders available on this Cell:\n  \\Data Replication\\\n  \\Disk Groups\\\n  \\Hosts\\\n  "
    "\\Hosts\\Web\\\n  \\Virtual Disks\\\n  \\Virtual Disks\\Lab\\";
const std::string kFoldersWithNew = kFolders + "\n  \\Virtual Disks\\faults\\";
/// What the program sends for ADD FOLDER \Virtual Disks\faults on Lisbon, as the request log writes it.
const std::string kFolderCreate = logged("Create", "Folder",
                                         {{"ElementID", kLisbonId},
                                          {"Type", "Folder"},
                                          {"ID", "4608100000000000000000000000000000000023"},
                                          {"Name", "faults"}});

const std::string kPermissionDenied =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_PERMISSIONDENIED_ERROR : Invalid username or password.\n";
const std::string kConnectRefused =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection "
    "with the server.\n";
const std::string kAnswerLost =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPISOCKET_ANSWERLOST_ERROR : The request was sent but its "
    "answer "
    "was lost; it may have been carried out. Check the result before repeating the command.\n";
const std::string kInvalidResponse =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR : The response sent by the "
    "server is invalid.\n";
const std::string kServerDown = "\nError: Server currently down, stopped or restarting";
const std::string kNoHttpAnswer =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR : Invalid Soap "
    "Server "
    "Response.\n";

/// The server's options that inject the fault rules.
std::vector<std::string> fault_options(const std::vector<std::string>& faults) {
  std::vector<std::string> options;
  for (const std::string& fault : faults) {
    options.push_back("--fault");
    options.push_back(fault);
  }
  return options;
}

/// helmgate-sim with the bundled demo state (never written) on port 12301 of a loopback address of its
/// own, or of the reserved one, with the given fault rules and a request log.
class FaultySim : public SimServer {
 public:
  explicit FaultySim(const std::vector<std::string>& faults)
      : SimServer(fault_options(faults), "tolvix-faults") {}
  FaultySim(loopback::ReservedAddress& reserved, const std::vector<std::string>& faults)
      : SimServer(reserved, fault_options(faults), "tolvix-faults") {}
};

/// The arguments that select Lisbon without script pauses or request-layer retries, then the steps.
std::vector<std::string> lisbon_arguments(const SimServer& sim, const std::vector<Step>& steps) {
  std::vector<std::string> commands;
  for (const Step& step : steps)
    commands.push_back(step.command);
  return on_system(sim, "Lisbon", commands);
}

/// The whole output of a run made by lisbon_arguments, banner included.
std::string lisbon_output(const SimServer& sim, const std::vector<Step>& steps) {
  std::string text = selected(sim, "Lisbon");
  for (const Step& step : steps)
    text += echo("Lisbon", step.command) + step.output;
  return text;
}

/// The logged exchanges of selecting Lisbon and of looking up the parent folder for ADD FOLDER.
const std::vector<std::string> kSelectAndLookUp = {
    kSystemList + " -> ok",
    logged_list(kLisbonId, "Folder") + " -> ok",
};
const std::string kFolderListRequest = logged_bridge_list(kLisbonId, "folder") + " -> ok";

/// The exchanges of a run that selects Lisbon, adds the folder with the given verdicts of its Create
/// requests, then lists the folders.
std::vector<std::string> folder_exchanges(const std::vector<std::string>& create_verdicts) {
  std::vector<std::string> lines = kSelectAndLookUp;
  for (const std::string& verdict : create_verdicts)
    lines.push_back(kFolderCreate + " -> " + verdict);
  lines.push_back(kFolderListRequest);
  return lines;
}

// ---------------------------------------------------------------------------------------------------------
// Faults the program overcomes within the command: the folder is made exactly once.

struct OvercomeCase {
  const char* name;
  std::vector<std::string> faults;
  std::vector<std::string> create_verdicts;
};

/// Names the case in test listings.
void PrintTo(const OvercomeCase& c, std::ostream* out) {
  *out << c.name;
}

class FaultOvercome : public ::testing::TestWithParam<OvercomeCase> {};

TEST_P(FaultOvercome, FolderIsMadeExactlyOnce) {
  const OvercomeCase& c = GetParam();
  FaultySim sim(c.faults);
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::vector<Step> steps = {{kAddFolder, ""}, {"LS FOLDER", kFoldersWithNew}};

  const TolvixRun run = run_tolvix(lisbon_arguments(sim, steps));

  EXPECT_EQ(lisbon_output(sim, steps), run.output);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(folder_exchanges(c.create_verdicts), sim.exchanges());
}

INSTANTIATE_TEST_SUITE_P(
    ServerFaults, FaultOvercome,
    ::testing::Values(
        // The library resends on these statuses by itself, after its fixed one second each: the only real
        // waits of this case (the program has no hook to shorten them from outside).
        OvercomeCase{"BusyStatusesResentByTheLibrary",
                     {"Create@1:status=18034", "Create@2:status=24004"},
                     {"fault status", "fault status", "ok"}},
        // The HTTP header arrives 50 ms before the body.
        OvercomeCase{"HeaderAndBodyInTwoWrites", {"Create@1:split"}, {"ok"}},
        // A slow answer is waited for over several receive polls; the wait is the server's, 1.2 seconds.
        OvercomeCase{"SlowAnswer", {"Create@1:delay=1200"}, {"ok"}},
        // Every answer in chunks of 100 bytes, with chunk extensions and a trailer, as proxies send them.
        OvercomeCase{"AnswersInChunks", {"all:chunked"}, {"ok"}}),
    [](const ::testing::TestParamInfo<OvercomeCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------------------
// Faults that end the command: the exact message, and the folder is not made.

struct FailureCase {
  const char* name;
  std::vector<std::string> faults;
  std::string message;
  std::vector<std::string> create_verdicts;
};

/// Names the case in test listings.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class FaultEndsTheCommand : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FaultEndsTheCommand, FolderIsNotMade) {
  const FailureCase& c = GetParam();
  FaultySim sim(c.faults);
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::vector<Step> steps = {{kAddFolder, c.message}, {"LS FOLDER", kFolders}};

  const TolvixRun run = run_tolvix(lisbon_arguments(sim, steps));

  EXPECT_EQ(lisbon_output(sim, steps), run.output);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(folder_exchanges(c.create_verdicts), sim.exchanges());
}

INSTANTIATE_TEST_SUITE_P(
    ServerFaults, FaultEndsTheCommand,
    ::testing::Values(
        // NORETRIES: the web page of a restarting server is judged at once, without the 10-second waits.
        FailureCase{"RestartingServerPage", {"Create@1:doctype"}, kServerDown, {"fault doctype"}},
        FailureCase{
            "CredentialRefused", {"Create@1:unauthorized"}, kPermissionDenied, {"fault unauthorized"}},
        FailureCase{"EmptyPayload", {"Create@1:empty"}, kInvalidResponse, {"fault empty"}},
        // The whole request went out: the server may have carried it out, so it is never sent again.
        FailureCase{"ConnectionClosedWithoutAnswer", {"Create@1:close"}, kAnswerLost, {"fault close"}},
        FailureCase{"ConnectionClosedTwice", {"Create@1-2:close"}, kAnswerLost, {"fault close"}},
        // Another service's banner and then silence: judged at once, though the program waits forever for
        // a server that answers nothing at all; the next command gets a new connection.
        FailureCase{"PeerThatIsNoHttpServer", {"Create@1:banner"}, kNoHttpAnswer, {"fault banner"}}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------------------
// Writes whose answer is lost after the server carried them out: the command ends with the lost-answer
// text, the request reached the server once, and the change stands.

struct LostAnswerCase {
  const char* name;
  std::string fault;      ///< the rule, without its operation
  std::string command;    ///< the write
  std::string operation;  ///< the write's operation, as the server logs it
  std::string check;      ///< a command that shows the change
  std::string shows;      ///< what its output holds once the change is made
};

/// Names the case in test listings.
void PrintTo(const std::tuple<LostAnswerCase, bool>& c, std::ostream* out) {
  *out << std::get<0>(c).name << (std::get<1>(c) ? ", halting" : "");
}

class WriteAnswerLost : public ::testing::TestWithParam<std::tuple<LostAnswerCase, bool>> {};

TEST_P(WriteAnswerLost, EndsTheCommandAndTheChangeIsMadeOnce) {
  const auto& [c, halt] = GetParam();
  FaultySim sim({c.operation + "@1:" + c.fault});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::string on_error = halt ? "SET OPTIONS ON_ERROR=HALT_ON_ERROR" : "SET OPTIONS ON_ERROR=CONTINUE";

  const TolvixRun run = run_tolvix(on_system(sim, "Lisbon", {on_error, c.command, c.check}), "\n");

  const std::string failed =
      selected(sim, "Lisbon") + echo("Lisbon", on_error) + echo("Lisbon", c.command) + kAnswerLost;
  ASSERT_EQ(failed, run.output.substr(0, failed.size()));
  const std::string rest = run.output.substr(failed.size());
  if (halt) {
    EXPECT_EQ("\n\nPress return to exit", rest);
    EXPECT_EQ(1, run.exit_code);
  } else {
    EXPECT_EQ(0u, rest.find(echo("Lisbon", c.check)));
    EXPECT_NE(std::string::npos, rest.find(c.shows)) << rest;
    EXPECT_EQ(0, run.exit_code);
  }
  // The write reached the server once, and the server carried it out.
  const std::string verdict = c.fault == "lose-answer" ? "fault lose-answer" : "fault cut";
  std::vector<std::string> writes;
  for (const std::string& operation : sim.operations()) {
    if (operation.rfind(c.operation + " ", 0) == 0) writes.push_back(operation);
  }
  EXPECT_EQ(1u, writes.size());
  const std::vector<std::string> exchanges = sim.exchanges();
  EXPECT_EQ(1, std::count_if(exchanges.begin(), exchanges.end(), [&](const std::string& exchange) {
              return exchange.size() > verdict.size() + 4 &&
                     exchange.compare(exchange.size() - verdict.size() - 4, std::string::npos,
                                      " -> " + verdict) == 0;
            }));
  const TolvixRun after = run_tolvix(on_system(sim, "Lisbon", {c.check}));
  EXPECT_NE(std::string::npos, after.output.find(c.shows)) << after.output;
}

const LostAnswerCase kLostAnswerCases[] = {
    {"FolderAnswerLost", "lose-answer", kAddFolder, "Create", "LS FOLDER", "\n  \\Virtual Disks\\faults\\"},
    {"FolderAnswerCut", "cut=200", kAddFolder, "Create", "LS FOLDER", "\n  \\Virtual Disks\\faults\\"},
    {"VdiskAnswerLost", "lose-answer", "ADD VDISK kv SIZE=1", "Create", "LS VDISK",
     "\n  \\Virtual Disks\\kv\\ACTIVE"},
    {"VdiskAnswerCut", "cut=200", "ADD VDISK kv SIZE=1", "Create", "LS VDISK",
     "\n  \\Virtual Disks\\kv\\ACTIVE"},
    // The server answers for both controllers: A is the first, restarted once.
    {"RestartAnswerLost", "lose-answer", "RESTART \"Controller A\"", "Set", "SHOW POWER \"Controller A\"",
     "Controller A" + shown("ID", "4308100000000000000000000000000000000021") +
         shown("Operational_state", "good") + shown("Restarts", "1")},
    {"RestartAnswerCut", "cut=200", "RESTART \"Controller A\"", "Set", "SHOW POWER \"Controller A\"",
     "Controller A" + shown("ID", "4308100000000000000000000000000000000021") +
         shown("Operational_state", "good") + shown("Restarts", "1")},
    // The library's own request that starts a disk exercise is a write too.
    {"ExerciseStartAnswerLost", "lose-answer", "EXERCISE_DISK START ALL", "startdiskexercise",
     "EXERCISE_DISK SUMMARY", "\nDisk exercise running on 28 disk(s), run 1:"},
};

INSTANTIATE_TEST_SUITE_P(ServerFaults, WriteAnswerLost,
                         ::testing::Combine(::testing::ValuesIn(kLostAnswerCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LostAnswerCase, bool>>& row) {
                           return std::string(std::get<0>(row.param).name) +
                                  (std::get<1>(row.param) ? "Halting" : "Continuing");
                         });

// ---------------------------------------------------------------------------------------------------------

TEST(ServerFaults, WrongPasswordGivesThePermissionTextAndNoSystem) {
  FaultySim sim({});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();

  const TolvixRun run =
      run_tolvix({kNoOptionWaits, "SELECT MANAGER " + sim.address() + " USERNAME=demo PASSWORD=wrong",
                  "SELECT SYSTEM Lisbon", "LS VDISK"});

  EXPECT_EQ(selected(sim, "Lisbon") + kPermissionDenied + echo("NoSystemSelected", "LS VDISK") +
                "\nError: Command not valid until a system is selected (SELECT SYSTEM)",
            run.output);
  EXPECT_EQ(
      std::vector<std::string>{"\"operation\":\"getobjectlist\",\"type\":\"storagecell\",\"properties\":"
                               "[[\"scellid\",\"0000000000000000000000000000000000000000\"],"
                               "[\"objecttype\",\"storagecell\"]] -> unauthorized"},
      sim.exchanges());
}

/// Number of times the client's debug log in `folder` records a request handed to the socket.
size_t requests_sent(const std::string& folder) {
  const std::string all = file_text(folder + "/EMClientAPIDebug.txt");
  const std::string entry = " ** Request sent to server ->";
  size_t count = 0;
  for (size_t at = all.find(entry); at != std::string::npos; at = all.find(entry, at + entry.size()))
    ++count;
  return count;
}

TEST(ServerFaults, KeptAliveConnectionDroppedBetweenCommandsIsRepairedWithinTheCommand) {
  // The server closes the connection of the first request once it has been idle 200 ms.
  FaultySim sim({"1:drop-idle=200"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  // PAUSE 1 keeps the program idle for one real second, past the server's limit; the client trace (level 1)
  // records every request put on a socket, so the attempt on the dropped connection shows.
  const std::vector<Step> steps = {
      {"DEBUG VEXA_FLAGS=1", ""}, {"PAUSE 1", ""}, {kAddFolder, ""}, {"LS FOLDER", kFoldersWithNew}};

  const TolvixRun run = run_tolvix(lisbon_arguments(sim, steps), {}, sim.scratch());

  EXPECT_EQ(lisbon_output(sim, steps), run.output);
  EXPECT_EQ(folder_exchanges({"ok"}), sim.exchanges());
  // Three requests reached the server after the trace began, each sent once: the dropped connection was
  // found closed and reopened before the first went out.
  EXPECT_EQ(3u, requests_sent(sim.scratch()));
}

TEST(ServerFaults, RefusedConnectionGivesTheConnectTextUntilTheServerIsUp) {
  loopback::ReservedAddress reserved;
  const std::string address = reserved.address();
  ASSERT_FALSE(address.empty());
  TolvixProcess program({}, {});
  program.write_input(std::string(kNoOptionWaits) + "\n" + select_manager(address) +
                      "\nSELECT SYSTEM Lisbon\n");
  // Nothing listens on the address yet: the connect is refused.
  const std::string refused = kBannerText + "\nNoSystemSelected> \nNoSystemSelected> \nNoSystemSelected> " +
                              kConnectRefused + "\nNoSystemSelected> ";
  EXPECT_EQ(refused, program.read_until(refused));

  FaultySim sim(reserved, {});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  program.write_input("SELECT SYSTEM Lisbon\nEXIT\n");
  const TolvixRun run = program.finish();

  EXPECT_EQ(refused + "\nLisbon> ", run.output);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(std::vector<std::string>{kSelectAndLookUp.front()}, sim.exchanges());
}

// ---------------------------------------------------------------------------------------------------------
// Faults during CAPTURE CONFIGURATION: a failed step leaves no file of its own, the files of the steps
// before it stay whole, and a fault the client overcomes changes nothing in the files.

const std::string kCapture = "CAPTURE CONFIGURATION lisbon.txt";
const std::string kCaptureStart =
    "\n    CAPTURE CONFIGURATION may take awhile.  Do not modify configuration\n    until command is "
    "complete.\n\n";

/// The step files in `folder`, by name.
std::vector<std::string> step_files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("lisbon_", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// The command lines of a step file: everything after the header and before the checksum trailer, which
/// alone hold the capture date and the manager's address.
std::string step_body(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  constexpr size_t kHeaderLines = 10;
  constexpr size_t kTrailerLines = 2;
  std::string body;
  for (size_t index = kHeaderLines; index + kTrailerLines < lines.size(); ++index)
    body += lines[index] + "\n";
  return body;
}

TEST(CaptureFaults, FailedFirstStepLeavesNoFile) {
  // The fourth property read is the second virtual disk of Step1A.
  FaultySim sim({"getproperties@4:doctype"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::vector<Step> steps = {{kCapture, kCaptureStart + "\nGenerating file lisbon_Step1A.txt\n" +
                                                  std::string(15, '.') + kServerDown +
                                                  "\n    CAPTURE CONFIGURATION Step1A failed"}};

  const TolvixRun run = run_tolvix(lisbon_arguments(sim, steps), {}, sim.scratch());

  EXPECT_EQ(lisbon_output(sim, steps), run.output);
  EXPECT_EQ(std::vector<std::string>{}, step_files(sim.scratch()));
}

TEST(CaptureFaults, FailedLaterStepKeepsTheEarlierFilesWhole) {
  // The 41st property read is the second virtual disk of Step1B: Step1A reads 2 disk groups, 5 virtual
  // disks, a container, 2 disk shelves, a cabinet and 28 disks.
  FaultySim sim({"getproperties@41:unauthorized"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::vector<Step> steps = {
      {kCapture, kCaptureStart + "\nGenerating file lisbon_Step1A.txt\n" + std::string(52, '.') +
                     "\nWarning: " + e2e::kDemoSnapshotLunNote +
                     "\n    CAPTURE CONFIGURATION Step1A complete and successful" +
                     "\nGenerating file lisbon_Step1B.txt\n.." + kPermissionDenied +
                     "\n    CAPTURE CONFIGURATION Step1B failed"},
      {"CAPTURE VALIDATE lisbon_Step1A.txt", "\nUnmodified CAPTURE script between checksum start and end"}};

  const TolvixRun run = run_tolvix(lisbon_arguments(sim, steps), {}, sim.scratch());

  EXPECT_EQ(lisbon_output(sim, steps), run.output);
  EXPECT_EQ(std::vector<std::string>{"lisbon_Step1A.txt"}, step_files(sim.scratch()));
}

/// Step files of an earlier capture of Lisbon in `folder`, for the steps before Step3.
void write_earlier_capture(const std::string& folder) {
  for (const char* step : {"Step1A", "Step1B", "Step1C", "Step2"})
    std::ofstream(folder + "/lisbon_" + step + ".txt") << "! the earlier " << step << "\n";
}

const std::string kOverwriteQuestion =
    "\nThe following file(s) already exist:\n   lisbon_Step1A.txt\n   lisbon_Step1B.txt\n   lisbon_Step1C.txt"
    "\n   lisbon_Step2.txt\n\nThe above file(s) will be overwritten if you continue\n\nAre you sure you wish "
    "to "
    "execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ";

TEST(CaptureFaults, FailedStepAfterAnEarlierCaptureNamesTheFilesItLeaves) {
  // The 41st property read is the second virtual disk of Step1B: Step1A reads 2 disk groups, 5 virtual
  // disks, a container, 2 disk shelves, a cabinet and 28 disks.
  FaultySim sim({"getproperties@41:unauthorized"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  write_earlier_capture(sim.scratch());
  const std::vector<Step> steps = {
      {kCapture, kOverwriteQuestion + kCaptureStart + "\nGenerating file lisbon_Step1A.txt\n" +
                     std::string(52, '.') + "\nWarning: " + e2e::kDemoSnapshotLunNote +
                     "\n    CAPTURE CONFIGURATION Step1A complete and successful" +
                     "\nGenerating file lisbon_Step1B.txt\n.." + kPermissionDenied +
                     "\n    CAPTURE CONFIGURATION Step1B failed" +
                     "\n    Step files of an earlier capture remain: lisbon_Step1C.txt, lisbon_Step2.txt"},
      {"CAPTURE VALIDATE lisbon_Step1A.txt", "\nUnmodified CAPTURE script between checksum start and end"}};

  const TolvixRun run = run_tolvix(lisbon_arguments(sim, steps), "Yes\n", sim.scratch());

  EXPECT_EQ(lisbon_output(sim, steps), run.output);
  // The earlier Step1B went when the new one started; the new one did not complete.
  EXPECT_EQ((std::vector<std::string>{"lisbon_Step1A.txt", "lisbon_Step1C.txt", "lisbon_Step2.txt"}),
            step_files(sim.scratch()));
  EXPECT_EQ("! the earlier Step1C\n", file_text(sim.scratch() + "/lisbon_Step1C.txt"));
}

/// Waits (at most 20 seconds) until `done` holds.
template <typename Done>
bool eventually(Done done) {
  for (int tries = 0; tries < 400; ++tries) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class CaptureStopped : public ::testing::TestWithParam<int> {};

TEST_P(CaptureStopped, InTheMiddleOfAStepLeavesNoFileOfTheStep) {
  const int signal = GetParam();
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  if (current.sa_handler == SIG_IGN) GTEST_SKIP() << "the signal is ignored where the tests run";
  // The second virtual disk of Step1B (the 41st property read) is answered only after a minute: the step
  // waits for it.
  FaultySim sim({"getproperties@41:delay=60000"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  write_earlier_capture(sim.scratch());
  TolvixProcess program(lisbon_arguments(sim, {{kCapture, ""}}), sim.scratch());
  program.write_input("Yes\n");

  const auto reads = [&sim]() {
    const std::vector<std::string> operations = sim.operations();
    return std::count_if(operations.begin(), operations.end(), [](const std::string& operation) {
      return operation.rfind("getproperties", 0) == 0;
    });
  };
  ASSERT_TRUE(eventually([&]() { return reads() >= 41; }));
  // The step writes its temporary file; the earlier capture's file of the step is gone already.
  const std::vector<std::string> writing = step_files(sim.scratch());
  ASSERT_EQ(4u, writing.size());
  EXPECT_EQ(0u, writing[1].rfind("lisbon_Step1B.txt.", 0));
  kill(program.pid(), signal);
  const TolvixRun run = program.finish();

  EXPECT_EQ(128 + signal, run.exit_code);
  EXPECT_EQ((std::vector<std::string>{"lisbon_Step1A.txt", "lisbon_Step1C.txt", "lisbon_Step2.txt"}),
            step_files(sim.scratch()));
}

// Ctrl-C, a kill, the terminal closed (SIGHUP) and Ctrl-\ (SIGQUIT).
INSTANTIATE_TEST_SUITE_P(CaptureFaults, CaptureStopped, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& row) {
                           switch (row.param) {
                             case SIGINT:
                               return std::string("ByInterrupt");
                             case SIGTERM:
                               return std::string("ByTermination");
                             case SIGHUP:
                               return std::string("ByHangup");
                             default:
                               return std::string("ByQuit");
                           }
                         });

TEST(CaptureFaults, OvercomeFaultsLeaveTheFilesAsWithoutThem) {
  FaultySim clean({});
  FaultySim faulty({"getproperties@3:close", "getproperties@10:split", "Get@4:delay=300"});
  ASSERT_TRUE(clean.ready()) << clean.ready_line();
  ASSERT_TRUE(faulty.ready()) << faulty.ready_line();
  const std::vector<Step> steps = {{kCapture, ""}};

  const TolvixRun expected = run_tolvix(lisbon_arguments(clean, steps), {}, clean.scratch());
  const TolvixRun run = run_tolvix(lisbon_arguments(faulty, steps), {}, faulty.scratch());

  std::string expected_output = expected.output;
  expected_output.replace(expected_output.find(clean.address()), clean.address().size(), faulty.address());
  EXPECT_EQ(expected_output, run.output);
  const std::vector<std::string> files = step_files(clean.scratch());
  ASSERT_EQ(files, step_files(faulty.scratch()));
  EXPECT_EQ(4u, files.size());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(step_body(clean.scratch() + "/" + file), step_body(faulty.scratch() + "/" + file));
  }
  // One more request than the clean run: the read whose connection closed went out twice.
  EXPECT_EQ(clean.requests().size() + 1, faulty.requests().size());
}

// ---------------------------------------------------------------------------------------------------------
// The request layer's own retries wait 10 seconds each. They run here in the program's own code against the
// real server, with every wait going through the session's and the library's sleepers, which record them.

class RequestLayerRetry : public ::testing::Test {
 protected:
  RequestLayerRetry() {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.sleep_milliseconds = [this](uint32_t milliseconds) { waits_.push_back(milliseconds); };
    ctx_.session = &session_;
    EMClientAPITNGSetWaitForever(1);
    DefaultClient().SetSleeper([this](std::chrono::milliseconds duration) {
      library_waits_.push_back(static_cast<uint32_t>(duration.count()));
    });
  }
  ~RequestLayerRetry() override {
    EMClientAPITNGCloseIdleConnections();
    DefaultClient().SetSleeper({});
  }

  /// Runs the commands as the program runs its arguments and returns everything printed.
  std::string run(const std::vector<std::string>& commands) {
    run_argument_loop(ctx_, commands);
    return out_.text();
  }

  test_support::CapturedStream out_;
  SessionState session_;
  CommandContext ctx_;
  std::vector<uint32_t> waits_;
  std::vector<uint32_t> library_waits_;
};

const std::string kOneMinute = "SET OPTIONS NOCOMMAND_DELAY RETRIES=1";

/// The echoes of selecting Lisbon on `address` with one minute of retries.
std::string retry_preamble_echo(const std::string& address) {
  return echo("NoSystemSelected", kOneMinute) + select_manager_echo(address) +
         echo("NoSystemSelected", "SELECT SYSTEM Lisbon");
}

TEST_F(RequestLayerRetry, BusyStatusIsWaitedOutAndTheChangeMadeOnce) {
  FaultySim sim({"Create@1:status=18070"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();

  const std::string output =
      run({kOneMinute, select_manager(sim.address()), "SELECT SYSTEM Lisbon", kAddFolder, "LS FOLDER"});

  EXPECT_EQ(retry_preamble_echo(sim.address()) + echo("Lisbon", kAddFolder) + "\nRetrying command" +
                echo("Lisbon", "LS FOLDER") + kFoldersWithNew,
            output);
  EXPECT_EQ(std::vector<uint32_t>{10000}, waits_);
  EXPECT_EQ(std::vector<uint32_t>{}, library_waits_);
  EXPECT_EQ(folder_exchanges({"fault status", "ok"}), sim.exchanges());
}

TEST_F(RequestLayerRetry, RetryReportNamesTheStatus) {
  FaultySim sim({"Create@1-2:status=18070"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();

  const std::string output = run({kOneMinute, "DEBUG RETRYINFO", select_manager(sim.address()),
                                  "SELECT SYSTEM Lisbon", kAddFolder, "LS FOLDER"});

  EXPECT_EQ(echo("NoSystemSelected", kOneMinute) + echo("NoSystemSelected", "DEBUG RETRYINFO") +
                select_manager_echo(sim.address()) + echo("NoSystemSelected", "SELECT SYSTEM Lisbon") +
                echo("Lisbon", kAddFolder) + "\n\tRetry on [18070] (ERROR_CODE_APIBUSY)" +
                "\n\tRetry on [18070] (ERROR_CODE_APIBUSY)" + echo("Lisbon", "LS FOLDER") + kFoldersWithNew,
            output);
  EXPECT_EQ((std::vector<uint32_t>{10000, 10000}), waits_);
  EXPECT_EQ(folder_exchanges({"fault status", "fault status", "ok"}), sim.exchanges());
}

TEST_F(RequestLayerRetry, BusyStatusThatOutlastsTheRetriesIsReportedAndNothingChanges) {
  FaultySim sim({"Create@all:status=18070"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();

  const std::string output =
      run({kOneMinute, select_manager(sim.address()), "SELECT SYSTEM Lisbon", kAddFolder, "LS FOLDER"});

  // One minute is six retries ten seconds apart; the last refusal is then the command's verdict.
  EXPECT_EQ(retry_preamble_echo(sim.address()) + echo("Lisbon", kAddFolder) + "\nRetrying command....." +
                "\nError: Injected fault: status 18070" + echo("Lisbon", "LS FOLDER") + kFolders,
            output);
  EXPECT_EQ(std::vector<uint32_t>(6, 10000), waits_);
  EXPECT_EQ(folder_exchanges(std::vector<std::string>(7, "fault status")), sim.exchanges());
}

TEST_F(RequestLayerRetry, RestartingServerIsReportedDownAfterTheRetries) {
  FaultySim sim({"Create@all:doctype"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();

  const std::string output =
      run({kOneMinute, select_manager(sim.address()), "SELECT SYSTEM Lisbon", kAddFolder, "LS FOLDER"});

  EXPECT_EQ(retry_preamble_echo(sim.address()) + echo("Lisbon", kAddFolder) + "\nRetrying command....." +
                kServerDown + echo("Lisbon", "LS FOLDER") + kFolders,
            output);
  EXPECT_EQ(std::vector<uint32_t>(6, 10000), waits_);
  EXPECT_EQ(folder_exchanges(std::vector<std::string>(7, "fault doctype")), sim.exchanges());
}

}  // namespace

}  // namespace tolvix
