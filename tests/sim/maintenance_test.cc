// Maintenance: the library's fixed requests, locate, rediscovery, FIND, controllers.
#include <gtest/gtest.h>

#include "lab.h"

namespace simtest {
namespace {

// Moves on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// Takes the first element of that name and cuts at the next "</", whichever tag that closes, so it
// suits elements that hold only text. The 2 added to the tag's length stands for its angle
// brackets. The "<missing>" result keeps an absent element apart from an empty one.
std::string between(const std::string& text, const std::string& tag) {
  std::size_t open = text.find("<" + tag + ">");
  if (open == std::string::npos) return "<missing>";
  std::size_t start = open + tag.size() + 2;
  return text.substr(start, text.find("</", start) - start);
}

TEST(Library, VersionAnswerCarriesVersionAndBuild) {
  Lab lab;
  std::string answer = lab.ask(library_request("3.00", "<getsysteminfo/>"));
  EXPECT_EQ("4.1.0", between(answer, "emversion"));
  EXPECT_EQ("4.1.0.112", between(answer, "embuild"));
}

TEST(Library, DiskListGivesIdNameAndHexIdOfEachDiskInOrder) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  std::string answer =
      lab.ask(library_request("3.00", "<getobjectlist><scellid>" + lisbon +
                                          "</scellid><objecttype>disk</objecttype></getobjectlist>"));
  // The count is checked first because the loop below looks for exactly 28 entries.
  EXPECT_EQ(28u, count(answer, "<objectid>"));
  std::size_t at = 0;
  std::string previous;
  for (int i = 0; i < 28; ++i) {
    at = answer.find("<objectid>", at);
    std::size_t name = answer.find("<objectname>", at);
    std::size_t hex = answer.find("<objecthexuid>", at);
    // The three tags must come as id, name, hex id, and the hex id must come before the next
    // entry's id. After the last entry that search gives npos, the largest size_t, so the
    // comparison still holds.
    ASSERT_LT(name, hex);
    ASSERT_LT(hex, answer.find("<objectid>", at + 1));
    std::string this_name = between(answer.substr(name), "objectname");
    // Strictly less, so two disks of one name would fail as well. The first name is compared with
    // "", which means it cannot be empty.
    EXPECT_LT(previous, this_name);
    previous = this_name;
    // Steps past the start of this tag; otherwise the next search would find the same entry again.
    ++at;
  }
}

TEST(Library, DiskExerciseStartsStopsAndReports) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  std::string scell = "<scellid>" + lisbon + "</scellid>";
  std::string disks = lab.ask(
      library_request("3.00", "<getobjectlist>" + scell + "<objecttype>disk</objecttype></getobjectlist>"));
  // The first objectid in the list, so the first objectname read further down belongs to the same
  // disk.
  std::string first = between(disks, "objectid");
  std::string summary =
      lab.ask(library_request("3.2", "<diskexercisesummary>" + scell + "</diskexercisesummary>"));
  EXPECT_NE(std::string::npos, between(summary, "diskexercisesummary").find("No disk exercise"));
  std::string started = lab.ask(library_request(
      "3.2", "<startdiskexercise>" + scell + "<diskid>" + first + "</diskid></startdiskexercise>"));
  EXPECT_NE(std::string::npos, started.find("<statuscode>0"));
  // A refusal holds no success status anywhere. The library prints the first two descriptions joined by a
  // blank: the envelope's word on the request, then the operation's own text, each said once.
  std::string refused = lab.ask(library_request(
      "3.2", "<startdiskexercise>" + scell + "<diskid>" + first + "</diskid></startdiskexercise>"));
  EXPECT_EQ(std::string::npos, refused.find("<statuscode>0"));
  EXPECT_EQ(2u, count(refused, "<statusdescription>"));
  // One past the '<' of the first description, so that tag no longer matches in the substring and
  // between finds the second one.
  const std::size_t second = refused.find("<statusdescription>") + 1;
  EXPECT_EQ(
      "Operation failed A disk exercise is already running on this storage system",
      between(refused, "statusdescription") + " " + between(refused.substr(second), "statusdescription"));
  summary = lab.ask(library_request("3.2", "<diskexercisesummary>" + scell + "</diskexercisesummary>"));
  std::string text = between(summary, "diskexercisesummary");
  EXPECT_NE(std::string::npos, text.find("running"));
  EXPECT_NE(std::string::npos, text.find(between(disks, "objectname")));
  EXPECT_NE(std::string::npos,
            lab.ask(library_request("3.2", "<stopdiskexercise>" + scell + "</stopdiskexercise>"))
                .find("<statuscode>0"));
  // The stop just before ended the exercise, so a second stop has nothing to end and must be
  // refused.
  EXPECT_EQ(std::string::npos,
            lab.ask(library_request("3.2", "<stopdiskexercise>" + scell + "</stopdiskexercise>"))
                .find("<statuscode>0"));
  // Sent after the exercise has stopped, so the refusal comes from the unknown disk id and not
  // from an exercise that is already running.
  std::string unknown = lab.ask(library_request(
      "3.2", "<startdiskexercise>" + scell + "<diskid>4B0810FFFF</diskid></startdiskexercise>"));
  EXPECT_EQ(std::string::npos, unknown.find("<statuscode>0"));
}

