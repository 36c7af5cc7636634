// Lookups within a script run: a list read in the run serves the lookups after it, for the same system and
// through the same interface, until a change drops it; outside a run every lookup lists; a list of another
// system, or of the other interface, read in between sets it aside until it is taken back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/lookup.h"
#include "objects/objects_test_support.h"
#include "session/session.h"
#include "test_support/answers.h"

namespace tolvix {

namespace {

using namespace objects_test;
using test_support::bridge_list;

const std::string kHosts = object_list({{"\\Hosts\\h1", "h-1"}, {"\\Hosts\\h2", "h-2"}});
const std::string kHostsBridge = bridge_list({{"\\Hosts\\h1", "h-1"}, {"\\Hosts\\h2", "h-2"}});

class ListReuseTest : public ScriptedSessionTest {
 protected:
  /// The id the object lookup finds for `name` among the kind's objects of `system`, or "none".
  std::string look_up(ObjectKind kind, const std::string& name, std::string_view system = "sys-id") {
    const CacheEntry* entry =
        said(lookup_object(access(), SystemId(system), kind, name, std::string())).entry;
    return entry ? entry->id : "none";
  }
  std::string look_up_bridge(ObjectKind kind, const std::string& name) {
    const CacheEntry* entry =
        said(lookup_object_bridge(access(), this->system(), kind, name, true, std::string())).entry;
    return entry ? entry->id : "none";
  }
  /// The requests sent since the last call.
  size_t sent() {
    const size_t count = requests.size() - counted_;
    counted_ = requests.size();
    return count;
  }

 private:
  size_t counted_ = 0;
};

TEST_F(ListReuseTest, OutsideAScriptRunEveryLookupLists) {
  answers = {kHosts, kHosts};
  EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
  EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
  EXPECT_EQ(2u, sent());
}

TEST_F(ListReuseTest, WithinARunAListServesTheLookupsAfterIt) {
  const ScriptRunLists run(cache());
  answers = {kHosts};
  EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
  EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
  EXPECT_EQ("none", look_up(ObjectKind::Hosts, "h3"));
  EXPECT_EQ(1u, sent());
  EXPECT_EQ("\nError: h3 not found", output());
}

TEST_F(ListReuseTest, OnlyAListOfTheSameSystemThroughTheSameInterfaceServes) {
  const ScriptRunLists run(cache());
  answers = {kHosts, kHostsBridge, object_list({{"\\Hosts\\far", "h-9"}})};
  EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
  // The bridge interface names uninitialized systems differently: its own list. The object interface's
  // is set aside meanwhile.
  EXPECT_EQ("h-1", look_up_bridge(ObjectKind::Hosts, "h1"));
  EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
  EXPECT_EQ("h-2", look_up_bridge(ObjectKind::Hosts, "h2"));
  EXPECT_EQ(2u, sent());
  EXPECT_EQ("h-9", look_up(ObjectKind::Hosts, "far", "other-id"));
  EXPECT_EQ(1u, sent());
  // Systems belong to the manager: one list whatever system is selected.
  answers = {object_list({{"sys", "sys-id"}})};
  EXPECT_EQ("sys-id", look_up(ObjectKind::Systems, "sys"));
  EXPECT_EQ("sys-id", look_up(ObjectKind::Systems, "sys", "other-id"));
  EXPECT_EQ(1u, sent());
}

TEST_F(ListReuseTest, AListReadBeforeTheRunOrInAnEarlierRunIsReadAgain) {
  answers = {kHosts, kHosts, kHosts};
  EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
  {
    const ScriptRunLists run(cache());
    EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
    {
      // A script run by the script belongs to the same run.
      const ScriptRunLists nested(cache());
      EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
    }
    EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
  }
  const ScriptRunLists next(cache());
  EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
  EXPECT_EQ(3u, sent());
}

TEST_F(ListReuseTest, AChangeDropsTheListsOfTheKindsItNames) {
  const ScriptRunLists run(cache());
  answers = {kHosts, object_list({{"\\Virtual Disks\\v\\ACTIVE", "v-1"}}),
             object_list({{"\\Hosts\\h3", "h-3"}})};
  EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
  EXPECT_EQ("v-1", look_up(ObjectKind::Vdisks, "v"));
  EXPECT_EQ(2u, sent());
  // A container's change drops the whole virtual disk family, not the hosts.
  cache_drop_changed(cache(), KindSet{ObjectKind::Container});
  EXPECT_EQ("h-2", look_up(ObjectKind::Hosts, "h2"));
  EXPECT_EQ(0u, sent());
  answers.push_front(object_list({{"\\Virtual Disks\\w\\ACTIVE", "w-1"}}));
  EXPECT_EQ("w-1", look_up(ObjectKind::Vdisks, "w"));
  EXPECT_EQ(1u, sent());
  cache_drop_changed(cache(), KindSet{ObjectKind::Hosts});
  EXPECT_EQ("h-3", look_up(ObjectKind::Hosts, "h3"));
  EXPECT_EQ(1u, sent());
  answers = {kHosts};
  cache_drop_changed(cache(), KindSet{ObjectKind::All});
  EXPECT_EQ("h-1", look_up(ObjectKind::Hosts, "h1"));
  EXPECT_EQ(1u, sent());
}

// A DR group's lookups alternate between the destination's disk groups and the source's.
TEST_F(ListReuseTest, AnotherSystemsListIsSetAsideAndTakenBack) {
  const ScriptRunLists run(cache());
  const std::string source = object_list({{"\\Disk Groups\\Logs", "g-src"}});
  const std::string destination = object_list({{"\\Disk Groups\\Logs", "g-dst"}});
  answers = {destination, source};
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ("g-dst", look_up(ObjectKind::DiskGroups, "Logs", "dst-id"));
    EXPECT_EQ("g-src", look_up(ObjectKind::DiskGroups, "Logs"));
    EXPECT_EQ("g-dst", look_up(ObjectKind::DiskGroups, "Logs", "dst-id"));
  }
  EXPECT_EQ(2u, sent());
  std::vector<std::string> cached;
  for (const CacheEntry& entry : session.object_cache)
    cached.push_back(entry.id);
  EXPECT_EQ(std::vector<std::string>{"g-dst"}, cached);

