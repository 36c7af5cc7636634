// The host, LUN and world wide name actions on the values their lines leave, against a scripted management
// server: every request they send, whole, and everything they print; and the custom host mask's recorder.

#include "commands/hosts_and_luns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;
using K = ObjectKind;
using Objects = std::vector<NamedObject>;

// Folder paths end in a backslash. The folder part cut from a typed host name keeps its own, so
// "Lab\" matches the end of "\Hosts\Lab\" and yields f-lab.
const Objects kFolders = {
    {"\\Hosts\\", "f-hosts"}, {"\\Hosts\\Lab\\", "f-lab"}, {"\\Virtual Disks\\", "f-vd"}};
// Hosts and virtual disks share the names db01 and web01 but not their ids, so a name looked up in
// the wrong list shows as a wrong id in the request.
const Objects kHosts = {{"\\Hosts\\db01", "h-db01"}, {"\\Hosts\\Lab\\web01", "h-web01"}};
// The final "\ACTIVE" may be typed or left out: "db01" finds v-db01 and "web01\ACTIVE" finds
// v-web01.
const Objects kVdisks = {{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"},
                         {"\\Virtual Disks\\web01\\ACTIVE", "v-web01"}};
// Both paths end in the unit number 1, which on its own would not tell them apart.
const Objects kLuns = {{"\\Hosts\\db01\\1", "l-1"}, {"\\Hosts\\Lab\\web01\\1", "l-2"}};

std::string create_host(const Properties& properties) {
  return object_request("Create", "StorageClient", {{"ElementID", kSystemId}}, properties);
}

using HostAction = ActionTest;

TEST_F(HostAction, AddHostSendsItsPropertiesBehindTheFolderItGoesIn) {
  struct Case {
    const char* title;
    const char* folder;  // null: none given
    Properties properties;
    std::vector<std::string> sent;
  };
  // Each adapter is one more "StorageClientAdapterID", the later one first; the mode keeps its place.
  const Properties every_option = {{"comments", "Web tier"},
                                   {"StorageClientIP", "10.0.0.55"},
                                   {"StorageClientAdapterID", "5000-1FE1-0015-0E02"},
                                   {"StorageClientAdapterID", "5000-1FE1-0015-0E01"},
                                   {"Name", "web05"},
                                   {"StorageClientMode", "LINUX"}};
  Properties in_lab = {{"FolderID", "f-lab"}};
  in_lab.insert(in_lab.end(), every_option.begin(), every_option.end());
  const std::vector<Case> cases = {
      {"mode zero, no folder",
       nullptr,
       {{"Name", "web05"}, {"StorageClientMode", "0"}},
       {create_host({{"Name", "web05"}, {"StorageClientMode", "0"}})}},
      {"every option in a folder",
       "\\Hosts\\Lab\\",
       every_option,
       {list_request("Folder"), create_host(in_lab)}},
      {"folder found by a trailing part of its path",
       "Lab\\",
       {{"Name", "web05"}, {"StorageClientMode", "0"}},
       {list_request("Folder"),
        create_host({{"FolderID", "f-lab"}, {"Name", "web05"}, {"StorageClientMode", "0"}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    if (c.folder) area().folder_path = c.folder;
    area().object_name = "web05";
    pend(c.properties);
    replies_ = {object_list(kFolders), kOperationCompleted};
    if (!c.folder) replies_.pop_front();
    EXPECT_FALSE(act(add_host));
    EXPECT_EQ(c.sent, sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(HostAction, AddHostFailures) {
  struct Case {
    const char* title;
    bool system_selected;
    const char* folder;  // null: none given
    std::deque<std::string> replies;
    size_t sent;
    std::string output;
  };
  const Case cases[] = {
      {"no system", false, nullptr, {}, 0, kNoSystem},
      {"unknown folder",
       true,
       "\\Hosts\\Labs\\",
       {object_list(kFolders)},
       1,
       "\nError: \\Hosts\\Labs\\ not found"},
      {"refused",
       true,
       nullptr,
       {failure("Duplicate name \\Hosts\\db01", "600006")},
       1,
       "\nError: Duplicate name \\Hosts\\db01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    session_.system_id = kSystemId;
    if (!c.system_selected) deselect_system();
    if (c.folder) area().folder_path = c.folder;
    area().object_name = "db01";
    pend({{"Name", "db01"}, {"StorageClientMode", "0"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(add_host));
    EXPECT_EQ(c.sent, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST(CustomHostMask, IllegalMasksAreRefused) {
  struct Case {
    const char* mask;
    bool legal;
  };
  // More than 64 bits, a letter past F, a dot, a hexadecimal prefix, a blank.
  const Case cases[] = {
      {"1FFFFFFFFFFFFFFFF", false},
      {"10000000000000000", false},
      {"0000-000G", false},
      {"12.4", false},
      {"0x0F", false},
      {"0F 1", false},
      {"FFFFFFFFFFFFFFFF", true},
      {"0F-0f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    CapturedStream out;
    SessionState session;
    session.program.output_stream = out.get();
    CommandContext ctx;
    ctx.session = &session;
    const std::string mask = c.mask;
    ctx.value_text = mask.data();
    ctx.value_length = static_cast<uint32_t>(mask.size());
    EXPECT_EQ(c.legal ? 0 : 1, record_custom_host_mode(ctx));
    if (c.legal) {
      ASSERT_EQ(1u, ctx.pending().size());
      EXPECT_EQ("CUSTOM=" + mask, ctx.pending().front().value);
      EXPECT_EQ("", out.text());
    } else {
      EXPECT_TRUE(ctx.pending().empty());
      EXPECT_EQ("\nError: Custom OS mask illegal", out.text());
    }
  }
}

TEST_F(HostAction, SetHostSendsThePendingPropertiesToTheHostFoundInTheBridgeList) {
  struct Case {
    const char* title;
    const char* name;
    std::string id;
    Properties properties;
  };
  const std::vector<Case> cases = {
      {"add an adapter",
       "web01",
       "h-web01",
       {{"StorageClientAdapterID", "5000-1FE1-0015-0B13"}, {"Operation", "addAdapterID"}}},
      {"delete an adapter",
       "\\Hosts\\db01",
       "h-db01",
       {{"StorageClientAdapterID", "5000-1FE1-0015-0A61"}, {"Operation", "deleteAdapterID"}}},
      {"operating system", "\\Hosts\\db01", "h-db01", {{"StorageClientMode", "SOLARIS"}}},
      {"custom mask", "\\Hosts\\db01", "h-db01", {{"StorageClientMode", "CUSTOM=0F-0F"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    area().object_name = c.name;
    pend(c.properties);
    replies_ = {bridge_list_with_status(kHosts), kOperationCompleted};
    EXPECT_FALSE(act(for_kind<set_object, K::Hosts>));
    EXPECT_EQ(
        (std::vector<std::string>{
            bridge_list_request("host"),
            object_request("Set", "StorageClient", {{"ID", c.id}, {"ElementID", kSystemId}}, c.properties)}),
        sent_);
  }
  // A new name goes as its property and as the new name the cache learns.
  sent_.clear();
  next_command();
  area().object_name = "\\Hosts\\db01";
  area().new_name = "db02";
  pend({{"Name", "db02"}});
  replies_ = {bridge_list_with_status(kHosts), kOperationCompleted};
  EXPECT_FALSE(act(for_kind<set_object, K::Hosts>));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("host"),
                object_request("Set", "StorageClient", {{"ID", "h-db01"}, {"ElementID", kSystemId}},
                               {{"Name", "db02"}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(HostAction, SetOrDeleteOfAnUnknownHostSendsOnlyTheList) {
  for (const CommandOperation action : {for_kind<set_object, K::Hosts>, for_kind<delete_object, K::Hosts>}) {
    sent_.clear();
    next_command();
    area().object_name = "web02";
    if (action == for_kind<set_object, K::Hosts>) pend({{"comments", "x"}});
    replies_ = {bridge_list_with_status(kHosts)};
    EXPECT_TRUE(act(action));
    EXPECT_EQ(std::vector<std::string>{bridge_list_request("host")}, sent_);
    EXPECT_EQ("\nError: web02 not found", out_.take());
  }
}

TEST_F(HostAction, DeleteHost) {
  area().object_name = "db01";
  replies_ = {bridge_list_with_status(kHosts), kOperationCompleted};
  EXPECT_FALSE(act(for_kind<delete_object, K::Hosts>));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("host"),
                object_request("Delete", "StorageClient", {{"ID", "h-db01"}, {"ElementID", kSystemId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

/// ADD LUN's values: the number, as typed and as its property, and the host and disk named.
struct NewLun {
  const char* number;
  const char* host;  // null: none named
  const char* vdisk;
};

using LunAction = ActionTest;

TEST_F(LunAction, AddLunPresentsTheVirtualDiskToTheHost) {
  struct Case {
    NewLun lun;
    Properties sent;
  };
  const Case cases[] = {
      {{"7", "web01", "db01"}, {{"StorageID", "v-db01"}, {"StorageClientID", "h-web01"}, {"LUN", "7"}}},
      // STORAGE= names the disk as VDISK= does, by any name the lookups know.
      {{"12", "\\Hosts\\db01", "web01\\ACTIVE"},
       {{"StorageID", "v-web01"}, {"StorageClientID", "h-db01"}, {"LUN", "12"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lun.number);
    sent_.clear();
    next_command();
    area().object_name = c.lun.number;
    area().host_name = c.lun.host;
    area().vdisk_name = c.lun.vdisk;
    pend({{"LUN", c.lun.number}});
    replies_ = {object_list(kHosts), bridge_list_with_status(kVdisks), kOperationCompleted};
    EXPECT_FALSE(act(add_lun));
    EXPECT_EQ((std::vector<std::string>{
                  list_request("StorageClient"), bridge_list_request("virtualdisk"),
                  object_request("Create", "PresentedUnit", {{"ElementID", kSystemId}}, c.sent)}),
              sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(LunAction, AddLunRefusals) {
  struct Case {
    const char* title;
    NewLun lun;
    bool system_selected;
    std::deque<std::string> replies;
    std::vector<std::string> sent;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"no host", {"1", nullptr, "db01"}, true, {}, {}, "\nError: Host must be specified"},
      {"nothing named", {"1", nullptr, nullptr}, true, {}, {}, "\nError: Host must be specified"},
      {"no virtual disk", {"1", "db01", nullptr}, true, {}, {}, "\nError: Vdisk must be specified"},
      {"no system", {"1", "db01", "db01"}, false, {}, {}, kNoSystem},
      {"unknown host",
       {"1", "db02", "db01"},
       true,
       {object_list(kHosts)},
       {list_request("StorageClient")},
       "\nError: db02 not found"},
      {"unknown virtual disk",
       {"1", "db01", "db0"},
       true,
       {object_list(kHosts), bridge_list_with_status(kVdisks)},
       {list_request("StorageClient"), bridge_list_request("virtualdisk")},
       "\nError: db0 not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    session_.system_id = kSystemId;
    if (!c.system_selected) deselect_system();
    area().object_name = c.lun.number;
    if (c.lun.host) area().host_name = c.lun.host;
    if (c.lun.vdisk) area().vdisk_name = c.lun.vdisk;
    pend({{"LUN", c.lun.number}});
    replies_ = c.replies;
    EXPECT_TRUE(act(add_lun));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST_F(LunAction, DeleteLunByItsFullPathOnly) {
  area().object_name = "\\Hosts\\Lab\\web01\\1";
  replies_ = {bridge_list_with_status(kLuns), kOperationCompleted};
  EXPECT_FALSE(act(for_kind<delete_object, K::Luns>));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("presentedunit"),
                object_request("Delete", "PresentedUnit", {{"ID", "l-2"}, {"ElementID", kSystemId}})}),
            sent_);
  EXPECT_EQ("", out_.take());

  sent_.clear();
  next_command();
  area().object_name = "web01\\1";
  replies_ = {bridge_list_with_status(kLuns)};
  EXPECT_TRUE(act(for_kind<delete_object, K::Luns>));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("presentedunit")}, sent_);
  EXPECT_EQ("\nError: web01\\1 not found (for this object type, you need to specify the full path name)",
            out_.take());
}

TEST_F(HostAction, ListsAndShowsReadTheirKind) {
  struct Case {
    const char* title;
    CommandOperation action;
    std::string answer;
    std::string request;
    std::string output;
  };
  const std::string hosts = "\nHosts available on this Cell:\n  \\Hosts\\db01\n  \\Hosts\\Lab\\web01";
  const std::string luns = "\nLUNs available on this Cell:\n  \\Hosts\\db01\\1\n  \\Hosts\\Lab\\web01\\1";
  const std::vector<Case> cases = {
      {"LS HOST", for_kind<ls_objects, K::Hosts>, bridge_list_with_status(kHosts),
       bridge_list_request("host"), hosts},
      {"SHOW HOST", for_kind<show_objects, K::Hosts>, object_list(kHosts), list_request("StorageClient"),
       hosts},
      {"LS HOST of none", for_kind<ls_objects, K::Hosts>, bridge_list_with_status({}),
       bridge_list_request("host"), "\nHosts available on this Cell:\n  No Hosts found"},
      {"LS LUN", for_kind<ls_objects, K::Luns>, bridge_list_with_status(kLuns),
       bridge_list_request("presentedunit"), luns},
      {"SHOW LUN", for_kind<show_objects, K::Luns>, object_list(kLuns), list_request("PresentedUnit"), luns},
      // LS and SHOW WORLD_WIDE_NAME are one action.
      {"SHOW WORLD_WIDE_NAME", for_kind<show_objects, K::WorldWideNames>,
       object_list({{"5000-1FE1-0015-0A60", "w-1"}}), list_request("WorldWideNames"),
       "\nWorld_Wide_Names available on this Cell:\n  5000-1FE1-0015-0A60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    replies_ = {c.answer};
    EXPECT_FALSE(act(c.action));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST_F(HostAction, FindHostSearchesByAdapterWithoutASystem) {
  deselect_system();
  pend({{"findfcadapterportwwn", "5000-1FE1-0015-0A60"}});
  replies_ = {bridge_list_with_status({})};
  EXPECT_FALSE(act(for_kind<show_found_objects, K::Hosts>));
  EXPECT_EQ(
      std::vector<std::string>{bridge_request(
          "findobject", true, {{"objecttype", "host"}, {"findfcadapterportwwn", "5000-1FE1-0015-0A60"}})},
      sent_);
  EXPECT_EQ("", out_.text());
}

}  // namespace

}  // namespace tolvix
