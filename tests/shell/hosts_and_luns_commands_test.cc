// The HOST, LUN and WORLD_WIDE_NAME commands as typed, against a scripted management server: every request
// they send, whole, and everything they print.

#include "commands/hosts_and_luns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

const Objects kFolders = {
    {"\\Hosts\\", "f-hosts"}, {"\\Hosts\\Lab\\", "f-lab"}, {"\\Virtual Disks\\", "f-vd"}};
const Objects kHosts = {{"\\Hosts\\db01", "h-db01"}, {"\\Hosts\\Lab\\web01", "h-web01"}};
const Objects kVdisks = {{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"},
                         {"\\Virtual Disks\\web01\\ACTIVE", "v-web01"}};
const Objects kLuns = {{"\\Hosts\\db01\\1", "l-1"}, {"\\Hosts\\Lab\\web01\\1", "l-2"}};

/// The manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on errors; each
/// request is answered with the next scripted reply, and a request beyond the script fails the test.
class HostCommandTest : public ScriptedCommandTest {
 protected:
  HostCommandTest() : ScriptedCommandTest(kLab1, Unscripted::kFailsTheTest) {}
};

TEST_F(HostCommandTest, AddHostWithoutOperatingSystemSendsModeZero) {
  replies_ = {kOperationCompleted};
  EXPECT_FALSE(run("ADD HOST web05"));
  EXPECT_EQ(std::vector<std::string>{object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                                                    {{"Name", "web05"}, {"StorageClientMode", "0"}})},
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, AddHostInAFolderWithEveryOption) {
  replies_ = {object_list(kFolders), kOperationCompleted};
  EXPECT_FALSE(
      run("ADD HOST \\Hosts\\Lab\\web05 OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0E01 "
          "WORLD_WIDE_NAME=5000-1FE1-0015-0E02 IP=10.0.0.55 COMMENT=\"Web tier\""));
  // Each adapter is one more "StorageClientAdapterID", the later one first; the mode keeps its place.
  EXPECT_EQ((std::vector<std::string>{list_request("Folder", kLab1.id),
                                      object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                                                     {{"FolderID", "f-lab"},
                                                      {"comments", "Web tier"},
                                                      {"StorageClientIP", "10.0.0.55"},
                                                      {"StorageClientAdapterID", "5000-1FE1-0015-0E02"},
                                                      {"StorageClientAdapterID", "5000-1FE1-0015-0E01"},
                                                      {"Name", "web05"},
                                                      {"StorageClientMode", "LINUX"}})}),
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, AddHostFolderFoundByATrailingPartOfItsPath) {
  replies_ = {object_list(kFolders), kOperationCompleted};
  EXPECT_FALSE(run("ADD HOST Lab\\web05"));
  ASSERT_EQ(2u, sent_.size());
  EXPECT_EQ(object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                           {{"FolderID", "f-lab"}, {"Name", "web05"}, {"StorageClientMode", "0"}}),
            sent_[1]);
}

TEST_F(HostCommandTest, AddHostInAnUnknownFolderSendsNoCreate) {
  replies_ = {object_list(kFolders)};
  EXPECT_TRUE(run("ADD HOST \\Hosts\\Labs\\web05"));
  EXPECT_EQ(std::vector<std::string>{list_request("Folder", kLab1.id)}, sent_);
  EXPECT_EQ("\nError: \\Hosts\\Labs\\ not found", output());
}

TEST_F(HostCommandTest, IllegalCustomMasksAreRefusedBeforeAnythingIsSent) {
  // More than 64 bits, a letter past F, a dot, a hexadecimal prefix, a blank.
  for (const char* command : {"ADD HOST h1", "SET HOST db01"}) {
    for (const char* mask :
         {"1FFFFFFFFFFFFFFFF", "10000000000000000", "0000-000G", "12.4", "0x0F", "\"0F 1\""}) {
      SCOPED_TRACE(std::string(command) + " " + mask);
      sent_.clear();
      const size_t before = output().size();
      EXPECT_TRUE(run(std::string(command) + " OPERATING_SYSTEM=CUSTOM=" + mask));
      EXPECT_EQ("\nError: Custom OS mask illegal", output().substr(before));
      EXPECT_TRUE(sent_.empty());
    }
  }
}

