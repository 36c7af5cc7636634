// The maintenance commands that go through the request layer (RESTART, SHUTDOWN, REDISCOVER, REFRESH), run
// through the command driver against a scripted server: the whole requests they send and the whole output
// they print. The library's ready-made operations (EMVERSION, EXERCISE_DISK) and the DEBUG family are
// exercised end to end against helmgate-sim (tests/e2e/maintenance_test.cc).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

// REDISCOVER must send this id where REFRESH sends that of the selected system.
constexpr const char* kAllSystems = "0000000000000000000000000000000000000000";
constexpr const char* kControllerA = "4308100000000000000000000000000000000021";

// The names are full paths, while most commands below give just the last part. Both spellings must
// lead to kControllerA, and the second entry makes the lookup choose rather than take the only
// controller there is.
const std::vector<NamedObject> kControllers = {
    {"\\Hardware\\Controller Enclosure\\Controller A", kControllerA},
    {"\\Hardware\\Controller Enclosure\\Controller B", "4308100000000000000000000000000000000022"}};

// The request shared by REDISCOVER and REFRESH, which differ only in the system id they pass.
std::string discover_request(const std::string& system_id) {
  return bridge_request("discoverstoragecell", true, {{"scellid", system_id}});
}

/// A version 4.00 answer with one status and no objects.
std::string status_answer(const std::string& code, const std::string& description) {
  // The code and description appear twice, in the header and in the operation's own status. Both
  // are inserted without escaping, so a caller must pass text that is valid inside XML.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Envelope><Header><version>4.00</version>"
         "<statuscode>" +
         code + "</statuscode><statusdescription>" + description +
         "</statusdescription></Header><Body><NsaServerOperationResponse><status><statuscode>" + code +
         "</statuscode><statusdescription>" + description +
         "</statusdescription></status></NsaServerOperationResponse></Body></Envelope>";
}

using MaintenanceCommandTest = ScriptedCommandTest;

// Each command makes two requests: a controller list to turn the name into an id, then a Set on
// that id. RESTART and SHUTDOWN differ only in the value of Restart. Without a peers option
// Coupled is left out altogether, which is not the same request as Coupled set to NO.
TEST_F(MaintenanceCommandTest, RestartAndShutdownSetTheNamedController) {
  struct Case {
    const char* line;
    Properties sent;
  };
  const Case cases[] = {
      {"RESTART \"Controller A\"", {{"Restart", "YES"}}},
      {"RESTART \"Controller A\" ALL_PEERS", {{"Coupled", "YES"}, {"Restart", "YES"}}},
      {"RESTART \"Controller A\" NOALL_PEERS", {{"Coupled", "NO"}, {"Restart", "YES"}}},
      {"SHUTDOWN \"Controller A\"", {{"Restart", "NO"}}},
      {"SHUTDOWN \"\\Hardware\\Controller Enclosure\\Controller A\" ALL_PEERS",
       {{"Coupled", "YES"}, {"Restart", "NO"}}},
      {"SHUTDOWN \"Controller A\" NOALL_PEERS", {{"Coupled", "NO"}, {"Restart", "NO"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The whole list of requests is compared below, so those of the previous row must go first.
    // The two replies answer the list and the Set, in that order.
    sent_.clear();
    replies_ = {bridge_list(kControllers), kSuccess};
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ((std::vector<std::string>{
                  bridge_list_request("controller"),
                  object_request("Set", "Power", {{"ID", kControllerA}, {"ElementID", kSystemId}}, c.sent)}),
              sent_);
    EXPECT_EQ("", fresh_output());
  }
}

// run() returns true for failure. The name is resolved from the list before the Set is built, so a
// name that is not in it ends the command after one request.
TEST_F(MaintenanceCommandTest, RestartOfAnUnknownControllerSendsNoSet) {
  replies_ = {bridge_list(kControllers)};
  EXPECT_TRUE(run("RESTART \"Controller C\""));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("controller")}, sent_);
  EXPECT_EQ("\nError: Controller C not found", out_.text());
}

// Here the lookup succeeds and the Set does go out, which the count of two shows. The server's own
// text is then printed behind the usual error prefix.
TEST_F(MaintenanceCommandTest, ShutdownReportsTheServersRefusal) {
  replies_ = {bridge_list(kControllers), failure("The controller is already shut down")};
  EXPECT_TRUE(run("SHUTDOWN \"Controller A\""));
  EXPECT_EQ(2u, sent_.size());
  EXPECT_EQ("\nError: The controller is already shut down", out_.text());
}

// The missing name is noticed before the controller list is requested.
TEST_F(MaintenanceCommandTest, RestartWithoutANameIsIncomplete) {
  EXPECT_TRUE(run("RESTART"));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(kIncomplete, out_.text());
}

// Both rounds expect the same request, so a selected system must not narrow the rediscovery to
// itself.
TEST_F(MaintenanceCommandTest, RediscoverAsksForEverySystemWithOrWithoutASelectedOne) {
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "system selected" : "no system selected");
    sent_.clear();
    if (!selected) deselect_system();
    replies_ = {status_answer("0", "Success")};
    EXPECT_FALSE(run("REDISCOVER"));
    EXPECT_EQ(std::vector<std::string>{discover_request(kAllSystems)}, sent_);
    EXPECT_EQ("", fresh_output());
    // Puts the selection back after the first round, so the second one really runs with a system
    // selected.
    select_system();
  }
}

