// Captures read back as objects and compared: small step-file fixtures, each a few command lines, read with
// the command language itself, and the report an administrator reads, compared whole.

#include "capture/comparison.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "capture/comparison_json.h"
#include "capture/step_objects.h"
#include "shell/command_grammar.h"
#include "shell/json_lines.h"

namespace tolvix {
namespace {

using Lines = std::vector<std::string>;

// Applies the lines in order to one configuration, since a SET line builds on the object an
// earlier line made. A line that is not applied is reported with its text, but reading goes on, so
// the comparison that follows still shows what came of the rest.
CapturedConfiguration read_lines(const Lines& lines) {
  const StepObjectReader reader(command_grammar_root());
  CapturedConfiguration configuration;
  for (const std::string& line : lines)
    EXPECT_EQ(StepLineEffect::kApplied, reader.read_line(line, configuration)) << line;
  return configuration;
}

// The old capture comes first: an object found just in new_lines is reported as added with a plus
// sign, one found just in old_lines as removed with a minus sign.
std::string report(const Lines& old_lines, const Lines& new_lines) {
  const CapturedConfiguration old_capture = read_lines(old_lines);
  const CapturedConfiguration new_capture = read_lines(new_lines);
  return differences_text(compare_captures(old_capture, new_capture));
}

// Comparing against an empty old capture turns every object into an added one, and an added object
// is printed with all its properties. The report therefore serves as a full listing of what the
// reader made of the lines.
TEST(StepObjects, ReadsEachObjectWithItsPropertiesInFullSpelling) {
  struct Case {
    const char* title;
    Lines lines;
    std::string report;  // of the lines against an empty capture
  };
  // Rows show what the reader normalises. STOR, GROUP and SIZ come out as VDISK, DISK_GROUP and
  // SIZE, and WAIT_FOR_COMPLETION leaves no property. An adapter added twice is listed once, and
  // SUSPEND after NOSUSPEND replaces it. LUN 3 of host \Hosts\db01 is named \Hosts\db01\3, so its
  // host is part of the name and not a property. Once the default disk group is renamed to Main,
  // later SET lines reach the same object by that name.
  const Case cases[] = {
      {"keywords and choices abbreviated, hidden synonyms, the creation mode left out",
       {R"(ADD STOR "\Virtual Disks\a" GROUP="\Disk Groups\g" SIZ=10 REDUN=VRAID1 WRITEC=WRITET MIRRORC=NOT )"
        R"(NOREAD NOWRITE_P NOPREF WAIT_FOR_COMPLETION COMMENT="Two words")"},
       "+ VDISK \"\\Virtual Disks\\a\" DISK_GROUP=\"\\Disk Groups\\g\" SIZE=10 REDUNDANCY=VRAID1 "
       "WRITECACHE=WRITETHROUGH MIRRORCACHE=NOTMIRRORED NOREAD_CACHE NOWRITE_PROTECT NOPREFERRED_PATH "
       "COMMENT=\"Two words\"\n"
       "1 added, 0 removed, 0 changed\n"},
      {"the hidden cache pair stands for both its settings",
       {R"(ADD VDISK "\Virtual Disks\a" NOMIRRORED_WRITEBACK)"},
       "+ VDISK \"\\Virtual Disks\\a\" WRITECACHE=WRITEBACK MIRRORCACHE=NOTMIRRORED\n"
       "1 added, 0 removed, 0 changed\n"},
      {"a host's adapters are one set, the first on ADD HOST and the others added to it",
       {R"(ADD HOST "\Hosts\db01" IP=10.0.0.11 OPERATING_SYSTEM=CUSTOM=00000000-0000000F WORLD_WIDE_NAME=5000-1FE1-0015-0A60)",
        R"(SET HOST "\Hosts\db01" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A61)",
        R"(SET HOST "\Hosts\db01" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A61)"},
       "+ HOST \"\\Hosts\\db01\" IP=10.0.0.11 OPERATING_SYSTEM=CUSTOM=00000000-0000000F "
       "WORLD_WIDE_NAME=5000-1FE1-0015-0A60 WORLD_WIDE_NAME=5000-1FE1-0015-0A61\n"
       "1 added, 0 removed, 0 changed\n"},
      {"the default disk group is started by its SET lines and takes the name one gives it",
       {R"(SET DISK_GROUP "\Disk Groups\Default Disk Group" NAME="Main")",
        R"(SET DISK_GROUP "\Disk Groups\Main" OCCUPANCY_ALARM=90)",
        R"(SET DISK_GROUP "\Disk Groups\Main" COMMENT="Primary pool")"},
       "+ DISK_GROUP \"\\Disk Groups\\Main\" OCCUPANCY_ALARM=90 COMMENT=\"Primary pool\"\n"
       "1 added, 0 removed, 0 changed\n"},
      {"a LUN is its host's, by number",
       {R"(ADD LUN 3 VDISK="\Virtual Disks\a\ACTIVE" HOST="\Hosts\db01")"},
       "+ LUN \"\\Hosts\\db01\\3\" VDISK=\"\\Virtual Disks\\a\\ACTIVE\"\n"
       "1 added, 0 removed, 0 changed\n"},
      {"a container's comment comes on a SET VDISK line",
       {R"(ADD CONTAINER "\Virtual Disks\c" DISK_GROUP="\Disk Groups\g" SIZE=10 REDUNDANCY=VRAID5)",
        R"(SET VDISK "\Virtual Disks\c" COMMENT="For clones")"},
       "+ CONTAINER \"\\Virtual Disks\\c\" DISK_GROUP=\"\\Disk Groups\\g\" SIZE=10 REDUNDANCY=VRAID5 "
       "COMMENT=\"For clones\"\n"
       "1 added, 0 removed, 0 changed\n"},
      {"a DR group's members are a set, each with the settings of its copy; its NO forms are one property",
       {R"(ADD DR_GROUP "\Data Replication\d" DESTINATION_SYSTEM="Porto" VDISK="\Virtual Disks\a\ACTIVE" )"
        R"(DESTINATION_VDISK_NAME="\Virtual Disks\a\ACTIVE" TARGETREDUNDANCY=VRAID5)",
        R"(SET DR_GROUP "\Data Replication\d" ADD_VDISK="\Virtual Disks\b\ACTIVE")",
        R"(SET DR_GROUP "\Data Replication\d" NOSUSPEND)", R"(SET DR_GROUP "\Data Replication\d" SUSPEND)"},
       "+ DR_GROUP \"\\Data Replication\\d\" VDISK=\"\\Virtual Disks\\a\\ACTIVE\" "
       "DESTINATION_VDISK_NAME=\"\\Virtual Disks\\a\\ACTIVE\" TARGETREDUNDANCY=VRAID5 "
       "VDISK=\"\\Virtual Disks\\b\\ACTIVE\" DESTINATION_SYSTEM=\"Porto\" SUSPEND\n"
       "1 added, 0 removed, 0 changed\n"},
      {"an adapter or a member taken away again, and an object renamed, are what is left",
       {R"(ADD HOST "\Hosts\h" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A60)",
        R"(SET HOST "\Hosts\h" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A61)",
        R"(SET HOST "\Hosts\h" DELETE_WORLD_WIDE_NAME=5000-1FE1-0015-0A60)",
        R"(SET HOST "\Hosts\h" NAME="g")",
        R"(ADD DR_GROUP "\Data Replication\d" VDISK="\Virtual Disks\a\ACTIVE" TARGETREDUNDANCY=VRAID5)",
        R"(SET DR_GROUP "\Data Replication\d" ADD_VDISK="\Virtual Disks\b\ACTIVE")",
        R"(SET DR_GROUP "\Data Replication\d" DELETE_VDISK="\Virtual Disks\a\ACTIVE")"},
       "+ HOST \"\\Hosts\\g\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A61\n"
       "+ DR_GROUP \"\\Data Replication\\d\" VDISK=\"\\Virtual Disks\\b\\ACTIVE\"\n"
       "2 added, 0 removed, 0 changed\n"},
      {"the system by its name",
       {R"(ADD CELL "Lisbon" DEVICE_COUNT=16 SPARE_POLICY=SINGLE)"},
       "+ SYSTEM \"Lisbon\" DEVICE_COUNT=16 SPARE_POLICY=SINGLE\n"
       "1 added, 0 removed, 0 changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The old side has no lines, so nothing can be reported as removed or changed and each summary
    // reads 0 removed, 0 changed.
    const std::string text = report({}, c.lines);
    EXPECT_EQ(c.report, text);
  }
}

// The reader tells three outcomes apart from an applied line, and none of them may leave an object
// behind, not even half made.
TEST(StepObjects, LinesThatCreateNoObjectOrThatNoCaptureWritesAreTold) {
  struct Case {
    const char* line;
    StepLineEffect effect;
  };
  // Selecting a system and setting options are understood but describe no object. Deleting,
  // listing, adding a snapshot, turning a disk into a container and adding disks to a group are
  // readable commands that the reader does not follow. SIZE= without a value cannot be read at
  // all. The disk group row matters because other SET DISK_GROUP lines do start an object, while
  // ADD=4 must not.
  const Case cases[] = {
      {R"(SELECT SYSTEM "Lisbon")", StepLineEffect::kNoObject},
      {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", StepLineEffect::kNoObject},
      {R"(DELETE VDISK "\Virtual Disks\a")", StepLineEffect::kNotFollowed},
      {"LS VDISK", StepLineEffect::kNotFollowed},
      {R"(ADD SNAPSHOT "\Virtual Disks\s" VDISK="\Virtual Disks\a")", StepLineEffect::kNotFollowed},
      {R"(SET VDISK "\Virtual Disks\a" CHANGE_INTO_CONTAINER)", StepLineEffect::kNotFollowed},
      {R"(SET DISK_GROUP "\Disk Groups\g" ADD=4)", StepLineEffect::kNotFollowed},
      {R"(ADD VDISK "\Virtual Disks\a" SIZE=)", StepLineEffect::kUnreadable},
  };
  const StepObjectReader reader(command_grammar_root());
  for (const Case& c : cases) {
    // A new configuration for each line, so that the emptiness check speaks of this line alone and
    // not of what an earlier row left.
    CapturedConfiguration configuration;
    EXPECT_EQ(c.effect, reader.read_line(c.line, configuration)) << c.line;
    EXPECT_TRUE(configuration.objects().empty()) << c.line;
  }
}

TEST(CaptureComparison, ReportsWhatDiffersAndNothingOfHowItIsWritten) {
  // Shared by two rows: adapter 0A60 comes on the ADD line and 0A61 on the SET line. The first row
  // compares it with the same two adapters in the opposite order, the third with a host that has
  // 0A62 in place of 0A61.
  const Lines host = {R"(ADD HOST "\Hosts\db01" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A60)",
                      R"(SET HOST "\Hosts\db01" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A61)"};
  struct Case {
    const char* title;
    Lines old_lines;
    Lines new_lines;
    std::string report;
  };
  // A changed object lists just the properties that differ, so NOWRITE_PROTECT on both sides is
  // not printed. Objects are matched by kind and name: LUN 1 moved from h1 to h2 is one removed
  // and one added, while LUN 2 with another disk is changed. In the ordering row d and y are
  // added, f, b, c and x removed and a changed, which gives 2, 4 and 1. A DR member is compared
  // together with its copy's settings, so going from VRAID1 to VRAID5 shows as one member in and
  // one out.
  const Case cases[] = {
      {"the order of lines and of adapters, abbreviations and the creation mode do not count",
       {R"(ADD VDISK "\Virtual Disks\a" SIZE=10 READ_CACHE WAIT_FOR_COMPLETION)", host[0], host[1]},
       {R"(ADD HOST "\Hosts\db01" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A61)",
        R"(SET HOST "\Hosts\db01" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A60)",
        R"(ADD VD "\Virtual Disks\a" READ SI=10 NOWAIT_FOR_COMPLETION)"},
       "No differences\n"},
      {"a keyword and its NO form are one property valued by the keyword written",
       {R"(ADD VDISK "\Virtual Disks\a" READ_CACHE PREFERRED_PATH=PATH_A_BOTH NOWRITE_PROTECT)"},
       {R"(ADD VDISK "\Virtual Disks\a" NOREAD_CACHE NOPREFERRED_PATH NOWRITE_PROTECT)"},
       "~ VDISK \"\\Virtual Disks\\a\"\n"
       "    READ_CACHE: READ_CACHE -> NOREAD_CACHE\n"
       "    PREFERRED_PATH: PATH_A_BOTH -> NOPREFERRED_PATH\n"
       "0 added, 0 removed, 1 changed\n"},
      {"an adapter added and one removed; a property only one side has",
       host,
       {R"(ADD HOST "\Hosts\db01" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A60 COMMENT="New")",
        R"(SET HOST "\Hosts\db01" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A62)"},
       "~ HOST \"\\Hosts\\db01\"\n"
       "    WORLD_WIDE_NAME: + 5000-1FE1-0015-0A62\n"
       "    WORLD_WIDE_NAME: - 5000-1FE1-0015-0A61\n"
       "    COMMENT: + \"New\"\n"
       "0 added, 0 removed, 1 changed\n"},
      {"a LUN of another host is another LUN; another disk behind the same LUN is a change",
       {R"(ADD LUN 1 VDISK="\Virtual Disks\a\ACTIVE" HOST="\Hosts\h1")",
        R"(ADD LUN 2 VDISK="\Virtual Disks\a\ACTIVE" HOST="\Hosts\h1")"},
       {R"(ADD LUN 1 HOST="\Hosts\h2" VDISK="\Virtual Disks\a\ACTIVE")",
        R"(ADD LUN 2 VDISK="\Virtual Disks\b\ACTIVE" HOST="\Hosts\h1")"},
       "+ LUN \"\\Hosts\\h2\\1\" VDISK=\"\\Virtual Disks\\a\\ACTIVE\"\n"
       "~ LUN \"\\Hosts\\h1\\2\"\n"
       "    VDISK: \"\\Virtual Disks\\a\\ACTIVE\" -> \"\\Virtual Disks\\b\\ACTIVE\"\n"
       "- LUN \"\\Hosts\\h1\\1\"\n"
       "1 added, 1 removed, 1 changed\n"},
      {"by kind; within a kind the new capture's objects in its order, then the removed ones in the old "
       "order",
       {R"(ADD HOST "\Hosts\a" OPERATING_SYSTEM=LINUX)", R"(ADD HOST "\Hosts\b" OPERATING_SYSTEM=LINUX)",
        R"(ADD HOST "\Hosts\c" OPERATING_SYSTEM=LINUX)", R"(ADD VDISK "\Virtual Disks\x" SIZE=1)",
        R"(ADD FOLDER "\Hosts\f")"},
       {R"(ADD VDISK "\Virtual Disks\y" SIZE=1)", R"(ADD HOST "\Hosts\d" OPERATING_SYSTEM=LINUX)",
        R"(ADD HOST "\Hosts\a" OPERATING_SYSTEM=WINDOWS)"},
       "- FOLDER \"\\Hosts\\f\"\n"
       "+ HOST \"\\Hosts\\d\" OPERATING_SYSTEM=LINUX\n"
       "~ HOST \"\\Hosts\\a\"\n"
       "    OPERATING_SYSTEM: LINUX -> WINDOWS\n"
       "- HOST \"\\Hosts\\b\"\n"
       "- HOST \"\\Hosts\\c\"\n"
       "+ VDISK \"\\Virtual Disks\\y\" SIZE=1\n"
       "- VDISK \"\\Virtual Disks\\x\"\n"
       "2 added, 4 removed, 1 changed\n"},
      {"a DR member whose copy's settings changed is the old member removed and the new one added",
       {R"(ADD DR_GROUP "\Data Replication\d" VDISK="\Virtual Disks\a\ACTIVE" TARGETREDUNDANCY=VRAID1)"},
       {R"(ADD DR_GROUP "\Data Replication\d" VDISK="\Virtual Disks\a\ACTIVE" TARGETREDUNDANCY=VRAID5)"},
       "~ DR_GROUP \"\\Data Replication\\d\"\n"
       "    VDISK: + \"\\Virtual Disks\\a\\ACTIVE\" TARGETREDUNDANCY=VRAID5\n"
       "    VDISK: - \"\\Virtual Disks\\a\\ACTIVE\" TARGETREDUNDANCY=VRAID1\n"
       "0 added, 0 removed, 1 changed\n"},
      {"a virtual disk and a container of one name are two objects",
       {R"(ADD VDISK "\Virtual Disks\a" SIZE=1)"},
       {R"(ADD CONTAINER "\Virtual Disks\a" SIZE=1)"},
       "- VDISK \"\\Virtual Disks\\a\"\n"
       "+ CONTAINER \"\\Virtual Disks\\a\" SIZE=1\n"
       "1 added, 1 removed, 0 changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The whole text is compared, so the order of kinds, objects and properties and the summary
    // line are fixed along with the differences themselves.
    EXPECT_EQ(c.report, report(c.old_lines, c.new_lines));
  }
}

/// An object as the reader makes it, for texts no step file line can hold (the command language reads
/// only ASCII).
CapturedObject object(CapturedKind kind, std::string name, std::vector<CapturedProperty> properties) {
  return {kind, std::move(name), std::move(properties)};
}

// A property with a single value: the set flag is false and the member list stays empty. The
// quoted flag belongs to the step file spelling; the JSON form below carries the bare text either
// way.
CapturedProperty scalar(std::string keyword, std::string text, bool quoted = false) {
  return {std::move(keyword), false, {std::move(text), quoted, false}, {}};
}

// A property that is a set: the flag is true, the single value stays empty and each text becomes
// one unquoted member, in the order given.
CapturedProperty set(std::string keyword, std::vector<std::string> members) {
  CapturedProperty property{std::move(keyword), true, {}, {}};
  for (std::string& member : members)
    property.members.push_back({std::move(member), false, false});
  return property;
}

// The two captures are built by hand because the test needs bytes above ASCII. Between them they
// hold one added host, one removed LUN, one changed set and two changed single values, so each
// part of the JSON form has something to carry.
TEST(CaptureComparison, JsonFormCarriesTheSameChangesAndNamesTextsTakenAsLatin1) {
  using K = CapturedKind;
  // The comment ends in the bytes c3 a9, which is e with an acute accent in valid UTF-8. The LUN
  // exists on this side alone and must come out as removed.
  const CapturedConfiguration old_capture{{
      object(K::kHost, "\\Hosts\\db01",
             {scalar("OPERATING_SYSTEM", "LINUX"), set("WORLD_WIDE_NAME", {"5000-1FE1-0015-0A60"})}),
      object(K::kVdisk, "\\Virtual Disks\\a", {scalar("SIZE", "10"), scalar("COMMENT", "caf\xc3\xa9", true)}),
      object(K::kLun, "\\Hosts\\db01\\9", {scalar("VDISK", "\\Virtual Disks\\a\\ACTIVE", true)}),
  }};
  // Here the same letter is the single byte e9, in the host name and in the comment. That is not
  // valid UTF-8, so both texts are taken as Latin-1 and written to the JSON as c3 a9.
  const CapturedConfiguration new_capture{{
      object(K::kHost, "\\Hosts\\db01",
             {scalar("OPERATING_SYSTEM", "LINUX"), set("WORLD_WIDE_NAME", {"5000-1FE1-0015-0A62"})}),
      object(K::kHost, "\\Hosts\\web\xe9",
             {scalar("OPERATING_SYSTEM", "LINUX"), set("WORLD_WIDE_NAME", {"5000-1FE1-0015-0A70"})}),
      object(K::kVdisk, "\\Virtual Disks\\a", {scalar("SIZE", "20"), scalar("COMMENT", "caf\xe9", true)}),
  }};
  const std::string json = json_line(differences_result(compare_captures(old_capture, new_capture)));
  // Both comments read the same once converted, yet they are listed as a change, because their
  // captured bytes differ. The latin1 list gives the path of each converted text: the disk is
  // changed[1], as host db01 comes before it. A removed object carries its kind and name without
  // properties, and the equal OPERATING_SYSTEM is left out. The accented bytes stand in ordinary
  // literals between the raw ones, since a raw literal would keep the escape as plain characters.
  EXPECT_EQ(R"({"added":[{"kind":"HOST","name":"\\Hosts\\web)"
            "\xc3\xa9"
            R"(","properties":{"OPERATING_SYSTEM":"LINUX","WORLD_WIDE_NAME":["5000-1FE1-0015-0A70"]}}],)"
            R"("removed":[{"kind":"LUN","name":"\\Hosts\\db01\\9"}],)"
            R"("changed":[{"kind":"HOST","name":"\\Hosts\\db01","properties":{"WORLD_WIDE_NAME":)"
            R"({"added":["5000-1FE1-0015-0A62"],"removed":["5000-1FE1-0015-0A60"]}}},)"
            R"({"kind":"VDISK","name":"\\Virtual Disks\\a","properties":{"SIZE":{"old":"10","new":"20"},)"
            R"("COMMENT":{"old":"caf)"
            "\xc3\xa9"
            R"(","new":"caf)"
            "\xc3\xa9"
            R"("}}}],"latin1":["added[0].name","changed[1].properties.COMMENT.new"]})"
            "\n",
            json);
  // An independent parser has to accept the line too, which also covers the encoding, as raw
  // Latin-1 bytes would be refused; the closing newline is mere white space to it.
  EXPECT_TRUE(nlohmann::json::accept(json));
  // A text that is valid UTF-8 is no Latin-1 member, and a property only one side has is null on the other.
  const std::string no_comment = json_line(differences_result(compare_captures(
      CapturedConfiguration{{object(K::kVdisk, "\\Virtual Disks\\a", {})}},
      CapturedConfiguration{
          {object(K::kVdisk, "\\Virtual Disks\\a", {scalar("COMMENT", "caf\xc3\xa9", true)})}})));
  // The disk is on both sides, so the new comment makes it changed and not added.
  EXPECT_EQ(R"({"added":[],"removed":[],"changed":[{"kind":"VDISK","name":"\\Virtual Disks\\a","properties":)"
            R"({"COMMENT":{"old":null,"new":"caf)"
            "\xc3\xa9"
            R"("}}}],"latin1":[]})"
            "\n",
            no_comment);
}

}  // namespace
}  // namespace tolvix
