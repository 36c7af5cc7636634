// The request layer's exchange and ready-made reads against a running helmgate-sim: the real client
// library, the real transport and the server's own answers.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/sim_server.h"
#include "requests/answer_reader.h"
#include "requests/fetch.h"
#include "session/command_values.h"
#include "session/session.h"
#include "test_support/captured_stream.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using e2e::SimServer;

// The id the simulator's demo state gives Lisbon. It serves both as the system to select and as
// the value expected from the server's own list, so it has to match that state.
constexpr char kLisbonId[] = "4508100000000000000000000000000000000001";

/// A session logged in to the manager as the demo user, its output captured and its waits
/// counted.
class ExchangeAgainstSim : public ::testing::Test {
 protected:
  // Both output streams point at one capture, so the checks see the text in the order it was
  // printed. The sleep hook only records each wait, which lets the ten-second retry waits pass
  // without real time.
  ExchangeAgainstSim() {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.sleep_milliseconds = [this](uint32_t milliseconds) { waits_.push_back(milliseconds); };
    session_.user_name = "demo";
    session_.password = "helmgate-demo";
    session_.command_area.list_label = "";
    session_.program.client = &client_.link;
    ctx_.session = &session_;
  }

  // Call this before `access()`, which is built from the session as it stands at that moment. The
  // port is fixed; only the address differs between servers.
  void select_manager(const std::string& address) { session_.manager_address = address + ":12301"; }
  // Fills in the selection directly, without asking the server to look the name up.
  void select_lisbon() {
    session_.system_name = "Lisbon";
    session_.system_id = kLisbonId;
  }
  std::string output() { return out_.text(); }
  /// Keeps the reply of a read for the checks and prints what it says, as a command does; its status.
  int read(Reply reply) {
    // Each read replaces the previous reply, so `element_fields` and `reply_.client_error`
    // describe the latest one only.
    reply_ = std::move(reply);
    std::fputs(reply_.message.c_str(), out_.get());
    return reply_.status;
  }
  /// The session's server access and selected system, as an action hands them down.
  ServerAccess access() const { return server_access(session_); }
  SystemId system() const { return selected_system(session_); }
  /// The value of the field `name` of every element of the answer's list, in list order.
  std::vector<std::string> element_fields(const std::string& name) const {
    std::vector<std::string> values;
    const AnswerToken* root = reply_.tokens.get();
    // Elements hang on one another through `child`, starting at the root's, while the fields of
    // one element follow it through `next`. A reply without tokens gives an empty list.
    for (const AnswerToken* element = root ? root->child.get() : nullptr; element;
         element = element->child.get()) {
      for (const AnswerToken* field = element->next.get(); field; field = field->next.get()) {
        if (field->name == name) {
          // A field without a value counts as an empty string, and only the first field of that
          // name is taken. An element that lacks the field adds nothing, so the result can be
          // shorter than the list.
          values.push_back(field->value.value_or(""));
          break;
        }
      }
    }
    return values;
  }

  // The session points at the stream and the client, and the context points at the session; this
  // order of declaration destroys each after whatever points at it.
  test_support::CapturedStream out_;
  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  std::vector<uint32_t> waits_;
  Reply reply_;
};

// The uninitialized system is named with its world wide name by the program's reader of the bridge list;
// the object interface gives the plain name.
const std::vector<std::string> kDemoSystems = {"Lisbon", "Porto",
                                               "Uninitialized Storage System [5000-1FE1-5000-C300]"};
const std::vector<std::string> kDemoSystemsShown = {"Lisbon", "Porto", "Uninitialized Storage System"};

TEST_F(ExchangeAgainstSim, SystemsAreListedThroughTheBridgeBeforeOneIsSelected) {
  SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());

  EXPECT_EQ(0, read(fetch_properties(access(), system(), ObjectKind::Systems, "")));
  EXPECT_EQ("", output());
  EXPECT_EQ(kDemoSystems, element_fields("Name"));
  EXPECT_EQ(kLisbonId, element_fields("ID").front());
}

