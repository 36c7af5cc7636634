// The maintenance actions that go through the request layer (RESTART and SHUTDOWN, which set a controller's
// power, REDISCOVER, REFRESH), on the values their lines leave, against a scripted server: the whole
// requests they send and the whole output they print. The library's ready-made operations (EMVERSION,
// EXERCISE_DISK) and the DEBUG family are exercised end to end against helmgate-sim
// (tests/e2e/maintenance_test.cc).

#include "commands/maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;

// The scellid a rediscovery sends, whether or not a system is selected. A refresh sends the
// selected system's own id in the same place.
constexpr const char* kAllSystems = "0000000000000000000000000000000000000000";
constexpr const char* kControllerA = "4308100000000000000000000000000000000021";

// The answer to the name lookup. It holds two controllers that differ in the last part of their
// path, so a Set that carries kControllerA shows that the name was matched and not just the first
// entry's folder.
const std::vector<NamedObject> kControllers = {
    {"\\Hardware\\Controller Enclosure\\Controller A", kControllerA},
    {"\\Hardware\\Controller Enclosure\\Controller B", "4308100000000000000000000000000000000022"}};

/// RESTART's and SHUTDOWN's action: the controller's power.
constexpr CommandOperation kSetPower = for_kind<set_object, ObjectKind::Power>;

std::string discover_request(const std::string& system_id) {
  // REDISCOVER and REFRESH send the same operation and differ in nothing but this id, so one
  // builder serves both.
  return bridge_request("discoverstoragecell", true, {{"scellid", system_id}});
}

/// A version 4.00 answer with one status and no objects.
std::string status_answer(const std::string& code, const std::string& description) {
  // The code and the description go in twice, in the header and in the body's status, so both
  // places agree. They are pasted in unescaped: pass text without markup characters such as < or
  // &.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Envelope><Header><version>4.00</version>"
         "<statuscode>" +
         code + "</statuscode><statusdescription>" + description +
         "</statusdescription></Header><Body><NsaServerOperationResponse><status><statuscode>" + code +
         "</statuscode><statusdescription>" + description +
         "</statusdescription></status></NsaServerOperationResponse></Body></Envelope>";
}

using MaintenanceAction = ActionTest;

