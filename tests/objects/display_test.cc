// The object display: the two-column property listing with nesting, member headings and wrapping,
// the lists behind LS and SHOW, and the bridge answers printed by LS with a name or FULL and by FIND.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "objects/display.h"
#include "objects/lookup.h"
#include "objects/objects_test_support.h"
#include "session/command_values.h"
#include "session/session.h"

namespace tolvix {

namespace {

using namespace objects_test;

using test_support::bridge_answer;

/// One object of a version 4.00 list.
std::string bridge_object(const std::string& name, const std::string& id) {
  // The id goes before the name, and the tests that print such an object expect its fields in this
  // order.
  return test_support::bridge_object({{"objectid", id}, {"objectname", name}});
}

/// A display line: the name right-aligned in `column` characters, " : " and the value.
std::string field(size_t column, const std::string& name, const std::string& value) {
  // `column` must be at least as long as the name: the subtraction is unsigned, so a 27-character
  // name in a 26-character column would wrap round to a huge count instead of giving no padding.
  // For column 26 and "Name" it gives 26 - 4 = 22 blanks.
  return "\n" + std::string(column - name.size(), ' ') + name + " : " + value;
}

// Tests of the printers feed them tokens or values directly. Tests of the commands queue server
// replies in `answers`, run the command, and compare output() and sometimes `requests`.
class DisplayTest : public ScriptedSessionTest {
 protected:
  /// Prints the token list read from an object-interface answer.
  std::string print(const std::string& answer, uint32_t width = 80) {
    // The width stays in the session after the call, so each print() sets it anew; a caller that
    // gives none gets 80 again.
    session.program.display_width = width;
    AnswerToken root;
    std::string message;
    // Parsing and printing share the same list label, which carries the text of a LabelName
    // element to the heading that uses it.
    EXPECT_EQ(0, parse_soap_answer(answer, ctx.area().list_label, root, message));
    // The root is printed at depth 0, so its own fields stand in the unshifted name column.
    print_tokens(ctx.out(), display(), &root, 0, ctx.area().list_label);
    // Taking the text also empties the capture, so a test can call print() repeatedly and compare
    // each result by itself.
    return output();
  }