TEST_F(MaintenanceCommandTest, RefreshAsksForTheSelectedSystem) {
  replies_ = {status_answer("0", "Success")};
  EXPECT_FALSE(run("REFRESH"));
  EXPECT_EQ(std::vector<std::string>{discover_request(kSystemId)}, sent_);
  EXPECT_EQ("", out_.text());
}

// A row with manager false drops the manager, and one with true keeps it but drops the system.
// REDISCOVER has no row of the second kind because it works without a system.
TEST_F(MaintenanceCommandTest, SelectionChecksComeBeforeAnythingIsSent) {
  struct Case {
    const char* line;
    bool manager;
    std::string output;
  };
  const Case cases[] = {
      {"REDISCOVER", false, kNoManager},
      {"REFRESH", false, kNoManager},
      {"REFRESH", true, kNoSystem},
      {"RESTART \"Controller A\"", false, kNoManager},
      {"RESTART \"Controller A\"", true, kNoSystem},
      {"SHUTDOWN \"Controller A\"", true, kNoSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.manager) {
      deselect_system();
    } else {
      deselect_manager();
    }
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(c.output, fresh_output());
    EXPECT_TRUE(sent_.empty());
    // The third row expects the missing system to be reported right after a row that dropped the
    // manager, so this call has to bring back the manager as well.
    select_system();
  }
}

// Only the description reaches the output; the numeric code is not printed.
TEST_F(MaintenanceCommandTest, ServerRefusalIsPrintedAndFails) {
  replies_ = {status_answer("600005", "Storage system not found")};
  EXPECT_TRUE(run("REFRESH"));
  EXPECT_EQ("\nError: Storage system not found", out_.text());
}

TEST_F(MaintenanceCommandTest, StatusTheSystemReadsTolerateFailsARediscovery) {
  // 600054 is tolerated only when a system's own id stands in for the system; a rediscovery fails on it.
  replies_ = {status_answer("600054", "The storage system is not initialized")};
  EXPECT_TRUE(run("REDISCOVER"));
  EXPECT_EQ("\nError: The storage system is not initialized", out_.text());
}

// The answer is XML but carries no status. The command still fails, so the return value is the
// only sign of it.
TEST_F(MaintenanceCommandTest, UnreadableAnswerFailsWithoutAMessage) {
  replies_ = {"<Envelope><Header/></Envelope>"};
  EXPECT_TRUE(run("REDISCOVER"));
  EXPECT_EQ("", out_.text());
}

// No reply is scripted, so the exchange itself fails. The request is recorded all the same, which
// shows that the command got as far as sending.
TEST_F(MaintenanceCommandTest, FailedExchangeFailsWithTheLibraryText) {
  EXPECT_TRUE(run("REFRESH"));
  EXPECT_EQ(1u, sent_.size());
  EXPECT_EQ(kConnectError, out_.text());
}

}  // namespace

}  // namespace tolvix
