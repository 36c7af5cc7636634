// The names completion offers: the cache's, else one list read per kind until the next command, and
// nothing without the selection the kind needs.

#include "shell/completion_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "test_support/answers.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using Names = std::vector<std::string>;

class CompletionNamesTest : public ::testing::Test {
 protected:
  CompletionNamesTest() {
    ctx.session = &session;
    session.command_area.list_label = std::string();
  }

  void select_system() {
    session.manager_address = "10.0.0.9:12301";
    session.user_name = "admin";
    session.password = "secret";
    session.system_name = "Lisbon";
    session.system_id = "sys-id";
  }

  SessionState session;
  CommandContext ctx;
  std::vector<std::string> requests;
  std::vector<std::string> answers;
  int failure = 0;
  test_support::ScriptedClient client{[this](const char* request, std::string& answer) {
    requests.emplace_back(request);
    if (failure != 0 || answers.empty()) return failure != 0 ? failure : 1;
    answer = answers.front();
    answers.erase(answers.begin());
    return 0;
  }};
  CompletionNames names{ctx, client.link};
};

TEST_F(CompletionNamesTest, NothingIsSentWithoutTheSelectionTheKindNeeds) {
  EXPECT_EQ(std::nullopt, names.names_of(ObjectKind::Systems).names);
  EXPECT_FALSE(names.names_of(ObjectKind::Systems).read_failed);
  session.manager_address = "10.0.0.9:12301";
  EXPECT_EQ(std::nullopt, names.names_of(ObjectKind::Vdisks).names);
  EXPECT_TRUE(requests.empty());
}

TEST_F(CompletionNamesTest, TheListOfAKindIsReadOnceAsLsReadsItAndThenCached) {
  select_system();
  answers = {test_support::bridge_list({{"\\Hosts\\web01", "h1"}, {"\\Hosts\\Lab\\db01", "h2"}})};
  EXPECT_EQ((Names{"web01", "db01"}), names.names_of(ObjectKind::Hosts).names);
  ASSERT_EQ(1u, requests.size());
  // The list LS HOST reads, of the selected system, with the session's credentials.
  for (const char* part : {"getobjectlist", "<objecttype>host</objecttype>", "<scellid>sys-id</scellid>",
                           "Host:10.0.0.9:12301", "admin"}) {
    EXPECT_NE(std::string::npos, requests.front().find(part)) << part;
  }
  EXPECT_EQ((Names{"web01", "db01"}), names.names_of(ObjectKind::Hosts).names);
  names.next_command();
  EXPECT_EQ((Names{"web01", "db01"}), names.names_of(ObjectKind::Hosts).names);
  EXPECT_EQ(1u, requests.size());

  // Another system's cached list is not this one's.
  session.system_id = "other-id";
  answers = {test_support::bridge_list({{"\\Hosts\\esx01", "h3"}})};
  EXPECT_EQ((Names{"esx01"}), names.names_of(ObjectKind::Hosts).names);
  EXPECT_EQ(2u, requests.size());
}

// The places that name some members of the virtual disk family read the virtual disks' list, as their
// commands do, once, and offer only those members.
TEST_F(CompletionNamesTest, SlotsOfSomeVirtualDisksShareTheVirtualDiskList) {
  select_system();
  answers = {test_support::bridge_list({{"\\Virtual Disks\\web01\\ACTIVE", "v1"},
                                        {"\\Virtual Disks\\web01\\snap01", "s1"},
                                        {"\\Virtual Disks\\spare01", "c1"}})};
  EXPECT_EQ((Names{"spare01"}), names.names_of(kEmptyContainers).names);
  EXPECT_EQ((Names{"web01"}), names.names_of(kActiveVdisks).names);
  EXPECT_EQ((Names{"web01", "snap01"}), names.names_of(kPresentableVdisks).names);
  EXPECT_EQ((Names{"web01", "snap01", "spare01"}), names.names_of(ObjectKind::Vdisks).names);
  ASSERT_EQ(1u, requests.size());
  EXPECT_NE(std::string::npos, requests.front().find("<objecttype>virtualdisk</objecttype>"));
}

TEST_F(CompletionNamesTest, AFailedReadIsNotRepeatedUntilTheNextCommand) {
  select_system();
  failure = 1000;
  EXPECT_TRUE(names.names_of(ObjectKind::Vdisks).read_failed);
  EXPECT_TRUE(names.names_of(ObjectKind::Vdisks).read_failed);
  EXPECT_EQ(1u, requests.size());

  // A failure report, or a list the cache would refuse, fails the read as well.
  names.next_command();
  failure = 0;
  answers = {
      "<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse><NotSuccessMsg>locked"
      "</NotSuccessMsg><status><statuscode>18018</statuscode></status></NsaServerOperationResponse>"
      "</Body></Envelope>",
      test_support::bridge_list({{"", "v1"}})};
  EXPECT_TRUE(names.names_of(ObjectKind::Vdisks).read_failed);
  names.next_command();
  EXPECT_TRUE(names.names_of(ObjectKind::Vdisks).read_failed);
  EXPECT_EQ(3u, requests.size());
  EXPECT_TRUE(session.object_cache.empty());

  names.next_command();
  answers = {test_support::bridge_list({{"\\Virtual Disks\\db01\\ACTIVE", "v1"}})};
  EXPECT_EQ((Names{"db01"}), names.names_of(ObjectKind::Vdisks).names);
}

}  // namespace

}  // namespace tolvix