  /// What was printed since the last call.
  std::string output() { return out.take(); }
};

// The lengths are chosen at the edges of the name column: 26 characters just fit at width 80, 27
// are one too many, and 51 are one more than the cap of 50 on wide displays. Changing a name's
// length changes which layout it tests.
const std::string kName27 = "Abcdefghijklmnopqrstuvwxyz1";
const std::string kName26 = "Abcdefghijklmnopqrstuvwxyz";
const std::string kName51 = "Abcdefghijklmnopqrstuvwxyz_abcdefghijklmnopqrstuvwx";

// One answer printed at one width. `name` is the trace text that tells the cases apart when one
// fails.
struct ColumnCase {
  const char* name;
  uint32_t width;
  std::string answer;
  std::string printed;
};

TEST_F(DisplayTest, NameColumnAndValueColumnFollowTheDisplayWidth) {
  // The name column is a third of the width, rounded down and capped at 50: 80 gives 26, 20 gives
  // 6, and 300 would give 100 but stops at 50. The value starts three characters later, after " :
  // ", hence 29 and 53. Each nesting level adds two columns after the cap is applied, so 300 at
  // depth 1 gives 52. A name longer than its column moves the value to the next line, still at the
  // value column.
  const std::vector<ColumnCase> cases = {
      {"width 80: names right-aligned in 26 columns", 80,
       "<Name>sys1</Name><" + kName26 + ">v</" + kName26 + ">",
       field(26, "Name", "sys1") + field(26, kName26, "v")},
      {"width 80: a longer name stands on its own line, the value at column 29", 80,
       "<" + kName27 + ">v</" + kName27 + ">", "\n" + kName27 + " :\n" + std::string(29, ' ') + "v"},
      {"width 300: the caps of 50 and 53", 300, "<Name>sys1</Name><" + kName51 + ">v</" + kName51 + ">",
       field(50, "Name", "sys1") + "\n" + kName51 + " :\n" + std::string(53, ' ') + "v"},
      {"width 300, depth 1: 52 and 55", 300,
       "<ArrayOfString xsd:type=\"u:string[1,1]\"><Name>m</Name></ArrayOfString>",
       "\n  Member [0]:" + field(52, "Name", "m")},
      {"width 20: a third of the width", 20, "<Name>x</Name>", field(6, "Name", "x")},
      {"an empty element prints an empty value", 80, "<Comments/>", field(26, "Comments", "")},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.printed, print(c.answer, c.width));
  }
}

TEST_F(DisplayTest, ArrayMembersAreHeadedByTheirListLabelAndCountedFromZero) {
  // In "[2,2]" the first number is the fields per member and the second the members, so the four
  // elements split into two ports of WWN and Speed. The blanks at the end of the label are there
  // to show that the heading drops them.
  const std::string answer =
      "<Name>h1</Name>"
      "<LabelName xsd:type=\"u:string\">Port  </LabelName>"
      "<ArrayOfString xsd:type=\"u:string[2,2]\">"
      "<WWN>w1</WWN><Speed>4</Speed><WWN>w2</WWN><Speed>8</Speed>"
      "</ArrayOfString>"
      "<Comments>c</Comments>";
  // Member fields move to column 28, two more than the top level. Comments, after the array,
  // returns to 26 and gets no heading: the label is used up by the array.
  EXPECT_EQ(field(26, "Name", "h1") + "\n  Port [0]:" + field(28, "WWN", "w1") + field(28, "Speed", "4") +
                "\n  Port [1]:" + field(28, "WWN", "w2") + field(28, "Speed", "8") +
                field(26, "Comments", "c"),
            print(answer));
}

/// One member of a list: its heading label (absent: counted heading), the label its successor takes, and
/// its one field "Name".
struct MemberShape {
  // Absent and empty differ: without a value the heading is counted, as in "Port [0]", while an
  // empty string suppresses the heading altogether.
  std::optional<std::string> label;
  // Absent means that the next member keeps the label in force; a value replaces it from the next
  // member on, without restarting the count.
  std::optional<std::string> member_label;
  std::string name;
};

struct MembersCase {
  const char* title;
  // The word heading the first counted member; when it is absent the heading falls back to
  // "Member".
  std::optional<std::string> parent_member_label;
  std::vector<MemberShape> members;
  // The heading is indented by 2 * depth blanks and the fields use column 26 + 2 * depth, so depth
  // 2 gives 4 and 30.
  int depth;
  std::string printed;
};

/// A list token whose `child` chain holds the members, one after the other.
std::unique_ptr<AnswerToken> list_of(const MembersCase& c) {
  // Members hang from each other through `child`, while the fields of one member follow it through
  // `next`. The member token itself carries just the labels. The returned parent owns the whole
  // structure.
  auto parent = std::make_unique<AnswerToken>();
  parent->member_label = c.parent_member_label;
  // `slot` is the empty pointer that the next member goes into: first the parent's child, then the
  // child of the member just added. An empty member list leaves the parent's child null.
  std::unique_ptr<AnswerToken>* slot = &parent->child;
  for (const MemberShape& shape : c.members) {
    *slot = std::make_unique<AnswerToken>();
    AnswerToken& member = **slot;
    member.label = shape.label;
    member.member_label = shape.member_label;
    member.next = std::make_unique<AnswerToken>();
    member.next->name = "Name";
    member.next->value = shape.name;
    // The slot lies inside a token on the heap that the chain already owns, so it stays valid on
    // the next pass.
    slot = &member.child;
  }
  return parent;
}

TEST_F(DisplayTest, MembersAreHeadedByLabelOrCountAndPrintedAtTheirDepth) {
  // The fifth case shows label and count moving independently: the first member is "Port [0]", its
  // member label "Slot" takes over, and the second becomes "Slot [1]", not "Slot [0]".
  const std::vector<MembersCase> cases = {
      {"the parent's member label, counted from 0",
       "Port",
       {{{}, {}, "a"}, {{}, {}, "b"}},
       1,
       "\n  Port [0]:" + field(28, "Name", "a") + "\n  Port [1]:" + field(28, "Name", "b")},
      {"no label at all", {}, {{{}, {}, "a"}}, 1, "\n  Member [0]:" + field(28, "Name", "a")},
      {"a member's own label",
       {},
       {{"Controller A", {}, "a"}},
       1,
       "\n  Controller A:" + field(28, "Name", "a")},
      {"an empty label has no heading", {}, {{"", {}, "a"}}, 1, field(28, "Name", "a")},
      {"a member's member label heads the next member",
       "Port",
       {{{}, "Slot", "a"}, {{}, {}, "b"}},
       1,
       "\n  Port [0]:" + field(28, "Name", "a") + "\n  Slot [1]:" + field(28, "Name", "b")},
      {"two levels down", {}, {{{}, {}, "a"}}, 2, "\n    Member [0]:" + field(30, "Name", "a")},
  };
  for (const MembersCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The label is passed into print_members with each case, so it is reset here to give each one
    // the same start.
    session.command_area.list_label = std::string();
    const std::unique_ptr<AnswerToken> list = list_of(c);
    print_members(ctx.out(), display(), list.get(), c.depth, ctx.area().list_label);
    EXPECT_EQ(c.printed, output());
  }
  // A null list is allowed and prints nothing, not even a heading.
  print_members(ctx.out(), display(), nullptr, 0, ctx.area().list_label);
  EXPECT_EQ("", output());
}

TEST_F(DisplayTest, NestedArraysIndentTwoColumnsPerLevel) {
  // The inner array hangs below the member's last field before it.
  const std::string answer =
      "<ArrayOfString xsd:type=\"u:string[2,1]\">"
      "<Name>outer</Name>"
      "<ArrayOfString xsd:type=\"u:string[1,1]\"><Name>inner</Name></ArrayOfString>"
      "</ArrayOfString>";
  // The depth grows by one for the inner array: its heading has four blanks instead of two, its
  // field stands in column 30 instead of 28, and its count starts again at 0.
  EXPECT_EQ("\n  Member [0]:" + field(28, "Name", "outer") + "\n    Member [0]:" + field(30, "Name", "inner"),
            print(answer));
}

TEST_F(DisplayTest, CategoriesAreHeadedByTheirLabelAndUnlabelledOnesHaveNoHeading) {
  // A missing heading does not undo the nesting: the field of the unlabelled category stands in
  // column 28 like those of the labelled one.
  const std::string answer =
      "<Category><Name>plain</Name></Category>"
      "<LabelName xsd:type=\"u:string\">Controller A</LabelName>"
      "<Category><Name>A</Name><State>good</State></Category>";
  EXPECT_EQ(
      field(28, "Name", "plain") + "\n  Controller A:" + field(28, "Name", "A") + field(28, "State", "good"),
      print(answer));
}

TEST_F(DisplayTest, LongValuesAreFoldedAtBlanksOrCutWhereThereIsNone) {
  // At width 80 a value starting at column 29 has 80 - 29 = 51 characters per line. The first line
  // has no indent in the output, because the caller has already printed up to the value column.
  const std::string indent = "\n" + std::string(29, ' ');
  // The first text breaks after 47 characters, since " keeps" would make it 53. Without a blank
  // the cut comes at exactly 51, so 120 characters become 51, 51 and 18. A blank at the fold is
  // dropped. In the last case line breaks, tabs and runs of blanks each shrink to one blank, and
  // the control character vanishes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"The quick brown fox jumps over the lazy dog and keeps running far away from the hunters",
       "The quick brown fox jumps over the lazy dog and" + indent +
           "keeps running far away from the hunters"},
      {std::string(51, 'a'), std::string(51, 'a')},
      {std::string(51, 'a') + " " + std::string(10, 'b'),
       std::string(51, 'a') + indent + std::string(10, 'b')},
      {std::string(60, 'x'), std::string(51, 'x') + indent + std::string(9, 'x')},
      {std::string(120, 'y'),
       std::string(51, 'y') + indent + std::string(51, 'y') + indent + std::string(18, 'y')},
      {"line one\nline\ttwo   three\x01!", "line one line two three!"},
  };
  for (const auto& [value, printed] : cases) {
    SCOPED_TRACE(value);
    print_wrapped(ctx.out(), session.program.display_width, 29, value);
    EXPECT_EQ(printed, output());
  }
}