TEST_F(HostCommandTest, AddHostNeedsASystemAndAName) {
  EXPECT_TRUE(run("ADD HOST"));
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_TRUE(run("ADD HOST web05"));
  EXPECT_EQ(kIncomplete + kNoSystem, output());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(HostCommandTest, ServerRefusalIsPrintedAndFailsTheCommand) {
  replies_ = {failure("Duplicate name \\Hosts\\db01", "600006")};
  EXPECT_TRUE(run("ADD HOST db01"));
  EXPECT_EQ("\nError: Duplicate name \\Hosts\\db01", output());
}

TEST_F(HostCommandTest, SetHostAddsAnAdapterToTheHostFoundInTheBridgeList) {
  replies_ = {bridge_list_with_status(kHosts), kOperationCompleted};
  EXPECT_FALSE(run("SET HOST web01 ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0B13"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("host", kLab1.id),
                object_request(
                    "Set", "StorageClient", {{"ID", "h-web01"}, {"ElementID", "sys-1"}},
                    {{"StorageClientAdapterID", "5000-1FE1-0015-0B13"}, {"Operation", "addAdapterID"}})}),
            sent_);
  EXPECT_EQ("", output());
}

struct SetHostCase {
  const char* title;
  std::string options;
  Properties sent;
};

TEST_F(HostCommandTest, SetHostSendsTheOnePropertyGiven) {
  const std::vector<SetHostCase> cases = {
      {"delete an adapter",
       "DELETE_WORLD_WIDE_NAME=5000-1FE1-0015-0A61",
       {{"StorageClientAdapterID", "5000-1FE1-0015-0A61"}, {"Operation", "deleteAdapterID"}}},
      {"new name", "NAME=db02", {{"Name", "db02"}}},
      {"operating system", "OPERATING_SYSTEM=SOLARIS", {{"StorageClientMode", "SOLARIS"}}},
      {"custom mask", "OPERATING_SYSTEM=CUSTOM=0F-0F", {{"StorageClientMode", "CUSTOM=0F-0F"}}},
  };
  for (const SetHostCase& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    replies_ = {bridge_list_with_status(kHosts), kOperationCompleted};
    EXPECT_FALSE(run("SET HOST \\Hosts\\db01 " + c.options));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("host", kLab1.id),
                                        object_request("Set", "StorageClient",
                                                       {{"ID", "h-db01"}, {"ElementID", "sys-1"}}, c.sent)}),
              sent_);
  }
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, SetOrDeleteOfAnUnknownHostSendsOnlyTheList) {
  replies_ = {bridge_list_with_status(kHosts), bridge_list_with_status(kHosts)};
  EXPECT_TRUE(run("SET HOST web02 COMMENT=\"x\""));
  EXPECT_TRUE(run("DELETE HOST web02"));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("host", kLab1.id),
                                      bridge_list_request("host", kLab1.id)}),
            sent_);
  EXPECT_EQ("\nError: web02 not found\nError: web02 not found", output());
}

TEST_F(HostCommandTest, DeleteHost) {
  replies_ = {bridge_list_with_status(kHosts), kOperationCompleted};
  EXPECT_FALSE(run("DELETE HOST db01"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("host", kLab1.id),
                object_request("Delete", "StorageClient", {{"ID", "h-db01"}, {"ElementID", "sys-1"}})}),
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, AddLunPresentsTheVirtualDiskToTheHost) {
  replies_ = {object_list(kHosts), bridge_list_with_status(kVdisks), kOperationCompleted};
  EXPECT_FALSE(run("ADD LUN 7 HOST=web01 VDISK=db01"));
  EXPECT_EQ((std::vector<std::string>{
                list_request("StorageClient", kLab1.id), bridge_list_request("virtualdisk", kLab1.id),
                object_request("Create", "PresentedUnit", {{"ElementID", "sys-1"}},
                               {{"StorageID", "v-db01"}, {"StorageClientID", "h-web01"}, {"LUN", "7"}})}),
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, AddLunTakesStorageForVdiskInAnyOrder) {
  replies_ = {object_list(kHosts), bridge_list_with_status(kVdisks), kOperationCompleted};
  EXPECT_FALSE(run("ADD LUN 12 STORAGE=web01\\ACTIVE HOST=\\Hosts\\db01"));
  ASSERT_EQ(3u, sent_.size());
  EXPECT_EQ(object_request("Create", "PresentedUnit", {{"ElementID", "sys-1"}},
                           {{"StorageID", "v-web01"}, {"StorageClientID", "h-db01"}, {"LUN", "12"}}),
            sent_[2]);
}

struct LunRefusalCase {
  const char* title;
  std::string line;
  std::vector<std::string> answers;
  std::vector<std::string> sent;
  std::string output;
};

TEST_F(HostCommandTest, AddLunRefusals) {
  const std::vector<LunRefusalCase> cases = {
      {"no host", "ADD LUN 1 VDISK=db01", {}, {}, "\nError: Host must be specified"},
      {"nothing named", "ADD LUN 1", {}, {}, "\nError: Host must be specified"},
      {"no virtual disk", "ADD LUN 1 HOST=db01", {}, {}, "\nError: Vdisk must be specified"},
      {"unknown host",
       "ADD LUN 1 HOST=db02 VDISK=db01",
       {object_list(kHosts)},
       {list_request("StorageClient", kLab1.id)},
       "\nError: db02 not found"},
      {"unknown virtual disk",
       "ADD LUN 1 HOST=db01 VDISK=db0",
       {object_list(kHosts), bridge_list_with_status(kVdisks)},
       {list_request("StorageClient", kLab1.id), bridge_list_request("virtualdisk", kLab1.id)},
       "\nError: db0 not found"},
  };
  for (const LunRefusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    replies_.assign(c.answers.begin(), c.answers.end());
    const size_t before = output().size();
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, output().substr(before));
  }
}

