// The DR group commands run through the command driver against a scripted server: the whole requests they
// send, in order, and the whole output they print.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

constexpr const char* kPortoId = "4508100000000000000000000000000000000027";
constexpr const char* kGroupId = "4408100000000000000000000000000000000060";
constexpr const char* kSourceVdiskId = "5608100000000000000000000000000000000054";
constexpr const char* kMemberVdiskId = "5608100000000000000000000000000000000055";
constexpr const char* kFolderId = "4608100000000000000000000000000000000012";
constexpr const char* kLocalGroupId = "4708100000000000000000000000000000000031";
constexpr const char* kRemoteGroupId = "470810000000000000000000000000000000005C";
constexpr const char* kRemoteLogGroupId = "470810000000000000000000000000000000005D";
constexpr const char* kNoFolder = "0808080808080808080808080808080808080808";
constexpr const char* kAnyGroup = "0000000000000000000000000000000000000000";

const std::vector<NamedObject> kVdisks = {{"\\Virtual Disks\\Lab\\test01\\ACTIVE", kMemberVdiskId},
                                          {"\\Virtual Disks\\web01\\ACTIVE", kSourceVdiskId}};
const std::vector<NamedObject> kSystems = {{"Lisbon", kSystemId}, {"Porto", kPortoId}};
const std::vector<NamedObject> kFolders = {
    {"\\Data Replication\\", "4608100000000000000000000000000000000011"},
    {"\\Data Replication\\Web\\", kFolderId}};
const std::vector<NamedObject> kLocalGroups = {{"\\Disk Groups\\Default Disk Group", kLocalGroupId}};
const std::vector<NamedObject> kRemoteGroups = {{"\\Disk Groups\\Default Disk Group", kRemoteGroupId},
                                                {"\\Disk Groups\\Logs", kRemoteLogGroupId}};
const std::vector<NamedObject> kDrGroups = {{"\\Data Replication\\drg1", kGroupId}};

/// Every element of a minimal createobject, in the seeded order, as the lookups fill it.
Properties seeded_create(const std::string& name) {
  return {{"scellid", kSystemId},        {"objectid", kNoFolder},
          {"objecttype", "drmgroup"},    {"objectname", name},
          {"destscellid", kPortoId},     {"virtualdiskid", kSourceVdiskId},
          {"remotevirtualdiskname", ""}, {"destdiskgroupid", kAnyGroup},
          {"drmmode", "source"},         {"drcomments", ""}};
}

std::string create_request(const Properties& properties) {
  return bridge_request("createobject", false, properties);
}
std::string systems_list_request() {
  return object_request("Get", "Element", {{"ID", ""}});
}
/// A disk group list of another system than the selected one.
std::string groups_list_request_of(const std::string& system_id) {
  return object_request("Get", "DiskGroup", {{"ID", ""}, {"ElementID", system_id}});
}
std::string group_properties_request() {
  return bridge_request("getproperties", false,
                        {{"scellid", kSystemId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}});
}
std::string set_group_request(const Property& setting) {
  return bridge_request(
      "setproperties", false,
      {{"scellid", kSystemId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}, setting});
}
std::string set_member_request(const Properties& properties) {
  return object_request("Set", "Storage", {{"ID", kMemberVdiskId}, {"ElementID", kSystemId}}, properties);
}

/// The group as a version 3.2 read gives it: its first "scellid" names the other system of the pair.
std::string group_properties(const std::string& remote_system_fields,
                             const std::string& member = "\\Virtual Disks\\Lab\\test01\\ACTIVE") {
  return soap_fields(
      "<version>3.2</version><statuscode>0</statuscode><statusdescription>Success</statusdescription>"
      "<statuscode>0</statuscode><objectid>" +
      std::string(kGroupId) + "</objectid><objectname>\\Data Replication\\drg1</objectname>" +
      remote_system_fields +
      "<drmmode>source</drmmode><membervirtualdisks><member>"
      "<objectname>\\Virtual Disks\\web01\\ACTIVE</objectname><objectid>" +
      kSourceVdiskId + "</objectid></member><member><objectname>" + member + "</objectname><objectid>" +
      kMemberVdiskId + "</objectid></member></membervirtualdisks><accessmode>readonly</accessmode>");
}
const std::string kRemotePorto =
    std::string("<scellid>") + kPortoId + "</scellid><scellname>Porto</scellname>";

