/*
 * Checks the XML parser and the trees it hands out, with small literal texts first and generated
 * ones later. The table tests send each row through a fresh parser and compare four things as
 * text: the result, the outlined tree, the last message and the assertion reports. The tree tests
 * then change, copy and share parsed nodes, in part after their parser is gone, because the
 * handles alone must keep the nodes alive. The last groups probe the nesting limit and feed cut or
 * altered texts in exactly sized buffers, where the parser must stay inside its input and still
 * leave a root.
 */
#include "xml/xmlp.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

namespace {

// One line per element: its name, its attributes in braces and its value in brackets, children indented.
void outline(const xnode& node, size_t level, std::string& text) {
  text.append(2 * level, ' ');
  text += node.name();
  if (!node.attributes().empty()) {
    text += '{';
    // Empty before the first pair and a comma from then on, so two attributes come out as
    // {x=1,y=2}. The pairs keep the order of attributes(), which lets the tables check that order
    // as well.
    const char* separator = "";
    for (const auto& [name, value] : node.attributes()) {
      text += separator;
      text += name;
      text += '=';
      text += value;
      separator = ",";
    }
    text += '}';
  }
  text += '[';
  text += node.value();
  text += "]\n";
  for (const xnode& child : node.children())
    outline(child, level + 1, text);
}

// Starts the recursion at level 0. A nameless node without value, attributes or children gives
// just "[]\n", which is how the tables recognise that no element was read.
std::string outline(const xnode& node) {
  std::string text;
  outline(node, 0, text);
  return text;
}

// One row of a table. The last field defaults to empty, so a row names it only when it expects
// assertion reports. Since input is built from a plain literal, it would end at a NUL byte; texts
// with one need an explicit length.
struct ParseCase {
  const char* title;
  std::string_view input;
  bool parsed;
  const char* tree;  // outline of m_root; "[]\n" is the nameless placeholder
  const char* error;
  const char* assertions = "";
};

// A new parser for each row keeps messages apart, because m_lastError survives a later successful
// parse. The checks are EXPECT, so one wrong row reports all its differences and the following
// rows still run. m_root is dereferenced even after a failure, which relies on the parser leaving
// a placeholder there.
void expect_parse(const ParseCase& c) {
  std::ostringstream errors;
  XMLP parser(errors);
  EXPECT_EQ(c.parsed, parser.parse(c.input)) << c.title;
  EXPECT_EQ(c.tree, outline(*parser.m_root)) << c.title;
  EXPECT_EQ(c.error, parser.m_lastError) << c.title;
  EXPECT_EQ(c.assertions, errors.str()) << c.title;
}

// Text survives only in an element without children: in <a>x<b>1</b>y<c/>z</a> the x, y and z all
// go, while a leaf keeps its blanks and line breaks untouched. Attribute values are not decoded,
// unlike element text, and a repeated attribute name keeps its first value.
TEST(XmlpParse, ReadsElementsAttributesAndText) {
  const std::vector<ParseCase> cases = {
      {"leaf", "<a>v</a>", true, "a[v]\n", ""},
      {"blanks and line breaks of a leaf kept", "<a>\n  two  words \n</a>", true, "a[\n  two  words \n]\n",
       ""},
      {"empty leaf", "<a></a>", true, "a[]\n", ""},
      {"nested", "<a><b><c>1</c></b><d>2</d></a>", true, "a[]\n  b[]\n    c[1]\n  d[2]\n", ""},
      {"text beside children dropped", "<a>x<b>1</b>y<c/>z</a>", true, "a[]\n  b[1]\n  c[]\n", ""},
      {"blank between name and > of a start tag", "<a >v</a>", true, "a[v]\n", ""},
      {"blanks inside tags", "< a\t>v</ a\n>", true, "a[v]\n", ""},
      {"attributes in byte order", "<a y = \"2\" x=\"1\"  >v</a>", true, "a{x=1,y=2}[v]\n", ""},
      {"first attribute value stays", "<a x=\"1\" x=\"2\"/>", true, "a{x=1}[]\n", ""},
      {"attribute values taken as they stand", "<a x=\"&amp; <b>\" y=\"\"/>", true, "a{x=&amp; <b>,y=}[]\n",
       ""},
      {"attributes without blanks between", "<a x=\"1\"y=\"2\"/>", true, "a{x=1,y=2}[]\n", ""},
      {"self-closing", "<a/>", true, "a[]\n", ""},
      {"self-closing after a blank", "<a />", true, "a[]\n", ""},
      {"self-closing with blanks inside", "<a x=\"1\" / >", true, "a{x=1}[]\n", ""},
      {"names with every name character", "<q:a-b.c_d>v</q:a-b.c_d>", true, "q:a-b.c_d[v]\n", ""},
      {"text before the root ignored", "junk > <a>v</a>", true, "a[v]\n", ""},
      {"only the first element read", "<a>v</a><b>w</b> tail", true, "a[v]\n", ""},
      {"bytes above 127 in text", "<a>caf\xc3\xa9</a>", true, "a[caf\xc3\xa9]\n", ""},
  };
  for (const ParseCase& c : cases)
    expect_parse(c);
}

// An & opens a stretch that ends at the next ; or after six characters, the & included, and is
// decoded only if it is one of the three references. In &&amp;x the stretch is &&amp; and stays as
// it is; in &b<c>d it covers all six characters, so the < inside starts no tag. For CDATA the < is
// used up by a child that fails on its empty name, and the text goes on from the !.
TEST(XmlpParse, DecodesOnlyTheThreeReferencesOfText) {
  const std::vector<ParseCase> cases = {
      {"amp", "<a>x&amp;y</a>", true, "a[x&y]\n", ""},
      {"lt and gt", "<a>&lt;b&gt;</a>", true, "a[<b>]\n", ""},
      {"quot and apos stay", "<a>&quot;q&quot; &apos;</a>", true, "a[&quot;q&quot; &apos;]\n", ""},
      {"numeric references stay", "<a>&#65;&#x41;</a>", true, "a[&#65;&#x41;]\n", ""},
      {"decoded once", "<a>&amp;lt;</a>", true, "a[&lt;]\n", ""},
      {"unknown short reference stays", "<a>&b;c</a>", true, "a[&b;c]\n", ""},
      {"six characters without ; stay", "<a>&abcdefg;</a>", true, "a[&abcdefg;]\n", ""},
      {"a reference inside six characters is not seen", "<a>&&amp;x</a>", true, "a[&&amp;x]\n", ""},
      {"a reference takes a < among its six characters", "<a>&b<c>d</a>", true, "a[&b<c>d]\n", ""},
      {"reference right before the end tag", "<a>x&gt;</a>", true, "a[x>]\n", ""},
      {"CDATA is not known: its markers stay in the text", "<a><![CDATA[x]]></a>", true, "a[![CDATA[x]]>]\n",
       "XMLP: Invalid attribute", "xnode(38): ASSERT failed: (isValidTagName(m_sName))\n"},
  };
  for (const ParseCase& c : cases)
    expect_parse(c);
}

// The result and the message have to be read with the tree here. Text that starts with a comment
// or a document type can give true with only the placeholder, and a declaration without end gives
// false with no message at all. Inside an element a comment is skipped, but it also restarts the
// text: x<!-- c -->y leaves y.
TEST(XmlpParse, SkipsDeclarationsCommentsAndDocumentTypes) {
  const std::vector<ParseCase> cases = {
      {"declaration then blanks then root", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n  <a>v</a>", true,
       "a[v]\n", ""},
      {"declaration directly before root", "<?xml version=\"1.0\"?><a/>", true, "a[]\n", ""},
      {"shortest declaration: its ? begins the ?>", "<?><a>v</a>", true, "a[v]\n", ""},
      {"shortest declaration with blanks", "<?> \n<a/>", true, "a[]\n", ""},
      {"declaration without end", "<?xml version=\"1.0\" <a/>", false, "[]\n", ""},
      {"declaration that is only <?", "<?", false, "[]\n", ""},
      {"declaration with nothing after it", "<?xml?>  \n", false, "[]\n", ""},
      {"comment first: nothing read", "<!-- header --><a>v</a>", true, "[]\n", ""},
      {"comment first and last", "<!-- header -->", false, "[]\n", ""},
      {"document type first: nothing read", "<!DOCTYPE html><html><body>Not found</body></html>", true,
       "[]\n", ""},
      {"document type in lower case", "<!doctype html>\n<html/>", true, "[]\n", ""},
      {"comment inside an element", "<a><!-- note --><b>1</b><!-- <c>2</c> --></a>", true, "a[]\n  b[1]\n",
       ""},
      {"comment in a leaf keeps only the text after it", "<a>x<!-- c -->y</a>", true, "a[y]\n", ""},
      {"unterminated comment inside an element", "<a><!-- note</a>", false, "[]\n", "XMLP: Out of source"},
  };
  for (const ParseCase& c : cases)
    expect_parse(c);
}

// The wording tells where the text ran out: "End of source" inside a tag, "Out of source" inside
// an element's content. The exception is an end tag cut after a blank, which already misses its >.
// End tags must match the whole name with its case, so neither </A> for a nor </a> for ab will do.
// A failing root leaves the placeholder, never a partial tree.
TEST(XmlpParse, RecordsTheLastProblem) {
  const std::vector<ParseCase> cases = {
      {"empty text", "", false, "[]\n", "XMLP: No source"},
      {"no tag", "Service Unavailable", false, "[]\n", "XMLP: No tag"},
      {"lone <", "<", false, "[]\n", "XMLP: End of source"},
      {"end after tag name", "<a", false, "[]\n", "XMLP: End of source"},
      {"end after attribute name", "<a x", false, "[]\n", "XMLP: End of source"},
      {"end inside attribute value", "<a x=\"1", false, "[]\n", "XMLP: End of source"},
      {"end after attribute", "<a x=\"1\" ", false, "[]\n", "XMLP: End of source"},
      {"attribute without =", "<a x>v</a>", false, "[]\n", "XMLP: Invalid attribute"},
      {"attribute name followed by another", "<a x y=\"1\">v</a>", false, "[]\n", "XMLP: Invalid attribute"},
      {"single quotes", "<a x='1'>v</a>", false, "[]\n", "XMLP: Expected quoted string"},
      {"unquoted value", "<a x=1>v</a>", false, "[]\n", "XMLP: Expected quoted string"},
      {"/ not followed by >", "<a/x>", false, "[]\n", "XMLP: Bad tag"},
      {"end inside text", "<a>text", false, "[]\n", "XMLP: Out of source"},
      {"end inside a reference", "<a>x&am", false, "[]\n", "XMLP: Out of source"},
      {"end inside a child", "<a><b>1</b><c>2", false, "[]\n", "XMLP: Out of source"},
      {"end tag of other case", "<a>v</A>", false, "[]\n", "XMLP: Closing tag doesn't match"},
      {"end tag of a prefix", "<ab>v</a>", false, "[]\n", "XMLP: Closing tag doesn't match"},
      {"end tag with more than the name", "<a>v</a x>", false, "[]\n", "XMLP: Expected >"},
      {"end inside end tag", "<a>v</a", false, "[]\n", "XMLP: End of source"},
      {"end after end tag name", "<a>v</a ", false, "[]\n", "XMLP: Expected >"},
  };
  for (const ParseCase& c : cases)
    expect_parse(c);
}

// A failing child does not fail its parent, so parse returns true while m_lastError is set. What
// the child left unread becomes the parent's text, and that lasts only while the parent has no
// child: after <b>1</B> the > stays as the value of a, but the rest of d is dropped because c was
// kept.
TEST(XmlpParse, DropsAFailingChildAndReadsOn) {
  const std::vector<ParseCase> cases = {
      // The attribute list is read again as the parent's text, which a later child then clears.
      {"child with a bad attribute", "<a><b c/><d>1</d></a>", true, "a[]\n  d[1]\n",
       "XMLP: Invalid attribute"},
      {"child with a bad tag", "<a><b/x><d>1</d></a>", true, "a[]\n  d[1]\n", "XMLP: Bad tag"},
      {"the rest of a mismatched end tag becomes text", "<a><b>1</B></a>", true, "a[>]\n",
       "XMLP: Closing tag doesn't match"},
      {"later problems overwrite earlier ones", "<a><b x/><c>1</c><d y='2'/></a>", true, "a[]\n  c[1]\n",
       "XMLP: Expected quoted string"},
  };
  for (const ParseCase& c : cases)
    expect_parse(c);
}

// An invalid name is no parse error: the result is true, m_lastError stays empty and the node
// keeps the name. The report goes to the stream given to the parser, and its text is compared in
// full, so a change to its wording or number shows up here.
TEST(XmlpParse, ReportsInvalidNamesAndKeepsThem) {
  const std::vector<ParseCase> cases = {
      {"element name starting with a digit", "<1a>v</1a>", true, "1a[v]\n", "",
       "xnode(38): ASSERT failed: (isValidTagName(m_sName))\n"},
      {"empty attribute name", "<a =\"v\"/>", true, "a{=v}[]\n", "",
       "xnode(112): ASSERT failed: (isValidTagName(name))\n"},
      {"empty element name", "<>v</>", true, "[v]\n", "",
       "xnode(38): ASSERT failed: (isValidTagName(m_sName))\n"},
  };
  for (const ParseCase& c : cases)
    expect_parse(c);
}

// A whole answer with declaration, namespace attribute, references and mixed nesting. The line
// breaks and indentation between the tags vanish from the outline because the elements around them
// have children.
TEST(XmlpParse, ReadsABridgeAnswer) {
  const char* answer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Envelope xmlns=\"urn:bridge:v4\">\n"
      "  <Body>\n"
      "    <NsaServerOperationResponse>\n"
      "      <object>\n"
      "        <objectname>Uninitialized Storage System</objectname>\n"
      "        <objectwwn>5000-1FE1-5000-A9F0</objectwwn>\n"
      "        <comments>R&amp;D &lt;lab&gt;</comments>\n"
      "        <capacity><total type=\"integer\">1024</total><used/></capacity>\n"
      "      </object>\n"
      "      <status>\n"
      "        <statuscode>0</statuscode>\n"
      "        <statusdescription>Success</statusdescription>\n"
      "      </status>\n"
      "    </NsaServerOperationResponse>\n"
      "  </Body>\n"
      "</Envelope>\n";
  std::ostringstream errors;
  XMLP parser(errors);
  ASSERT_TRUE(parser.parse(answer));
  EXPECT_EQ(
      "Envelope{xmlns=urn:bridge:v4}[]\n"
      "  Body[]\n"
      "    NsaServerOperationResponse[]\n"
      "      object[]\n"
      "        objectname[Uninitialized Storage System]\n"
      "        objectwwn[5000-1FE1-5000-A9F0]\n"
      "        comments[R&D <lab>]\n"
      "        capacity[]\n"
      "          total{type=integer}[1024]\n"
      "          used[]\n"
      "      status[]\n"
      "        statuscode[0]\n"
      "        statusdescription[Success]\n",
      outline(*parser.m_root));
  EXPECT_EQ("", parser.m_lastError);
  EXPECT_EQ("", errors.str());
  // The path starts below the root, so Envelope is not a step of it, and the lower-case steps find
  // Body and NsaServerOperationResponse because names are compared without case.
  NodeHandle response = parser.m_root->findPath("body.nsaserveroperationresponse");
  ASSERT_NE(nullptr, response);
  EXPECT_EQ(2u, response->childCount());
}

// A std::string_view must not be built from a null pointer, so null has to be caught before one is
// made. It then counts as empty text: false, the same message and the placeholder.
TEST(XmlpParse, NullTextHasNoSource) {
  XMLP parser;
  EXPECT_FALSE(parser.parse(static_cast<const char*>(nullptr)));
  EXPECT_EQ("XMLP: No source", parser.m_lastError);
  EXPECT_EQ("[]\n", outline(*parser.m_root));
}

// The lengths are given because a string_view made from the bare literal would end at the NUL by
// itself and hide it from the parser. The first text stops after v and is left unclosed, the
// second is empty from the start, and in the third the complete <a/> before the NUL is enough.
TEST(XmlpParse, TextEndsAtItsFirstNulByte) {
  XMLP parser;
  EXPECT_FALSE(parser.parse(std::string_view("<a>v\0</a>", 9)));
  EXPECT_EQ("XMLP: Out of source", parser.m_lastError);
  EXPECT_FALSE(parser.parse(std::string_view("\0<a/>", 5)));
  EXPECT_EQ("XMLP: No source", parser.m_lastError);
  EXPECT_TRUE(parser.parse(std::string_view("<a/>\0<", 6)));
}

// m_lastError is written by a problem and not cleared by a success, so a caller that reuses a
// parser must go by the result. The tree is replaced on each call, and the failing third one
// leaves the placeholder rather than the tree of the second.
TEST(XmlpParse, SecondParseStartsANewTreeAndKeepsTheMessage) {
  XMLP parser;
  EXPECT_FALSE(parser.parse("<a x='1'/>"));
  ASSERT_TRUE(parser.parse("<first><b>1</b></first>"));
  NodeHandle first = parser.m_root;
  NodeHandle child = first->childAt(0);
  ASSERT_TRUE(parser.parse("<second/>"));
  // Still the complaint about the single quotes in the first text, two successful parses later.
  EXPECT_EQ("XMLP: Expected quoted string", parser.m_lastError);
  EXPECT_EQ("second[]\n", outline(*parser.m_root));
  EXPECT_EQ("first[]\n  b[1]\n", outline(*first));  // still held here
  EXPECT_FALSE(parser.parse("nothing"));
  EXPECT_EQ("[]\n", outline(*parser.m_root));
}

TEST(XmlpParse, TreeOutlivesTheParser) {
  NodeHandle root;
  {
    XMLP parser;
    ASSERT_TRUE(parser.parse("<a><b>1</b></a>"));
    root = parser.m_root;
  }
  EXPECT_EQ("a[]\n  b[1]\n", outline(*root));
  // The handle here is the one owner left. A tree that held an owning handle on its own root would
  // show a higher count and would never be freed.
  EXPECT_EQ(1, root.use_count());
}

// A parsed tree lives in one arena: any handle into it keeps all of it, and it can be changed and shared
// like a tree built by hand.
TEST(XmlpTree, AHandleOnAnyNodeKeepsItsSubtree) {
  NodeHandle status;
  {
    XMLP parser;
    ASSERT_TRUE(parser.parse("<a><b><c x=\"1\">v&amp;w</c></b><status><code>0</code></status></a>"));
    status = parser.m_root->findChild("status");
    NodeHandle b = parser.m_root->childAt(0);
    ASSERT_NE(nullptr, b);
    std::string xml;
    // The tree holds the decoded v&w, and render writes the & as a reference again, so the source
    // form returns. Each level is indented by one blank.
    b->render(xml);
    EXPECT_EQ("<b>\n <c x=\"1\">v&amp;w</c>\n</b>\n", xml);
  }
  ASSERT_NE(nullptr, status);
  EXPECT_EQ("status[]\n  code[0]\n", outline(*status));
}

// Attributes are kept in byte order, so j has to go in front of the k already there and l in front
// of m, while a second k changes nothing. New children go to the end, which is why childAt(1) is
// still c after d was added. Changes to a and b alternate, so neither may disturb the entries of
// the other.
TEST(XmlpTree, ParsedNodesTakeChangesInAnyOrder) {
  XMLP parser;
  ASSERT_TRUE(parser.parse("<a k=\"1\"><b m=\"2\">x</b><c/></a>"));
  NodeHandle a = parser.m_root;
  NodeHandle b = a->childAt(0);
  // Each change lands where another node's entries already follow.
  a->setAttribute("j", "0");
  a->setAttribute("k", "ignored");
  b->setAttribute("l", "3");
  a->addChild("d", "4");
  b->addChild("e");
  a->childAt(1)->setValue("y");
  b->appendValue("z");
  for (int i = 0; i < 5; ++i) {
    a->addChild("f", static_cast<long>(i));
    b->addChild("g", static_cast<long>(i));
  }
  EXPECT_EQ(
      "a{j=0,k=1}[]\n"
      "  b{l=3,m=2}[xz]\n"
      "    e[]\n    g[0]\n    g[1]\n    g[2]\n    g[3]\n    g[4]\n"
      "  c[y]\n"
      "  d[4]\n"
      "  f[0]\n  f[1]\n  f[2]\n  f[3]\n  f[4]\n",
      outline(*a));
}

TEST(XmlpTree, TreesShareNodesAndOutliveTheirParsers) {
  xnode list("list");
  NodeHandle kept;
  {
    XMLP first;
    ASSERT_TRUE(first.parse("<r><object n=\"1\"><name>disk 1</name></object></r>"));
    // The list lies outside the block and takes a node from inside the parsed tree. Both parsers
    // are destroyed at the closing brace, so the list's own handles must keep those nodes valid.
    list.addChild(first.m_root->childAt(0));
    XMLP second;
    ASSERT_TRUE(second.parse("<r><object n=\"2\"><name>disk 2</name></object></r>"));
    kept = second.m_root->childAt(0);
    list.addChild(kept);
    // A node of the same tree added again: the tree must not hold itself.
    second.m_root->addChild(kept);
    // The node is now listed twice under the same root. An owning handle from the tree to its own
    // memory would be a cycle, and the tree would outlive its last user.
    EXPECT_EQ(2u, second.m_root->childCount());
  }
  // The copy has its own value but shares its children. "copied" therefore appears in the copy
  // alone, while "disk 2b", set through kept, appears in both the copy and the list.
  xnode copy(*kept);
  copy.setValue("copied");
  kept->childAt(0)->setValue("disk 2b");
  EXPECT_EQ(
      "list[]\n"
      "  object{n=1}[]\n    name[disk 1]\n"
      "  object{n=2}[]\n    name[disk 2b]\n",
      outline(list));
  EXPECT_EQ("object{n=2}[copied]\n  name[disk 2b]\n", outline(copy));
}

TEST(XmlpTree, DeepCopyWithinTheSameTree) {
  XMLP parser;
  ASSERT_TRUE(parser.parse("<a><b x=\"1\" y=\"2\"><c z=\"3\">1</c></b></a>"));
  NodeHandle b = parser.m_root->childAt(0);
  parser.m_root->appendCopyOf(b.get());
  // Source and target are the same node. The copy has to hold b as it was before the call, with c
  // as its one child; following the children while adding to them would not end. The copy under
  // the root was made first and has no inner b either.
  b->appendCopyOf(b.get());
  b->childAt(0)->setValue("changed");
  EXPECT_EQ(
      "a[]\n"
      "  b{x=1,y=2}[]\n"
      "    c{z=3}[changed]\n"
      "    b{x=1,y=2}[]\n      c{z=3}[1]\n"
      "  b{x=1,y=2}[]\n    c{z=3}[1]\n",
      outline(*parser.m_root));
}

TEST(XmlpTree, EveryDecodedTextKeepsItsValue) {
  // Enough decoded text to fill several of the tree's text blocks, one value far longer than a block.
  std::string input = "<list>";
  std::string expected = "list[]\n";
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    input += "<v>" + n + "&amp;&lt;" + n + "&gt;</v>";
    expected += "  v[" + n + "&<" + n + ">]\n";
  }
  // 3000 times six characters of source, 18000 in all, shrink to 6000 characters of value, so the
  // decoded length differs from the length read.
  std::string long_text;
  std::string long_value;
  for (int i = 0; i < 3000; ++i) {
    long_text += "&amp;x";
    long_value += "&x";
  }
  input += "<long>" + long_text + "</long></list>";
  expected += "  long[" + long_value + "]\n";
  XMLP parser;
  ASSERT_TRUE(parser.parse(input));
  EXPECT_EQ(expected, outline(*parser.m_root));
}

