// The SET DISK_GROUP action on the values its line leaves in the command area: it finds the group, names a
// disk to remove by its id, and sends the one pending property. Which keyword makes which property is
// the grammar's table (tests/shell/command_grammar_test.cc).

#include "commands/disk_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "requests/composer.h"
#include "session/fatal_exit.h"
#include "session/session.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/requests.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using namespace test_support;

constexpr const char* kGroupId = "4708100000000000000000000000000000000010";
constexpr const char* kDiskId = "4108100000000000000000000000000000000012";
const std::vector<NamedObject> kGroups = {{"\\Disk Groups\\Default Disk Group", kGroupId}};
const std::vector<NamedObject> kDisks = {
    {"\\Disk Groups\\Default Disk Group\\Disk 001", "4108100000000000000000000000000000000001"},
    {"\\Disk Groups\\Default Disk Group\\Disk 002", kDiskId}};

std::string set_group(const Properties& properties) {
  return object_request("Set", "DiskGroup", {{"ID", kGroupId}, {"ElementID", kSystemId}}, properties);
}

/// A session with the manager mgr.lab, the user admin and a system selected, and a server that answers
/// each request with the next scripted reply; every request must be scripted.
class SetDiskGroupAction : public ::testing::Test {
 protected:
  SetDiskGroupAction() {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.retries_minutes = 0;
    session_.program.client = &client_.link;
    client_.send = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      if (replies_.empty()) {
        ADD_FAILURE() << "unexpected request:\n" << request;
        return 105;
      }
      answer = replies_.front();
      replies_.pop_front();
      return 0;
    };
    session_.manager_address = kManager;
    session_.user_name = "admin";
    session_.password = "s3cret";
    session_.system_name = "Lisbon";
    session_.system_id = kSystemId;
    session_.command_area.list_label = std::string();
    session_.command_area.request.on_overflow = session_fatal_exit(session_);
    ctx_.session = &session_;
  }

  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  test_support::CapturedStream out_;
  std::deque<std::string> replies_;
  std::vector<std::string> sent_;
};

TEST_F(SetDiskGroupAction, FindsTheGroupAndSendsThePendingProperty) {
  ctx_.area().object_name = "Default Disk Group";
  put_property(ctx_.pending(), "AddDiskCount", "4");
  replies_ = {bridge_list(kGroups), kSuccess};
  EXPECT_EQ(0, set_disk_group(ctx_));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("diskgroup"), set_group({{"AddDiskCount", "4"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(SetDiskGroupAction, ADiskToRemoveIsNamedByItsId) {
  ctx_.area().object_name = "Default Disk Group";
  ctx_.area().disk_name = "Disk 002";
  replies_ = {object_list(kDisks), bridge_list(kGroups), kSuccess};
  EXPECT_EQ(0, set_disk_group(ctx_));
  EXPECT_EQ((std::vector<std::string>{list_request("Disk"), bridge_list_request("diskgroup"),
                                      set_group({{"DeleteDiskID", kDiskId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(SetDiskGroupAction, AnUnknownGroupOrDiskSendsNoSet) {
  struct Case {
    const char* title;
    const char* group;
    const char* disk;  // null: none to remove
    std::deque<std::string> replies;
    std::vector<std::string> sent;
    std::string output;
  };
  const Case cases[] = {
      {"group",
       "Archive",
       nullptr,
       {bridge_list(kGroups)},
       {bridge_list_request("diskgroup")},
       "\nError: Archive not found"},
      {"disk",
       "Default Disk Group",
       "Disk 009",
       {object_list(kDisks)},
       {list_request("Disk")},
       "\nError: Disk 009 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    ctx_.area().object_name = c.group;
    if (c.disk) {
      ctx_.area().disk_name = c.disk;
    } else {
      ctx_.area().disk_name.reset();
      put_property(ctx_.pending(), "AddDiskCount", "2");
    }
    replies_ = c.replies;
    EXPECT_EQ(1, set_disk_group(ctx_));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, out_.take());
  }
}

}  // namespace

}  // namespace tolvix
