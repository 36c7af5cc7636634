// The object cache on its own: its name index keeps step with every way entries come and go, duplicate
// numbers count per kind and per command, and a script run sets whole lists aside and takes them back.
// How lookups number, match and reuse lists through it is tested with the lookups (tests/objects).

#include "session/object_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvix {

namespace {

/// The ids of the kind's entries named exactly `name`, oldest first, found through the index.
std::vector<std::string> ids_named(const ObjectCache& cache, ObjectKind kind, const std::string& name) {
  std::vector<std::string> ids;
  for (ObjectCache::NamedEntry found = cache.next_entry_named(kind, name, 0); found.entry;
       found = cache.next_entry_named(kind, name, found.at))
    ids.push_back(found.entry->id);
  return ids;
}

/// The ids of the kind's entries in cache order.
std::vector<std::string> ids_of(const ObjectCache& cache, ObjectKind kind) {
  std::vector<std::string> ids;
  for (const CacheEntry& entry : cache)
    if (entry.kind == kind) ids.push_back(entry.id);
  return ids;
}

using Ids = std::vector<std::string>;

TEST(ObjectCacheIndex, FindsEachNameOfAKindInOrderAndFollowsRemovals) {
  ObjectCache cache;
  cache.push_back({ObjectKind::Hosts, "h", "1"});
  cache.push_back({ObjectKind::Vdisks, "h", "2"});
  cache.push_back({ObjectKind::Hosts, "h", "3"});
  cache.push_back({ObjectKind::Hosts, "g", "4"});
  EXPECT_EQ((Ids{"1", "3"}), ids_named(cache, ObjectKind::Hosts, "h"));
  EXPECT_EQ((Ids{"2"}), ids_named(cache, ObjectKind::Vdisks, "h"));
  EXPECT_EQ(Ids{}, ids_named(cache, ObjectKind::Folders, "h"));
  // An entry found stays put while later ones are added.
  const CacheEntry* first = cache.next_entry_named(ObjectKind::Hosts, "h", 0).entry;
  for (int i = 0; i < 100; ++i)
    cache.push_back({ObjectKind::Hosts, "n" + std::to_string(i), "x"});
  EXPECT_EQ(first, cache.next_entry_named(ObjectKind::Hosts, "h", 0).entry);

  cache.remove_kinds([](ObjectKind kind) { return kind == ObjectKind::Hosts; });
  EXPECT_EQ(Ids{}, ids_named(cache, ObjectKind::Hosts, "h"));
  EXPECT_EQ((Ids{"2"}), ids_named(cache, ObjectKind::Vdisks, "h"));
  cache.push_back({ObjectKind::Hosts, "h", "5"});
  EXPECT_EQ((Ids{"5"}), ids_named(cache, ObjectKind::Hosts, "h"));

  cache.clear();
  EXPECT_TRUE(cache.empty());
  EXPECT_EQ(Ids{}, ids_named(cache, ObjectKind::Vdisks, "h"));
}

TEST(ObjectCacheDuplicateNumbers, CountPerKindAndStartAgainWithEachCommand) {
  ObjectCache cache;
  EXPECT_EQ(1u, cache.next_duplicate_number(ObjectKind::Hosts));
  EXPECT_EQ(2u, cache.next_duplicate_number(ObjectKind::Hosts));
  EXPECT_EQ(1u, cache.next_duplicate_number(ObjectKind::Vdisks));
  cache.restart_duplicate_numbers();
  EXPECT_EQ(1u, cache.next_duplicate_number(ObjectKind::Hosts));
}

TEST(ObjectCacheLists, AListIsHeldForItsScopeUntilItsKindIsRemoved) {
  ObjectCache cache;
  cache.push_back({ObjectKind::Hosts, "h", "1"});
  EXPECT_FALSE(cache.holds_list(ObjectKind::Hosts, "sys-a"));
  cache.mark_listed(ObjectKind::Hosts, "sys-a", ListInterface::Object);
  EXPECT_TRUE(cache.holds_list(ObjectKind::Hosts, "sys-a"));
  EXPECT_FALSE(cache.holds_list(ObjectKind::Hosts, "sys-b"));
  EXPECT_FALSE(cache.holds_list(ObjectKind::Vdisks, "sys-a"));
  // Outside a script run no list counts as one of the run.
  EXPECT_FALSE(cache.holds_run_list(ObjectKind::Hosts, "sys-a", ListInterface::Object));
  cache.remove_kinds([](ObjectKind kind) { return kind == ObjectKind::Hosts; });
  EXPECT_FALSE(cache.holds_list(ObjectKind::Hosts, "sys-a"));
}

// Within a run, a list of another system or interface replaces the kind's entries; the list it replaced
// is set aside and comes back whole, with its index, while the run lasts.
TEST(ObjectCacheScriptRun, ListsSetAsideComeBackWithinTheRunOnly) {
  ObjectCache cache;
  const auto list_hosts = [&cache](const char* scope, ListInterface via, const Ids& ids) {
    cache.set_aside(ObjectKind::Hosts);
    cache.remove_kinds([](ObjectKind kind) { return kind == ObjectKind::Hosts; });
    for (const std::string& id : ids)
      cache.push_back({ObjectKind::Hosts, "h" + id, id});
    cache.mark_listed(ObjectKind::Hosts, scope, via);
  };
  {
    const ScriptRunLists run(cache);
    {
      // A script run by the script finds the run open and ends nothing.
      const ScriptRunLists inner(cache);
    }
    list_hosts("sys-a", ListInterface::Object, {"1", "2"});
    EXPECT_TRUE(cache.holds_run_list(ObjectKind::Hosts, "sys-a", ListInterface::Object));
    EXPECT_FALSE(cache.holds_run_list(ObjectKind::Hosts, "sys-a", ListInterface::Bridge));
    list_hosts("sys-b", ListInterface::Object, {"3"});
    EXPECT_EQ((Ids{"3"}), ids_of(cache, ObjectKind::Hosts));

    EXPECT_FALSE(cache.take_back(ObjectKind::Hosts, "sys-a", ListInterface::Bridge));
    ASSERT_TRUE(cache.take_back(ObjectKind::Hosts, "sys-a", ListInterface::Object));
    EXPECT_EQ((Ids{"1", "2"}), ids_of(cache, ObjectKind::Hosts));
    EXPECT_EQ((Ids{"2"}), ids_named(cache, ObjectKind::Hosts, "h2"));
    EXPECT_TRUE(cache.holds_run_list(ObjectKind::Hosts, "sys-a", ListInterface::Object));
    // Taking one back set aside the list it replaced.
    ASSERT_TRUE(cache.take_back(ObjectKind::Hosts, "sys-b", ListInterface::Object));
    EXPECT_EQ((Ids{"3"}), ids_of(cache, ObjectKind::Hosts));

    // A change elsewhere than sys-b forgets the others' lists, the one held for sys-b stays.
    cache.remove_kinds_elsewhere([](ObjectKind kind) { return kind == ObjectKind::Hosts; }, "sys-b");
    EXPECT_EQ((Ids{"3"}), ids_of(cache, ObjectKind::Hosts));
    EXPECT_FALSE(cache.take_back(ObjectKind::Hosts, "sys-a", ListInterface::Object));

    list_hosts("sys-a", ListInterface::Object, {"4"});
    cache.forget_set_aside([](ObjectKind kind) { return kind == ObjectKind::Hosts; });
    EXPECT_FALSE(cache.take_back(ObjectKind::Hosts, "sys-b", ListInterface::Object));
    list_hosts("sys-b", ListInterface::Object, {"5"});
  }
  // The run's end releases what it set aside; its lists no longer count as the run's.
  EXPECT_FALSE(cache.holds_run_list(ObjectKind::Hosts, "sys-b", ListInterface::Object));
  EXPECT_TRUE(cache.holds_list(ObjectKind::Hosts, "sys-b"));
  EXPECT_FALSE(cache.take_back(ObjectKind::Hosts, "sys-a", ListInterface::Object));
  const ScriptRunLists next_run(cache);
  EXPECT_FALSE(cache.take_back(ObjectKind::Hosts, "sys-a", ListInterface::Object));
}

}  // namespace

}  // namespace tolvix