using DrGroupCommandTest = ScriptedCommandTest;

TEST_F(DrGroupCommandTest, AddNeedsTheSourceDiskAndTheDestinationSystemBeforeSendingAnything) {
  struct Case {
    const char* line;
    const char* output;
  };
  for (const Case& c :
       {Case{"ADD DR_GROUP drg2", "\nError: VDISK must be specified"},
        Case{"ADD DR_GROUP \"\\Data Replication\\Web\\drg2\" DESTINATION_SYSTEM=Porto",
             "\nError: VDISK must be specified"},
        Case{"ADD DR_GROUP drg2 VDISK=web01", "\nError: DESTINATION_SYSTEM must be specified"},
        Case{"ADD DR_GROUP \"\\Data Replication\\Web\\drg2\" VDISK=web01 "
             "DESTINATION_DISK_GROUP=Logs",
             "\nError: DESTINATION_SYSTEM must be specified"}}) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(run(c.line));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(c.output, fresh_output());
  }
}

TEST_F(DrGroupCommandTest, MinimalAddCarriesTheTenSeededElementsInOrder) {
  replies_ = {object_list(kVdisks), object_list(kSystems), kSuccess};
  EXPECT_FALSE(run("ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto"));
  EXPECT_EQ((std::vector<std::string>{list_request("Storage"), systems_list_request(),
                                      create_request(seeded_create("drg2"))}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DrGroupCommandTest, AddWithEveryOptionLooksUpBothSystemsAndKeepsTheServersOrder) {
  replies_ = {object_list(kFolders),
              object_list(kVdisks),
              object_list(kSystems),
              object_list(kRemoteGroups),
              object_list(kLocalGroups),
              object_list(kRemoteGroups),
              kSuccess};
  EXPECT_FALSE(
      run("ADD DR_GROUP \"\\Data Replication\\Web\\drg2\" WRITEMODE=SYNCHRONOUS MAX_LOG_SIZE=278528 "
          "ACCESSMODE=READONLY VDISK=web01 DESTINATION_SYSTEM=Porto DESTINATION_VDISK_NAME=web01copy "
          "DESTINATION_DISK_GROUP=\"Default Disk Group\" LOG_SOURCE_DISK_GROUP=\"Default Disk Group\" "
          "LOG_DESTINATION_DISK_GROUP=Logs LINK_DOWN_AUTOSUSPEND=ENABLE TARGETREDUNDANCY=VRAID5 "
          "COMMENT=\"web pair\" WRITEMODE=ASYNCHRONOUS TARGETREDUNDANCY=VRAID1"));
  EXPECT_EQ((std::vector<std::string>{list_request("Folder"), list_request("Storage"), systems_list_request(),
                                      groups_list_request_of(kPortoId), list_request("DiskGroup"),
                                      groups_list_request_of(kPortoId),
                                      create_request({{"targetredundancy", "vraid1"},
                                                      {"scellid", kSystemId},
                                                      {"objectid", kFolderId},
                                                      {"objecttype", "drmgroup"},
                                                      {"objectname", "drg2"},
                                                      {"destscellid", kPortoId},
                                                      {"virtualdiskid", kSourceVdiskId},
                                                      {"remotevirtualdiskname", "web01copy"},
                                                      {"destdiskgroupid", kRemoteGroupId},
                                                      {"drmmode", "source"},
                                                      {"drcomments", "web pair"},
                                                      {"writemode", "asynchronous"},
                                                      {"drmlogsize", "278528"},
                                                      {"accessmode", "readonly"},
                                                      {"linkdownautosuspend", "enable"},
                                                      {"drmlogdiskgroupidsrc", kLocalGroupId},
                                                      {"drmlogdiskgroupiddest", kRemoteLogGroupId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
  EXPECT_EQ(kSystemId, session_.system_id);
}

TEST_F(DrGroupCommandTest, AddStopsAtTheFirstNameNotFound) {
  struct Case {
    const char* title;
    std::deque<std::string> replies;
    const char* line;
    std::vector<std::string> sent;
    const char* output;
  };
  const Case cases[] = {
      {"folder",
       {object_list(kFolders)},
       "ADD DR_GROUP \"\\Data Replication\\Old\\drg2\" VDISK=web01 DESTINATION_SYSTEM=Porto",
       {list_request("Folder")},
       "\nError: \\Data Replication\\Old\\ not found"},
      {"source disk",
       {object_list(kVdisks)},
       "ADD DR_GROUP drg2 VDISK=db09 DESTINATION_SYSTEM=Porto",
       {list_request("Storage")},
       "\nError: db09 not found"},
      {"destination system",
       {object_list(kVdisks), object_list(kSystems)},
       "ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Faro",
       {list_request("Storage"), systems_list_request()},
       "\nError: Faro not found"},
      {"destination disk group",
       {object_list(kVdisks), object_list(kSystems), object_list(kRemoteGroups)},
       "ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto DESTINATION_DISK_GROUP=Fast",
       {list_request("Storage"), systems_list_request(), groups_list_request_of(kPortoId)},
       "\nError: Fast not found"},
      {"log disk group of the selected system",
       {object_list(kVdisks), object_list(kSystems), object_list(kLocalGroups)},
       "ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto LOG_SOURCE_DISK_GROUP=Logs",
       {list_request("Storage"), systems_list_request(), list_request("DiskGroup")},
       "\nError: Logs not found"},
      {"log disk group of the destination",
       {object_list(kVdisks), object_list(kSystems), object_list(kLocalGroups)},
       "ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto LOG_DESTINATION_DISK_GROUP=Logs",
       {list_request("Storage"), systems_list_request(), groups_list_request_of(kPortoId)},
       "\nError: Logs not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    replies_ = c.replies;
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, fresh_output());
    // A lookup on the destination system never leaves it selected.
    EXPECT_EQ(kSystemId, session_.system_id);
  }
}

TEST_F(DrGroupCommandTest, AddReportsTheServersRefusal) {
  replies_ = {object_list(kVdisks), object_list(kSystems), failure("The destination must be another system")};
  EXPECT_TRUE(run("ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto"));
  EXPECT_EQ(3u, sent_.size());
  EXPECT_EQ("\nError: The destination must be another system", out_.text());
}

TEST_F(DrGroupCommandTest, EveryCommandNeedsASelectedSystem) {
  expect_each_needs_a_system({"ADD DR_GROUP drg2 VDISK=web01 DESTINATION_SYSTEM=Porto",
                              "SET DR_GROUP drg1 SUSPEND", "SET DR_GROUP drg1 ADD_VDISK=test01",
                              "SET DR_GROUP drg1 DELETE_VDISK=test01", "DELETE DR_GROUP drg1", "LS DR_GROUP",
                              "SHOW DR_GROUP"});
}

TEST_F(DrGroupCommandTest, EverySimpleSettingFillsTheSeededRequest) {
  struct Case {
    const char* setting;
    Property sent;
  };
  const Case cases[] = {
      {"ACCESSMODE=PRESENTONLY", {"accessmode", "presentonly"}},
      {"ACCESSMODE=READONLY", {"accessmode", "readonly"}},
      {"ACCESSMODE=DISABLE", {"accessmode", "disable"}},
      {"COMMENT=\"moved to the new site\"", {"drcomments", "moved to the new site"}},
      {"FAILOVER", {"sitefailover", "resume"}},
      {"FAILOVER_RESUME", {"sitefailover", "resume"}},
      {"FAILOVER_SUSPEND", {"sitefailover", "suspend"}},
      {"FAILSAFE", {"failsafe", "enable"}},
      {"NOFAILSAFE", {"failsafe", "disable"}},
      {"FORCEFULLCOPY", {"forcefullcopy", ""}},
      {"LINK_DOWN_AUTOSUSPEND=ENABLE", {"linkdownautosuspend", "enable"}},
      {"LINK_DOWN_AUTOSUSPEND=DISABLE", {"linkdownautosuspend", "disable"}},
      {"MAX_LOG_SIZE=0", {"drmlogsize", "0"}},
      {"MAX_LOG_SIZE=278528", {"drmlogsize", "278528"}},
      {"MAX_LOG_SIZE=4294967296", {"drmlogsize", "4294967296"}},
      {"MAX_LOG_SIZE=000278528", {"drmlogsize", "000278528"}},
      {"NAME=drg9", {"objectname", "drg9"}},
      {"SUSPEND", {"suspend", "suspend"}},
      {"NOSUSPEND", {"suspend", "resume"}},
      {"WRITEMODE=ASYNCHRONOUS", {"writemode", "asynchronous"}},
      {"WRITEMODE=SYNCHRONOUS", {"writemode", "synchronous"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    sent_.clear();
    replies_ = {bridge_list(kDrGroups), kSuccess};
    EXPECT_FALSE(run(std::string("SET DR_GROUP drg1 ") + c.setting));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("drmgroup"), set_group_request(c.sent)}), sent_);
    EXPECT_EQ("", fresh_output());
  }
}

TEST_F(DrGroupCommandTest, RefusedValuesFailWhileMatching) {
  const std::string log_size_message =
      "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and 4294967296 (2TB)";
  struct Case {
    std::string line;
    std::string output;
  };
  const Case cases[] = {
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=278527", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=4294967297", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=1", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=278528.0", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=+278528", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=-0", log_size_message},
      {"SET DR_GROUP drg1 MAX_LOG_SIZE=99999999999999999999", log_size_message},
      {"ADD DR_GROUP drg2 MAX_LOG_SIZE=4294967297 VDISK=web01 DESTINATION_SYSTEM=Porto", log_size_message},
      {"SET DR_GROUP drg1 NAME=\"\\Data Replication\\drg9\"",
       "\nError: Cannot specify directory or \\ACTIVE on the new name"},
      {"SET DR_GROUP drg1 COMMENT=\"" + std::string(129, 'c') + "\"",
       "\nError: Comment too long, limit 128 characters"},
      {"ADD DR_GROUP drg2 COMMENT=\"" + std::string(129, 'c') + "\"",
       "\nError: Comment too long, limit 128 characters"},
      {"ADD DR_GROUP drg2 COMMENT=\"a%b\"",
       std::string(37, ' ') + "^\nError: Invalid character \"%\" in comments at or near here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(run(c.line));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(c.output, fresh_output());
  }
}

TEST_F(DrGroupCommandTest, LongestCommentIsSent) {
  const std::string comment(128, 'c');
  replies_ = {bridge_list(kDrGroups), kSuccess};
  EXPECT_FALSE(run("SET DR_GROUP drg1 COMMENT=\"" + comment + "\""));
  EXPECT_EQ(
      (std::vector<std::string>{bridge_list_request("drmgroup"), set_group_request({"drcomments", comment})}),
      sent_);
}

TEST_F(DrGroupCommandTest, SettingAnUnknownGroupSendsNoChange) {
  replies_ = {bridge_list(kDrGroups)};
  EXPECT_TRUE(run("SET DR_GROUP drg7 SUSPEND"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("drmgroup")}, sent_);
  EXPECT_EQ("\nError: drg7 not found", out_.text());
}

TEST_F(DrGroupCommandTest, SettingReportsTheServersRefusal) {
  replies_ = {bridge_list(kDrGroups), failure("A DR group named \\Data Replication\\drg9 already exists")};
  EXPECT_TRUE(run("SET DR_GROUP drg1 NAME=drg9"));
  EXPECT_EQ(2u, sent_.size());
  EXPECT_EQ("\nError: A DR group named \\Data Replication\\drg9 already exists", out_.text());
}

TEST_F(DrGroupCommandTest, AddedMemberLetsTheDestinationChooseItsDiskGroup) {
  replies_ = {object_list(kDrGroups), bridge_list(kVdisks), kSuccess};
  EXPECT_FALSE(run("SET DR_GROUP drg1 ADD_VDISK=test01"));
  EXPECT_EQ((std::vector<std::string>{
                list_request("drmgroup"), bridge_list_request("virtualdisk"),
                set_member_request(
                    {{"scellid", kSystemId}, {"destdiskgroupid", kAnyGroup}, {"addtogroupid", kGroupId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DrGroupCommandTest, AddedMemberGoesToTheDiskGroupNamedOnTheOtherSystem) {
  replies_ = {object_list(kDrGroups), group_properties(kRemotePorto), object_list(kRemoteGroups),
              bridge_list(kVdisks), kSuccess};
  EXPECT_FALSE(
      run("SET DR_GROUP drg1 ADD_VDISK=test01 TARGETREDUNDANCY=VRAID0 DESTINATION_DISK_GROUP=Logs "
          "DESTINATION_VDISK_NAME=test01copy TARGETREDUNDANCY=VRAID5"));
  EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request(),
                                      groups_list_request_of(kPortoId), bridge_list_request("virtualdisk"),
                                      set_member_request({{"targetredundancy", "vraid5"},
                                                          {"remotevirtualdiskname", "test01copy"},
                                                          {"scellid", kSystemId},
                                                          {"destdiskgroupid", kRemoteLogGroupId},
                                                          {"addtogroupid", kGroupId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
  EXPECT_EQ(kSystemId, session_.system_id);
}

TEST_F(DrGroupCommandTest, AddedMemberNeedsTheOtherSystemOfTheGroup) {
  replies_ = {object_list(kDrGroups), group_properties("")};
  EXPECT_TRUE(run("SET DR_GROUP drg1 ADD_VDISK=test01 DESTINATION_DISK_GROUP=Logs"));
  EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request()}), sent_);
  EXPECT_EQ("\nError: Required token \"scellid\" not found", out_.text());
}

TEST_F(DrGroupCommandTest, MemberOfAnUnknownGroupSendsNoChange) {
  for (const char* line : {"SET DR_GROUP drg7 ADD_VDISK=test01", "SET DR_GROUP drg7 DELETE_VDISK=test01"}) {
    SCOPED_TRACE(line);
    sent_.clear();
    replies_ = {object_list(kDrGroups)};
    EXPECT_TRUE(run(line));
    EXPECT_EQ(std::vector<std::string>{list_request("drmgroup")}, sent_);
    EXPECT_EQ("\nError: drg7 not found", fresh_output());
  }
}

// The member is the disk its name picks in the disk list, short or full; the group must list that disk's id,
// however it spells the disk's name.
TEST_F(DrGroupCommandTest, RemovedMemberIsTheDiskItsNamePicksWhenTheGroupListsItsId) {
  struct Case {
    const char* keyword;
    const char* how;
    const char* member;
  };
  for (const Case& c : {Case{"DELETE_VDISK", "delete", "test01"},
                        Case{"DETACH_VDISK", "detach", "\"\\Virtual Disks\\Lab\\test01\\ACTIVE\""}}) {
    SCOPED_TRACE(c.keyword);
    sent_.clear();
    replies_ = {object_list(kDrGroups),
                group_properties(kRemotePorto, "\\VIRTUAL DISKS\\LAB\\TEST01\\ACTIVE"), bridge_list(kVdisks),
                kSuccess};
    EXPECT_FALSE(run(std::string("SET DR_GROUP drg1 ") + c.keyword + "=" + c.member));
    EXPECT_EQ((std::vector<std::string>{
                  list_request("drmgroup"), group_properties_request(), bridge_list_request("virtualdisk"),
                  object_request("Set", "Storage", {{"ID", kMemberVdiskId}, {"ElementID", kSystemId}},
                                 {{"removefromdrgroup", c.how}, {"scellid", kSystemId}})}),
              sent_);
    EXPECT_EQ("", fresh_output());
  }
}

// A disk the group does not list by id stays out, also one whose name differs from a member's in letter
// case only.
TEST_F(DrGroupCommandTest, RemovingADiskOutsideTheGroupSendsNoChange) {
  std::vector<NamedObject> disks = kVdisks;
  disks.push_back({"\\Virtual Disks\\db01\\ACTIVE", "5608100000000000000000000000000000000071"});
  disks.push_back({"\\Virtual Disks\\WEB01\\ACTIVE", "5608100000000000000000000000000000000072"});
  for (const char* member : {"db01", "\"\\Virtual Disks\\WEB01\\ACTIVE\""}) {
    SCOPED_TRACE(member);
    sent_.clear();
    replies_ = {object_list(kDrGroups), group_properties(kRemotePorto), bridge_list(disks)};
    EXPECT_TRUE(run(std::string("SET DR_GROUP drg1 DETACH_VDISK=") + member));
    EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request(),
                                        bridge_list_request("virtualdisk")}),
              sent_);
    std::string shown(member);
    if (shown.front() == '"') shown = shown.substr(1, shown.size() - 2);
    EXPECT_EQ("\nError: " + shown + " not a member of drg1", fresh_output());
  }
}

TEST_F(DrGroupCommandTest, DeleteSendsTheGroupAndTheSelectedSystem) {
  replies_ = {bridge_list(kDrGroups), kSuccess};
  EXPECT_FALSE(run("DELETE DR_GROUP drg1"));
  EXPECT_EQ(
      (std::vector<std::string>{
          bridge_list_request("drmgroup"),
          bridge_request("deleteobject", false,
                         {{"scellid", kSystemId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}})}),
      sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DrGroupCommandTest, DeletingAnUnknownGroupSendsNoDelete) {
  replies_ = {bridge_list(kDrGroups)};
  EXPECT_TRUE(run("DELETE DR_GROUP drg7"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("drmgroup")}, sent_);
  EXPECT_EQ("\nError: drg7 not found", out_.text());
}

TEST_F(DrGroupCommandTest, ListAndShowNameTheGroupsOfTheCell) {
  struct Case {
    const char* line;
    std::string request;
    std::string answer;
  };
  for (const Case& c : {Case{"LS DR_GROUP", bridge_list_request("drmgroup"), bridge_list(kDrGroups)},
                        Case{"SHOW DR_GROUP", list_request("drmgroup"), object_list(kDrGroups)}}) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    replies_ = {c.answer};
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ("\nDR_Groups available on this Cell:\n  \\Data Replication\\drg1", fresh_output());
  }
}

TEST_F(DrGroupCommandTest, ShowOfOneGroupReadsItThroughTheVersion32Bridge) {
  replies_ = {object_list(kDrGroups), soap_fields("<objectname>\\Data Replication\\drg1</objectname>"
                                                  "<accessmode>readonly</accessmode>")};
  EXPECT_FALSE(run("SHOW DR_GROUP drg1"));
  EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request()}), sent_);
  EXPECT_EQ(
      "\n\\Data Replication\\drg1 information:"
      "\n                objectname : \\Data Replication\\drg1"
      "\n                accessmode : readonly",
      out_.text());
}

}  // namespace

}  // namespace tolvix
