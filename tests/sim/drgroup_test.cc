// DR groups: a source disk tied to a copy on a second system, seen from both sides.
#include <gtest/gtest.h>

#include "lab.h"

namespace simtest {
namespace {

constexpr const char* kNoFolder = "0808080808080808080808080808080808080808";
constexpr const char* kWeb01 = "\\Virtual Disks\\web01\\ACTIVE";

// ADD DR_GROUP as the program seeds it, in its wire order.
Pairs add_group(Lab& lab, const std::string& name, const std::string& vdisk, const Pairs& extra = {}) {
  // The order of these pairs is relied upon: the refusal cases overwrite p[4], which is
  // destscellid, by position. A pair inserted before it would make them change another property.
  Pairs p = {{"scellid", lab.system_id("Lisbon")},
             {"objectid", kNoFolder},
             {"objecttype", "drmgroup"},
             {"objectname", name},
             {"destscellid", lab.system_id("Porto")},
             {"virtualdiskid", lab.id_of("Lisbon", "virtualdisk", vdisk)},
             {"remotevirtualdiskname", ""},
             {"destdiskgroupid", kAllSystems},
             {"drmmode", "source"},
             {"drcomments", ""}};
  // Extras follow the ten fixed pairs and so leave their positions alone. A name that is already
  // present would be sent twice, not replaced.
  p.insert(p.end(), extra.begin(), extra.end());
  return p;
}

// Success needs SuccessMsg present and NotSuccessMsg absent, so an answer that carries both or
// neither counts as a failure.
bool succeeded(Lab& lab, const std::string& operation, const Pairs& properties) {
  TableAnswer answer = lab.table(bridge_request("3.2", operation, properties));
  return answer.field("SuccessMsg") && !answer.field("NotSuccessMsg");
}

// The group is given by its full path, such as \Data Replication\drg_db01, and is looked up and
// changed through Lisbon. One call carries one setting.
Pairs set_group(Lab& lab, const std::string& group, const std::string& name, const std::string& value) {
  return {{"scellid", lab.system_id("Lisbon")},
          {"objectid", lab.id_of("Lisbon", "drmgroup", group)},
          {"objecttype", "drmgroup"},
          {name, value}};
}

TEST(DrGroups, CreateTiesTheSourceToANewCopyOnTheDestination) {
  Lab lab;
  ASSERT_TRUE(succeeded(
      lab, "createobject",
      add_group(lab, "drg_web", kWeb01,
                {{"accessmode", "presentonly"}, {"writemode", "asynchronous"}, {"drmlogsize", "278528"}})));
  // The request names the group plainly as drg_web; it is then found below \Data Replication.
  std::string group = lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_web");
  ASSERT_FALSE(group.empty());
  // Both systems know the group by one id. The failover and deletion tests depend on this when
  // they use an id found on one system to address the other.
  EXPECT_EQ(group, lab.id_of("Porto", "drmgroup", "\\Data Replication\\drg_web"));
  // The empty remotevirtualdiskname in the request lets the copy take the source's own path.
  std::string copy = lab.id_of("Porto", "virtualdisk", kWeb01);
  ASSERT_FALSE(copy.empty());
  BridgeAnswer copy_props = lab.properties("Porto", "virtualdisk", copy);
  EXPECT_EQ("destination", copy_props.value(0, "drmmode"));
  // The request gave no capacity or redundancy for the copy, so these values do not come from it.
  EXPECT_EQ("10", copy_props.value(0, "requestedcapacity"));
  EXPECT_EQ("vraid1", copy_props.value(0, "redundancy"));
  BridgeAnswer source = lab.properties("Lisbon", "virtualdisk", lab.id_of("Lisbon", "virtualdisk", kWeb01));
  EXPECT_EQ("source", source.value(0, "drmmode"));
  EXPECT_EQ(copy, source.value(0, "remotevirtualdiskid"));
  BridgeAnswer props = lab.properties("Lisbon", "drmgroup", group);
  // Read from Lisbon, scellname gives the other system of the pair, not the one that was asked.
  EXPECT_EQ("Porto", props.value(0, "scellname"));
  EXPECT_EQ("presentonly", props.value(0, "accessmode"));
  EXPECT_EQ("asynchronous", props.value(0, "writemode"));
  // 278528 is accepted here while the refusal cases see 278527 rejected; together they fix the
  // lower limit exactly.
  EXPECT_EQ("278528", props.value(0, "drmlogsize"));
}

TEST(DrGroups, CopyNameRedundancyAndGroupAsAsked) {
  Lab lab;
  // This id is read from the first lab but used in the second, so the test counts on new labs
  // starting with the same ids.
  std::string porto_group = lab.id_of("Porto", "diskgroup", "\\Disk Groups\\Default Disk Group");
  ASSERT_TRUE(
      succeeded(lab, "createobject", add_group(lab, "drg_test", "\\Virtual Disks\\Lab\\test01\\ACTIVE", {})));
  EXPECT_FALSE(lab.id_of("Porto", "virtualdisk", "\\Virtual Disks\\test01\\ACTIVE").empty())
      << "the copy goes to the root folder when the source's folder is missing on the destination";
  Lab other;
  Pairs p = add_group(other, "drg_named", kWeb01, {});
  // Putting a pair in front moves the others by one place, which is why the loop below finds its
  // properties by name and not by index.
  p.insert(p.begin(), {"targetredundancy", "vraid5"});
  for (auto& [name, value] : p) {
    if (name == "remotevirtualdiskname") value = "webcopy";
    if (name == "destdiskgroupid") value = porto_group;
  }
  ASSERT_TRUE(succeeded(other, "createobject", p));
  std::string copy = other.id_of("Porto", "virtualdisk", "\\Virtual Disks\\webcopy\\ACTIVE");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ("vraid5", other.properties("Porto", "virtualdisk", copy).value(0, "redundancy"));
}

TEST(DrGroups, RefusedCreations) {
  struct Case {
    const char* what;
    // The request is built by a function because its ids must come from the lab of that case. The
    // lambdas capture nothing, so they convert to this plain pointer.
    Pairs (*properties)(Lab&);
  };
  // Each case departs from an acceptable creation in one respect, so a refusal can be put down to
  // that respect.
  static const Case cases[] = {
      {"disk already replicated",
       [](Lab& lab) { return add_group(lab, "g", "\\Virtual Disks\\db01\\ACTIVE"); }},
      {"duplicate group name", [](Lab& lab) { return add_group(lab, "drg_db01", kWeb01); }},
      {"log size out of range",
       [](Lab& lab) {
         // One below the smallest accepted size.
         return add_group(lab, "g", kWeb01, {{"drmlogsize", "278527"}});
       }},
      {"unknown access mode",
       [](Lab& lab) {
         return add_group(lab, "g", kWeb01, {{"accessmode", "writeonly"}});
       }},
      {"destination is the source",
       [](Lab& lab) {
         Pairs p = add_group(lab, "g", kWeb01);
         p[4].second = lab.system_id("Lisbon");
         return p;
       }},
      {"uninitialized destination",
       [](Lab& lab) {
         Pairs p = add_group(lab, "g", kWeb01);
         p[4].second = lab.system_id("");
         return p;
       }},
  };
  for (const Case& c : cases) {
    Lab lab;
    // The request is built before the state is saved, so the comparison covers only what the
    // creation itself does.
    Pairs properties = c.properties(lab);
    std::string before = sim::save_state(lab.manager());
    EXPECT_FALSE(succeeded(lab, "createobject", properties)) << c.what;
    // Comparing the whole saved state also catches a half-made group or copy left behind by a
    // refusal.
    EXPECT_EQ(before, sim::save_state(lab.manager())) << c.what;
  }
}

TEST(DrGroups, SimpleSettingsChangeTheGroup) {
  // The property that reports a setting can have another name and value: suspend is read back as
  // suspendstate, and forcefullcopy, sent without a value, as a fullcopies count of 1.
  struct Case {
    const char* setting;
    const char* value;
    const char* property;
    const char* reported;
  };
  const Case cases[] = {
      {"accessmode", "disable", "accessmode", "disable"},
      {"drcomments", "nightly", "drcomments", "nightly"},
      {"suspend", "suspend", "suspendstate", "suspend"},
      {"failsafe", "enable", "failsafe", "enable"},
      {"linkdownautosuspend", "enable", "linkdownautosuspend", "enable"},
      {"drmlogsize", "4294967296", "drmlogsize", "4294967296"},
      {"writemode", "asynchronous", "writemode", "asynchronous"},
      {"forcefullcopy", "", "fullcopies", "1"},
  };
  for (const Case& c : cases) {
    // A new lab for each case keeps one setting from hiding or causing the effect of another. The
    // log size case uses 4294967296, which is 2^32 and does not fit in 32 unsigned bits.
    Lab lab;
    ASSERT_TRUE(
        succeeded(lab, "setproperties", set_group(lab, "\\Data Replication\\drg_db01", c.setting, c.value)))
        << c.setting;
    std::string id = lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01");
    EXPECT_EQ(c.reported, lab.properties("Lisbon", "drmgroup", id).value(0, c.property)) << c.setting;
  }
  Lab lab;
  EXPECT_FALSE(
      succeeded(lab, "setproperties", set_group(lab, "\\Data Replication\\drg_db01", "colour", "red")));
  EXPECT_FALSE(
      succeeded(lab, "setproperties", set_group(lab, "\\Data Replication\\drg_db01", "drmlogsize", "1.5")));
  ASSERT_TRUE(succeeded(lab, "setproperties",
                        set_group(lab, "\\Data Replication\\drg_db01", "objectname", "drg_main")));
  // The rename was sent to Lisbon and is looked up on Porto, so it has to reach both sides.
  EXPECT_FALSE(lab.id_of("Porto", "drmgroup", "\\Data Replication\\drg_main").empty());
}

TEST(DrGroups, MembersAreAddedAndRemovedThroughTheirVirtualDisk) {
  Lab lab;
  std::string group = lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01");
  std::string web = lab.id_of("Lisbon", "virtualdisk", kWeb01);
  // change returns an empty string when the Set is accepted; the refused removal at the end of
  // this test returns a non-empty one.
  ASSERT_EQ("", lab.change("Set", "Storage",
                           {{"ID", web}, {"destdiskgroupid", kAllSystems}, {"addtogroupid", group}}));
  // In this table form objectname repeats: first the group, then its members, with the newly added
  // disk last.
  TableAnswer flat = lab.table(bridge_request(
      "3.2", "getproperties",
      {{"scellid", lab.system_id("Lisbon")}, {"objectid", group}, {"objecttype", "drmgroup"}}));
  EXPECT_EQ(
      (std::vector<std::string>{"\\Data Replication\\drg_db01", "\\Virtual Disks\\db01\\ACTIVE", kWeb01}),
      flat.all("objectname"));
  // The id is kept from before the detach, so the later check is about the same disk and not one
  // that replaced it.
  std::string copy = lab.id_of("Porto", "virtualdisk", kWeb01);
  ASSERT_FALSE(copy.empty());
  // Detaching keeps the copy as an ordinary disk; deleting removes it.
  ASSERT_EQ("", lab.change("Set", "Storage", {{"ID", web}, {"removefromdrgroup", "detach"}}));
  EXPECT_EQ("", lab.properties("Porto", "virtualdisk", copy).value(0, "drmmode"));
  EXPECT_EQ("", lab.properties("Lisbon", "virtualdisk", web).value(0, "drmmode"));
  // With web01 detached, db01 is the only member left.
  std::string db = lab.id_of("Lisbon", "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE");
  EXPECT_NE("", lab.change("Set", "Storage", {{"ID", db}, {"removefromdrgroup", "delete"}}))
      << "the last member cannot be removed";
}

TEST(DrGroups, MemberChangesThroughTheBridgeFollowTheSameRules) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  std::string group = lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01");
  std::string web = lab.id_of("Lisbon", "virtualdisk", kWeb01);
  // Unlike the Set in the previous test, this request names no destination disk group.
  ASSERT_TRUE(succeeded(
      lab, "setproperties",
      {{"scellid", lisbon}, {"objectid", web}, {"objecttype", "virtualdisk"}, {"addtogroupid", group}}));
  EXPECT_EQ("source", lab.properties("Lisbon", "virtualdisk", web).value(0, "drmmode"));
  EXPECT_FALSE(
      succeeded(lab, "deleteobject", {{"scellid", lisbon}, {"objectid", web}, {"objecttype", "virtualdisk"}}))
      << "a DR member cannot be deleted";
  ASSERT_TRUE(succeeded(lab, "setproperties",
                        {{"scellid", lisbon},
                         {"objectid", web},
                         {"objecttype", "virtualdisk"},
                         {"removefromdrgroup", "delete"}}));
  // id_of gives an empty string for a path it does not find, so this shows that the copy is gone.
  EXPECT_EQ("", lab.id_of("Porto", "virtualdisk", kWeb01));
}

TEST(DrGroups, FailoverSwapsTheRoles) {
  Lab lab;
  std::string group = lab.id_of("Porto", "drmgroup", "\\Data Replication\\drg_db01");
  // The failover is sent to Porto, the destination until now, and makes it the source.
  ASSERT_TRUE(succeeded(lab, "setproperties",
                        {{"scellid", lab.system_id("Porto")},
                         {"objectid", group},
                         {"objecttype", "drmgroup"},
                         {"sitefailover", "resume"}}));
  EXPECT_EQ("source", lab.properties("Porto", "drmgroup", group).value(0, "drmmode"));
  EXPECT_EQ("destination", lab.properties("Lisbon", "drmgroup", group).value(0, "drmmode"));
  std::string porto_disk = lab.id_of("Porto", "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE");
  // The member disks must change roles along with their group.
  EXPECT_EQ("source", lab.properties("Porto", "virtualdisk", porto_disk).value(0, "drmmode"));
}

TEST(DrGroups, DeletingAGroupLeavesTheCopies) {
  Lab lab;
  std::string group = lab.id_of("Lisbon", "drmgroup", "\\Data Replication\\drg_db01");
  // The refused deletion comes first because it needs an existing group, and the accepted one
  // below then shows that the refusal left it in place.
  EXPECT_FALSE(
      succeeded(lab, "deleteobject",
                {{"scellid", lab.system_id("Porto")}, {"objectid", group}, {"objecttype", "drmgroup"}}))
      << "only the source deletes";
  ASSERT_TRUE(
      succeeded(lab, "deleteobject",
                {{"scellid", lab.system_id("Lisbon")}, {"objectid", group}, {"objecttype", "drmgroup"}}));
  // The list is empty because drg_db01 was the only group the lab started with.
  EXPECT_TRUE(lab.list("Lisbon", "drmgroup").objects.empty());
  std::string copy = lab.id_of("Porto", "virtualdisk", "\\Virtual Disks\\db01\\ACTIVE");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ("", lab.properties("Porto", "virtualdisk", copy).value(0, "drmmode"));
}

}  // namespace
}  // namespace simtest
