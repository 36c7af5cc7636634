/*
 * Checks the tree node that the parser builds on, and the functions that write it as text, on
 * nodes made by hand. The first tests cover names, attributes, values and children, with the
 * difference between a copy that shares its children and one that duplicates the subtree. A
 * fixture with a small answer tree serves the lookups. The rest compare complete output: render
 * and dump give escaped XML, while format_node gives two layouts meant for reading, which leave
 * out attributes and escapes.
 */
#include "xml/xnode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tolvix {

namespace {

// The first character is held to a stricter rule than the others: digits, -, . and : are fine
// later but not in front. Empty text has no first character and is invalid, and bytes above 127 do
// not count as letters.
TEST(XnodeTagName, AcceptsLetterOrUnderscoreThenNameCharacters) {
  struct Case {
    const char* text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"a", true},   {"_x", true},  {"a-b.c:d_e", true}, {"Body", true},       {"x9", true},
      {"", false},   {"1a", false}, {"-a", false},       {"a b", false},       {".a", false},
      {":a", false}, {"a>", false}, {"a/", false},       {"\xe9t\xe9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.valid, xnode::isValidTagName(c.text)) << '"' << c.text << '"';
  }
}

// The constructor cannot refuse a name, so it reports the problem to the given stream and keeps
// the name. addChild by name, in contrast, returns null.
TEST(XnodeAssertions, InvalidNameIsReportedAndKept) {
  std::ostringstream errors;
  xnode node("1a", errors);
  EXPECT_EQ("xnode(38): ASSERT failed: (isValidTagName(m_sName))\n", errors.str());
  EXPECT_EQ("1a", node.name());
}

TEST(XnodeAssertions, ValidNameReportsNothing) {
  std::ostringstream errors;
  xnode node("objectname", errors);
  EXPECT_EQ("", errors.str());
}

// The stream belongs to the call, not to the node: the node was made without one, and the report
// still arrives here.
TEST(XnodeAssertions, InvalidAttributeNameIsReportedAndInserted) {
  std::ostringstream errors;
  xnode node("a");
  node.setAttribute("2x", "v", errors);
  EXPECT_EQ("xnode(112): ASSERT failed: (isValidTagName(name))\n", errors.str());
  EXPECT_EQ("v", node.getAttribute("2x"));
}

// Null is the one source that cannot be copied; the call reports it and returns with the children
// unchanged.
TEST(XnodeAssertions, CopyOfNullSourceIsReportedAndAddsNothing) {
  std::ostringstream errors;
  xnode node("a");
  node.appendCopyOf(nullptr, errors);
  EXPECT_EQ("xnode(69): ASSERT failed: (pSrcNode != NULL)\n", errors.str());
  EXPECT_EQ(0u, node.childCount());
}

// setAttribute adds a name but does not overwrite one, so the second call has no effect and the
// type stays integer.
TEST(XnodeAttributes, FirstValueOfANameStays) {
  xnode node("a");
  node.setAttribute("type", "integer");
  node.setAttribute("type", "string");
  EXPECT_EQ("integer", node.getAttribute("type"));
  EXPECT_EQ(1u, node.attributes().size());
}

// The second number does not fit into 32 bits, so a conversion that passed through int would spoil
// it.
TEST(XnodeAttributes, NumberIsWrittenInSignedDecimal) {
  xnode node("a");
  node.setAttribute("low", -42L);
  node.setAttribute("high", 9000000000L);
  EXPECT_EQ("-42", node.getAttribute("low"));
  EXPECT_EQ("9000000000", node.getAttribute("high"));
}

// An absent attribute and one with an empty value both read as "", so telling them apart takes a
// look at attributes(). Unlike the child lookups, case matters here.
TEST(XnodeAttributes, LookupIsExactAndAbsentIsEmpty) {
  xnode node("a");
  node.setAttribute("Type", "x");
  EXPECT_EQ("x", node.getAttribute("Type"));
  EXPECT_EQ("", node.getAttribute("type"));
  EXPECT_EQ("", node.getAttribute("missing"));
  node.removeAllAttributes();
  EXPECT_EQ("", node.getAttribute("Type"));
  EXPECT_TRUE(node.attributes().empty());
}

TEST(XnodeValue, SetReplacesAndAppendExtends) {
  xnode node("a");
  node.setValue("disk");
  node.appendValue(" 1");
  EXPECT_EQ("disk 1", node.value());
  node.setValue("");
  EXPECT_EQ("", node.value());
}

// Each form of addChild by name checks the name first and returns null without adding anything. A
// caller that goes on with the returned child must be sure of the name.
TEST(XnodeChildren, AddByNameRefusesInvalidNames) {
  xnode node("object");
  EXPECT_EQ(nullptr, node.addChild("1bad"));
  EXPECT_EQ(nullptr, node.addChild("9bad", 5L, true));
  EXPECT_EQ(nullptr, node.addChild("bad name", "x", true));
  EXPECT_EQ(0u, node.childCount());
}

// The third argument asks for a type attribute, integer for a number and string for text; without
// it the child carries none.
TEST(XnodeChildren, TypedChildrenCarryTheirType) {
  xnode node("object");
  node.addChild("count", -3L, true);
  node.addChild("plain", 7L);
  node.addChild("name", "disk 1", true);
  node.addChild("note", "x");
  std::string xml;
  node.render(xml);
  EXPECT_EQ(
      "<object>\n"
      " <count type=\"integer\">-3</count>\n"
      " <plain>7</plain>\n"
      " <name type=\"string\">disk 1</name>\n"
      " <note>x</note>\n"
      "</object>\n",
      xml);
}

TEST(XnodeChildren, AddNodeAppendsAndReturnsIt) {
  xnode node("object");
  auto child = std::make_shared<xnode>("objectid");
  EXPECT_EQ(child, node.addChild(child));
  EXPECT_EQ(nullptr, node.addChild(NodeHandle()));
  ASSERT_EQ(1u, node.childCount());
  EXPECT_EQ(child, node.childAt(0));
  // An index past the last child gives null rather than undefined behaviour, so callers may probe
  // for a child.
  EXPECT_EQ(nullptr, node.childAt(1));
  // One handle is the local variable and the other the node's list; the handles returned by the
  // calls above were temporary. A higher count would mean the node keeps the child more than once.
  EXPECT_EQ(2, child.use_count());
}

// A copy takes over the list of children but not separate children. Hence "disk 2" is seen through
// the copy, while the value and the extra child given to the copy do not reach the original.
// Assignment below works the same way.
TEST(XnodeChildren, CopiesShareChildren) {
  xnode original("object");
  NodeHandle child = original.addChild("objectname", "disk 1");
  xnode copy(original);
  copy.setValue("changed");
  copy.addChild("extra");
  child->setValue("disk 2");
  EXPECT_EQ("disk 2", copy.childAt(0)->value());
  EXPECT_EQ("", original.value());
  EXPECT_EQ(1u, original.childCount());

  xnode assigned;
  assigned = original;
  EXPECT_EQ("object", assigned.name());
  EXPECT_EQ(child, assigned.childAt(0));
}

// The changes come after the copy on purpose: m1 stays and late is missing in the target, which
// shows that nodes two levels down were duplicated too, not shared.
TEST(XnodeChildren, AppendCopyOfDuplicatesTheWholeSubtree) {
  xnode source("object");
  source.setAttribute("kind", "disk");
  NodeHandle group = source.addChild("group");
  NodeHandle member = group->addChild("member", "m1");

  xnode target("list");
  target.appendCopyOf(&source);
  member->setValue("changed");
  group->addChild("late");

  std::string xml;
  target.render(xml);
  EXPECT_EQ(
      "<list>\n"
      " <object kind=\"disk\">\n"
      "  <group>\n"
      "   <member>m1</member>\n"
      "  </group>\n"
      " </object>\n"
      "</list>\n",
      xml);
}

// Builds a fresh tree for each test. The two objects differ in the case of their names and in
// their type, so a test can tell whether a lookup took the first match or went on to the second.
class XnodeLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    NodeHandle body = envelope.addChild("Body");
    NodeHandle response = body->addChild("NsaServerOperationResponse");
    NodeHandle first = response->addChild("object");
    first->setAttribute("type", "disk");
    first->addChild("objectname", "disk 1");
    NodeHandle second = response->addChild("OBJECT");
    second->setAttribute("type", "host");
    second->addChild("objectname", "host 1");
    // A child named like its own parent: a search from the envelope has to stop at the outer Body.
    body->addChild("body", "second body");
  }
  xnode envelope{"Envelope"};
};

