/*
 * Checks how answer texts become AnswerToken lists and what is then read out of these lists. The
 * table-driven suites pass a text to the fixture's parse, for object-interface answers, or
 * convert, for bridge answers, and compare the result code, the printed output and the list as
 * render draws it. Some tests build lists of 100,000 links or levels to exercise reading,
 * searching and releasing at that size. The rest covers searches by name on small hand-built lists
 * and the evaluation of failure reports, which works on what an earlier parse or convert left in
 * the fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "client/bridge_namespaces.h"
#include "requests/answer_reader_test_support.h"
#include "requests/composer.h"

namespace tolvix {

namespace {

/// One token as a line: "Name=value" for a field, "*" for a structural token, then its headings.
std::string describe(const AnswerToken& token) {
  std::string line = token.name ? *token.name : "*";
  // An absent value leaves out the equals sign, while an empty one gives "Name=". The tables rely
  // on this: a field whose text is cut off shows as Name, an empty element as Comment=.
  if (token.value) line += "=" + *token.value;
  // Labels are printed even when empty, as {label:} or {members:}, so a token that heads a
  // category or owns an array can be told from a plain one.
  if (token.label) line += " {label:" + *token.label + "}";
  if (token.member_label) line += " {members:" + *token.member_label + "}";
  return line;
}

/// The list as the display walks it, one token per line: a token's `next` chain stands at its
/// indentation; the members hanging below a token through `child` follow it, each marked "- ", with
/// their own fields indented below them.
void render_chain(std::string& out, const AnswerToken* token, size_t depth);

void render_members(std::string& out, const AnswerToken& owner, size_t depth) {
  // Follows `child` from member to member, since each member owns the next one. A member's own
  // fields come from its `next` chain; passing member->next instead of member keeps the following
  // member from being drawn a second time below it.
  for (const AnswerToken* member = owner.child.get(); member; member = member->child.get()) {
    out += std::string(2 * depth, ' ') + "- " + describe(*member) + "\n";
    render_chain(out, member->next.get(), depth + 1);
  }
}

void render_chain(std::string& out, const AnswerToken* token, size_t depth) {
  // Each token on the chain may own members, which are drawn before the chain goes on. From depth
  // 0, members stand at 2 blanks and their fields at 4, because render_members adds one more
  // level.
  for (; token; token = token->next.get()) {
    out += std::string(2 * depth, ' ') + describe(*token) + "\n";
    render_members(out, *token, depth + 1);
  }
}

std::string render(const AnswerToken& root) {
  std::string out;
  // The root itself is drawn first, so the expected texts start with its "*", followed by a
  // heading if it owns an array.
  render_chain(out, &root, 0);
  return out;
}

const std::string kObjectEnvelope =
    "<SOAP:Envelope xmlns:SOAP=\"" + std::string(kSoapEnvelopeNamespace) + "\">";
const std::string kBridgeEnvelope = "<SOAP:Envelope xmlns=\"" + std::string(kBridgeNamespaceV3) +
                                    "\" xmlns:qnapi=\"" + std::string(kBridgeNamespaceV3) + "\">";

/// Names a case of a table after its title.
template <typename Case>
std::string case_title(const ::testing::TestParamInfo<Case>& param_info) {
  // The titles become part of the test names, so GoogleTest needs them unique within a table and
  // made of letters, digits and underscores only.
  return param_info.param.title;
}

struct ShapeCase {
  const char* title;
  std::string answer;
  std::string expected_tokens;
  std::string expected_list_label;
};
// GoogleTest finds this overload by its argument type and prints the title for a failing case;
// without it the parameter would be shown as raw bytes. The other case types have the same
// function for the same reason.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.title;
}

class SoapAnswerShape : public AnswerTest, public ::testing::WithParamInterface<ShapeCase> {};

// An answer counts as read without error even if it holds no element at all, or if reading ended
// early at an end tag that matches nothing open.
TEST_P(SoapAnswerShape, ReadsIntoTheExpectedList) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(0, parse(c.answer));
  EXPECT_EQ(c.expected_tokens, render(tokens()));
  // The fallback text tells a missing label from an empty one: an empty expected label in the
  // table means that a label is there but has no text.
  EXPECT_EQ(c.expected_list_label, list_label_.value_or("<absent>"));
  EXPECT_EQ("", output());
}

// In string[2,3] the first number is the fields per element, the second the elements. The fields
// a, 1, b, 2, c, 3 therefore become three elements, hung below Count because that token was read
// last. A new unnamed token then ends the array, and After follows it. Missing fields leave empty
// elements, as in [1,3] with one field; surplus fields, like the second A in [1,1], go on the
// chain after the array. A category hangs the same way, as one member with an unnamed token before
// its fields.
INSTANTIATE_TEST_SUITE_P(
    Answers, SoapAnswerShape,
    ::testing::Values(
        ShapeCase{"EmptyAnswerLeavesTheRootAlone", "", "*\n", ""},
        ShapeCase{"TextWithoutElements", "HTTP says nothing here\n", "*\n", ""},
        ShapeCase{"PlainWrappersAroundFields",
                  "<SOAP:Envelope><SOAP:Body><Name>x</Name><ID>7</ID></SOAP:Body></SOAP:Envelope>",
                  "*\nName=x\nID=7\n", ""},
        ShapeCase{"ObjectInterfaceAnswer",
                  kObjectEnvelope +
                      "\n<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<m:getResponse xmlns:m=\"VEXA-URI\">\n"
                      "<SuccessMsg xsd:type=\"string\">Operation completed</SuccessMsg>\n"
                      "</m:getResponse>\n</SOAP:Body>\n</SOAP:Envelope>\n",
                  "*\nSuccessMsg=Operation completed\n", ""},
        ShapeCase{"BridgeVersion3Answer",
                  kBridgeEnvelope + "<SOAP:Body><NotSuccessMsg>Name in use</NotSuccessMsg></SOAP:Body>" +
                      "</SOAP:Envelope>",
                  "*\nNotSuccessMsg=Name in use\n", ""},
        ShapeCase{"AttributesOfAPlainElementAreSkipped", "<Name xsd:type=\"string\">vd1</Name>",
                  "*\nName=vd1\n", ""},
        ShapeCase{"EmptyElementWithSlashRightAfterTheName", "<SOAP:Body><Flag/><ID>7</ID></SOAP:Body>",
                  "*\nFlag=\nID=7\n", ""},
        ShapeCase{"ElementWithoutTextHasAnEmptyValue", "<Comment></Comment>", "*\nComment=\n", ""},
        ShapeCase{"TextIsKeptAsItStands", "<Comment> a &amp; b\n</Comment>", "*\nComment= a &amp; b\n\n", ""},
        ShapeCase{"ObjectsInARowBecomeOneChain",
                  "<SOAP:Body><object><Name>a</Name><ID>1</ID></object>"
                  "<object><Name>b</Name><ID>2</ID></object><Total>2</Total></SOAP:Body>",
                  "*\nName=a\nID=1\nName=b\nID=2\nTotal=2\n", ""},
        ShapeCase{"EveryGroupElementIsFlattened",
                  "<OBJECT><membervirtualdisks><member><A>1</A></member></membervirtualdisks></OBJECT>"
                  "<linkscells><link><B>2</B></link></linkscells>"
                  "<remotevdisk><remotevdiskmembers><C>3</C></remotevdiskmembers></remotevdisk>",
                  "*\nA=1\nB=2\nC=3\n", ""},
        ShapeCase{"ObjectWithAttributesIsAPlainElement", "<object id=\"1\"></object><Name>a</Name>",
                  "*\nobject=\nName=a\n", ""},
        ShapeCase{"ElementAfterAWrapperFollowsTheWrappersContent",
                  "<SOAP:Body><Name>x</Name></SOAP:Body><Trailer>t</Trailer>", "*\nName=x\nTrailer=t\n", ""},
        ShapeCase{"ReadingStopsAtAnUnmatchedEndTag", "<A>1</A></Other><B>2</B>", "*\nA=1\n", ""},
        ShapeCase{"ArrayElementsHangBelowTheirPredecessor",
                  "<SOAP:Body><Count>3</Count><ArrayOfString xsd:type=\"u:string[2,3]\">"
                  "<Name>a</Name><ID>1</ID><Name>b</Name><ID>2</ID><Name>c</Name><ID>3</ID>"
                  "</ArrayOfString><After>z</After></SOAP:Body>",
                  "*\n"
                  "Count=3 {members:}\n"
                  "  - *\n"
                  "    Name=a\n"
                  "    ID=1\n"
                  "  - *\n"
                  "    Name=b\n"
                  "    ID=2\n"
                  "  - *\n"
                  "    Name=c\n"
                  "    ID=3\n"
                  "*\n"
                  "After=z\n",
                  ""},
        ShapeCase{"ListAnswerHangsBelowTheRoot",
                  kObjectEnvelope +
                      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1><m:getResponse xmlns:m=\"VEXA-URI\">" +
                      "<LabelName xsd:type=\"u:string\">Vdisk   </LabelName>"
                      "<ArrayOfString xsd:type=\"u:string[2,2]\">"
                      "<Name xsd:type=\"string\">vd1</Name><ID xsd:type=\"string\">11</ID>"
                      "<Name xsd:type=\"string\">vd2</Name><ID xsd:type=\"string\">12</ID>"
                      "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>",
                  "* {members:Vdisk}\n"
                  "  - *\n"
                  "    Name=vd1\n"
                  "    ID=11\n"
                  "  - *\n"
                  "    Name=vd2\n"
                  "    ID=12\n"
                  "*\n",
                  "Vdisk"},
        ShapeCase{"ArrayWithFewerElementsThanCountedGetsEmptyElements",
                  "<ArrayOfString xsd:type=\"u:string[1,3]\"><Name>a</Name></ArrayOfString>",
                  "* {members:}\n  - *\n    Name=a\n  - *\n  - *\n*\n", ""},
        ShapeCase{"ArrayOfNoElements", "<ArrayOfString xsd:type=\"u:string[2,0]\"></ArrayOfString><Z>1</Z>",
                  "* {members:}\n*\nZ=1\n", ""},
        ShapeCase{"CategoryHangsBelowItsPredecessor",
                  "<Name>sys</Name><LabelName xsd:type=\"u:string\">Controller</LabelName>"
                  "<Category><State>good</State><Slot>1</Slot></Category>"
                  "<Category><State>failed</State></Category><After>z</After>",
                  "*\n"
                  "Name=sys\n"
                  "  - * {label:Controller}\n"
                  "    *\n"
                  "    State=good\n"
                  "    Slot=1\n"
                  "*\n"
                  "  - * {label:Controller}\n"
                  "    *\n"
                  "    State=failed\n"
                  "*\n"
                  "After=z\n",
                  "Controller"},
        ShapeCase{"LabelsNameWhatFollowsThem",
                  "<LabelName xsd:type=\"u:string\">Port</LabelName><Category><A>1</A></Category>"
                  "<LabelName xsd:type=\"u:string\">Disk  </LabelName>"
                  "<ArrayOfString xsd:type=\"u:string[1,1]\"><N>d1</N></ArrayOfString>",
                  "*\n  - * {label:Port}\n    *\n    A=1\n* {members:Disk}\n  - *\n    N=d1\n*\n", "Disk"},
        ShapeCase{
            "ArrayInsideACategory",
            "<Category><A>1</A><ArrayOfString xsd:type=\"u:string[1,2]\"><B>2</B><B>3</B></ArrayOfString>"
            "<C>4</C></Category>",
            "*\n  - * {label:}\n    *\n    A=1 {members:}\n      - *\n        B=2\n      - *\n        B=3\n  "
            "  *\n    C=4\n*\n",
            ""},
        ShapeCase{"ElementBudgetEndsAtTheCount",
                  "<ArrayOfString xsd:type=\"u:string[1,2]\"><A>1</A><A>2</A></ArrayOfString>",
                  "* {members:}\n  - *\n    A=1\n  - *\n    A=2\n*\n", ""},
        ShapeCase{"ExtraFieldsAfterTheElementsFollowTheArray",
                  "<ArrayOfString xsd:type=\"u:string[1,1]\"><A>1</A><A>2</A></ArrayOfString><B>3</B>",
                  "* {members:}\n  - *\n    A=1\n*\nA=2\nB=3\n", ""},
        ShapeCase{"TableTextsAreCaseSensitive", "<soap:body>x</soap:body>", "*\nsoap:body=x\n", ""}),
    case_title<ShapeCase>);

// The expected message includes the rest of the answer from the place where reading failed, and
// expected_tokens shows what had been read by then.
struct ErrorCase {
  const char* title;
  std::string answer;
  std::string expected_message;
  std::string expected_tokens;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.title;
}

class SoapAnswerError : public AnswerTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SoapAnswerError, PrintsTheMessageAndKeepsWhatWasRead) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(1, parse(c.answer));
  EXPECT_EQ(c.expected_message, output());
  // Tokens read before the error stay in the list, so a caller that got 1 may still hold a partial
  // one.
  EXPECT_EQ(c.expected_tokens, render(tokens()));
}

// A plain element takes its text up to the next less-than sign and must then meet its own end tag.
// In ElementInsideAPlainElement the text of Disk is thus empty, and the message quotes the answer
// from the inner start tag on. TextRunsToTheEnd finds no such sign, so Name is already in the list
// but without a value. In ArrayCountsWithoutComma the comma in the field text 1,2 lies behind the
// counts and does not stand in for the missing one.
INSTANTIATE_TEST_SUITE_P(
    Answers, SoapAnswerError,
    ::testing::Values(
        ErrorCase{"StartTagWithoutClose", "<A>1</A><Name",
                  "\nError: Did not find '>' after token starting here->\n<Name", "*\nA=1\n"},
        ErrorCase{"LessThanAtTheVeryEnd", "<A>1</A><",
                  "\nError: Did not find '>' after token starting here->\n<", "*\nA=1\n"},
        ErrorCase{"EmptyTagName", "<>x</>", "\nError: Zero length token starting here->\n<>x</>", "*\n"},
        ErrorCase{"BlankTagName", "< >x", "\nError: Zero length token starting here->\n< >x", "*\n"},
        ErrorCase{"DifferentEndTag", "<Name>x</ID>",
                  "\nError: Did not find end token \"</Name\" starting here->\n</ID>", "*\nName=x\n"},
        ErrorCase{"ElementInsideAPlainElement", "<Disk><Name>x</Name></Disk>",
                  "\nError: Did not find end token \"</Disk\" starting here->\n<Name>x</Name></Disk>",
                  "*\nDisk=\n"},
        ErrorCase{"BlankBeforeEmptyElementSlash", "<SOAP:Body><Flag /><ID>7</ID></SOAP:Body>",
                  "\nError: Did not find end token \"</Flag\" starting here->\n<ID>7</ID></SOAP:Body>",
                  "*\nFlag=\n"},
        ErrorCase{
            "XmlDeclaration", "<?xml version=\"1.0\"?>\n<SOAP:Envelope></SOAP:Envelope>",
            "\nError: Did not find end token \"</?xml\" starting here->\n<SOAP:Envelope></SOAP:Envelope>",
            "*\n?xml=\n\n"},
        ErrorCase{"TextRunsToTheEnd", "<Name>vd1",
                  "\nError: Did not find '<' after info starting here->\nvd1", "*\nName\n"},
        ErrorCase{"EndTagWithoutClose", "<Name>x</Name",
                  "\nError: Did not find '>' after token starting here->\n</Name", "*\nName=x\n"},
        ErrorCase{"WrapperNotClosed", "<SOAP:Body><A>1</A>\n",
                  "\nError: Did not find end token \"</SOAP:Body\" starting here->\n\n", "*\nA=1\n"},
        ErrorCase{"WrapperClosedByAnotherTag", "<SOAP:Body><A>1</A></SOAP:Envelope>",
                  "\nError: Did not find end token \"</SOAP:Body\" starting here->\n</SOAP:Envelope>",
                  "*\nA=1\n"},
        ErrorCase{"GroupNotClosed", "<object><A>1</A>",
                  "\nError: Did not find end token \"</object\" starting here->\n", "*\nA=1\n"},
        ErrorCase{"ArrayCountsWithoutComma",
                  "<ArrayOfString xsd:type=\"u:string[2]\"><A>1,2</A></ArrayOfString>",
                  "\nError: Did not find ',' after first array count starting "
                  "here->\n2]\"><A>1,2</A></ArrayOfString>",
                  "*\n"},
        ErrorCase{"ArrayStartTagWithoutClose", "<ArrayOfString xsd:type=\"u:string[2,1]\"",
                  "\nError: Did not find '>' after token starting here->\n<ArrayOfString "
                  "xsd:type=\"u:string[2,1]\"",
                  "*\n"},
        ErrorCase{"ArrayNotClosed", "<ArrayOfString xsd:type=\"u:string[1,1]\"><A>1</A>",
                  "\nError: Did not find end token \"</ArrayOfString\" starting here->\n",
                  "* {members:}\n  - *\n    A=1\n*\n"},
        ErrorCase{"CategoryClosedByAnotherTag", "<Category><A>1</A></Other>",
                  "\nError: Did not find end token \"</Category\" starting here->\n</Other>",
                  "*\n  - * {label:}\n    *\n    A=1\n*\n"},
        ErrorCase{"LabelTextRunsToTheEnd", "<LabelName xsd:type=\"u:string\">Disk",
                  "\nError: Did not find '<' after info starting here->\nDisk", "*\n"},
        ErrorCase{"LabelWithoutEndTag", "<LabelName xsd:type=\"u:string\">Disk<A>1</A>",
                  "\nError: Did not find end token \"</LabelName\" starting here->\n<A>1</A>", "*\n"}),
    case_title<ErrorCase>);

TEST_F(AnswerTest, LabelReplacesTheListLabelOfTheCommand) {
  // The label read from the answer must win over this one, and the blank after Host must be cut
  // off.
  list_label_ = "Old";
  EXPECT_EQ(0, parse("<LabelName xsd:type=\"u:string\">Host </LabelName>"
                     "<ArrayOfString xsd:type=\"u:string[1,1]\"><Name>h1</Name></ArrayOfString>"));
  EXPECT_EQ("Host", list_label_.value_or("<absent>"));
  EXPECT_EQ("* {members:Host}\n  - *\n    Name=h1\n*\n", render(tokens()));
}

TEST_F(AnswerTest, ArraysAndCategoriesCopyTheListLabelInForce) {
  // No label element occurs in this answer, so both headings can come only from this value.
  list_label_ = "Inherited";
  EXPECT_EQ(0, parse("<Category><A>1</A></Category>"
                     "<ArrayOfString xsd:type=\"u:string[1,1]\"><B>2</B></ArrayOfString>"));
  // The category hangs below the root; the array hangs below the unnamed token that ended the
  // category, since that is the last one on the chain.
  EXPECT_EQ("*\n  - * {label:Inherited}\n    *\n    A=1\n* {members:Inherited}\n  - *\n    B=2\n*\n",
            render(tokens()));
}

std::string many_objects(size_t count) {
  // Builds one array with two fields per element. The count in the start tag and the number of
  // objects written must agree, or empty elements or loose fields would appear.
  std::string answer = kObjectEnvelope + "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>" +
                       "<ArrayOfString xsd:type=\"u:string[2," + std::to_string(count) + "]\">";
  for (size_t i = 0; i < count; ++i) {
    answer += "<Name>vd" + std::to_string(i) + "</Name><ID>" + std::to_string(i) + "</ID>";
  }
  return answer + "</ArrayOfString></SOAP:Body></SOAP:Envelope>";
}

// The elements form a chain 100,000 links long through `child`. A step that recursed once per
// element would need as many stack frames, so reading, searching and releasing are each exercised
// here.
TEST_F(AnswerTest, HundredThousandObjectsAreReadFoundAndReleased) {
  constexpr size_t kObjects = 100000;
  ASSERT_EQ(0, parse(many_objects(kObjects)));
  size_t elements = 0;
  const AnswerToken* last = nullptr;
  for (const AnswerToken* element = tokens().child.get(); element; element = element->child.get()) {
    ++elements;
    last = element;
  }
  EXPECT_EQ(kObjects, elements);
  // The pointer stays null if the array gave no element, so the test must stop here before it is
  // dereferenced.
  ASSERT_NE(last, nullptr);
  EXPECT_EQ("Name=vd99999", describe(*last->next));
  // The elements nest through `child`, so the first element's fields come last in document order.
  const AnswerToken* name = find_token(&tokens(), "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ("vd0", name->value.value_or(""));
  // Releases the list inside the test body, so trouble in releasing shows up in this test, and the
  // check of the output covers the release too.
  tokens_.reset();
  EXPECT_EQ("", output());
}

TEST_F(AnswerTest, LongFieldChainIsReadFoundAndReleased) {
  constexpr size_t kObjects = 100000;
  // Objects in a row are flattened, so this gives one long chain through `next`, where the array
  // above was long through `child`.
  std::string answer = "<SOAP:Body>";
  for (size_t i = 0; i < kObjects; ++i)
    answer += "<object><Name>h" + std::to_string(i) + "</Name></object>";
  ASSERT_EQ(0, parse(answer + "</SOAP:Body>"));
  const AnswerToken* name = find_token(&tokens(), "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ("h99999", name->value.value_or(""));
  tokens_.reset();
}

TEST_F(AnswerTest, DeeplyNestedAnswerIsReadWithoutExhaustingTheStack) {
  constexpr size_t kDepth = 100000;
  std::string answer;
  // Only start tags are written here; the end tags come after the single field, which therefore
  // lies 100,000 categories deep.
  for (size_t i = 0; i < kDepth; ++i)
    answer += "<Category>";
  answer += "<A>1</A>";
  for (size_t i = 0; i < kDepth; ++i)
    answer += "</Category>";
  ASSERT_EQ(0, parse(answer));
  const AnswerToken* field = find_token(&tokens(), "A");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ("1", field->value.value_or(""));
  tokens_.reset();
}

/// A version 4.00 bridge answer around the given response content.
std::string bridge_answer(const std::string& response) {
  // The response is inserted as it stands between the operation's tags, so it must consist of
  // complete elements. The line breaks between elements must not turn into tokens or values: a
  // container such as presentations is expected with an empty value.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Envelope xmlns=\"" + std::string(kBridgeNamespaceV4) +
         "\">\n<Header>\n<version>4.00</version>\n</Header>\n<Body>\n<NsaServerOperationResponse>\n" +
         response + "</NsaServerOperationResponse>\n</Body>\n</Envelope>\n";
}

// A status with code 0 leaves no token behind, so it can stand before objects without changing the
// expected list.
const std::string kStatusSuccess =
    "<status>\n<statuscode>0</statuscode>\n<statusdescription>Success</statusdescription>\n</status>\n";

struct BridgeCase {
  const char* title;
  std::string answer;
  std::string expected_tokens;
};
void PrintTo(const BridgeCase& c, std::ostream* os) {
  *os << c.title;
}

// The place of a failure report depends on the order in the answer. After an object with Name and
// ID it hangs below ID, the last field read; before an object it forms the first two members below
// the root, and the object becomes the third.
class BridgeAnswerShape : public AnswerTest, public ::testing::WithParamInterface<BridgeCase> {};

// Letter case matters for the element object, as Object is passed over, but not for the body and
// response names or for objectwwn.
TEST_P(BridgeAnswerShape, ConvertsIntoTheExpectedList) {
  const BridgeCase& c = GetParam();
  // The result 0 means only that the answer could be converted. Answers with a failing status give
  // 0 as well; the failure then stands in the list as NotSuccessMsg and statuscode, for evaluate
  // to report.
  EXPECT_EQ(0, convert(c.answer));
  EXPECT_EQ(c.expected_tokens, render(tokens()));
  EXPECT_EQ("", output());
}

// objectid and objectname become ID and Name, other fields keep their names, and nested ones join
// the same chain. A failing status gives two members, NotSuccessMsg and statuscode. In
// FailingStatusWithTrace the step with code 0 is passed over, 17 adds [lookup failed], 3 has no
// text and adds nothing, and the second trace adds [cell busy]. Uninitialized Storage System gets
// its world wide name in brackets only if the whole name matches, so the one ending in 2 stays
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Answers, BridgeAnswerShape,
    ::testing::Values(
        BridgeCase{"ObjectListWithSuccessStatus",
                   bridge_answer(kStatusSuccess +
                                 "<object>\n<objectid>00800710B4080560D5A20100004000000000DC01</objectid>\n"
                                 "<objectname>\\Virtual Disks\\vd1\\ACTIVE</objectname>\n"
                                 "<objecttype>virtualdisk</objecttype>\n"
                                 "<presentations>\n<presentation>\n<hostname>h1</hostname>\n"
                                 "<lunnumber>1</lunnumber>\n</presentation>\n</presentations>\n"
                                 "<comments></comments>\n</object>\n"
                                 "<object>\n<objectid>00800710B4080560D5A20100004000000000DE01</objectid>\n"
                                 "<objectname>\\Virtual Disks\\vd2\\ACTIVE</objectname>\n</object>\n"),
                   "*\n"
                   "  - *\n"
                   "    ID=00800710B4080560D5A20100004000000000DC01\n"
                   "    Name=\\Virtual Disks\\vd1\\ACTIVE\n"
                   "    objecttype=virtualdisk\n"
                   "    presentations=\n"
                   "    presentation=\n"
                   "    hostname=h1\n"
                   "    lunnumber=1\n"
                   "    comments=\n"
                   "  - *\n"
                   "    ID=00800710B4080560D5A20100004000000000DE01\n"
                   "    Name=\\Virtual Disks\\vd2\\ACTIVE\n"},
        BridgeCase{
            "UninitializedSystemsGetTheirWorldWideName",
            bridge_answer("<object>\n<objectname>Uninitialized Storage System</objectname>\n"
                          "<OBJECTWWN>5000-1FE1-5000-A9F0</OBJECTWWN>\n</object>\n"
                          "<object>\n<objectname>Uninitialized Storage System</objectname>\n</object>\n"
                          "<object>\n<objectname>Uninitialized Storage System 2</objectname>\n"
                          "<objectwwn>5000-1FE1-5000-A9F1</objectwwn>\n</object>\n"),
            "*\n"
            "  - *\n"
            "    Name=Uninitialized Storage System [5000-1FE1-5000-A9F0]\n"
            "    OBJECTWWN=5000-1FE1-5000-A9F0\n"
            "  - *\n"
            "    Name=Uninitialized Storage System []\n"
            "  - *\n"
            "    Name=Uninitialized Storage System 2\n"
            "    objectwwn=5000-1FE1-5000-A9F1\n"},
        BridgeCase{
            "FailingStatusWithTrace",
            bridge_answer("<status>\n<statuscode>600054</statuscode>\n"
                          "<statusdescription>Object does not exist</statusdescription>\n"
                          "<nsatrace>\n<entry><code>0</code><text>validated</text></entry>\n"
                          "<entry><code>17</code><text>lookup failed</text></entry>\n"
                          "<entry><code>3</code></entry>\n</nsatrace>\n"
                          "<nsatrace>\n<entry><code>5</code><text>cell busy</text></entry>\n</nsatrace>\n"
                          "</status>\n"),
            "*\n"
            "  - *\n"
            "    NotSuccessMsg=Object does not exist [lookup failed][cell busy]\n"
            "  - *\n"
            "    statuscode=600054\n"},
        BridgeCase{"TraceOfSuccessfulStepsAddsNothing",
                   bridge_answer(
                       "<status>\n<statuscode>12</statuscode>\n<statusdescription>Busy</statusdescription>\n"
                       "<nsatrace>\n<entry><code>0</code><text>validated</text></entry>\n</nsatrace>\n"
                       "</status>\n"),
                   "*\n  - *\n    NotSuccessMsg=Busy\n  - *\n    statuscode=12\n"},
        BridgeCase{"LastStatusCodeAndDescriptionCount",
                   bridge_answer("<status>\n<statuscode>0</statuscode>\n<statuscode>7</statuscode>\n"
                                 "<statusdescription>first</statusdescription>\n"
                                 "<statusdescription>second</statusdescription>\n</status>\n"),
                   "*\n  - *\n    NotSuccessMsg=second\n  - *\n    statuscode=7\n"},
        BridgeCase{"StatusWithoutCodeIsAFailure",
                   bridge_answer(
                       "<status>\n<statusdescription>No answer from cell</statusdescription>\n</status>\n"),
                   "*\n  - *\n    NotSuccessMsg=No answer from cell\n  - *\n    statuscode=\n"},
        BridgeCase{
            "FailureAfterObjectsHangsBelowTheLastField",
            bridge_answer(
                "<object>\n<objectname>h1</objectname>\n<objectid>1</objectid>\n</object>\n"
                "<status>\n<statuscode>9</statuscode>\n<statusdescription>Partial</statusdescription>\n"
                "</status>\n"),
            "*\n"
            "  - *\n"
            "    Name=h1\n"
            "    ID=1\n"
            "      - *\n"
            "        NotSuccessMsg=Partial\n"
            "      - *\n"
            "        statuscode=9\n"},
        BridgeCase{
            "ObjectsAfterAFailureKeepTheReport",
            bridge_answer(
                "<status>\n<statuscode>9</statuscode>\n<statusdescription>Partial</statusdescription>\n"
                "</status>\n<object>\n<objectname>h1</objectname>\n</object>\n"),
            "*\n"
            "  - *\n"
            "    NotSuccessMsg=Partial\n"
            "  - *\n"
            "    statuscode=9\n"
            "  - *\n"
            "    Name=h1\n"},
        BridgeCase{"OtherResponseElementsAreIgnored",
                   bridge_answer("<count>1</count>\n<Object>\n<objectname>x</objectname>\n</Object>\n"
                                 "<object>\n<objectname>h1</objectname>\n</object>\n"),
                   "*\n  - *\n    Name=h1\n"},
        BridgeCase{"BodyAndResponseNamesIgnoreCase",
                   "<Envelope><BODY><nsaserveroperationresponse><object><objectid>5</objectid></object>"
                   "</nsaserveroperationresponse></BODY></Envelope>",
                   "*\n  - *\n    ID=5\n"},
        BridgeCase{"EmptyResponse", bridge_answer(kStatusSuccess), "*\n"}),
    case_title<BridgeCase>);

struct UnreadableCase {
  const char* title;
  std::string answer;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.title;
}

class BridgeAnswerUnreadable : public AnswerTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(BridgeAnswerUnreadable, FailsSilentlyAndAddsNothing) {
  EXPECT_EQ(1, convert(GetParam().answer));
  // The lone root shows that nothing was half converted, even for the answer that is cut off
  // inside its status.
  EXPECT_EQ("*\n", render(tokens()));
  // Unlike a failing parse, a failing conversion prints no message, so the result code is the only
  // sign of it.
  EXPECT_EQ("", output());
}

// Being well formed is not enough: the last two answers are complete XML but lack the body or the
// operation response.
INSTANTIATE_TEST_SUITE_P(
    Answers, BridgeAnswerUnreadable,
    ::testing::Values(UnreadableCase{"EmptyText", ""}, UnreadableCase{"NoElement", "Service unavailable"},
                      UnreadableCase{"CutShort", "<Envelope><Body><NsaServerOperationResponse><status>"},
                      UnreadableCase{"WebPage", "<!DOCTYPE html><html><body>Server restarting</body></html>"},
                      UnreadableCase{"NoBody", "<Envelope><Header></Header></Envelope>"},
                      UnreadableCase{"NoResponse", "<Envelope><Body><Other/></Body></Envelope>"}),
    case_title<UnreadableCase>);

TEST_F(AnswerTest, BridgeFailureReportIsEvaluated) {
  ASSERT_EQ(0, convert(bridge_answer("<status>\n<statuscode>600054</statuscode>\n"
                                     "<statusdescription>Invalid storage system id</statusdescription>\n"
                                     "</status>\n")));
  // The argument true accepts the code 600054 with result 0, while false makes the same answer a
  // failure. The message is printed by both calls.
  EXPECT_EQ(0, evaluate(true));
  EXPECT_EQ(1, evaluate(false));
  // The output holds what both calls printed, so the message stands there twice. Each one begins
  // with a line break and ends without one.
  EXPECT_EQ("\nError: Invalid storage system id\nError: Invalid storage system id", output());
}

TEST_F(AnswerTest, BridgeObjectListPassesTheEvaluation) {
  ASSERT_EQ(0, convert(bridge_answer(kStatusSuccess + "<object>\n<objectname>h1</objectname>\n</object>\n")));
  EXPECT_EQ(0, evaluate(false));
  EXPECT_EQ("", output());
}

TEST_F(AnswerTest, HundredThousandBridgeObjectsAreConvertedAndReleased) {
  constexpr size_t kObjects = 100000;
  // Each object becomes one member in the `child` chain, so the count below must equal kObjects;
  // the success status in front adds no member.
  std::string response = kStatusSuccess;
  for (size_t i = 0; i < kObjects; ++i) {
    response += "<object><objectid>" + std::to_string(i) + "</objectid><objectname>d" + std::to_string(i) +
                "</objectname></object>\n";
  }
  ASSERT_EQ(0, convert(bridge_answer(response)));
  size_t elements = 0;
  for (const AnswerToken* element = tokens().child.get(); element; element = element->child.get())
    ++elements;
  EXPECT_EQ(kObjects, elements);
  tokens_.reset();
}

/// A hand-built list: root -> F1 (next), root.child -> element E, E.next -> F2.
struct HandList {
  std::unique_ptr<AnswerToken> root = std::make_unique<AnswerToken>();

  // The slot is the `next` or `child` pointer of the owning token. The new token replaces and
  // frees whatever the slot held, and the returned pointer stays valid only as long as the list
  // owns the token.
  static AnswerToken* field(std::unique_ptr<AnswerToken>& slot, const char* name, const char* value) {
    slot = std::make_unique<AnswerToken>();
    slot->name = name;
    slot->value = value;
    return slot.get();
  }
};

TEST(FindToken, TakesTheLastMatchInDocumentOrder) {
  HandList list;
  AnswerToken* element = (list.root->child = std::make_unique<AnswerToken>()).get();
  HandList::field(element->next, "Name", "in element");
  AnswerToken* top = HandList::field(list.root->next, "Name", "after element");
  HandList::field(top->child, "Name", "below the later field");

  // What hangs below `child` comes before `next` in document order, so the matches are met as "in
  // element", "after element", "below the later field", and the third is the last.
  const AnswerToken* found = find_token(list.root.get(), "Name");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ("below the later field", *found->value);
  // Started at the element, the search covers only what hangs from it and does not return to the
  // root or the root's `next` chain.
  found = find_token(element, "Name");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ("in element", *found->value);
}

TEST(FindToken, MatchesWholeNamesExactly) {
  HandList list;
  HandList::field(list.root->next, "Name", "x");
  // The first name differs in letter case only, the second is a prefix, and the third would match
  // anything if names were compared by their beginning.
  EXPECT_EQ(nullptr, find_token(list.root.get(), "name"));
  EXPECT_EQ(nullptr, find_token(list.root.get(), "Nam"));
  EXPECT_EQ(nullptr, find_token(list.root.get(), ""));
  EXPECT_EQ(nullptr, find_token(static_cast<const AnswerToken*>(nullptr), "Name"));
}

TEST(FindToken, TheTokenItselfCounts) {
  HandList list;
  AnswerToken* only = HandList::field(list.root->next, "ID", "5");
  // The search begins with the start token itself, not with its neighbours, so a single token
  // without `next` or `child` can be the result.
  EXPECT_EQ(only, find_token(only, "ID"));
}

/// root -> a "Name" field through `next`, which has a "name" field below it through `child`; root.child ->
/// an element whose field is "NAME". Document order: root, element, "NAME", "Name", "name".
struct OrderedList : HandList {
  OrderedList() {
    AnswerToken* element = (root->child = std::make_unique<AnswerToken>()).get();
    // The three names differ only in letter case, so an exact search for one spelling finds one
    // token, while a search ignoring case finds three.
    field(element->next, "NAME", "in element");
    AnswerToken* top = field(root->next, "Name", "after element");
    field(top->child, "name", "below the later field");
  }
};

TEST(NthToken, CountsMatchesInEitherOrderAndEitherComparison) {
  struct Case {
    TokenOrder order;
    NameMatch match;
    size_t n;
    const char* value;
  };
  // The number n counts from 1, and 0 finds nothing. ChildFirst meets "in element", "after
  // element", "below the later field". NextFirst leaves the root through `next`, so it meets
  // "after element", then what hangs below that, and the root's element last. There is no fourth
  // match, nor a second exact one.
  const std::vector<Case> cases = {
      {TokenOrder::ChildFirst, NameMatch::IgnoringCase, 1, "in element"},
      {TokenOrder::ChildFirst, NameMatch::IgnoringCase, 3, "below the later field"},
      {TokenOrder::NextFirst, NameMatch::IgnoringCase, 1, "after element"},
      {TokenOrder::NextFirst, NameMatch::IgnoringCase, 2, "below the later field"},
      {TokenOrder::NextFirst, NameMatch::IgnoringCase, 3, "in element"},
      {TokenOrder::ChildFirst, NameMatch::Exact, 1, "after element"},
      {TokenOrder::ChildFirst, NameMatch::Exact, 2, nullptr},
      {TokenOrder::NextFirst, NameMatch::IgnoringCase, 4, nullptr},
      {TokenOrder::NextFirst, NameMatch::IgnoringCase, 0, nullptr},
  };
  const OrderedList list;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.order == TokenOrder::ChildFirst ? " child first" : " next first"));
    const AnswerToken* found = nth_token(list.root.get(), "name", c.n, c.order, c.match);
    // The exact cases ask for "Name", the spelling of the token on the root's chain; this result
    // replaces the one found just before.
    if (c.match == NameMatch::Exact) found = nth_token(list.root.get(), "Name", c.n, c.order, c.match);
    if (c.value == nullptr) {
      EXPECT_EQ(nullptr, found);
    } else {
      ASSERT_NE(nullptr, found);
      EXPECT_EQ(c.value, *found->value);
    }
  }
}

TEST(TokenValues, EveryExactMatchInDocumentOrder) {
  OrderedList list;
  // Adds a token with the exact name below the element, ahead of the element's NAME field in
  // document order, then takes its value away so that it is absent and not just empty.
  HandList::field(list.root->child->child, "Name", "");
  list.root->child->child->value.reset();
  // The token without a value still counts and gives an empty string. NAME and name are left out,
  // as the comparison is exact.
  EXPECT_EQ((std::vector<std::string>{"", "after element"}), token_values(list.root.get(), "Name"));
  EXPECT_TRUE(token_values(nullptr, "Name").empty());
}

struct StatusCase {
  const char* title;
  std::string answer;
  bool tolerate;
  int expected_result;
  std::string expected_output;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.title;
}

class EvaluateStatus : public AnswerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(EvaluateStatus, ReportsTheFailureOfTheAnswer) {
  const StatusCase& c = GetParam();
  // Reading must succeed first, as evaluate works on the tokens that parse left in the fixture.
  ASSERT_EQ(0, parse(c.answer));
  EXPECT_EQ(c.expected_result, evaluate(c.tolerate));
  EXPECT_EQ(c.expected_output, output());
}

// A failure needs a NotSuccessMsg: the code alone, as in the first case, gives 0. Toleration
// changes the result but not the printing, and it compares the whole code, so 6000540 stays a
// failure. With two reports the later message and the later code count: "second" goes with 600054
// and is tolerated, where the first code, 1, would have given result 1. An empty message still
// fails and prints the prefix alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, EvaluateStatus,
    ::testing::Values(
        StatusCase{"NoFailureReport", "<SuccessMsg>done</SuccessMsg><statuscode>600054</statuscode>", false,
                   0, ""},
        StatusCase{"FailureIsPrinted",
                   "<NotSuccessMsg>Object not found</NotSuccessMsg><statuscode>3</statuscode>", false, 1,
                   "\nError: Object not found"},
        StatusCase{"ToleratedCodeStillPrints",
                   "<NotSuccessMsg>Bad system id</NotSuccessMsg><statuscode>600054</statuscode>", true, 0,
                   "\nError: Bad system id"},
        StatusCase{"ToleratedCodeWithoutTheFlag",
                   "<NotSuccessMsg>Bad system id</NotSuccessMsg><statuscode>600054</statuscode>", false, 1,
                   "\nError: Bad system id"},
        StatusCase{"OtherCodeIsNotTolerated",
                   "<NotSuccessMsg>Busy</NotSuccessMsg><statuscode>6000540</statuscode>", true, 1,
                   "\nError: Busy"},
        StatusCase{"MissingCodeIsNotTolerated", "<NotSuccessMsg>Busy</NotSuccessMsg>", true, 1,
                   "\nError: Busy"},
        StatusCase{"EmptyFailureText", "<NotSuccessMsg/>", false, 1, "\nError: "},
        StatusCase{"LaterFailureWins",
                   "<NotSuccessMsg>first</NotSuccessMsg><statuscode>1</statuscode>"
                   "<NotSuccessMsg>second</NotSuccessMsg><statuscode>600054</statuscode>",
                   true, 0, "\nError: second"}),
    case_title<StatusCase>);

TEST_F(AnswerTest, EvaluateStatusWithoutAnswerTokens) {
  // Nothing was parsed or converted before, so there is no failure report to find, and that counts
  // as success.
  EXPECT_EQ(0, evaluate(false));
  EXPECT_EQ("", output());
}

}  // namespace

}  // namespace tolvix
