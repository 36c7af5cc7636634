// Numbering duplicate names through the cache's name index: a numbered name may match a later entry, the
// walk goes on after each match, and dropping, clearing and direct appends keep the index in step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/lookup.h"
#include "session/session.h"

namespace tolvix {

namespace {

class CacheIndexTest : public ::testing::Test {
 protected:
  void add_all(ObjectKind kind, const std::vector<std::string>& names) {
    for (const std::string& name : names)
      cache_add(session.object_cache, kind, name, "id");
  }

  /// The next command starts with a fresh command area; the cache stays.
  void next_command() {
    session.command_area = CommandArea{};
    session.object_cache.restart_duplicate_numbers();
  }

  std::vector<std::string> cached(ObjectKind kind) const {
    std::vector<std::string> names;
    for (const CacheEntry& entry : session.object_cache)
      if (entry.kind == kind) names.push_back(entry.name);
    return names;
  }

  SessionState session;
};

struct ChainCase {
  const char* label;
  std::vector<std::string> earlier_command;
  std::vector<std::string> this_command;
  std::vector<std::string> cached;
};

// In the first case the third a meets the first and becomes a{1}; the walk goes on behind that
// match, meets the stored a{1} and ends at a{1}{2}. In the second case a{1} lies before the match
// and is passed over, so two entries are named a{1}. With p and q the counter already stands at 1
// when q is met again, so q becomes q{2} and then q{2}{3}.
TEST_F(CacheIndexTest, NumberedNameIsComparedWithTheEntriesAfterTheMatch) {
  const std::vector<ChainCase> cases = {
      {"the numbered name matches a later entry", {}, {"a", "a{1}", "a"}, {"a", "a{1}", "a{1}{2}"}},
      {"an entry before the match does not count", {}, {"a{1}", "a", "a"}, {"a{1}", "a", "a{1}"}},
      {"numbering starts again in the next command: x{1} is met again",
       {"x", "x"},
       {"x"},
       {"x", "x{1}", "x{1}{2}"}},
      {"one counter for every name of the kind",
       {},
       {"p", "q", "p", "q{2}", "q"},
       {"p", "q", "p{1}", "q{2}", "q{2}{3}"}},
      {"the walk goes on through several numbered names",
       {"b", "b{1}", "b{1}{2}"},
       {"b"},
       {"b", "b{1}", "b{1}{2}", "b{1}{2}{3}"}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Cache and command area are both reset, or the entries and the counter of the previous case
    // would change the numbers.
    session.object_cache.clear();
    next_command();
    add_all(ObjectKind::Hosts, c.earlier_command);
    next_command();
    add_all(ObjectKind::Hosts, c.this_command);
    EXPECT_EQ(c.cached, cached(ObjectKind::Hosts));
  }
}

TEST_F(CacheIndexTest, DroppedAndClearedEntriesNumberNothingAndOtherKindsStayIndexed) {
  add_all(ObjectKind::Hosts, {"h"});
  add_all(ObjectKind::Vdisks, {"v"});
  add_all(ObjectKind::Folders, {"f"});
  cache_drop_kind(session.object_cache, ObjectKind::Hosts);
  // The virtual disk family goes together, whichever member is dropped.
  cache_drop_kind(session.object_cache, ObjectKind::Snapclone);
  add_all(ObjectKind::Hosts, {"h"});
  add_all(ObjectKind::Vdisks, {"v"});
  add_all(ObjectKind::Folders, {"f"});
  EXPECT_EQ(std::vector<std::string>{"h"}, cached(ObjectKind::Hosts));
  EXPECT_EQ(std::vector<std::string>{"v"}, cached(ObjectKind::Vdisks));
  EXPECT_EQ((std::vector<std::string>{"f", "f{1}"}), cached(ObjectKind::Folders));

  session.object_cache.clear();
  add_all(ObjectKind::Folders, {"f"});
  EXPECT_EQ(std::vector<std::string>{"f"}, cached(ObjectKind::Folders));
}

TEST_F(CacheIndexTest, EntryAppendedDirectlyCountsAsADuplicate) {
  session.object_cache.push_back({ObjectKind::Snapshot, "s", "old"});
  add_all(ObjectKind::Snapshot, {"s"});
  EXPECT_EQ((std::vector<std::string>{"s", "s{1}"}), cached(ObjectKind::Snapshot));
}

// A name equal to a cached name is found through the index: the first such entry in cache order among the
// kinds and members the scope takes, whichever kind's list came first.
TEST_F(CacheIndexTest, AnExactNamePicksTheFirstEntryOfTheScopeInCacheOrder) {
  const std::string name = "\\Virtual Disks\\n";
  cache_add(session.object_cache, ObjectKind::Snapshot, name, "snap");
  cache_add(session.object_cache, ObjectKind::Container, name, "container");
  cache_add(session.object_cache, ObjectKind::Vdisks, name, "vdisk");
  cache_add(session.object_cache, ObjectKind::Vdisks, "\\Virtual Disks\\m\\ACTIVE", "m");
  EXPECT_EQ("snap", cache_match(session.object_cache, ObjectKind::Vdisks, name, true).entry->id);
  EXPECT_EQ("container", cache_match(session.object_cache, kEmptyContainers, name, true).entry->id);
  EXPECT_EQ("vdisk", cache_match(session.object_cache, ObjectKind::Vdisks, name, false).entry->id);
  EXPECT_EQ(nullptr, cache_match(session.object_cache,
                                 NameScope(ObjectKind::Vdisks, VdiskMembers::Any, "\\Hosts\\"), name, true)
                         .entry);
  EXPECT_EQ(nullptr, cache_match(session.object_cache, kActiveVdisks, name, true).entry);
  EXPECT_EQ("m",
            cache_match(session.object_cache, kActiveVdisks, "\\Virtual Disks\\m\\ACTIVE", true).entry->id);
  // Dropped and listed again, the kind is found by its new entries only.
  cache_drop_kind(session.object_cache, ObjectKind::Vdisks);
  cache_add(session.object_cache, ObjectKind::Vdisks, name, "again");
  EXPECT_EQ("again", cache_match(session.object_cache, ObjectKind::Vdisks, name, true).entry->id);
}

}  // namespace

}  // namespace tolvix
