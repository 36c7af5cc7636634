// The readers and writers at the edges: payload unwrapping, the tolerant request reader, answer escaping,
// credentials, fault rules.
#include <gtest/gtest.h>

#include "answer.h"
#include "credentials.h"
#include "faults.h"
#include "request.h"
#include "sim_support.h"

namespace simtest {
namespace {

// Calls the simulator's parsing and formatting functions directly, without a server or a socket.
// Requests built by the support helpers go through the request reader and are checked field by
// field; answers are written from fields and then searched as text or read back with the support
// readers. Credentials and fault rules are tested on their own, the latter including the counting
// that goes on from one request to the next. This constant holds the default envelope tags, shared
// by the answer tests that do not supply their own.
const sim::Envelopes kBare;

// The payload is XML inside XML. Undoing the angle brackets restores its tags, while &amp; and
// &quot; must stay for the reader that parses the payload next; undoing them here would decode
// them twice.
TEST(Unwrap, TakesTheFirstPayloadAndUndoesOnlyAngleBrackets) {
  std::string payload;
  ASSERT_TRUE(
      sim::unwrap_transport("<a><xmlPayload>&lt;x&gt;a&amp;b &quot;&lt;/x&gt;</xmlPayload></a>", payload));
  EXPECT_EQ("<x>a&amp;b &quot;</x>", payload);
  // A payload element that never closes is refused just like one that is absent.
  EXPECT_FALSE(sim::unwrap_transport("<a><xmlPayload>no end", payload));
  EXPECT_FALSE(sim::unwrap_transport("<a>nothing</a>", payload));
}

TEST(ReadRequest, ObjectRequestAsTheProgramWritesIt) {
  sim::Request r;
  std::string error;
  std::string text = object_request("Create", "StorageClient",
                                    {{"StorageClientIP", "10.0.0.1&2"}, {"comments", ""}, {"Name", "h1"}},
                                    {{"FolderID", "46"}});
  ASSERT_TRUE(sim::read_request(text, r, error)) << error;
  EXPECT_EQ(sim::Dialect::kObject, r.dialect);
  EXPECT_EQ("Create", r.operation);
  EXPECT_EQ("StorageClient", r.type);
  // Three properties from the first list, the type, and one from the second list make five. The
  // type sits between the two lists, at index 3, so order is kept as sent.
  ASSERT_EQ(5u, r.properties.size());
  EXPECT_EQ("10.0.0.1&2", r.value("StorageClientIP")) << "an & typed by the user arrives as it is";
  EXPECT_TRUE(r.has("comments"));
  EXPECT_EQ("", r.value("comments"));
  EXPECT_EQ("Type", r.properties[3].name);
  EXPECT_EQ("FolderID", r.properties[4].name);
}

TEST(ReadRequest, ValuesOfBlanksOnlyArriveAsSent) {
  sim::Request r;
  std::string error;
  ASSERT_TRUE(sim::read_request(object_request("Create", "StorageClient",
                                               {{"Name", "   "}, {"comments", " "}, {"StorageClientIP", ""}}),
                                r, error))
      << error;
  // Blanks are data here: three stay three, one stays one, and none of them is trimmed to an empty
  // value.
  EXPECT_EQ("   ", r.value("Name"));
  EXPECT_EQ(" ", r.value("comments"));
  EXPECT_EQ("", r.value("StorageClientIP"));
  ASSERT_TRUE(sim::read_request(
      bridge_request("4.00", "setproperties", {{"objecttype", "drmgroup"}, {"drcomments", "  "}}), r, error))
      << error;
  EXPECT_EQ("  ", r.value("drcomments"));
  // In this dialect the type comes from the objecttype property.
  EXPECT_EQ("drmgroup", r.type);
}

TEST(ReadRequest, CredentialElementsAreNeverKept) {
  sim::Request r;
  std::string error;
  ASSERT_TRUE(sim::read_request(
      object_request("Get", "Element", {{"ID", ""}, {"UserPassword", "secret"}, {"UserName", "admin"}}), r,
      error));
  // The two that remain are the ID and the type that object_request adds; user name and password
  // are dropped while reading.
  EXPECT_EQ(2u, r.properties.size());
  ASSERT_TRUE(sim::read_request(library_request("3.2",
                                                "<stopdiskexercise><scellid>1</scellid></stopdiskexercise>"
                                                "<username>u</username><userpassword>p</userpassword>"),
                                r, error));
  EXPECT_EQ("stopdiskexercise", r.operation);
  EXPECT_EQ("3.2", r.version);
  // Only scellid is left. The request object is used a second time, so a count of 1 also shows
  // that reading replaces the earlier properties instead of adding to them.
  EXPECT_EQ(1u, r.properties.size());
}

TEST(ReadRequest, BridgeOperationsOfEveryVersion) {
  sim::Request r;
  std::string error;
  ASSERT_TRUE(sim::read_request(
      bridge_request("4.00", "findobject", {{"objecttype", "host"}, {"findfcadapterportwwn", "a&b"}}), r,
      error));
  EXPECT_EQ(sim::Dialect::kBridge, r.dialect);
  EXPECT_EQ("4.00", r.version);
  EXPECT_EQ("host", r.type);
  // An operation without content, written as a self-closing element, still gives its name.
  ASSERT_TRUE(sim::read_request(library_request("3.00", "<getsysteminfo/>"), r, error));
  EXPECT_EQ("getsysteminfo", r.operation);
  EXPECT_EQ("3.00", r.version);
}

TEST(ReadRequest, UnreadablePayloadsAreRefusedWithAMessage) {
  // The failures lie at different depths: no XML at all, a malformed tag, a sound envelope with no
  // operation in it, an unknown root, and elements closed in the wrong order.
  const char* cases[] = {
      "",
      "plain text",
      "<SOAP:Envelope><SOAP:Body=x></SOAP:Body></SOAP:Envelope>",
      "<Envelope><Body><NsaServerOperation></NsaServerOperation></Body></Envelope>",
      "<Other/>",
      "<Envelope><Body><NsaServerOperation><a>1<b></a></NsaServerOperation></Body></Envelope>"};
  for (const char* text : cases) {
    // Request and message are new for each case, so a message left by an earlier one cannot
    // satisfy the check.
    sim::Request r;
    std::string error;
    EXPECT_FALSE(sim::read_request(text, r, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// The counterpart of the unwrapping above: only < and > are escaped. The inner &amp; is not turned
// into &amp;amp;, so unwrapping gives back the same payload.
TEST(Answers, TransportEscapesOnlyAngleBrackets) {
  std::string answer = sim::transport_answer("<a>x&amp;y 'q' \"d\"</a>");
  EXPECT_EQ(0u, answer.find("<?xml version"));
  EXPECT_NE(std::string::npos, answer.find("<xmlPayload>&lt;a&gt;x&amp;y 'q' \"d\"&lt;/a&gt;</xmlPayload>"));
}

TEST(Answers, ListArrayAnnouncesItsCounts) {
  std::string text = sim::object_list_answer(
      kBare.object, {{{"Name", "a", {}}, {"ID", "1", {}}}, {{"Name", "b", {}}, {"ID", "2", {}}}});
  EXPECT_NE(std::string::npos, text.find("<ArrayOfString xsd:type=\"u:string[2,2]\">"));
  TableAnswer read;
  ASSERT_TRUE(read_table_answer(text, read)) << read.error;
  ASSERT_EQ(2u, read.objects.size());
  // Index 1, then 0, is the first field of the second object, which shows that the flat run of
  // Name and ID elements is split back into objects.
  EXPECT_EQ("b", read.objects[1][0].value);
  // A list without objects must still be a readable answer and not count as an error.
  TableAnswer empty;
  ASSERT_TRUE(read_table_answer(sim::object_list_answer(kBare.object, {}), empty)) << empty.error;
  EXPECT_TRUE(empty.objects.empty());
}

TEST(Answers, FlatAnswersKeepOnlyKnownGroups) {
  sim::Fields fields = {
      {"objectname", "g", {}},
      {"membervirtualdisks", "", {{"member", "", {{"objectname", "m", {}}, {"objectid", "1", {}}}}}},
      {"presentations", "", {{"presentation", "", {{"lunnumber", "3", {}}}}}}};
  std::string text = sim::bridge32_answer(kBare.bridge, {}, fields, true);
  // Only the tags of the unknown group are dropped. Its content moves up into the flat answer, so
  // lunnumber can still be read below.
  EXPECT_EQ(std::string::npos, text.find("<presentations>"));
  EXPECT_NE(std::string::npos, text.find("<member>"));
  TableAnswer read;
  ASSERT_TRUE(read_table_answer(text, read)) << read.error;
  // Once flattened, the object's own name and its member's name share one tag; their order alone
  // tells them apart.
  EXPECT_EQ((std::vector<std::string>{"g", "m"}), read.all("objectname"));
  EXPECT_EQ("3", read.field("lunnumber"));
  EXPECT_TRUE(read.field("SuccessMsg"));
}

// The envelope is the one opening tag given, closed by its own name; the body inside stays as it is.
TEST(Answers, EnvelopesAreOpenedWithTheGivenTagAndClosedByItsName) {
  const sim::Envelopes given{"<SOAP:Envelope xmlns:SOAP=\"urn:a\">",
                             "<Answer xmlns=\"urn:b\" xmlns:q=\"urn:b\">"};
  const std::string list = sim::object_list_answer(given.object, {{{"Name", "a", {}}, {"ID", "1", {}}}});
  EXPECT_EQ(0u, list.find("<SOAP:Envelope xmlns:SOAP=\"urn:a\">\n<SOAP:Body>\n<m:getResponse"));
  // Replaces everything before the first line feed, the given opening tag, with the bare one.
  // Equality then proves that the tag changes nothing else in the answer.
  EXPECT_EQ(sim::object_list_answer(kBare.object, {{{"Name", "a", {}}, {"ID", "1", {}}}}),
            "<SOAP:Envelope>" + list.substr(list.find('\n')));
  const std::string flat = sim::bridge32_answer(given.bridge, {}, {}, true);
  EXPECT_EQ(0u, flat.find("<Answer xmlns=\"urn:b\" xmlns:q=\"urn:b\">\n<SOAP:Body>\n<version>3.2</version>"));
  const std::string close = "</SOAP:Body>\n</Answer>\n";
  // The last occurrence has to start exactly its own length before the end, so nothing may follow
  // the closing tag.
  EXPECT_EQ(flat.size() - close.size(), flat.rfind(close));
  for (const std::string& text : {sim::object_success_answer(given.object, ""),
                                  sim::object_failure_answer(given.object, {600007, "x"})}) {
    EXPECT_EQ(0u, text.find(given.object)) << text;
    EXPECT_NE(std::string::npos, text.find("</SOAP:Body>\n</SOAP:Envelope>\n")) << text;
  }
}

TEST(Answers, OnlyOneOpeningTagIsAnEnvelope) {
  // Attributes, a raw & inside a value and a name starting with an underscore are all accepted.
  for (const char* tag : {"<SOAP:Envelope>", "<SOAP:Envelope xmlns:SOAP=\"urn:x\">", "<a b=\"c&d\">", "<_x>"})
    EXPECT_TRUE(sim::is_envelope_tag(tag)) << tag;
  // A tag must open an element and leave it open, since the answer adds the body and the closing
  // tag itself. That rules out self-closing and closing tags, two tags in a row, declarations and
  // comments, as well as names that start with a blank or a digit or contain an equals sign.
  for (const char* tag : {"", "<>", "SOAP:Envelope", "<SOAP:Envelope", "<SOAP:Envelope/>", "</SOAP:Envelope>",
                          "<a><b>", "<?xml version=\"1.0\"?>", "<!-- x -->", "< a>", "<1a>", "<a=b>"})
    EXPECT_FALSE(sim::is_envelope_tag(tag)) << tag;
}

TEST(Answers, FailureTextsNeverCarryMarkup) {
  // Holds a bracket both raw and escaped. Neither may survive: the transport leaves & alone, so an
  // inner &lt; would look like one of its own escapes and become a raw bracket when unwrapped.
  sim::Status failure{600007, "Unknown value <x>&lt;"};
  for (const std::string& text :
       {sim::object_failure_answer(kBare.object, failure),
        sim::bridge32_answer(kBare.bridge, failure, {}, true), sim::bridge40_answer(failure, {}),
        sim::library_answer("3.2", failure, "")}) {
    EXPECT_EQ(std::string::npos, text.find("<x>")) << text;
    EXPECT_EQ(std::string::npos, text.find("&lt;")) << text;
  }
}

TEST(Credentials, HashAndBase64AsTheProgramComputesThem) {
  EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", sim::md5_upper_hex(""));
  EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", sim::md5_upper_hex("abc"));
  // Six bytes fill two groups of three and need no padding, whereas the single byte below gives
  // two characters and two equals signs.
  EXPECT_EQ("YWRtaW46", sim::base64_encode("admin:"));
  EXPECT_EQ("YQ==", sim::base64_encode("a"));
  EXPECT_EQ("a", sim::base64_decode("YQ==").value());
  // One character carries 6 bits, too few for a byte, so decoding gives no value.
  EXPECT_FALSE(sim::base64_decode("Y"));
  sim::UserTable users;
  users.add_password("a:b", "pw");
  // The user name is not checked for colons: the hash follows the last one.
  EXPECT_TRUE(users.accepts("Basic " + sim::base64_encode("a:b:" + sim::credential_hash("a:b", "pw"))));
  // The hash depends on the case of the password, and the next check shows that a correct
  // credential under another scheme is refused too.
  EXPECT_FALSE(users.accepts("Basic " + sim::base64_encode("a:b:" + sim::credential_hash("a:b", "PW"))));
  EXPECT_FALSE(users.accepts("Digest " + sim::base64_encode("a:b:" + sim::credential_hash("a:b", "pw"))));
}

TEST(FaultRules, ParsedRulesAndTheirWindows) {
  struct Case {
    const char* text;
    bool valid;
  };
  // A rule is an optional operation with @, then a number, a range or "all", then an action.
  // Numbers start at 1 and ranges must not run backwards. Some actions require a value and others
  // refuse one; zero is accepted for cut but not for status.
  const Case cases[] = {{"1:close", true},
                        {"Get@2-4:status=18018", true},
                        {"all:delay=10", true},
                        {"3:drop-idle=100", true},
                        {"0:close", false},
                        {"4-2:close", false},
                        {"1:status=0", false},
                        {"1:delay", false},
                        {"@1:close", false},
                        {"1:split=3", false},
                        {"close", false},
                        {"x:close", false},
                        {"1:banner", true},
                        {"Get@all:chunked", true},
                        {"1:banner=2", false},
                        {"1:chunked=1", false},
                        {"Create@1:lose-answer", true},
                        {"1:lose-answer=1", false},
                        {"Set@2:cut=200", true},
                        {"1:cut", false},
                        {"1:cut=0", true},
                        {"1:cut=x", false}};
  for (const Case& c : cases) {
    sim::FaultRule rule;
    std::string error;
    EXPECT_EQ(c.valid, sim::parse_fault(c.text, rule, error)) << c.text;
  }
  sim::FaultRules rules;
  sim::FaultRule rule;
  std::string error;
  // This rule counts the requests of its own operation, while the one added after it applies to
  // every request.
  ASSERT_TRUE(sim::parse_fault("Get@2-3:status=51", rule, error));
  rules.add(rule, "Get@2-3:status=51");
  ASSERT_TRUE(sim::parse_fault("all:delay=5", rule, error));
  rules.add(rule, "all:delay=5");
  std::vector<int> statuses;
  for (const char* op : {"Get", "getproperties", "Get", "Get", "Get"}) {
    // Planning also advances the counts, so it has to be called once for each request, in order.
    // The delay of the second rule is present each time, even when the first rule sets a status:
    // matching rules are combined into one plan.
    sim::FaultPlan plan = rules.plan(op);
    EXPECT_EQ(5, plan.delay_ms);
    statuses.push_back(plan.answer ? plan.status : 0);
  }
  // The second request is not a Get and is not counted. The Gets are numbers 1, 2, 3 and 4, and
  // the window 2-3 covers the middle two. If every request counted, the fourth entry would be 0.
  EXPECT_EQ((std::vector<int>{0, 0, 51, 51, 0}), statuses);
}

}  // namespace
}  // namespace simtest