// The dump is a heading line, with a blank after its colon, followed by the root as render writes
// it, with & escaped again.
TEST(XmlpDump, WritesTheRootAsXml) {
  XMLP parser;
  ASSERT_TRUE(parser.parse("<a n=\"1\"><b>x&amp;y</b><c/></a>"));
  std::ostringstream out;
  parser.dump(out);
  EXPECT_EQ("XMLP dump: \n<a n=\"1\">\n <b>x&amp;y</b>\n <c/>\n</a>\n", out.str());
}

// A parser that has read nothing already has a root. Without a name it is written as </>, the
// self-closing form around an empty name.
TEST(XmlpDump, EmptyParserDumpsThePlaceholder) {
  XMLP parser;
  std::ostringstream out;
  parser.dump(out);
  EXPECT_EQ("XMLP dump: \n</>\n", out.str());
}

// Elements one inside the other with v in the innermost: nested(2) is <a><a>v</a></a>. The root
// counts as the first level.
std::string nested(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i)
    text += "<a>";
  text += "v";
  for (size_t i = 0; i < depth; ++i)
    text += "</a>";
  return text;
}

// Start tags with no end tags, so the limit has to act on the way down, before the end of the text
// could be reported instead.
std::string unclosed(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i)
    text += "<a>";
  return text;
}