TEST(Maintenance, LocateAndRediscoveryKeepTheirState) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  BridgeAnswer disks = lab.list("Lisbon", "disk");
  std::string disk = disks.value(0, "objectid").value();
  // Sends the value as given, so the same helper covers the two accepted words and the refused
  // one.
  auto locate = [&](const char* value) {
    return lab.bridge(
        bridge_request("4.00", "setproperties",
                       {{"locate", value}, {"scellid", lisbon}, {"objectid", disk}, {"objecttype", "disk"}}));
  };
  EXPECT_EQ("0", locate("on").status);
  EXPECT_EQ("on", lab.properties("Lisbon", "disk", disk).value(0, "locate"));
  EXPECT_EQ("0", locate("off").status);
  EXPECT_EQ("off", lab.properties("Lisbon", "disk", disk).value(0, "locate"));
  EXPECT_NE("0", locate("blink").status);
  EXPECT_EQ("0",
            lab.bridge(bridge_request("4.00", "discoverstoragecell", {{"scellid", kAllSystems}})).status);
  EXPECT_EQ("0", lab.bridge(bridge_request("4.00", "discoverstoragecell", {{"scellid", lisbon}})).status);
  // One rediscovery addressed to all systems and one addressed to Lisbon make 2, so the request
  // for all must reach Lisbon as well. The refused request is sent only after this reading.
  EXPECT_EQ("2", lab.properties("Lisbon", "storagecell", lisbon).value(0, "rediscoveries"));
  EXPECT_NE("0", lab.bridge(bridge_request("4.00", "discoverstoragecell", {{"scellid", "12"}})).status);
}

TEST(Maintenance, FindSearchesEverySystem) {
  Lab lab;
  // One search: the kind, the name of the search parameter, the value looked for and the number of
  // objects expected back.
  struct Case {
    const char* type;
    const char* parameter;
    const char* value;
    std::size_t found;
  };
  // The values mix upper and lower case, and the first has no dashes, so a match must not depend
  // on either. A search without a match is still a success: status 0 with no objects.
  const Case cases[] = {
      {"storagecell", "findnodewwname", "50001fe15000b200", 1},
      {"storagecell", "findnodewwname", "5000-1FE1-5000-C300", 1},
      {"storagecell", "findnodewwname", "5000-0000-0000-0000", 0},
      {"host", "findfcadapterportwwn", "5000-1fe1-0016-0a71", 1},
      {"virtualdisk", "findlunwwid", "6005-08B4-0000-0000-0000-0000-0000-0100", 1},
      {"virtualdisk", "findlunwwid", "no such name", 0},
  };
  for (const Case& c : cases) {
    BridgeAnswer found =
        lab.bridge(bridge_request("4.00", "findobject", {{"objecttype", c.type}, {c.parameter, c.value}}));
    EXPECT_EQ("0", found.status) << c.value;
    EXPECT_EQ(c.found, found.objects.size()) << c.value;
  }
  // The request names no system, so scellname in the answer is what tells the caller where the
  // host lives.
  BridgeAnswer host = lab.bridge(bridge_request(
      "4.00", "findobject", {{"objecttype", "host"}, {"findfcadapterportwwn", "5000-1FE1-0016-0A71"}}));
  EXPECT_EQ("\\Hosts\\dr01", host.value(0, "objectname"));
  EXPECT_EQ("Porto", host.value(0, "scellname"));
}

