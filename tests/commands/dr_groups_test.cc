// The DR group actions on the values their lines leave, against a scripted server: the whole requests they
// send, in order, and the whole output they print; and the recorders of the log size and the comment. The
// seeded request is the DR group recorders' own; which keyword fills which element is the grammar's table.

#include "commands/dr_groups.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;
using K = ObjectKind;

constexpr const char* kPortoId = "4508100000000000000000000000000000000027";
// The local ids and those of the other system are all distinct, so an id taken from the wrong
// system shows up in the request text.
constexpr const char* kGroupId = "4408100000000000000000000000000000000060";
constexpr const char* kSourceVdiskId = "5608100000000000000000000000000000000054";
constexpr const char* kMemberVdiskId = "5608100000000000000000000000000000000055";
constexpr const char* kFolderId = "4608100000000000000000000000000000000012";
constexpr const char* kLocalGroupId = "4708100000000000000000000000000000000031";
constexpr const char* kRemoteGroupId = "470810000000000000000000000000000000005C";
constexpr const char* kRemoteLogGroupId = "470810000000000000000000000000000000005D";
// Expected as "objectid" when the new group's name has no folder part.
constexpr const char* kNoFolder = "0808080808080808080808080808080808080808";
// Expected as "destdiskgroupid" when the command names no destination disk group.
constexpr const char* kAnyGroup = "0000000000000000000000000000000000000000";

// The commands call these disks web01 and test01, so a lookup must get from the bare name to the
// entry with its folders and the "\ACTIVE" ending. The source disk stands second, which catches a
// lookup that takes the first entry.
const std::vector<NamedObject> kVdisks = {{"\\Virtual Disks\\Lab\\test01\\ACTIVE", kMemberVdiskId},
                                          {"\\Virtual Disks\\web01\\ACTIVE", kSourceVdiskId}};
const std::vector<NamedObject> kSystems = {{"Lisbon", kSystemId}, {"Porto", kPortoId}};
const std::vector<NamedObject> kFolders = {
    {"\\Data Replication\\", "4608100000000000000000000000000000000011"},
    {"\\Data Replication\\Web\\", kFolderId}};
// Both systems have a "Default Disk Group", with different ids, and only the other system has
// "Logs". A lookup on the wrong system therefore sends a wrong id or fails to find the name.
const std::vector<NamedObject> kLocalGroups = {{"\\Disk Groups\\Default Disk Group", kLocalGroupId}};
const std::vector<NamedObject> kRemoteGroups = {{"\\Disk Groups\\Default Disk Group", kRemoteGroupId},
                                                {"\\Disk Groups\\Logs", kRemoteLogGroupId}};
const std::vector<NamedObject> kDrGroups = {{"\\Data Replication\\drg1", kGroupId}};

/// Every element of a minimal createobject, in the seeded order, as the lookups fill it.
Properties seeded_create(const std::string& name) {
  // The two empty values are still sent as empty elements. The optional settings come on top of
  // these ten, and an option that belongs to one of them replaces its value in place.
  return {{"scellid", kSystemId},        {"objectid", kNoFolder},
          {"objecttype", "drmgroup"},    {"objectname", name},
          {"destscellid", kPortoId},     {"virtualdiskid", kSourceVdiskId},
          {"remotevirtualdiskname", ""}, {"destdiskgroupid", kAnyGroup},
          {"drmmode", "source"},         {"drcomments", ""}};
}

// Creating, reading, changing and deleting a DR group use the version 3.2 form of the bridge
// request, unlike the bridge lists, which use version 4.00.
std::string create_request(const Properties& properties) {
  return bridge_request("createobject", false, properties);
}
// There is no "ElementID" here, because the list of systems is not asked of one system.
std::string systems_list_request() {
  return object_request("Get", "Element", {{"ID", ""}});
}
/// A disk group list of another system than the selected one.
std::string groups_list_request_of(const std::string& system_id) {
  return object_request("Get", "DiskGroup", {{"ID", ""}, {"ElementID", system_id}});
}
// The read answers two questions for the member commands: which system is the other one of the
// pair, and which disks belong to the group.
std::string group_properties_request() {
  return bridge_request("getproperties", false,
                        {{"scellid", kSystemId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}});
}
// The setting follows the three elements that identify the group, so its place in the request does
// not depend on which setting it is.
std::string set_group_request(const Property& setting) {
  return bridge_request(
      "setproperties", false,
      {{"scellid", kSystemId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}, setting});
}
// Membership is changed on the virtual disk and not on the group: the request sets a "Storage"
// object, and the group's id, where it is needed, is one of the properties.
std::string set_member_request(const Properties& properties) {
  return object_request("Set", "Storage", {{"ID", kMemberVdiskId}, {"ElementID", kSystemId}}, properties);
}