TEST(XmlpDepth, ReadsDocumentsUpToTheNestingLimit) {
  XMLP parser;
  ASSERT_TRUE(parser.parse(nested(XMLP::kMaxNestingDepth)));
  const xnode* node = parser.m_root.get();
  size_t depth = 1;
  while (node->childCount() == 1) {
    // The handle from childAt is gone after this statement; the plain pointer stays valid because
    // the parser's m_root keeps the whole tree.
    node = node->childAt(0).get();
    ++depth;
  }
  EXPECT_EQ(XMLP::kMaxNestingDepth, depth);
  EXPECT_EQ("v", node->value());
  EXPECT_EQ("", parser.m_lastError);
}

// Excess depth fails the whole document, unlike other problems in a child, which merely drop that
// child. In the second text r adds one level to a nesting that alone would pass, and the ok after
// it must not rescue the result. The longest texts would need hundreds of thousands of levels if
// the limit did not stop the descent. Messages show the size because the texts are far too long to
// print.
TEST(XmlpDepth, RefusesDeeperDocumentsWhole) {
  const std::vector<std::string> inputs = {
      nested(XMLP::kMaxNestingDepth + 1),
      "<r>" + nested(XMLP::kMaxNestingDepth) + "<ok/></r>",
      nested(200000),
      unclosed(300000),
  };
  for (const std::string& input : inputs) {
    std::ostringstream errors;
    XMLP parser(errors);
    EXPECT_FALSE(parser.parse(input)) << input.size();
    EXPECT_EQ("[]\n", outline(*parser.m_root)) << input.size();
    EXPECT_EQ("XMLP: Nesting too deep", parser.m_lastError) << input.size();
  }
}