TEST(Maintenance, ChangesLeaveManagementEvents) {
  Lab lab;
  std::string lisbon = lab.system_id("Lisbon");
  // Asks anew at each call, so the lists before and after the changes can be compared.
  auto events = [&] {
    return lab.table(object_request("Get", "ManagementEvents", {{"ID", ""}, {"ElementID", lisbon}}));
  };
  std::size_t before = events().objects.size();
  ASSERT_EQ("", lab.change("Create", "Storage", {{"Name", "logged"}, {"Size", "1"}}));
  // The name is now taken, so the same request fails. The list is read after both attempts, which
  // is why exactly one more event proves that the refusal added none.
  EXPECT_NE("", lab.change("Create", "Storage", {{"Name", "logged"}, {"Size", "1"}}))
      << "a refusal leaves no event";
  TableAnswer after = events();
  ASSERT_EQ(before + 1, after.objects.size());
  // The newest event is the last in the list, and field 1 of a list entry is its ID.
  TableAnswer event = lab.table(object_request(
      "Get", "ManagementEvents", {{"ID", after.objects.back()[1].value}, {"ElementID", lisbon}}));
  EXPECT_EQ("Create Storage logged completed", event.field("Description"));
  // With value_or a missing time gives length 0 and a plain test failure instead of an exception.
  EXPECT_EQ(24u, event.field("Event_time").value_or("").size());
}

TEST(Maintenance, RestartShutdownAndHardwareNames) {
  Lab lab;
  BridgeAnswer controllers = lab.list("Lisbon", "controller");
  std::string a = controllers.value(0, "objectid").value();
  std::string b = controllers.value(1, "objectid").value();
  // Restart NO leaves the controller shut down, and the other controller must stay good. The later
  // request with Restart YES brings it back.
  ASSERT_EQ("", lab.change("Set", "Power", {{"ID", a}, {"Restart", "NO"}}));
  EXPECT_EQ("shutdown", lab.properties("Lisbon", "controller", a).value(0, "operationalstate"));
  EXPECT_EQ("good", lab.properties("Lisbon", "controller", b).value(0, "operationalstate"));
  ASSERT_EQ("", lab.change("Set", "Power", {{"ID", a}, {"Coupled", "YES"}, {"Restart", "YES"}}));
  EXPECT_EQ("good", lab.properties("Lisbon", "controller", a).value(0, "operationalstate"));
  // Only a refusal is expected here: a word other than YES or NO must not pass as either.
  EXPECT_NE("", lab.change("Set", "Power", {{"ID", a}, {"Restart", "MAYBE"}}));
  // Name replaces just the last part of the path; the enclosure part in front stays, as the list
  // below shows.
  ASSERT_EQ("", lab.change("Set", "monitor", {{"ID", b}, {"Name", "Right"}}));
  EXPECT_EQ("\\Hardware\\Controller Enclosure\\Right",
            lab.list("Lisbon", "controller").value(1, "objectname"));
  std::string shelf = lab.list("Lisbon", "diskshelf").value(0, "objectid").value();
  EXPECT_EQ("", lab.change("Set", "monitor", {{"ID", shelf}, {"comments", "front"}}));
  // A shelf takes a comment but no new name, while the cabinet below does take a name.
  EXPECT_NE("", lab.change("Set", "monitor", {{"ID", shelf}, {"Name", "x"}}));
  std::string cabinet = lab.list("Lisbon", "cabinet").value(0, "objectid").value();
  EXPECT_EQ("", lab.change("Set", "monitor", {{"ID", cabinet}, {"Name", "Rack A"}}));
}

}  // namespace
}  // namespace simtest