TEST_F(DisplayTest, ValuesPrintUnfoldedWhenNestingLeavesNoWidth) {
  session.program.display_width = 30;
  const std::string value = "a value that is much longer than thirty characters";
  // Column 30 of 30 leaves no room, and 31 would make the remaining width negative, or huge if
  // computed unsigned. Both must give the value whole, with no folding and no endless loop of
  // empty lines.
  print_wrapped(ctx.out(), session.program.display_width, 30, value);
  EXPECT_EQ(value, output());
  print_wrapped(ctx.out(), session.program.display_width, 31, value);
  EXPECT_EQ(value, output());
}

TEST_F(DisplayTest, RegressionCaptureHidesValuesThatChangeFromRunToRun) {
  // "ID" and "id" are both present because the match on the name respects letter case: just the
  // upper-case one is masked.
  const std::string answer = "<Name>sys1</Name><ID>0001</ID><id>0002</id><Total_disks>12</Total_disks>";
  EXPECT_EQ(field(26, "Name", "sys1") + field(26, "ID", "0001") + field(26, "id", "0002") +
                field(26, "Total_disks", "12"),
            print(answer));
  // The first print without the flag proves that the values are there, so the second shows that
  // the flag alone hides them. Names and alignment stay as they are.
  session.flags |= REGRESSION_CAPTURE;
  EXPECT_EQ(field(26, "Name", "sys1") + field(26, "ID", "##IGNORE##") + field(26, "id", "0002") +
                field(26, "Total_disks", "##IGNORE##"),
            print(answer));
}