// Names match without case but in full length, so Bod does not find Body, and an empty name finds
// nothing.
TEST_F(XnodeLookup, FindChildIgnoresCaseAndTakesTheFirst) {
  NodeHandle body = envelope.findChild("BODY");
  ASSERT_NE(nullptr, body);
  EXPECT_EQ("Body", body->name());
  EXPECT_EQ(nullptr, envelope.findChild("Bod"));
  EXPECT_EQ(nullptr, envelope.findChild(""));
}

// Each step takes the first child with that name, whatever its case: the OBJECT in the second path
// leads to disk 1, not to the later node spelled that way. The dot at the end of "Body." asks for
// a child with an empty name, so it finds nothing instead of Body.
TEST_F(XnodeLookup, FindPathFollowsEachStep) {
  struct Case {
    const char* path;
    const char* found_value;  // nullptr: nothing found
  };
  const std::vector<Case> cases = {
      {"body.nsaserveroperationresponse.object.objectname", "disk 1"},
      {"Body.NsaServerOperationResponse.OBJECT.ObjectName", "disk 1"},
      {"Body", ""},
      {"Body.missing.object", nullptr},
      {"Body.NsaServerOperationResponse.object.objectname.deeper", nullptr},
      {"Body.", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    NodeHandle found = envelope.findPath(c.path);
    if (c.found_value == nullptr) {
      EXPECT_EQ(nullptr, found) << c.path;
    } else {
      ASSERT_NE(nullptr, found) << c.path;
      EXPECT_EQ(c.found_value, found->value()) << c.path;
    }
  }
}

// The name alone would pick the disk object. The lookup passes over it because its type differs
// and reaches the one spelled OBJECT. The attribute's name and value must agree in case, the
// element's name need not.
TEST_F(XnodeLookup, FindChildWithAttributeMatchesNameLooselyAndValueExactly) {
  NodeHandle response = envelope.findPath("Body.NsaServerOperationResponse");
  ASSERT_NE(nullptr, response);
  NodeHandle host = response->findChildWithAttribute("object", "type", "host");
  ASSERT_NE(nullptr, host);
  EXPECT_EQ("host 1", host->childAt(0)->value());
  EXPECT_EQ(nullptr, response->findChildWithAttribute("object", "type", "HOST"));
  EXPECT_EQ(nullptr, response->findChildWithAttribute("object", "Type", "host"));
  EXPECT_EQ(nullptr, response->findChildWithAttribute("objects", "type", "disk"));
}

// A node closes itself only when it has no attributes, value or children; one attribute is enough
// to bring the separate end tag. Values are escaped on each rendering, so a value that already
// holds &amp; comes out as &amp;amp;, but attribute values are written as they stand. Byte order
// puts B before a.
TEST(XnodeRender, WritesNodesAsIndentedXml) {
  struct Case {
    const char* title;
    std::function<void(xnode&)> build;
    const char* xml;
  };
  const std::vector<Case> cases = {
      {"bare node closes itself", [](xnode&) {}, "<a/>\n"},
      {"attributes without value keep the end tag", [](xnode& n) { n.setAttribute("x", "1"); },
       "<a x=\"1\"></a>\n"},
      {"attributes in byte order of their names",
       [](xnode& n) {
         n.setAttribute("b", "2");
         n.setAttribute("B", "3");
         n.setAttribute("a", "1");
       },
       "<a B=\"3\" a=\"1\" b=\"2\"></a>\n"},
      {"attribute values unchanged", [](xnode& n) { n.setAttribute("q", "&lt;<>"); },
       "<a q=\"&lt;<>\"></a>\n"},
      {"value escaped once", [](xnode& n) { n.setValue("&<>"); }, "<a>&amp;&lt;&gt;</a>\n"},
      {"reference in value escaped again", [](xnode& n) { n.setValue("&amp; x"); }, "<a>&amp;amp; x</a>\n"},
      {"value kept beside children",
       [](xnode& n) {
         n.setValue("v");
         n.addChild("b")->addChild("c", "1");
         n.addChild("d");
       },
       "<a>v\n"
       " <b>\n"
       "  <c>1</c>\n"
       " </b>\n"
       " <d/>\n"
       "</a>\n"},
  };
  for (const Case& c : cases) {
    xnode node("a");
    c.build(node);
    std::string xml;
    node.render(xml);
    EXPECT_EQ(c.xml, xml) << c.title;
  }
}

// The text already in the string stays, and the number is the count of blanks before the outermost
// tag; children get one more for each level.
TEST(XnodeRender, AppendsAtTheGivenIndentation) {
  xnode node("a");
  node.addChild("b", "1");
  std::string xml = "before\n";
  node.render(xml, 2);
  EXPECT_EQ("before\n  <a>\n   <b>1</b>\n  </a>\n", xml);
}

TEST(XnodeRender, PlaceholderRendersAsEmptyTag) {
  std::string xml;
  xnode().render(xml);
  EXPECT_EQ("</>\n", xml);
}

TEST(XnodeDump, WritesTheRenderingToTheStream) {
  xnode node("a");
  node.setAttribute("n", 1L);
  node.addChild("b", "x<y");
  std::ostringstream out;
  node.dump(out);
  EXPECT_EQ("<a n=\"1\">\n <b>x&lt;y</b>\n</a>\n", out.str());
}

// An object element as the bridge interface lists it.
NodeHandle disk_object() {
  auto object = std::make_shared<xnode>("object");
  object->setAttribute("type", "disk");
  object->addChild("objectname", "disk 1");
  object->addChild("objectid", "00010710B4080560");
  NodeHandle capacity = object->addChild("capacity");
  // This value needs escaping in XML, so the layout tests can show that format_node leaves it
  // alone.
  capacity->addChild("total", "a&b<c>");
  return object;
}

TEST(FormatNode, AlignedTextPutsTheColonsInTheMiddleOfTheDisplay) {
  struct Case {
    uint32_t width;
    const char* text;
  };
  // The colon comes after width / 2 characters: 40 for both 80 and 81, 35 for 70. The dots fill
  // what indentation, name and one blank leave, for objectname at width 80 that is 40 - 2 - 10 - 1
  // = 27. An element with children has a line with its name alone.
  const std::vector<Case> cases = {
      {80,
       "object\n"
       "  objectname ...........................: disk 1\n"
       "  objectid .............................: 00010710B4080560\n"
       "  capacity\n"
       "    total ..............................: a&b<c>\n"},
      {81,
       "object\n"
       "  objectname ...........................: disk 1\n"
       "  objectid .............................: 00010710B4080560\n"
       "  capacity\n"
       "    total ..............................: a&b<c>\n"},
      {70,
       "object\n"
       "  objectname ......................: disk 1\n"
       "  objectid ........................: 00010710B4080560\n"
       "  capacity\n"
       "    total .........................: a&b<c>\n"},
  };
  for (const Case& c : cases) {
    std::string text;
    format_node(text, *disk_object(), 0, NodeLayout::AlignedText, c.width);
    EXPECT_EQ(c.text, text) << c.width;
  }
}

// The count of dots is 40 - 2 * level - name length - 1: 1 for 38 characters, 0 for 39. For 60 it
// would be negative and must be held at none, so the colon moves right and the name is not cut.
TEST(FormatNode, AlignedTextDropsTheDotsOfLongNames) {
  struct Case {
    size_t name_length;
    size_t level;
    const char* after_name;
  };
  const std::vector<Case> cases = {
      {38, 0, " .: v\n"},  // one dot left
      {39, 0, " : v\n"},   // none left
      {60, 0, " : v\n"},   // far past the middle
      {36, 1, " .: v\n"},  // the indentation counts
      {37, 1, " : v\n"},
  };
  for (const Case& c : cases) {
    const std::string name(c.name_length, 'n');
    xnode node(name);
    node.setValue("v");
    std::string text;
    format_node(text, node, c.level, NodeLayout::AlignedText, 80);
    EXPECT_EQ(std::string(2 * c.level, ' ') + name + c.after_name, text) << c.name_length;
  }
}

// Half of 500 is 250, less the name and the blank after it: 248 dots.
TEST(FormatNode, AlignedTextAtTheWidestDisplay) {
  xnode node("a");
  node.setValue("v");
  std::string text;
  format_node(text, node, 0, NodeLayout::AlignedText, 500);
  EXPECT_EQ("a " + std::string(248, '.') + ": v\n", text);
}

// Indentation is two blanks per level here, one in render, and level 1 already shifts the
// outermost tag. With the type attribute gone and & and < unescaped, this output cannot be read
// back as the same tree.
TEST(FormatNode, IndentedXmlShowsNeitherAttributesNorEscapes) {
  std::string text = "kept\n";
  format_node(text, *disk_object(), 1, NodeLayout::IndentedXml, 80);
  EXPECT_EQ(
      "kept\n"
      "  <object>\n"
      "    <objectname>disk 1</objectname>\n"
      "    <objectid>00010710B4080560</objectid>\n"
      "    <capacity>\n"
      "      <total>a&b<c></total>\n"
      "    </capacity>\n"
      "  </object>\n",
      text);
}

// An empty value still gets its colon and the blank after it, and 40 - 6 - 1 = 33 dots before it.
// In the XML layout the node keeps both tags, where render would write <status/>.
TEST(FormatNode, EmptyLeafInBothLayouts) {
  xnode node("status");
  std::string aligned;
  format_node(aligned, node, 0, NodeLayout::AlignedText, 80);
  EXPECT_EQ("status .................................: \n", aligned);
  std::string xml;
  format_node(xml, node, 0, NodeLayout::IndentedXml, 80);
  EXPECT_EQ("<status></status>\n", xml);
}

}  // namespace

}  // namespace tolvix