// Depth belongs to the path from the root: list, item and name make three levels, however many
// items follow. A level not given back at the end of an element would add up over 5000 items and
// hit the limit.
TEST(XmlpDepth, SiblingsDoNotAddUp) {
  std::string input = "<list>";
  for (int i = 0; i < 5000; ++i)
    input += "<item><name>n</name></item>";
  input += "</list>";
  XMLP parser;
  ASSERT_TRUE(parser.parse(input));
  EXPECT_EQ(5000u, parser.m_root->childCount());
}

// The parser is given each text in a buffer of exactly its size, so that a read past the end is a read
// outside the allocation (which the sanitizer build reports).
bool parse_exact(XMLP& parser, std::string_view text) {
  // There is no NUL after the last character. A literal has one, and a read one byte too far would
  // find it and go unnoticed. An empty text gets an array of length zero, which is allowed.
  auto buffer = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), buffer.get());
  // The buffer is freed on return, so callers look at the result, the message and whether a root
  // is there, not at the names or values of a tree read from it.
  return parser.parse(std::string_view(buffer.get(), text.size()));
}

const char kSample[] =
    "<?xml version=\"1.0\"?>\n<!-- c --><Envelope a=\"1\" b = \"x "
    "y\"><Body><r>t&amp;u&lt;&gt;&quot;&abcdefgh</r>"
    "<e/><f /><g x=\"1\"/><!-- inner --><h>\n</h></Body></Envelope>";