  // A change of disk groups drops the lists set aside too.
  cache_drop_changed(cache(), KindSet{ObjectKind::DiskGroups});
  answers = {source, destination};
  EXPECT_EQ("g-src", look_up(ObjectKind::DiskGroups, "Logs"));
  EXPECT_EQ("g-dst", look_up(ObjectKind::DiskGroups, "Logs", "dst-id"));
  EXPECT_EQ(2u, sent());
}

// A new DR group or member makes its copy on the destination: the other systems' lists of the kinds go,
// held or set aside, and the selected system's stay.
TEST_F(ListReuseTest, AChangeElsewhereDropsTheListsOfTheOtherSystemsOnly) {
  const ScriptRunLists run(cache());
  const std::string destination_luns = object_list({{"\\Hosts\\h\\1", "lun-dst"}});
  answers = {object_list({{"\\Virtual Disks\\v\\ACTIVE", "v-src"}}), destination_luns,
             object_list({{"\\Hosts\\h\\1", "lun-src"}})};
  EXPECT_EQ("v-src", look_up(ObjectKind::Vdisks, "v"));
  EXPECT_EQ("lun-dst", look_up(ObjectKind::Luns, "\\Hosts\\h\\1", "dst-id"));
  // The destination's LUNs are set aside meanwhile.
  EXPECT_EQ("lun-src", look_up(ObjectKind::Luns, "\\Hosts\\h\\1"));
  EXPECT_EQ(3u, sent());
  const KindSet copies{ObjectKind::Vdisks, ObjectKind::Luns};
  cache_drop_changed_elsewhere(cache(), SystemId("sys-id"), copies);
  EXPECT_EQ("v-src", look_up(ObjectKind::Vdisks, "v"));
  EXPECT_EQ("lun-src", look_up(ObjectKind::Luns, "\\Hosts\\h\\1"));
  EXPECT_EQ(0u, sent());
  answers = {destination_luns, object_list({{"\\Virtual Disks\\copy\\ACTIVE", "copy-1"}}),
             object_list({{"\\Virtual Disks\\copy\\ACTIVE", "copy-2"}})};
  EXPECT_EQ("lun-dst", look_up(ObjectKind::Luns, "\\Hosts\\h\\1", "dst-id"));
  EXPECT_EQ(1u, sent());
  // The family comes in one list: the destination's replaces the selected system's, and goes with the next
  // change there.
  EXPECT_EQ("copy-1", look_up(ObjectKind::Vdisks, "copy", "dst-id"));
  cache_drop_changed_elsewhere(cache(), SystemId("sys-id"), copies);
  EXPECT_EQ("copy-2", look_up(ObjectKind::Vdisks, "copy", "dst-id"));
  EXPECT_EQ(2u, sent());
  // A list the change does not name stays wherever it was read.
  answers = {object_list({{"\\Disk Groups\\Logs", "g-dst"}})};
  EXPECT_EQ("g-dst", look_up(ObjectKind::DiskGroups, "Logs", "dst-id"));
  cache_drop_changed_elsewhere(cache(), SystemId("sys-id"), copies);
  EXPECT_EQ("g-dst", look_up(ObjectKind::DiskGroups, "Logs", "dst-id"));
  EXPECT_EQ(1u, sent());
}

TEST_F(ListReuseTest, ListsSetAsideEndWithTheRun) {
  answers = {object_list({{"a", "1"}}), object_list({{"b", "2"}}), object_list({{"a", "3"}})};
  {
    const ScriptRunLists run(cache());
    EXPECT_EQ("1", look_up(ObjectKind::DiskGroups, "a", "dst-id"));
    EXPECT_EQ("2", look_up(ObjectKind::DiskGroups, "b"));
  }
  const ScriptRunLists next(cache());
  EXPECT_EQ("3", look_up(ObjectKind::DiskGroups, "a", "dst-id"));
  EXPECT_EQ(3u, sent());
}

}  // namespace

}  // namespace tolvix
