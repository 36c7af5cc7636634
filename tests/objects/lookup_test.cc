// The object cache: refreshing a kind from a list answer, numbering duplicates, dropping kinds and
// families, and finding objects by full path or by a trailing part of it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "objects/lookup.h"
#include "objects/objects_test_support.h"
#include "session/session.h"

namespace tolvix {

namespace {

using namespace objects_test;

using test_support::bridge_list_with_status;

// Fills the cache either from a list answer through refresh() or entry by entry with cache_add,
// then compares what is cached. Tests that queue `answers` go through the request path as well.
class CacheTest : public ScriptedSessionTest {
 protected:
  // Goes through the answer parser and cache_refresh, so duplicates are numbered and the old
  // entries of the kind are replaced. An ASSERT that fails in here ends this helper but not the
  // test that called it.
  void refresh(ObjectKind kind, const std::vector<NamedObject>& objects) {
    read_answer(object_list(objects));
    ASSERT_TRUE(cache_refresh(cache(), kind, tokens.get()).taken());
  }

  /// The next command starts with a fresh command area; the cache stays.
  void next_command() {
    // Replacing the command area does not touch the duplicate counter, which belongs to the cache
    // and has to be restarted separately.
    session.command_area = CommandArea{};
    session.command_area.list_label = std::string();
    session.object_cache.restart_duplicate_numbers();
  }

  // Gives "name=id" for the entries of one kind in cache order, so a test checks names, ids and
  // order in a single comparison.
  std::vector<std::string> cached(ObjectKind kind) const {
    std::vector<std::string> names;
    for (const CacheEntry& entry : session.object_cache)
      if (entry.kind == kind) names.push_back(entry.name + "=" + entry.id);
    return names;
  }