// One action serves both commands, so the pending properties alone tell a restart from a shutdown.
// A run takes two exchanges: the controller list, which turns the name into an id, and then the
// Set with that id.
TEST_F(MaintenanceAction, RestartAndShutdownSetTheNamedControllersPower) {
  struct Case {
    const char* name;
    Properties properties;
  };
  // The first two rows name the controller by the last part of its path and the third by the full
  // path. All three must end in kControllerA.
  const Case cases[] = {
      {"Controller A", {{"Restart", "YES"}}},
      {"Controller A", {{"Coupled", "NO"}, {"Restart", "YES"}}},
      {"\\Hardware\\Controller Enclosure\\Controller A", {{"Coupled", "YES"}, {"Restart", "NO"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole of sent_ is compared below, so the previous row's two requests have to be gone
    // first.
    sent_.clear();
    next_command();
    area().object_name = c.name;
    pend(c.properties);
    // Replies are listed in the order of the requests they answer: the lookup first, then the Set.
    replies_ = {bridge_list(kControllers), kSuccess};
    EXPECT_FALSE(act(kSetPower));
    EXPECT_EQ(
        (std::vector<std::string>{
            bridge_list_request("controller"),
            object_request("Set", "Power", {{"ID", kControllerA}, {"ElementID", kSystemId}}, c.properties)}),
        sent_);
    EXPECT_EQ("", out_.take());
  }
}

// The number of requests shows how far a failing command got: 0 when the missing name stops it
// before the lookup, 1 when the lookup finds no match, 2 when the server refuses the Set itself.
TEST_F(MaintenanceAction, RestartAndShutdownFailures) {
  struct Case {
    const char* title;
    const char* name;  // null: none was given
    std::deque<std::string> replies;
    size_t sent;
    std::string output;
  };
  const Case cases[] = {
      {"unknown controller",
       "Controller C",
       {bridge_list(kControllers)},
       1,
       "\nError: Controller C not found"},
      {"refused",
       "Controller A",
       {bridge_list(kControllers), failure("The controller is already shut down")},
       2,
       "\nError: The controller is already shut down"},
      {"no name", nullptr, {}, 0, kIncomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    // A null name is skipped so that the area stays without one, which is the state the
    // kIncomplete row needs.
    if (c.name) area().object_name = c.name;
    pend({{"Restart", "NO"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(kSetPower));
    EXPECT_EQ(c.sent, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST_F(MaintenanceAction, RediscoverAsksForEverySystemWithOrWithoutASelectedOne) {
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "system selected" : "no system selected");
    sent_.clear();
    next_command();
    // The first pass deselects the system, so the id is put back at the start of a pass, before
    // the choice is made. Setting it after deselect_system would undo the case.
    session_.system_id = kSystemId;
    if (!selected) deselect_system();
    replies_ = {status_answer("0", "Success")};
    EXPECT_FALSE(act(rediscover_systems));
    EXPECT_EQ(std::vector<std::string>{discover_request(kAllSystems)}, sent_);
    EXPECT_EQ("", out_.take());
  }
}

TEST_F(MaintenanceAction, RefreshAsksForTheSelectedSystem) {
  // No object name and no pending property are needed: the id comes from the session's selected
  // system.
  replies_ = {status_answer("0", "Success")};
  EXPECT_FALSE(act(refresh_system));
  EXPECT_EQ(std::vector<std::string>{discover_request(kSystemId)}, sent_);
  EXPECT_EQ("", out_.text());
}

// A missing manager is reported as kNoManager, and a missing system as kNoSystem once there is a
// manager. REDISCOVER has no row for a missing system because it works without one.
TEST_F(MaintenanceAction, SelectionChecksComeBeforeAnythingIsSent) {
  struct Case {
    const char* title;
    CommandOperation action;
    bool manager;
    std::string output;
  };
  const Case cases[] = {
      {"REDISCOVER", rediscover_systems, false, kNoManager},
      {"REFRESH", refresh_system, false, kNoManager},
      {"REFRESH", refresh_system, true, kNoSystem},
      {"RESTART", kSetPower, false, kNoManager},
      {"RESTART", kSetPower, true, kNoSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.manager ? " with a manager" : ""));
    next_command();
    // Rows without a manager remove the address, so it is restored here before the row takes away
    // what it is about.
    session_.manager_address = kManager;
    if (c.manager) {
      deselect_system();
    } else {
      deselect_manager();
    }
    // RESTART would fail as incomplete without a name. Giving one leaves the missing selection as
    // the reason for the failure.
    area().object_name = "Controller A";
    pend({{"Restart", "YES"}});
    EXPECT_TRUE(act(c.action));
    EXPECT_EQ(c.output, out_.take());
    // The loop does not clear sent_, so a request sent by an earlier row would show here as well.
    EXPECT_TRUE(sent_.empty());
  }
}

TEST_F(MaintenanceAction, FailedDiscoveries) {
  struct Case {
    const char* title;
    CommandOperation action;
    std::deque<std::string> replies;
    std::string output;
  };
  const Case cases[] = {
      {"refused",
       refresh_system,
       {status_answer("600005", "Storage system not found")},
       "\nError: Storage system not found"},
      // 600054 is tolerated only when a system's own id stands in for the system; a rediscovery fails on it.
      {"status the system reads tolerate",
       rediscover_systems,
       {status_answer("600054", "The storage system is not initialized")},
       "\nError: The storage system is not initialized"},
      {"unreadable answer, without a message", rediscover_systems, {"<Envelope><Header/></Envelope>"}, ""},
      {"failed exchange, with the library's text", refresh_system, {}, kConnectError},
  };
  // The last row scripts no reply and expects kConnectError, so a request without a reply has to
  // pass as a failed exchange instead of failing the test.
  unscripted_fails_ = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    replies_ = c.replies;
    EXPECT_TRUE(act(c.action));
    // Exactly one request in every row: a failed discovery is not sent a second time.
    EXPECT_EQ(1u, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

}  // namespace

}  // namespace tolvix