TEST(XmlpBounds, EveryProperPrefixFails) {
  const std::string_view sample(kSample);
  // Starts at the root element, since a comment ahead of it can let parse return true with nothing
  // read, and then a prefix would not have to fail. The document ends with the > of its last end
  // tag, so each shorter piece is incomplete.
  const std::string_view document = sample.substr(sample.find("<Envelope"));
  for (size_t length = 0; length < document.size(); ++length) {
    std::ostringstream errors;
    XMLP parser(errors);
    EXPECT_FALSE(parse_exact(parser, document.substr(0, length))) << document.substr(0, length);
    EXPECT_EQ("[]\n", outline(*parser.m_root)) << length;
  }
  XMLP parser;
  EXPECT_TRUE(parse_exact(parser, document));
}

TEST(XmlpBounds, AnyByteAnywhereStaysInsideTheText) {
  const std::string_view sample(kSample);
  static const char kReplacements[] = "<>&;/=\"?!- \0\xff";
  // The length leaves out the literal's closing NUL but keeps the one written inside the set,
  // which a string_view made from the pointer alone would cut off together with the byte after it.
  const std::string_view replacements(kReplacements, sizeof kReplacements - 1);
  for (size_t length = 0; length <= sample.size(); ++length) {
    std::ostringstream errors;
    XMLP parser(errors);
    // The result is not checked: the point is that reading a cut text touches nothing beyond its
    // buffer.
    parse_exact(parser, sample.substr(0, length));
  }
  for (size_t position = 0; position < sample.size(); ++position) {
    for (char replacement : replacements) {
      std::string mutated(sample);
      mutated[position] = replacement;
      std::ostringstream errors;
      XMLP parser(errors);
      parse_exact(parser, mutated);
      // An altered text may still be valid, so either result is accepted. What must hold is that
      // the message is empty or begins with "XMLP: " (rfind at position 0 tests just the start)
      // and that a root exists.
      EXPECT_TRUE(parser.m_lastError.empty() || parser.m_lastError.rfind("XMLP: ", 0) == 0) << mutated;
      ASSERT_NE(nullptr, parser.m_root);
    }
  }
}

}  // namespace

}  // namespace tolvix