  // One element per entry, not per kind: two cached hosts would give Hosts twice.
  std::vector<ObjectKind> cached_kinds() const {
    std::vector<ObjectKind> kinds;
    for (const CacheEntry& entry : session.object_cache)
      kinds.push_back(entry.kind);
    return kinds;
  }
};

TEST_F(CacheTest, DuplicateNamesAreNumberedWithinOneCommand) {
  // The number counts the duplicates of the whole command, not those of one name. The second and
  // third "x" get 1 and 2, and the first repeat of "y" then gets 3, not 1.
  refresh(ObjectKind::Vdisks, {{"x", "1"}, {"y", "2"}, {"x", "3"}, {"x", "4"}, {"y", "5"}});
  EXPECT_EQ((std::vector<std::string>{"x=1", "y=2", "x{1}=3", "x{2}=4", "y{3}=5"}),
            cached(ObjectKind::Vdisks));
}

TEST_F(CacheTest, NumberingStartsAgainWithTheNextCommand) {
  // The entries being replaced do not count as duplicates: "h" with id 3 keeps its plain name
  // although an "h" was cached before. The repeat is "h{1}" again because the counter was
  // restarted.
  refresh(ObjectKind::Hosts, {{"h", "1"}, {"h", "2"}});
  next_command();
  refresh(ObjectKind::Hosts, {{"h", "3"}, {"h", "4"}});
  EXPECT_EQ((std::vector<std::string>{"h=3", "h{1}=4"}), cached(ObjectKind::Hosts));
}

TEST_F(CacheTest, SameNameOfAnotherKindIsNoDuplicate) {
  // Names are compared within their kind, so the folder "a" gets no number although a host "a" is
  // cached.
  refresh(ObjectKind::Hosts, {{"a", "1"}});
  refresh(ObjectKind::Folders, {{"a", "2"}});
  EXPECT_EQ((std::vector<std::string>{"a=2"}), cached(ObjectKind::Folders));
}

TEST_F(CacheTest, RefreshReplacesOnlyTheListedKind) {
  refresh(ObjectKind::Hosts, {{"h1", "1"}, {"h2", "2"}});
  refresh(ObjectKind::Folders, {{"f1", "3"}});
  // The new host list replaces both old hosts, including those it does not mention, and leaves the
  // folder alone.
  refresh(ObjectKind::Hosts, {{"h3", "4"}});
  EXPECT_EQ((std::vector<std::string>{"h3=4"}), cached(ObjectKind::Hosts));
  EXPECT_EQ((std::vector<std::string>{"f1=3"}), cached(ObjectKind::Folders));
}

TEST_F(CacheTest, ElementNameAndElementIdCountAndTheLaterFieldOfAPairWins) {
  // "[3,2]" means three fields for each of two members. The first member has an extra field, which
  // is ignored. The second has both Name and ElementName, and the later one wins, so it is cached
  // as "second" and not "first". The order of name and id within a member does not matter.
  read_answer(
      "<ArrayOfString xsd:type=\"u:string[3,2]\">"
      "<ElementName>sys1</ElementName><ElementID>e1</ElementID><Other>o</Other>"
      "<Name>first</Name><ElementID>e2</ElementID><ElementName>second</ElementName>"
      "</ArrayOfString>");
  ASSERT_TRUE(cache_refresh(cache(), ObjectKind::Systems, tokens.get()).taken());
  EXPECT_EQ((std::vector<std::string>{"sys1=e1", "second=e2"}), cached(ObjectKind::Systems));
}

TEST_F(CacheTest, AnswerWithoutElementsEmptiesTheKind) {
  refresh(ObjectKind::Hosts, {{"h1", "1"}});
  // A success message without any elements is a valid, empty list. It counts as taken, so the host
  // cached before must go and no error is printed.
  read_answer("<SOAP:Envelope><SOAP:Body><SuccessMsg>ok</SuccessMsg></SOAP:Body></SOAP:Envelope>");
  EXPECT_TRUE(cache_refresh(cache(), ObjectKind::Hosts, tokens.get()).taken());
  EXPECT_TRUE(cached(ObjectKind::Hosts).empty());
  EXPECT_EQ("", output());
}

TEST_F(CacheTest, ElementWithoutIdIsReportedWithTheTokenList) {
  // The second member has a name but no id, so the list is refused with status 1.
  answers = {
      "<ArrayOfString xsd:type=\"u:string[2,2]\">"
      "<Name>h1</Name><ID>1</ID><Name>h2</Name><Comment>no id</Comment>"
      "</ArrayOfString>"};
  EXPECT_EQ(1, said(list_into_cache(access(), system(), ObjectKind::Hosts, std::string())).status);
  // The report names the fields it looked for and then prints the whole list, including the
  // complete first member, in the layout of the property display.
  EXPECT_EQ(
      "\nError: Name \"Name\" and/or Id \"ID\" not found in token list"
      "\n  Member [0]:"
      "\n                        Name : h1"
      "\n                          ID : 1"
      "\n  Member [1]:"
      "\n                        Name : h2"
      "\n                     Comment : no id",
      output());
}

// `left` holds the kinds that remain after `dropped` is removed, in the order in which the test
// adds them.
struct DropCase {
  const char* name;
  ObjectKind dropped;
  std::vector<ObjectKind> left;
};

TEST_F(CacheTest, DroppingAKindRemovesItsEntriesAndTheVirtualDiskFamilyGoesTogether) {
  using K = ObjectKind;
  // Virtual disks, containers, snapshots and snapclones form one family: dropping any of the four
  // removes them all, which is why their four cases leave the same kinds. LUNs are outside it, so
  // they survive a family drop and their own drop leaves the family in place.
  const std::vector<DropCase> cases = {
      {"all", K::All, {}},
      {"systems", K::Systems, {K::Vdisks, K::Luns, K::Container, K::Snapshot, K::Snapclone, K::Hosts}},
      {"LUNs are no family member",
       K::Luns,
       {K::Systems, K::Vdisks, K::Container, K::Snapshot, K::Snapclone, K::Hosts}},
      {"vdisks", K::Vdisks, {K::Systems, K::Luns, K::Hosts}},
      {"containers", K::Container, {K::Systems, K::Luns, K::Hosts}},
      {"snapshots", K::Snapshot, {K::Systems, K::Luns, K::Hosts}},
      {"snapclones", K::Snapclone, {K::Systems, K::Luns, K::Hosts}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    session.object_cache.clear();
    // Each kind gets one entry with the same name and id, so that the kind alone decides what is
    // removed. The order here is the one the expected lists follow.
    for (K kind : {K::Systems, K::Vdisks, K::Luns, K::Container, K::Snapshot, K::Snapclone, K::Hosts})
      cache_add(cache(), kind, "o", "1");
    cache_drop_kind(cache(), c.dropped);
    EXPECT_EQ(c.left, cached_kinds());
  }
}

TEST_F(CacheTest, ListingAFamilyMemberKeepsOnlyThatMember) {
  // Listing snapshots first drops the whole family, so the virtual disk and the container go as
  // well, although the new list contains neither.
  cache_add(cache(), ObjectKind::Vdisks, "vd", "1");
  cache_add(cache(), ObjectKind::Container, "c", "2");
  refresh(ObjectKind::Snapshot, {{"s", "3"}});
  EXPECT_EQ(std::vector<ObjectKind>{ObjectKind::Snapshot}, cached_kinds());
}

TEST_F(CacheTest, HasKindLooksAtExactlyThatKind) {
  // Unlike dropping, this check does not widen to the family: a cached snapshot does not make
  // virtual disks present.
  cache_add(cache(), ObjectKind::Snapshot, "s", "1");
  EXPECT_TRUE(cache_has_kind(cache(), ObjectKind::Snapshot));
  EXPECT_FALSE(cache_has_kind(cache(), ObjectKind::Vdisks));
}

/// The caches of one system as the lookups read them: every kind as its own list gives it.
class LookupRuleTest : public CacheTest {
 protected:
  // The order of the entries matters, because the rules below expect several matches in cache
  // order. In the virtual disk list the path decides an object's part: "\Virtual Disks\c1" is an
  // empty container, one ending in "\ACTIVE" is an active disk, and the dated entry below "test01"
  // is a snapshot. The second "x" is cached as "x{1}".
  void SetUp() override {
    refresh(ObjectKind::Vdisks, {{"\\Virtual Disks\\Lab\\vd1\\ACTIVE", "vd1"},
                                 {"\\Virtual Disks\\Lab\\test01\\2024_06_01", "snap"},
                                 {"\\Virtual Disks\\Lab\\test01\\ACTIVE", "test01"},
                                 {"\\Virtual Disks\\c1", "container-c1"},
                                 {"\\Virtual Disks\\Lab\\c1\\ACTIVE", "disk-c1"},
                                 {"\\Virtual Disks\\web01\\ACTIVE", "web01"},
                                 {"\\Virtual Disks\\Prod\\web01\\ACTIVE", "prod-web01"},
                                 {"x", "x"},
                                 {"x", "x-again"}});
    refresh(ObjectKind::Folders, {{"\\Hosts\\", "hosts"},
                                  {"\\Hosts\\Web\\", "hosts-web"},
                                  {"\\Hosts\\Lab\\", "hosts-lab"},
                                  {"\\Virtual Disks\\", "vdisks"},
                                  {"\\Virtual Disks\\Lab\\", "vdisks-lab"}});
    // "web01" ends two host paths, so it is ambiguous. "h1" also ends a path, but here another
    // host has exactly that name, and the equal name takes precedence.
    refresh(ObjectKind::Hosts, {{"\\Hosts\\Web\\web01", "host-web"},
                                {"\\Hosts\\web01", "host"},
                                {"\\Hosts\\Lab\\h1", "lab-h1"},
                                {"h1", "h1"}});
    refresh(ObjectKind::Luns, {{"\\Hosts\\h1\\1", "lun1"}});
    refresh(ObjectKind::Power, {{"\\Hardware\\Controller Enclosure\\Controller A", "ctl-a"},
                                {"\\Hardware\\Controller Enclosure\\Controller B", "ctl-b"}});
  }
};

// One name typed for one slot. The scope holds the kind and may narrow it to certain members of
// the family or to paths below a root.
struct RuleCase {
  NameScope scope;
  const char* typed;
  /// The id found; or, for a name that matches more than one object, all their ids in cache order; none
  /// for a name that picks nothing.
  std::vector<std::string> ids;
};

TEST_F(LookupRuleTest, ANamePicksTheObjectItNamesOrNothing) {
  const NameScope vdisks(ObjectKind::Vdisks);
  const NameScope folders(ObjectKind::Folders);
  const NameScope hosts(ObjectKind::Hosts);
  // The root limits the search to folders whose path starts with it, so "Lab\" is unique here
  // although it matches two folders without the root.
  const NameScope folders_below_vdisks(ObjectKind::Folders, VdiskMembers::Any, "\\Virtual Disks\\");
  using Ids = std::vector<std::string>;
  // The cases are grouped by rule. For example "web01" ends two disk paths once "\ACTIVE" is left
  // off, so both ids are expected; "\Virtual Disks\web01" covers one path from its start and picks
  // that disk alone. "ACTIVE" by itself is a trailing part of five paths and so matches all five.
  const std::vector<RuleCase> cases = {
      // A full path, and every trailing part of it at a backslash; "\ACTIVE" may be left off.
      {vdisks, "\\Virtual Disks\\Lab\\vd1\\ACTIVE", Ids{"vd1"}},
      {vdisks, "\\Virtual Disks\\Lab\\vd1", Ids{"vd1"}},
      {vdisks, "Lab\\vd1", Ids{"vd1"}},
      {vdisks, "vd1", Ids{"vd1"}},
      {vdisks, "vd1\\ACTIVE", Ids{"vd1"}},
      // Not at a backslash, not in the name's letter case, or not at the end.
      {vdisks, "vd", Ids{}},
      {vdisks, "d1\\ACTIVE", Ids{}},
      {vdisks, "VD1", Ids{}},
      {vdisks, "Disks\\La", Ids{}},
      // What stands only inside a path names nothing: a root, a folder, a disk inside its snapshot's path.
      {vdisks, "Virtual Disks", Ids{}},
      {vdisks, "Lab", Ids{}},
      {vdisks, "test01", Ids{"test01"}},
      {vdisks, "2024_06_01", Ids{"snap"}},
      {ObjectKind::Power, "Hardware", Ids{}},
      {ObjectKind::Power, "Controller Enclosure", Ids{}},
      {ObjectKind::Power, "Controller B", Ids{"ctl-b"}},
      {vdisks, "", Ids{}},
      // More than one match, and no name equal: every match.
      {vdisks, "web01", Ids{"web01", "prod-web01"}},
      {vdisks, "\\Virtual Disks\\web01", Ids{"web01"}},
      {vdisks, "c1", Ids{"container-c1", "disk-c1"}},
      {vdisks, "ACTIVE", Ids{"vd1", "test01", "disk-c1", "web01", "prod-web01"}},
      // A name equal to a cached name is that object at once, numbered duplicates included.
      {vdisks, "x", Ids{"x"}},
      {vdisks, "x{1}", Ids{"x-again"}},
      {hosts, "h1", Ids{"h1"}},
      {hosts, "\\Hosts\\web01", Ids{"host"}},
      {hosts, "web01", Ids{"host-web", "host"}},
      {hosts, "Web\\web01", Ids{"host-web"}},
      // Folders also go without their closing backslash.
      {folders, "\\Hosts\\Web", Ids{"hosts-web"}},
      {folders, "\\Hosts\\Web\\", Ids{"hosts-web"}},
      {folders, "Web", Ids{"hosts-web"}},
      {folders, "Web\\", Ids{"hosts-web"}},
      {folders, "Hosts", Ids{"hosts"}},
      {folders, "Lab\\", Ids{"hosts-lab", "vdisks-lab"}},
      {folders_below_vdisks, "Lab\\", Ids{"vdisks-lab"}},
      {folders_below_vdisks, "Web", Ids{}},
      // Each slot among the kinds it can name.
      {kEmptyContainers, "c1", Ids{"container-c1"}},
      {kEmptyContainers, "vd1", Ids{}},
      {kActiveVdisks, "c1", Ids{"disk-c1"}},
      {kActiveVdisks, "2024_06_01", Ids{}},
      {kActiveVdisks, "test01", Ids{"test01"}},
      {kPresentableVdisks, "c1", Ids{"disk-c1"}},
      {kPresentableVdisks, "2024_06_01", Ids{"snap"}},
      {kPresentableVdisks, "\\Virtual Disks\\c1", Ids{}},
      {hosts, "vd1", Ids{}},
      // LUNs by their full path only.
      {ObjectKind::Luns, "\\Hosts\\h1\\1", Ids{"lun1"}},
      {ObjectKind::Luns, "h1\\1", Ids{}},
      {ObjectKind::Luns, "1", Ids{}},
  };
  for (const RuleCase& c : cases) {
    // The typed name is put in brackets so that the empty one can still be seen in a failure
    // message.
    SCOPED_TRACE(std::string(kind_display_name(c.scope.kind)) + " [" + c.typed + "]");
    const NameMatches found = cache_match(cache(), c.scope, c.typed, true);
    std::vector<std::string> ids;
    // A unique result is given in `entry`, several in `matches`. Both are turned into a list of
    // ids so that one comparison covers every case.
    if (found.entry) {
      ids.push_back(found.entry->id);
    } else {
      for (const CacheEntry* entry : found.matches)
        ids.push_back(entry->id);
      // A single match must come back as `entry`. One lone element in `matches` would mean that
      // the lookup found the object but did not pick it, and the id comparison alone would not
      // notice.
      EXPECT_NE(1u, ids.size());
    }
    // Compares the order too: several matches are expected in the order in which they are cached.
    EXPECT_EQ(c.ids, ids);
  }
}

// A list of containers or snapshots read as such gives its members their part by kind.
TEST_F(CacheTest, MembersListedByTheirOwnKindKeepTheirPart) {
  // The path ends in "\ACTIVE" and would mean an active disk in a virtual disk list. Listed as a
  // container, the object stays a container: the empty-container slot finds it and the active-disk
  // slot does not.
  refresh(ObjectKind::Container, {{"\\Virtual Disks\\Lab\\c2\\ACTIVE", "c2"}});
  EXPECT_EQ("c2", cache_find_family(cache(), kEmptyContainers, "c2")->id);
  EXPECT_EQ(nullptr, cache_find_family(cache(), kActiveVdisks, "c2"));
  // The opposite case: directly below the root without "\ACTIVE", this path would be an empty
  // container in a virtual disk list. As a listed snapshot it can be presented and is not offered
  // as a container.
  refresh(ObjectKind::Snapshot, {{"\\Virtual Disks\\s1", "s1"}});
  EXPECT_EQ("s1", cache_find_family(cache(), kPresentableVdisks, "s1")->id);
  EXPECT_EQ(nullptr, cache_find_family(cache(), kEmptyContainers, "s1"));
}

TEST_F(LookupRuleTest, ANameOfMoreThanOneObjectIsReportedWithTheirPaths) {
  // The last argument asks for quiet, which suppresses the "not found" message. An ambiguous name
  // is still reported, since the user has to choose between the paths.
  EXPECT_EQ(nullptr, said(find_family_named(cache(), ObjectKind::Vdisks, "web01", true)).entry);
  EXPECT_EQ(
      "\nError: web01 matches more than one object:\n  \\Virtual Disks\\web01\\ACTIVE\n"
      "  \\Virtual Disks\\Prod\\web01\\ACTIVE",
      out.take());
  // Lookups in a single kind print the same report, with the full paths in cache order.
  EXPECT_EQ(nullptr, said(find_named(cache(), ObjectKind::Hosts, "web01")).entry);
  EXPECT_EQ("\nError: web01 matches more than one object:\n  \\Hosts\\Web\\web01\n  \\Hosts\\web01",
            out.take());
  // cache_find returns null for an ambiguous name as it does for an unknown one and prints
  // nothing; the message comes from the find functions that wrap the search.
  EXPECT_EQ(nullptr, cache_find(cache(), ObjectKind::Hosts, "web01"));
  EXPECT_EQ("", out.take());
}

TEST_F(CacheTest, LunsAreFoundByTheirFullPathOnly) {
  cache_add(cache(), ObjectKind::Luns, "\\Hosts\\h1\\1", "lun1");
  // Both the last component and a longer trailing part are refused, though either would find an
  // object of another kind.
  EXPECT_EQ(nullptr, cache_find(cache(), ObjectKind::Luns, "1"));
  EXPECT_EQ(nullptr, cache_find(cache(), ObjectKind::Luns, "h1\\1"));
  const CacheEntry* entry = cache_find(cache(), ObjectKind::Luns, "\\Hosts\\h1\\1");
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ("lun1", entry->id);
}

TEST_F(CacheTest, FindLooksAtOneKindAndTheFamilyFindAlsoAtCopiesOfVirtualDisks) {
  cache_add(cache(), ObjectKind::Snapshot, "\\Virtual Disks\\vd1\\snap1", "s1");
  cache_add(cache(), ObjectKind::Hosts, "h1", "h1");
  // The snapshot is found when the search for virtual disks covers the family, but not when it
  // looks at that one kind.
  EXPECT_EQ(nullptr, cache_find(cache(), ObjectKind::Vdisks, "snap1"));
  const CacheEntry* entry = cache_find_family(cache(), ObjectKind::Vdisks, "snap1");
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ("s1", entry->id);
  // Asking for another member does not open the search to everything: a host is outside the
  // family, and a search for containers does not return a snapshot.
  EXPECT_EQ(nullptr, cache_find_family(cache(), ObjectKind::Snapshot, "h1"));
  EXPECT_EQ(nullptr, cache_find_family(cache(), ObjectKind::Container, "snap1"));
}

// `message` is the text of one report. `quiet` is passed to the family search; the single-kind
// search has no such argument.
struct ReportCase {
  ObjectKind kind;
  bool quiet;
  const char* message;
};

TEST_F(CacheTest, NotFoundMessages) {
  const std::vector<ReportCase> cases = {
      {ObjectKind::Hosts, false, "\nError: nothing not found"},
      {ObjectKind::Luns, false,
       "\nError: nothing not found (for this object type, you need to specify the full path name)"},
      {ObjectKind::Hosts, true, ""},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Empties the capture, so that output left by an earlier case cannot count for this one.
    out.take();
    EXPECT_EQ(nullptr, said(find_family_named(cache(), c.kind, "nothing", c.quiet)).entry);
    // find_named reports in any case, so calling it for the quiet case would print a message where
    // none is expected.
    if (!c.quiet) {
      EXPECT_EQ(nullptr, said(find_named(cache(), c.kind, "nothing")).entry);
    }
    const std::string once(c.message);
    // A case that is not quiet runs both searches, and each prints the same message, so the text
    // is expected twice.
    EXPECT_EQ(c.quiet ? once : once + once, out.take());
  }
}

TEST_F(CacheTest, LookupListsTheKindAndReleasesTheAnswer) {
  // The name asked for is the second one, so a lookup that merely returned the first entry would
  // fail.
  answers = {object_list({{"\\Hosts\\h1", "id-1"}, {"\\Hosts\\h2", "id-2"}})};
  const CacheEntry* entry =
      said(lookup_object(access(), system(), ObjectKind::Hosts, "h2", std::string())).entry;
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ("id-2", entry->id);
  ASSERT_EQ(1u, requests.size());
  // The request asks for the server's own type name: hosts are listed as "StorageClient".
  EXPECT_NE(std::string::npos, requests[0].find("<Type xsd:type=\"string\">StorageClient</Type>"));
}

TEST_F(CacheTest, BridgeLookupReportsANameNotListedUnlessQuiet) {
  // Two answers are queued because no script run is active, so each lookup reads the list again.
  answers = {bridge_list_with_status({{"sys1", "s1"}}), bridge_list_with_status({{"sys1", "s1"}})};
  EXPECT_EQ(
      nullptr,
      said(lookup_object_bridge(access(), system(), ObjectKind::Systems, "sys2", true, std::string())).entry);
  EXPECT_EQ("", output());
  EXPECT_EQ(nullptr,
            said(lookup_object_bridge(access(), system(), ObjectKind::Systems, "sys2", false, std::string()))
                .entry);
  EXPECT_EQ("\nError: sys2 not found", output());
  // The name was not found, yet the list read for it stays cached. "sys1" appears once and
  // unnumbered, as the second list replaced the first.
  EXPECT_EQ((std::vector<std::string>{"sys1=s1"}), cached(ObjectKind::Systems));
}

TEST_F(CacheTest, FailedListLeavesTheCacheAlone) {
  // This entry shows when the old list is dropped: a refused request must leave it in place, so
  // nothing may be removed before the answer has proved to be good.
  cache_add(cache(), ObjectKind::Hosts, "h1", "1");
  answers = {"<SOAP:Envelope><SOAP:Body><NotSuccessMsg>locked</NotSuccessMsg></SOAP:Body></SOAP:Envelope>"};
  EXPECT_EQ(1, said(list_into_cache(access(), system(), ObjectKind::Hosts, std::string())).status);
  EXPECT_EQ("\nError: locked", output());
  EXPECT_EQ((std::vector<std::string>{"h1=1"}), cached(ObjectKind::Hosts));
}

using CacheDeathTest = CacheTest;

TEST_F(CacheDeathTest, EmptyNameFromTheServerEndsTheRun) {
  // The program waits for return before it exits. The prepared line answers that prompt; without
  // input the test would depend on the real standard input.
  CapturedFile input;
  input.give("\n");
  session.program.standard_input = input.get();
  answers = {object_list({{"", "id-7"}})};
  // GoogleTest runs the statement in a child process, so the exit does not end the test program,
  // and changes the statement makes to the session or the cache are not seen here. The exit code
  // must be 1.
  EXPECT_EXIT(list_into_cache(access(), system(), ObjectKind::Hosts, std::string()),
              ::testing::ExitedWithCode(1), "");
  // Read in the parent after the child has ended, so the capture has to be something both
  // processes share.
  const std::string text = output();
  const std::string head =
      "\nError: Zero length name string found in object being added\nObject being added:\n\n     ";
  // This has to be an ASSERT: the head is longer than the tail, so once it matches, the text is
  // long enough for the subtraction below not to wrap.
  ASSERT_EQ(head, text.substr(0, head.size()));
  // The entry's own address, then its (empty) link and its kind.
  const std::string tail = "  00000000   4\n><\n>id-7<\n\nPress return to exit";
  // The address changes from run to run, so its eight characters are checked by length alone,
  // between the fixed head and tail.
  EXPECT_EQ(head.size() + 8 + tail.size(), text.size());
  EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
}

// The names completion offers are those the lookups find each object by: the last component, a virtual
// disk's without "\ACTIVE", a folder's without its closing backslash; the path where that component picks
// another object or more than one; LUNs always by their path. Each slot offers only its own objects.
TEST_F(CacheTest, LookupNamesFindEachObjectOfTheScopeOnce) {
  // The snapshot's path contains "web01" as an inner component, and two disks share the component
  // "db01", so this list covers a name that merely looks ambiguous and one that is. "spare01" has
  // no "\ACTIVE" and is an empty container.
  refresh(ObjectKind::Vdisks, {{"\\Virtual Disks\\web01\\snap01", "1"},
                               {"\\Virtual Disks\\web01\\ACTIVE", "2"},
                               {"\\Virtual Disks\\Lab\\db01\\ACTIVE", "3"},
                               {"\\Virtual Disks\\Prod\\db01\\ACTIVE", "4"},
                               {"\\Virtual Disks\\spare01", "5"}});
  // "web01" is the disk's own: the snapshot stands inside its path. The two db01 share their component.
  EXPECT_EQ((std::vector<std::string>{"snap01", "web01", "\\Virtual Disks\\Lab\\db01",
                                      "\\Virtual Disks\\Prod\\db01", "spare01"}),
            lookup_names(cache(), ObjectKind::Vdisks));
  // Each slot drops what it cannot name: active disks leave out the snapshot and the container,
  // and the presentable ones leave out just the container. The order of the cache is kept.
  EXPECT_EQ((std::vector<std::string>{"web01", "\\Virtual Disks\\Lab\\db01", "\\Virtual Disks\\Prod\\db01"}),
            lookup_names(cache(), kActiveVdisks));
  EXPECT_EQ((std::vector<std::string>{"snap01", "web01", "\\Virtual Disks\\Lab\\db01",
                                      "\\Virtual Disks\\Prod\\db01"}),
            lookup_names(cache(), kPresentableVdisks));
  EXPECT_EQ((std::vector<std::string>{"spare01"}), lookup_names(cache(), kEmptyContainers));

  // The roots are folders too, and "\Virtual Disks\" is offered as "Virtual Disks", with the blank
  // kept and both backslashes removed.
  refresh(ObjectKind::Folders, {{"\\Hosts\\", "f1"}, {"\\Hosts\\Web\\", "f2"}, {"\\Virtual Disks\\", "f3"}});
  EXPECT_EQ((std::vector<std::string>{"Hosts", "Web", "Virtual Disks"}),
            lookup_names(cache(), ObjectKind::Folders));

  // The short name "1" would not find the LUN again, so the path is offered although nothing else
  // ends in "1".
  refresh(ObjectKind::Luns, {{"\\Hosts\\web01\\1", "l1"}});
  EXPECT_EQ((std::vector<std::string>{"\\Hosts\\web01\\1"}), lookup_names(cache(), ObjectKind::Luns));
  // Hosts have not been listed in this test. The names come from the cache alone, so the result is
  // empty and no request is made.
  EXPECT_TRUE(lookup_names(cache(), ObjectKind::Hosts).empty());
}

// Completion and the lookups agree: in every scope, each name offered picks one object of the scope, and
// every object of the scope is offered once.
TEST_F(LookupRuleTest, EveryNameOfferedPicksItsOwnObject) {
  // The scopes cover the plain kinds, the narrowed parts of the virtual disk family, and folders
  // below a root.
  for (const NameScope& scope :
       {NameScope(ObjectKind::Vdisks), kEmptyContainers, kActiveVdisks, kPresentableVdisks,
        NameScope(ObjectKind::Folders), NameScope(ObjectKind::Folders, VdiskMembers::Any, "\\Hosts\\"),
        NameScope(ObjectKind::Hosts), NameScope(ObjectKind::Luns), NameScope(ObjectKind::Power)}) {
    SCOPED_TRACE(std::string(kind_display_name(scope.kind)) + " " + std::string(scope.root));
    std::vector<std::string> picked;
    for (const std::string& name : lookup_names(cache(), scope)) {
      // The search gives null for an unknown name and for an ambiguous one, so an offered name
      // that fits two objects fails here too.
      const CacheEntry* entry = cache_find_family(cache(), scope, name);
      ASSERT_NE(nullptr, entry) << name;
      picked.push_back(entry->id);
    }
    // The expected ids are built without lookup_names: an entry belongs to the scope when its path
    // starts with the root and a search for its full name returns that very entry. Comparing
    // addresses instead of names makes sure that it is not another object.
    std::vector<std::string> in_scope;
    for (const CacheEntry& entry : session.object_cache) {
      const bool kind_fits =
          scope.kind == ObjectKind::Vdisks ? entry.kind == ObjectKind::Vdisks : entry.kind == scope.kind;
      if (kind_fits && entry.name.starts_with(scope.root) &&
          cache_find_family(cache(), scope, entry.name) == &entry)
        in_scope.push_back(entry.id);
    }
    // Without this check a scope that offers nothing and contains nothing would pass unnoticed.
    EXPECT_FALSE(picked.empty());
    // Equal lists mean that no object is left out, offered twice or moved out of cache order.
    EXPECT_EQ(in_scope, picked);
  }
}

// A list is held for what it was read for (the manager, or the system the list request named) until its
// kind or family is dropped; a refresh that is no list request holds nothing.
TEST_F(CacheTest, AListIsHeldForWhatItWasReadFor) {
  const SystemId selected = system();
  // refresh() fills the cache without saying which system the list came from, so the hosts are
  // cached but not held as a list that later lookups could reuse.
  refresh(ObjectKind::Hosts, {{"h", "1"}});
  EXPECT_FALSE(cache_holds_list(cache(), list_scope(session.request_target(), selected, ObjectKind::Hosts),
                                ObjectKind::Hosts));
  // One answer for each list request below, in order: containers, systems, virtual disks. An empty
  // container list is held like any other.
  answers = {bridge_list_with_status({}), bridge_list_with_status({{"sys", "sys-id"}}),
             bridge_list_with_status({{"v", "1"}})};
  ASSERT_EQ(0, said(list_into_cache_bridge(access(), selected, ObjectKind::Container, std::string())).status);
  EXPECT_TRUE(cache_holds_list(cache(), list_scope(session.request_target(), selected, ObjectKind::Container),
                               ObjectKind::Container));
  // The same kind for another system does not count as held, or its lookups would be served with
  // the wrong system's objects.
  EXPECT_FALSE(cache_holds_list(
      cache(), list_scope(session.request_target(), std::string_view("other-id"), ObjectKind::Container),
      ObjectKind::Container));
  ASSERT_EQ(0, said(list_into_cache_bridge(access(), selected, ObjectKind::Systems, std::string())).status);
  // Systems belong to the manager, so their scope ignores the selected system: the list is held
  // under any system id.
  EXPECT_TRUE(cache_holds_list(
      cache(), list_scope(session.request_target(), std::string_view("other-id"), ObjectKind::Systems),
      ObjectKind::Systems));
  // With another manager address the scope changes, and the list of systems read from the first
  // manager no longer counts.
  session.manager_address = "127.0.0.2";
  EXPECT_FALSE(cache_holds_list(cache(), list_scope(session.request_target(), selected, ObjectKind::Systems),
                                ObjectKind::Systems));

  // Virtual disks are listed with their family: the containers' list is gone.
  ASSERT_EQ(0, said(list_into_cache_bridge(access(), selected, ObjectKind::Vdisks, std::string())).status);
  EXPECT_FALSE(cache_holds_list(
      cache(), list_scope(session.request_target(), selected, ObjectKind::Container), ObjectKind::Container));
  EXPECT_TRUE(cache_holds_list(cache(), list_scope(session.request_target(), selected, ObjectKind::Vdisks),
                               ObjectKind::Vdisks));
}

// A list read outside a command's exchanges (completion's) goes into the cache as a list request puts it,
// and only when the cache takes it whole: an element without a name or an id, or with an empty name, is
// refused without a message and holds no list.
TEST_F(CacheTest, ATakenListIsHeldAndARefusedOneIsNot) {
  // The scope is a view and owns no text, so what it refers to must stay alive and unchanged for
  // the whole test.
  const std::string_view scope = list_scope(session.request_target(), system(), ObjectKind::Hosts);
  AnswerToken good;
  ASSERT_EQ(0, convert_bridge_answer(bridge_list_with_status({{"h2", "2"}, {"h2", "3"}}), good));
  // The second "h2" is no reason to refuse the list: duplicates are numbered as in a list request,
  // and the list is held for the scope.
  EXPECT_TRUE(cache_take_list(cache(), scope, ObjectKind::Hosts, ListInterface::Bridge, &good).taken());
  EXPECT_TRUE(cache_holds_list(cache(), scope, ObjectKind::Hosts));
  EXPECT_EQ((std::vector<std::string>{"h2=2", "h2{1}=3"}), cached(ObjectKind::Hosts));

  // In the first answer a good element comes before the one with the empty name, and the whole
  // list is still refused. The object in the second has a name but no id.
  const std::vector<std::pair<std::string, CacheRefresh::Outcome>> refused = {
      {bridge_list_with_status({{"h3", "4"}, {"", "5"}}), CacheRefresh::Outcome::EmptyName},
      {"<?xml version=\"1.0\"?><Envelope><Body><NsaServerOperationResponse><object><objectname>h4"
       "</objectname></object></NsaServerOperationResponse></Body></Envelope>",
       CacheRefresh::Outcome::MissingNameOrId},
  };
  for (const auto& [answer, outcome] : refused) {
    SCOPED_TRACE(answer);
    AnswerToken list;
    // The answer itself converts without error; it is the cache that refuses it, and the outcome
    // tells the caller why.
    ASSERT_EQ(0, convert_bridge_answer(answer, list));
    EXPECT_EQ(outcome,
              cache_take_list(cache(), scope, ObjectKind::Hosts, ListInterface::Bridge, &list).outcome);
    // The good list taken above was held for this same scope, so a refusal must also end that
    // hold. Otherwise later lookups would trust a list that is no longer whole.
    EXPECT_FALSE(cache_holds_list(cache(), scope, ObjectKind::Hosts));
  }
  // The reason is given in the outcome alone. In a list request the same faults print an error, or
  // end the program for an empty name.
  EXPECT_EQ("", output());
}

}  // namespace

}  // namespace tolvix