TEST_F(HostCommandTest, AddLunWithoutASystemSendsNothing) {
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_TRUE(run("ADD LUN 1 HOST=db01 VDISK=db01"));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(kNoSystem, output());
}

TEST_F(HostCommandTest, DeleteLunByItsFullPath) {
  replies_ = {bridge_list_with_status(kLuns), kOperationCompleted};
  EXPECT_FALSE(run("DELETE LUN \\Hosts\\Lab\\web01\\1"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("presentedunit", kLab1.id),
                object_request("Delete", "PresentedUnit", {{"ID", "l-2"}, {"ElementID", "sys-1"}})}),
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, DeleteLunByATrailingPartIsNotFound) {
  replies_ = {bridge_list_with_status(kLuns)};
  EXPECT_TRUE(run("DELETE LUN web01\\1"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("presentedunit", kLab1.id)}, sent_);
  EXPECT_EQ("\nError: web01\\1 not found (for this object type, you need to specify the full path name)",
            output());
}

struct ReadCase {
  const char* line;
  std::string answer;
  std::string request;
  std::string output;
};

TEST_F(HostCommandTest, ListsAndShowsReadTheirKind) {
  const std::string wwn_list = object_list({{"5000-1FE1-0015-0A60", "w-1"}});
  const std::vector<ReadCase> cases = {
      {"LS HOST", bridge_list_with_status(kHosts), bridge_list_request("host", kLab1.id),
       "\nHosts available on this Cell:\n  \\Hosts\\db01\n  \\Hosts\\Lab\\web01"},
      {"SHOW HOST", object_list(kHosts), list_request("StorageClient", kLab1.id),
       "\nHosts available on this Cell:\n  \\Hosts\\db01\n  \\Hosts\\Lab\\web01"},
      {"LS HOST", bridge_list_with_status({}), bridge_list_request("host", kLab1.id),
       "\nHosts available on this Cell:\n  No Hosts found"},
      {"LS LUN", bridge_list_with_status(kLuns), bridge_list_request("presentedunit", kLab1.id),
       "\nLUNs available on this Cell:\n  \\Hosts\\db01\\1\n  \\Hosts\\Lab\\web01\\1"},
      {"SHOW LUN", object_list(kLuns), list_request("PresentedUnit", kLab1.id),
       "\nLUNs available on this Cell:\n  \\Hosts\\db01\\1\n  \\Hosts\\Lab\\web01\\1"},
      {"LS WORLD_WIDE_NAME", wwn_list, list_request("WorldWideNames", kLab1.id),
       "\nWorld_Wide_Names available on this Cell:\n  5000-1FE1-0015-0A60"},
      {"SHOW WORLD_WIDE_NAME", wwn_list, list_request("WorldWideNames", kLab1.id),
       "\nWorld_Wide_Names available on this Cell:\n  5000-1FE1-0015-0A60"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {c.answer};
    const size_t before = output().size();
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ(c.output, output().substr(before));
  }
}

TEST_F(HostCommandTest, FindHostSearchesByAdapterWithoutASystem) {
  session_.system_id.reset();
  session_.system_name.reset();
  replies_ = {bridge_list_with_status({})};
  EXPECT_FALSE(run("FIND HOST ADAPTER_WWN=5000-1FE1-0015-0A60"));
  EXPECT_EQ(
      std::vector<std::string>{bridge_request(
          "findobject", true, {{"objecttype", "host"}, {"findfcadapterportwwn", "5000-1FE1-0015-0A60"}})},
      sent_);
  EXPECT_EQ("", output());
}

}  // namespace

}  // namespace tolvix