/// The group as a version 3.2 read gives it: its first "scellid" names the other system of the pair.
std::string group_properties(const std::string& remote_system_fields,
                             const std::string& member = "\\Virtual Disks\\Lab\\test01\\ACTIVE") {
  // An empty `remote_system_fields` gives a group whose answer has no "scellid" at all. The
  // members use the same "objectname" and "objectid" tags as the group itself and differ only by
  // the elements around them.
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

/// The values ADD DR_GROUP's line leaves: the seeded request with the group's name filled in, and the names
/// the lookups resolve.
class DrGroupAction : public ActionTest {
 protected:
  void begin_add(const char* name) {
    next_command();
    ASSERT_EQ(0, seed_add_dr_group(ctx_));
    fill("objectname", name);
    area().object_name = name;
  }
  void begin_set(const char* name) {
    next_command();
    ASSERT_EQ(0, seed_set_dr_group(ctx_));
    area().object_name = name;
  }
  /// A seeded element's value, where it stands.
  void fill(const std::string& name, const std::string& value) {
    for (PendingProperty& property : ctx_.pending()) {
      if (property.name == name) {
        property.value = value;
        return;
      }
    }
    ADD_FAILURE() << name << " is not seeded";
  }
  void append(const Properties& properties) {
    for (const auto& [name, value] : properties)
      append_property(ctx_.pending(), name, value);
  }
};

TEST_F(DrGroupAction, AddNeedsTheSourceDiskAndTheDestinationSystemBeforeSendingAnything) {
  struct Case {
    const char* vdisk;
    const char* destination;
    const char* output;
  };
  const Case cases[] = {
      {nullptr, nullptr, "\nError: VDISK must be specified"},
      {nullptr, "Porto", "\nError: VDISK must be specified"},
      {"web01", nullptr, "\nError: DESTINATION_SYSTEM must be specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vdisk ? c.vdisk : "-") + " " + (c.destination ? c.destination : "-"));
    begin_add("drg2");
    area().folder_path = "\\Data Replication\\Web\\";
    area().destination_disk_group = "Logs";
    if (c.vdisk) area().vdisk_name = c.vdisk;
    if (c.destination) area().destination_system = c.destination;
    EXPECT_TRUE(act(add_dr_group));
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST_F(DrGroupAction, MinimalAddCarriesTheTenSeededElementsInOrder) {
  begin_add("drg2");
  area().vdisk_name = "web01";
  area().destination_system = "Porto";
  replies_ = {object_list(kVdisks), object_list(kSystems), kSuccess};
  EXPECT_FALSE(act(add_dr_group));
  EXPECT_EQ((std::vector<std::string>{list_request("Storage"), systems_list_request(),
                                      create_request(seeded_create("drg2"))}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DrGroupAction, AddWithEveryOptionLooksUpBothSystemsAndKeepsTheServersOrder) {
  begin_add("drg2");
  area().folder_path = "\\Data Replication\\Web\\";
  area().vdisk_name = "web01";
  area().destination_system = "Porto";
  area().destination_disk_group = "Default Disk Group";
  area().log_source_disk_group = "Default Disk Group";
  area().log_destination_disk_group = "Logs";
  fill("remotevirtualdiskname", "web01copy");
  fill("drcomments", "web pair");
  put_property(ctx_.pending(), "targetredundancy", "vraid1");
  append({{"writemode", "asynchronous"},
          {"drmlogsize", "278528"},
          {"accessmode", "readonly"},
          {"linkdownautosuspend", "enable"}});
  replies_ = {object_list(kFolders),
              object_list(kVdisks),
              object_list(kSystems),
              object_list(kRemoteGroups),
              object_list(kLocalGroups),
              object_list(kRemoteGroups),
              kSuccess};
  EXPECT_FALSE(act(add_dr_group));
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

TEST_F(DrGroupAction, AddStopsAtTheFirstNameNotFoundOrTheServersRefusal) {
  struct Case {
    const char* title;
    std::deque<std::string> replies;
    const char* folder;
    const char* vdisk;
    const char* destination;
    const char* destination_group;
    const char* log_source_group;
    const char* log_destination_group;
    std::vector<std::string> sent;
    const char* output;
  };
  const Case cases[] = {
      {"folder",
       {object_list(kFolders)},
       "\\Data Replication\\Old\\",
       "web01",
       "Porto",
       nullptr,
       nullptr,
       nullptr,
       {list_request("Folder")},
       "\nError: \\Data Replication\\Old\\ not found"},
      {"source disk",
       {object_list(kVdisks)},
       nullptr,
       "db09",
       "Porto",
       nullptr,
       nullptr,
       nullptr,
       {list_request("Storage")},
       "\nError: db09 not found"},
      {"destination system",
       {object_list(kVdisks), object_list(kSystems)},
       nullptr,
       "web01",
       "Faro",
       nullptr,
       nullptr,
       nullptr,
       {list_request("Storage"), systems_list_request()},
       "\nError: Faro not found"},
      {"destination disk group",
       {object_list(kVdisks), object_list(kSystems), object_list(kRemoteGroups)},
       nullptr,
       "web01",
       "Porto",
       "Fast",
       nullptr,
       nullptr,
       {list_request("Storage"), systems_list_request(), groups_list_request_of(kPortoId)},
       "\nError: Fast not found"},
      {"log disk group of the selected system",
       {object_list(kVdisks), object_list(kSystems), object_list(kLocalGroups)},
       nullptr,
       "web01",
       "Porto",
       nullptr,
       "Logs",
       nullptr,
       {list_request("Storage"), systems_list_request(), list_request("DiskGroup")},
       "\nError: Logs not found"},
      {"log disk group of the destination",
       {object_list(kVdisks), object_list(kSystems), object_list(kLocalGroups)},
       nullptr,
       "web01",
       "Porto",
       nullptr,
       nullptr,
       "Logs",
       {list_request("Storage"), systems_list_request(), groups_list_request_of(kPortoId)},
       "\nError: Logs not found"},
      {"refused",
       {object_list(kVdisks), object_list(kSystems), failure("The destination must be another system")},
       nullptr,
       "web01",
       "Porto",
       nullptr,
       nullptr,
       nullptr,
       {list_request("Storage"), systems_list_request(), create_request(seeded_create("drg2"))},
       "\nError: The destination must be another system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    begin_add("drg2");
    if (c.folder) area().folder_path = c.folder;
    area().vdisk_name = c.vdisk;
    area().destination_system = c.destination;
    if (c.destination_group) area().destination_disk_group = c.destination_group;
    if (c.log_source_group) area().log_source_disk_group = c.log_source_group;
    if (c.log_destination_group) area().log_destination_disk_group = c.log_destination_group;
    replies_ = c.replies;
    EXPECT_TRUE(act(add_dr_group));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, out_.take());
    // A lookup on the destination system never leaves it selected.
    EXPECT_EQ(kSystemId, session_.system_id);
  }
}

TEST_F(DrGroupAction, ASettingFillsTheSeededRequestOfTheGroupFound) {
  for (const Property& setting : std::vector<Property>{{"suspend", "suspend"},
                                                       {"drcomments", std::string(128, 'c')},
                                                       {"drmlogsize", "4294967296"},
                                                       {"forcefullcopy", ""}}) {
    SCOPED_TRACE(setting.first);
    sent_.clear();
    begin_set("drg1");
    append({setting});
    replies_ = {bridge_list(kDrGroups), kSuccess};
    EXPECT_FALSE(act(set_dr_group));
    EXPECT_EQ((std::vector<std::string>{bridge_list_request("drmgroup"), set_group_request(setting)}), sent_);
    EXPECT_EQ("", out_.take());
  }
}

TEST_F(DrGroupAction, ASettingOfAnUnknownGroupOrRefusedFails) {
  struct Case {
    const char* name;
    std::deque<std::string> replies;
    size_t sent;
    std::string output;
  };
  const Case cases[] = {
      {"drg7", {bridge_list(kDrGroups)}, 1, "\nError: drg7 not found"},
      {"drg1",
       {bridge_list(kDrGroups), failure("A DR group named \\Data Replication\\drg9 already exists")},
       2,
       "\nError: A DR group named \\Data Replication\\drg9 already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    begin_set(c.name);
    append({{"objectname", "drg9"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(set_dr_group));
    EXPECT_EQ(c.sent, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST(DrGroupRecorders, MaxLogSizeAndComment) {
  const std::string log_size =
      "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and 4294967296 (2TB)";
  struct Case {
    CommandOperation record;
    std::string value;
    std::string refusal;  // empty: recorded
    const char* property;
  };
  const std::vector<Case> cases = {
      {record_max_log_size, "0", "", "drmlogsize"},
      {record_max_log_size, "278528", "", "drmlogsize"},
      {record_max_log_size, "000278528", "", "drmlogsize"},
      {record_max_log_size, "4294967296", "", "drmlogsize"},
      {record_max_log_size, "1", log_size, nullptr},
      {record_max_log_size, "278527", log_size, nullptr},
      {record_max_log_size, "4294967297", log_size, nullptr},
      {record_max_log_size, "278528.0", log_size, nullptr},
      {record_max_log_size, "+278528", log_size, nullptr},
      {record_max_log_size, "-0", log_size, nullptr},
      {record_max_log_size, "99999999999999999999", log_size, nullptr},
      {record_dr_comment, std::string(128, 'c'), "", "drcomments"},
      {record_dr_comment, std::string(129, 'c'), "\nError: Comment too long, limit 128 characters", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CapturedStream out;
    SessionState session;
    session.program.output_stream = out.get();
    CommandContext ctx;
    ctx.session = &session;
    ctx.value_text = c.value.data();
    ctx.value_length = static_cast<uint32_t>(c.value.size());
    EXPECT_EQ(c.refusal.empty() ? 0 : 1, c.record(ctx));
    EXPECT_EQ(c.refusal, out.text());
    if (c.property) {
      ASSERT_EQ(1u, ctx.pending().size());
      EXPECT_EQ(c.property, ctx.pending().front().name);
      EXPECT_EQ(c.value, ctx.pending().front().value);
    } else {
      EXPECT_TRUE(ctx.pending().empty());
    }
  }
}

TEST_F(DrGroupAction, AddedMemberLetsTheDestinationChooseItsDiskGroup) {
  area().object_name = "drg1";
  area().vdisk_name = "test01";
  area().add_vdisk = true;
  replies_ = {object_list(kDrGroups), bridge_list(kVdisks), kSuccess};
  EXPECT_FALSE(act(set_dr_group));
  EXPECT_EQ((std::vector<std::string>{
                list_request("drmgroup"), bridge_list_request("virtualdisk"),
                set_member_request(
                    {{"scellid", kSystemId}, {"destdiskgroupid", kAnyGroup}, {"addtogroupid", kGroupId}})}),
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(DrGroupAction, AddedMemberGoesToTheDiskGroupNamedOnTheOtherSystem) {
  area().object_name = "drg1";
  area().vdisk_name = "test01";
  area().add_vdisk = true;
  area().destination_disk_group = "Logs";
  pend({{"targetredundancy", "vraid5"}, {"remotevirtualdiskname", "test01copy"}});
  replies_ = {object_list(kDrGroups), group_properties(kRemotePorto), object_list(kRemoteGroups),
              bridge_list(kVdisks), kSuccess};
  EXPECT_FALSE(act(set_dr_group));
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

TEST_F(DrGroupAction, AddedMemberNeedsTheOtherSystemOfTheGroup) {
  area().object_name = "drg1";
  area().vdisk_name = "test01";
  area().add_vdisk = true;
  area().destination_disk_group = "Logs";
  replies_ = {object_list(kDrGroups), group_properties("")};
  EXPECT_TRUE(act(set_dr_group));
  EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request()}), sent_);
  EXPECT_EQ("\nError: Required token \"scellid\" not found", out_.text());
}

TEST_F(DrGroupAction, MemberOfAnUnknownGroupSendsNoChange) {
  for (const bool add : {true, false}) {
    SCOPED_TRACE(add ? "add" : "delete");
    sent_.clear();
    next_command();
    area().object_name = "drg7";
    area().vdisk_name = "test01";
    area().add_vdisk = add;
    if (!add) pend({{"removefromdrgroup", "delete"}});
    replies_ = {object_list(kDrGroups)};
    EXPECT_TRUE(act(set_dr_group));
    EXPECT_EQ(std::vector<std::string>{list_request("drmgroup")}, sent_);
    EXPECT_EQ("\nError: drg7 not found", out_.take());
  }
}

// The member is the disk its name picks in the disk list, short or full; the group must list that disk's id,
// however it spells the disk's name.
TEST_F(DrGroupAction, RemovedMemberIsTheDiskItsNamePicksWhenTheGroupListsItsId) {
  struct Case {
    const char* how;
    const char* member;
  };
  for (const Case& c : {Case{"delete", "test01"}, Case{"detach", "\\Virtual Disks\\Lab\\test01\\ACTIVE"}}) {
    SCOPED_TRACE(c.how);
    sent_.clear();
    next_command();
    area().object_name = "drg1";
    area().vdisk_name = c.member;
    pend({{"removefromdrgroup", c.how}});
    replies_ = {object_list(kDrGroups),
                group_properties(kRemotePorto, "\\VIRTUAL DISKS\\LAB\\TEST01\\ACTIVE"), bridge_list(kVdisks),
                kSuccess};
    EXPECT_FALSE(act(set_dr_group));
    EXPECT_EQ((std::vector<std::string>{
                  list_request("drmgroup"), group_properties_request(), bridge_list_request("virtualdisk"),
                  object_request("Set", "Storage", {{"ID", kMemberVdiskId}, {"ElementID", kSystemId}},
                                 {{"removefromdrgroup", c.how}, {"scellid", kSystemId}})}),
              sent_);
    EXPECT_EQ("", out_.take());
  }
}

// A disk the group does not list by id stays out, also one whose name differs from a member's in letter
// case only.
TEST_F(DrGroupAction, RemovingADiskOutsideTheGroupSendsNoChange) {
  std::vector<NamedObject> disks = kVdisks;
  disks.push_back({"\\Virtual Disks\\db01\\ACTIVE", "5608100000000000000000000000000000000071"});
  disks.push_back({"\\Virtual Disks\\WEB01\\ACTIVE", "5608100000000000000000000000000000000072"});
  for (const char* member : {"db01", "\\Virtual Disks\\WEB01\\ACTIVE"}) {
    SCOPED_TRACE(member);
    sent_.clear();
    next_command();
    area().object_name = "drg1";
    area().vdisk_name = member;
    pend({{"removefromdrgroup", "detach"}});
    replies_ = {object_list(kDrGroups), group_properties(kRemotePorto), bridge_list(disks)};
    EXPECT_TRUE(act(set_dr_group));
    EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request(),
                                        bridge_list_request("virtualdisk")}),
              sent_);
    EXPECT_EQ("\nError: " + std::string(member) + " not a member of drg1", out_.take());
  }
}

TEST_F(DrGroupAction, DeleteSendsTheGroupAndTheSelectedSystemOrNothingForAnUnknownGroup) {
  area().object_name = "drg1";
  replies_ = {bridge_list(kDrGroups), kSuccess};
  EXPECT_FALSE(act(for_kind<delete_object, K::DrGroups>));
  EXPECT_EQ(
      (std::vector<std::string>{
          bridge_list_request("drmgroup"),
          bridge_request("deleteobject", false,
                         {{"scellid", kSystemId}, {"objectid", kGroupId}, {"objecttype", "drmgroup"}})}),
      sent_);
  EXPECT_EQ("", out_.take());

  sent_.clear();
  next_command();
  area().object_name = "drg7";
  replies_ = {bridge_list(kDrGroups)};
  EXPECT_TRUE(act(for_kind<delete_object, K::DrGroups>));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("drmgroup")}, sent_);
  EXPECT_EQ("\nError: drg7 not found", out_.take());
}

TEST_F(DrGroupAction, ListAndShowNameTheGroupsOfTheCell) {
  struct Case {
    const char* title;
    CommandOperation action;
    std::string request;
    std::string answer;
  };
  for (const Case& c : {Case{"LS", for_kind<ls_objects, K::DrGroups>, bridge_list_request("drmgroup"),
                             bridge_list(kDrGroups)},
                        Case{"SHOW", for_kind<show_objects, K::DrGroups>, list_request("drmgroup"),
                             object_list(kDrGroups)}}) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    replies_ = {c.answer};
    EXPECT_FALSE(act(c.action));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ("\nDR_Groups available on this Cell:\n  \\Data Replication\\drg1", out_.take());
  }
}

TEST_F(DrGroupAction, ShowOfOneGroupReadsItThroughTheVersion32Bridge) {
  area().object_name = "drg1";
  replies_ = {object_list(kDrGroups), soap_fields("<objectname>\\Data Replication\\drg1</objectname>"
                                                  "<accessmode>readonly</accessmode>")};
  EXPECT_FALSE(act(for_kind<show_objects, K::DrGroups>));
  EXPECT_EQ((std::vector<std::string>{list_request("drmgroup"), group_properties_request()}), sent_);
  EXPECT_EQ(
      "\n\\Data Replication\\drg1 information:"
      "\n                objectname : \\Data Replication\\drg1"
      "\n                accessmode : readonly",
      out_.text());
}

}  // namespace

}  // namespace tolvix