TEST_F(DisplayTest, ShowListsTheNamesOfTheKindUnderItsHeading) {
  // The second "sys1" is a different object with its own id, so it is listed as "sys1{1}", in the
  // order of the answer.
  answers = {object_list({{"sys1", "1"}, {"sys2", "2"}, {"sys1", "3"}})};
  EXPECT_EQ(0, show_kind_objects(access(), streams(), system(), ObjectKind::Systems, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\nSystems available on this Manager:\n  sys1\n  sys2\n  sys1{1}", output());
}

TEST_F(DisplayTest, ShowOfAKindWithoutObjectsSaysSo) {
  // An empty list is a success: the heading is printed and the status is 0.
  answers = {object_list({})};
  EXPECT_EQ(0, show_kind_objects(access(), streams(), system(), ObjectKind::Hosts, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\nHosts available on this Cell:\n  No Hosts found", output());
}

TEST_F(DisplayTest, ShowFullPrintsEveryObjectSeparatedByAnEmptyLine) {
  // The replies are used in order: the list first, then one property answer for each listed
  // object.
  answers = {object_list({{"\\Hosts\\h1", "1"}, {"\\Hosts\\h2", "2"}}),
             soap_fields("<Name>\\Hosts\\h1</Name>"), soap_fields("<Name>\\Hosts\\h2</Name>")};
  ctx.area().command_flags |= CMD_FULL;
  EXPECT_EQ(0, show_kind_objects(access(), streams(), system(), ObjectKind::Hosts, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\nHosts available on this Cell:\n\\Hosts\\h1 information:" + field(26, "Name", "\\Hosts\\h1") +
                "\n\n\\Hosts\\h2 information:" + field(26, "Name", "\\Hosts\\h2"),
            output());
  // One list request plus two for the objects. The third must carry the id from the list, which
  // shows that objects are fetched by id and not by name.
  ASSERT_EQ(3u, requests.size());
  EXPECT_NE(std::string::npos, requests[2].find("<ID xsd:type=\"string\">2</ID>"));
}

TEST_F(DisplayTest, ShowOfANamedObjectFindsItByATrailingPartOfItsPath) {
  // "vd1" matches although the path ends in "\ACTIVE", which may be left off. The heading then
  // shows the full cached path, and the line naming the kind is not printed.
  answers = {object_list({{"\\Virtual Disks\\vd1\\ACTIVE", "v1"}}), soap_fields("<Lun>5</Lun>")};
  ctx.area().object_name = "vd1";
  EXPECT_EQ(0, show_kind_objects(access(), streams(), system(), ObjectKind::Vdisks, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\n\\Virtual Disks\\vd1\\ACTIVE information:" + field(26, "Lun", "5"), output());
}

TEST_F(DisplayTest, ShowOfALunNeedsItsFullPath) {
  // "3" is the last component of the listed path and would match for other kinds. For LUNs it
  // fails with status 1, and no property request follows the list.
  answers = {object_list({{"\\Hosts\\h1\\3", "l3"}})};
  ctx.area().object_name = "3";
  EXPECT_EQ(1, show_kind_objects(access(), streams(), system(), ObjectKind::Luns, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\nError: 3 not found (for this object type, you need to specify the full path name)", output());
  EXPECT_EQ(1u, requests.size());
}

TEST_F(DisplayTest, ShowStopsWhenTheListFails) {
  // The server's own text becomes the error message, and the kind's heading is not printed before
  // it.
  answers = {soap_fields("<NotSuccessMsg>System locked</NotSuccessMsg>")};
  EXPECT_EQ(1, show_kind_objects(access(), streams(), system(), ObjectKind::Hosts, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\nError: System locked", output());
}

TEST_F(DisplayTest, LsListsTheNamesFromTheBridgeList) {
  // LS reads its list through the bridge interface, but the result looks the same as that of SHOW.
  answers = {bridge_answer(bridge_object("sys1", "s1") + bridge_object("sys2", "s2"))};
  EXPECT_EQ(0, list_kind_objects(access(), streams(), system(), ObjectKind::Systems, ctx.area().object_name,
                                 std::string()));
  EXPECT_EQ("\nSystems available on this Manager:\n  sys1\n  sys2", output());
}

TEST_F(DisplayTest, LsFullPrintsEachObjectOfTheBridgeAnswerAligned) {
  // The second answer has a nested element, to show how the aligned form treats levels.
  answers = {bridge_answer(bridge_object("sys1", "s1")),
             bridge_answer("<object><objectid>s1</objectid><objectname>sys1</objectname>"
                           "<ports><port>p1</port></ports></object>")};
  ctx.area().command_flags |= CMD_FULL;
  EXPECT_EQ(0, list_kind_objects(access(), streams(), system(), ObjectKind::Systems, ctx.area().object_name,
                                 std::string()));
  // An element with children prints its name alone, and its children are indented by two more
  // blanks. Dots fill the space after a name so that the colons line up whatever the depth.
  EXPECT_EQ(
      "\nSystems available on this Manager:"
      "\nsys1 information:"
      "\nobject"
      "\n  objectid .............................: s1"
      "\n  objectname ...........................: sys1"
      "\n  ports"
      "\n    port ...............................: p1\n",
      output());
}

TEST_F(DisplayTest, LsOfANamedObjectWithXmlPrintsIndentedXml) {
  // The two answers name the object differently, which shows the source of each part: the heading
  // takes the path from the list, the XML prints the second answer as it came.
  answers = {bridge_answer(bridge_object("\\Disk Groups\\g1", "g1")),
             bridge_answer(bridge_object("g1", "g1"))};
  ctx.area().object_name = "g1";
  ctx.area().command_flags |= CMD_XML;
  EXPECT_EQ(0, list_kind_objects(access(), streams(), system(), ObjectKind::DiskGroups,
                                 ctx.area().object_name, std::string()));
  EXPECT_EQ(
      "\n\\Disk Groups\\g1 information:"
      "\n<object>\n  <objectid>g1</objectid>\n  <objectname>g1</objectname>\n</object>\n",
      output());
}

TEST_F(DisplayTest, LsOfANamedVirtualDiskAlsoFindsSnapshots) {
  // The name typed below would match this entry if it were still cached when the lookup runs.
  session.object_cache.push_back({ObjectKind::Snapshot, "\\Virtual Disks\\vd1\\snap1", "old"});
  answers = {bridge_answer(bridge_object("\\Virtual Disks\\vd1\\ACTIVE", "v1")), bridge_answer("")};
  ctx.area().object_name = "snap1";
  EXPECT_EQ(1, list_kind_objects(access(), streams(), system(), ObjectKind::Vdisks, ctx.area().object_name,
                                 std::string()));
  // The virtual disk list replaced the whole family, so the old snapshot is gone.
  EXPECT_EQ("\nError: snap1 not found", output());
}

TEST_F(DisplayTest, UnreadableBridgeAnswerPrintsNothingMore) {
  // One answer is well-formed but lacks the expected response, the other is not XML at all; both
  // must be refused with status 1.
  for (const std::string answer : {"<Envelope><Body>no response</Body></Envelope>", "not xml at all"}) {
    SCOPED_TRACE(answer);
    AnswerToken root;
    NodeHandle response;
    EXPECT_EQ(1, convert_bridge_answer(answer, root, response));
    // The handle is passed on in spite of the failure, because the printer has to accept it and
    // print nothing.
    print_bridge_objects(session.program.standard_output, display(), response);
  }
  EXPECT_EQ("", output());
}

TEST_F(DisplayTest, FindPrintsTheObjectsFound) {
  // The search term is set as a pending property before the call, as the find function takes no
  // name of its own.
  put_property(ctx.pending(), "findnodewwname", "5000-1FE1-5000-0010");
  // The element beside the object does not reach the output: just the object elements of the
  // answer are printed.
  answers = {bridge_answer(bridge_object("sys1", "s1") + "<other>ignored</other>")};
  EXPECT_EQ(0, find_and_show_objects(access().server, streams(), display(), ctx.area().request,
                                     ObjectKind::Systems));
  EXPECT_EQ(
      "\nobject"
      "\n  objectid .............................: s1"
      "\n  objectname ...........................: sys1\n",
      output());
}

TEST_F(DisplayTest, LocateSwitchesTheLightOfTheNamedObjectWithoutDisplay) {
  // The first reply is the list that resolves "Bay 2" to an id, the second answers the request
  // that switches the light.
  answers = {bridge_answer(bridge_object("\\Disks\\Shelf 1\\Bay 2", "d2")), bridge_answer("")};
  ctx.area().object_name = "Bay 2";
  EXPECT_EQ(0, locate_named_object(access(), streams(), system(), ObjectKind::Disks, ctx.area().object_name,
                                   (ctx.area().command_flags & CMD_ON) != 0, std::string()));
  EXPECT_EQ("", output());
  // The second request must name the id "d2" taken from the list, not the name that was typed.
  ASSERT_EQ(2u, requests.size());
  EXPECT_NE(std::string::npos, requests[1].find("<objectid>d2</objectid>"));
}

}  // namespace

}  // namespace tolvix