// No system is selected here: the id passed to the read alone narrows the answer to one element.
TEST_F(ExchangeAgainstSim, SystemIsReadByItsOwnId) {
  SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());

  EXPECT_EQ(0, read(fetch_properties(access(), system(), ObjectKind::Systems, kLisbonId)));
  EXPECT_EQ("", output());
  EXPECT_EQ(std::vector<std::string>{"Lisbon"}, element_fields("Name"));
}

TEST_F(ExchangeAgainstSim, SystemsAreListedThroughTheObjectInterface) {
  SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());

  EXPECT_EQ(0, read(fetch_objects(access(), system(), ObjectKind::Systems, "", std::string())));
  EXPECT_EQ("", output());
  EXPECT_EQ(kDemoSystemsShown, element_fields("Name"));
}

TEST_F(ExchangeAgainstSim, LocateLightIsSwitchedOnAndReadBack) {
  SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());
  select_lisbon();
  ASSERT_EQ(0, read(fetch_properties(access(), system(), ObjectKind::Disks, "")));
  const std::vector<std::string> disks = element_fields("ID");
  ASSERT_FALSE(disks.empty());

  EXPECT_EQ(0, read(set_locate(access(), system(), ObjectKind::Disks, disks.front(), true)));
  // Reads the disk again from the server, so the "on" below comes from its state and not from the
  // reply to the change.
  ASSERT_EQ(0, read(fetch_properties(access(), system(), ObjectKind::Disks, disks.front())));
  EXPECT_EQ(std::vector<std::string>{"on"}, element_fields("locate"));
  EXPECT_EQ("", output());
}

TEST_F(ExchangeAgainstSim, PassingConditionIsRetriedUntilItClears) {
  // The first two list requests are refused as busy and the third is answered. That makes two
  // waits of 10000 ms: the first retry prints the text, the second adds the dot.
  SimServer server({"--fault", "getobjectlist@1-2:status=18070"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());

  EXPECT_EQ(0, read(fetch_properties(access(), system(), ObjectKind::Systems, "")));
  EXPECT_EQ("\nRetrying command.", output());
  EXPECT_EQ((std::vector<uint32_t>{10000, 10000}), waits_);
  EXPECT_EQ(kDemoSystems, element_fields("Name"));
}

TEST_F(ExchangeAgainstSim, RetriesRunOutOnAPassingCondition) {
  SimServer server({"--fault", "all:status=18070"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());
  // One minute at ten seconds a wait allows six retries, hence six announcements and six recorded
  // waits before the last refusal becomes the result.
  session_.program.retries_minutes = 1;
  // With this flag each retry prints its own line naming the status, in place of the text with
  // dots.
  session_.flags |= RETRY_INFO;

  EXPECT_EQ(1, read(fetch_properties(access(), system(), ObjectKind::Systems, "")));
  std::string announcements;
  for (int retry = 0; retry < 6; ++retry)
    announcements += "\n\tRetry on [18070] (ERROR_CODE_APIBUSY)";
  EXPECT_EQ(announcements + "\nError: Injected fault: status 18070", output());
  EXPECT_EQ(6u, waits_.size());
}

TEST_F(ExchangeAgainstSim, ServerPageWithoutRetriesIsReportedDown) {
  SimServer server({"--fault", "all:doctype"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());
  // With no retry time the page is judged on its first arrival, so no wait may be recorded.
  session_.program.retries_minutes = 0;

  EXPECT_EQ(1, read(fetch_properties(access(), system(), ObjectKind::Systems, "")));
  EXPECT_EQ("\nError: Server currently down, stopped or restarting", output());
  EXPECT_TRUE(waits_.empty());
}

TEST_F(ExchangeAgainstSim, RefusedCredentialsAreTheLibraryError) {
  SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  select_manager(server.address());
  // Replaces the good password from the constructor before `access()` copies the session's
  // settings into the request.
  session_.password = "not-the-password";

  EXPECT_EQ(1, read(fetch_properties(access(), system(), ObjectKind::Systems, "")));
  EXPECT_EQ(
      "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_PERMISSIONDENIED_ERROR : Invalid username or "
      "password.\n",
      output());
  // Status 1 is also what other failures return; the library's own error number tells this one
  // apart.
  EXPECT_EQ(202, reply_.client_error);
}

}  // namespace

}  // namespace tolvix
