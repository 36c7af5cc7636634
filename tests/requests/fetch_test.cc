#include "requests/fetch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "test_support/captured_stream.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

// Pads the number to four characters, so 497 becomes " 497" and follows the header's own space
// with a second one. Up to 9999 the length of the request therefore does not depend on how many
// digits the number has. The buffer has room for seven characters and the final null; snprintf
// cuts off anything longer.
std::string length_field(size_t length) {
  char field[8];
  std::snprintf(field, sizeof field, "%4zu", length);
  return field;
}

/// A whole object request "Get" as the server's object interface receives it.
std::string object_get(size_t length, const std::string& type, const Properties& properties) {
  // The length passed in covers the whole text, header lines included, not only the envelope: for
  // the system list, 118 characters through the blank line plus 332 of envelope make 450. The
  // bridge requests below count the same way. The number is given by hand, so a change in the
  // length of any fixed line here changes the expected numbers in the table.
  std::string text =
      "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:mgr.lab:12301\nContent-Type: text/SOAP\n"
      "Content-Length: " +
      length_field(length) +
      "\nSOAP Action:\"Get\"\n\n"
      "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n"
      "<m:Get xmlns:m=\"VEXA-URI\">\n";
  // Written in the order given, ahead of password, user name and type. Whole texts are compared,
  // so the order counts.
  for (const auto& [name, value] : properties)
    text += "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  return text +
         "<UserPassword xsd:type=\"string\">s3cret</UserPassword>\n"
         "<UserName xsd:type=\"string\">admin</UserName>\n"
         "<Type xsd:type=\"string\">" +
         type + "</Type>\n</m:Get>\n</SOAP:Body>\n</SOAP:Envelope>\n";
}

/// A whole bridge operation of version "3.2" or "4.00".
std::string bridge(size_t length, const std::string& version, const std::string& operation,
                   const Properties& properties) {
  const std::string name_space = version == "4.00" ? "urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4"
                                                   : "urn:Morvane-Vantrel:Helmgate:BridgeInterface:v3.2";
  std::string text =
      "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:mgr.lab:12301\nContent-Type: text/SOAP\n"
      "SOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n"
      "Content-Length: " +
      length_field(length) + "\n\n\n<Envelope xmlns='" + name_space + "'>\n<Header>\n<version>" + version +
      "</version>\n<application>\n<hostip>111.111.111.111</hostip>\n"
      "<hostname>notspecified</hostname>\n<applicationname>Tolvix</applicationname>\n"
      "<applicationtype>0a</applicationtype>\n</application>\n"
      "<tracerequest>always</tracerequest>\n<disablevalidation/>\n</Header>\n<Body>\n"
      "<username>admin</username>\n<userpassword>s3cret</userpassword>\n"
      "<NsaServerOperation>\n<" +
      operation + ">\n";
  for (const auto& [name, value] : properties)
    text += "<" + name + ">" + value + "</" + name + ">\n";
  return text + "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
}

// Parentheses matter: they ask for forty copies of '0', while braces would list two characters, 40
// and '0'.
const std::string kAllSystems(40, '0');

const std::string kSoapList =
    "<SOAP:Envelope><SOAP:Body><Name>g1</Name><ID>7</ID></SOAP:Body></SOAP:Envelope>";

std::string bridge_answer(const std::string& response) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse>" +
         response + "</NsaServerOperationResponse></Body></Envelope>";
}
// The identifier sits in objectid here, but the tests find it under the token name ID, just as in
// kSoapList.
const std::string kBridgeList = bridge_answer(
    "<status><statuscode>0</statuscode><statusdescription>Success</statusdescription></status>"
    "<object><objectid>d-1</objectid><objectname>\\Hardware\\disk 1</objectname></object>");
std::string bridge_failure(const std::string& code, const std::string& description) {
  return bridge_answer("<status><statuscode>" + code + "</statuscode><statusdescription>" + description +
                       "</statusdescription></status>");
}

/// What a command hands its reads: whom they go to and how, the request area whose pending properties a find
/// uses up, the command's list label and whether ON was given; a reply's message is printed on `out`.
struct Reader {
  ServerAccess server;
  RequestArea request;
  ListLabel list_label = "";
  bool on = false;
  std::FILE* out = nullptr;
};

/// The manager mgr.lab with the user admin, and the system sys-1 when `system_selected`; no retries.
ServerAccess lab_access(std::FILE* out, ClientLink& client, bool manager_selected, bool system_selected) {
  ServerAccess server;
  if (manager_selected) server.target = RequestTarget{"mgr.lab:12301", "admin", "s3cret"};
  server.manager_selected = manager_selected;
  if (system_selected) server.selected_system = "sys-1";
  server.settings.dump = out;
  server.settings.progress = out;
  server.settings.client = &client;
  return server;
}

/// Reads of the manager mgr.lab and the system sys-1, whose sender records every request and answers with
/// the answer the test sets.
class FetchTest : public ::testing::Test {
 protected:
  FetchTest() {
    reader_.server = lab_access(stream_.get(), client_.link, true, true);
    reader_.out = stream_.get();
    client_.send = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      sent_pending_.push_back(reader_.request.pending_properties);
      answer = answer_;
      return code_;
    };
  }
  std::string output() { return stream_.text(); }
  PendingPropertyList& pending() { return reader_.request.pending_properties; }

  test_support::CapturedStream stream_;
  test_support::ScriptedClient client_;
  Reader reader_;
  // The default goes with the object interface and bridge version 3.2; the tests of property
  // reads, locate and find set a bridge answer such as kBridgeList instead.
  std::string answer_ = kSoapList;
  int code_ = 0;
  std::vector<std::string> sent_;
  /// The pending properties as they stood while each request was sent.
  std::vector<PendingPropertyList> sent_pending_;
};

using Fetch = std::function<Reply(Reader&)>;

struct RequestCase {
  const char* title;
  Fetch fetch;
  bool system_selected;
  bool on;
  // Put in place before the fetch; only the find rows use it, for their criteria.
  Properties pending;
  std::string answer;
  std::string request;
};
void PrintTo(const RequestCase& c, std::ostream* os) {
  *os << c.title;
}

class FetchRequest : public FetchTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(FetchRequest, SendsTheWholeRequest) {
  const RequestCase& c = GetParam();
  if (!c.system_selected) reader_.server.selected_system.reset();
  reader_.on = c.on;
  for (const auto& [name, value] : c.pending)
    append_property(pending(), name, value);
  answer_ = c.answer;

  EXPECT_EQ(0, c.fetch(reader_).status);
  EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
  EXPECT_EQ("", output());
}

/// The reply with what it says printed on the command's output stream, as the command prints it.
Reply printed(const Reader& reader, Reply reply) {
  std::fwrite(reply.message.data(), 1, reply.message.size(), reader.out);
  return reply;
}

// The reads address the selected system of their server access, as the commands' reads do.
Fetch objects(ObjectKind kind, std::string id) {
  return [kind, id](Reader& reader) {
    return printed(reader,
                   fetch_objects(reader.server, reader.server.selected_system, kind, id, reader.list_label));
  };
}
Fetch properties(ObjectKind kind, std::string id) {
  return [kind, id](Reader& reader) {
    return printed(reader, fetch_properties(reader.server, reader.server.selected_system, kind, id));
  };
}
Fetch locate(ObjectKind kind, std::string id) {
  return [kind, id](Reader& reader) {
    return printed(reader, set_locate(reader.server, reader.server.selected_system, kind, id, reader.on));
  };
}
Fetch find(ObjectKind kind) {
  return
      [kind](Reader& reader) { return printed(reader, find_objects(reader.server, reader.request, kind)); };
}

INSTANTIATE_TEST_SUITE_P(
    Fetches, FetchRequest,
    ::testing::Values(
        RequestCase{"AllVdisksThroughTheObjectInterface",
                    objects(ObjectKind::Vdisks, ""),
                    true,
                    false,
                    {},
                    kSoapList,
                    object_get(497, "Storage", {{"ID", ""}, {"ElementID", "sys-1"}})},
        RequestCase{"AllSystemsWithoutElementId",
                    objects(ObjectKind::Systems, ""),
                    false,
                    false,
                    {},
                    kSoapList,
                    object_get(450, "Element", {{"ID", ""}})},
        RequestCase{"OneHostThroughTheObjectInterface",
                    objects(ObjectKind::Hosts, "h-1"),
                    true,
                    false,
                    {},
                    kSoapList,
                    object_get(506, "StorageClient", {{"ID", "h-1"}, {"ElementID", "sys-1"}})},
        RequestCase{"OneVdiskThroughBridgeVersion32",
                    objects(ObjectKind::Vdisks, "vd-7"),
                    true,
                    false,
                    {},
                    kSoapList,
                    bridge(757, "3.2", "getproperties",
                           {{"scellid", "sys-1"}, {"objectid", "vd-7"}, {"objecttype", "virtualdisk"}})},
        RequestCase{"OneDrGroupThroughBridgeVersion32",
                    objects(ObjectKind::DrGroups, "dr-1"),
                    true,
                    false,
                    {},
                    kSoapList,
                    bridge(754, "3.2", "getproperties",
                           {{"scellid", "sys-1"}, {"objectid", "dr-1"}, {"objecttype", "drmgroup"}})},
        RequestCase{"PropertiesOfOneDisk",
                    properties(ObjectKind::Disks, "d-1"),
                    true,
                    false,
                    {},
                    kBridgeList,
                    bridge(748, "4.00", "getproperties",
                           {{"scellid", "sys-1"}, {"objectid", "d-1"}, {"objecttype", "disk"}})},
        RequestCase{"ObjectListOfDisks",
                    properties(ObjectKind::Disks, ""),
                    true,
                    false,
                    {},
                    kBridgeList,
                    bridge(723, "4.00", "getobjectlist", {{"scellid", "sys-1"}, {"objecttype", "disk"}})},
        RequestCase{
            "SystemListBeforeASystemIsSelected",
            properties(ObjectKind::Systems, ""),
            false,
            false,
            {},
            kBridgeList,
            bridge(765, "4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}})},
        RequestCase{
            "SystemListWithASystemSelected",
            properties(ObjectKind::Systems, ""),
            true,
            false,
            {},
            kBridgeList,
            bridge(765, "4.00", "getobjectlist", {{"scellid", kAllSystems}, {"objecttype", "storagecell"}})},
        RequestCase{"OneSystemIsItsOwnSystemId",
                    properties(ObjectKind::Systems, "sc-9"),
                    true,
                    false,
                    {},
                    kBridgeList,
                    bridge(755, "4.00", "getproperties",
                           {{"scellid", "sc-9"}, {"objectid", "sc-9"}, {"objecttype", "storagecell"}})},
        RequestCase{
            "LocateOn",
            locate(ObjectKind::Disks, "d-1"),
            true,
            true,
            {},
            kBridgeList,
            bridge(768, "4.00", "setproperties",
                   {{"locate", "on"}, {"scellid", "sys-1"}, {"objectid", "d-1"}, {"objecttype", "disk"}})},
        RequestCase{
            "LocateOff",
            locate(ObjectKind::Disks, "d-1"),
            true,
            false,
            {},
            kBridgeList,
            bridge(769, "4.00", "setproperties",
                   {{"locate", "off"}, {"scellid", "sys-1"}, {"objectid", "d-1"}, {"objecttype", "disk"}})},
        RequestCase{"FindPutsTheObjectTypeBeforeTheCriteria",
                    find(ObjectKind::Hosts),
                    false,
                    false,
                    {{"findnodewwname", "5000-1FE1-5000-A9F0"}},
                    kBridgeList,
                    bridge(745, "4.00", "findobject",
                           {{"objecttype", "host"}, {"findnodewwname", "5000-1FE1-5000-A9F0"}})},
        RequestCase{"FindWithoutCriteriaSendsTheObjectTypeAlone",
                    find(ObjectKind::Vdisks),
                    true,
                    false,
                    {},
                    kBridgeList,
                    bridge(699, "4.00", "findobject", {{"objecttype", "virtualdisk"}})},
        RequestCase{"FindKeepsTheOrderOfTheCriteria",
                    find(ObjectKind::Luns),
                    true,
                    false,
                    {{"findlunwwid", "6005-08B4"}, {"other", "x"}},
                    kBridgeList,
                    bridge(755, "4.00", "findobject",
                           {{"objecttype", "presentedunit"}, {"findlunwwid", "6005-08B4"}, {"other", "x"}})}),
    [](const ::testing::TestParamInfo<RequestCase>& param_info) {
      return std::string(param_info.param.title);
    });

const std::string kNoManager = "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

TEST_F(FetchTest, SelectionIsCheckedBeforeAnythingIsComposed) {
  struct SelectionCase {
    const char* title;
    Fetch fetch;
    bool manager;
    std::string message;
  };
  const std::vector<SelectionCase> cases = {
      {"ObjectsWithoutManager", objects(ObjectKind::Systems, ""), false, kNoManager},
      {"ObjectsWithoutSystem", objects(ObjectKind::Vdisks, ""), true, kNoSystem},
      {"PropertiesOfSystemsWithoutManager", properties(ObjectKind::Systems, "sc-9"), false, kNoManager},
      {"PropertiesWithoutSystem", properties(ObjectKind::Disks, ""), true, kNoSystem},
      {"LocateWithoutSystem", locate(ObjectKind::Disks, "d-1"), true, kNoSystem},
      {"LocateWithoutManager", locate(ObjectKind::Disks, "d-1"), false, kNoManager},
      {"FindWithoutManager", find(ObjectKind::Hosts), false, kNoManager},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.title);
    test_support::CapturedStream out;
    int sends = 0;
    test_support::ScriptedClient client;
    client.send = [&sends](const char*, std::string&) {
      ++sends;
      return 0;
    };
    Reader reader;
    reader.server = lab_access(out.get(), client.link, c.manager, false);
    reader.out = out.get();
    put_property(reader.request.pending_properties, "comments", "kept");
    reader.request.text = "earlier request";

    EXPECT_EQ(1, c.fetch(reader).status);
    EXPECT_EQ(0, sends);
    EXPECT_EQ("earlier request", reader.request.text);
    ASSERT_EQ(1u, reader.request.pending_properties.size());
    EXPECT_EQ("kept", reader.request.pending_properties.front().value);
    EXPECT_EQ(c.message, out.text());
  }
}

TEST_F(FetchTest, ReadsAreRequestsOfTheirOwnAndLeaveThePendingPropertiesAlone) {
  struct AsideCase {
    const char* title;
    Fetch fetch;
    std::string answer;
  };
  const std::vector<AsideCase> cases = {
      {"ObjectRequest", objects(ObjectKind::DiskGroups, ""), kSoapList},
      {"Version32", objects(ObjectKind::Vdisks, "vd-7"), kSoapList},
      {"PropertyRead", properties(ObjectKind::Disks, "d-1"), kBridgeList},
      {"ObjectList", properties(ObjectKind::Disks, ""), kBridgeList},
      {"Locate", locate(ObjectKind::Disks, "d-1"), kBridgeList},
  };
  const Properties expected = {{"ID", "mine"}, {"comments", "nightly"}};
  for (const AsideCase& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    sent_pending_.clear();
    pending().clear();
    put_property(pending(), "comments", "nightly");
    put_property(pending(), "ID", "mine");
    answer_ = c.answer;

    EXPECT_EQ(0, c.fetch(reader_).status);
    ASSERT_EQ(1u, sent_.size());
    EXPECT_EQ(std::string::npos, sent_[0].find("nightly"));
    EXPECT_EQ(std::string::npos, sent_[0].find("mine"));
    for (const PendingPropertyList& list : {sent_pending_[0], pending()}) {
      Properties seen;
      for (const PendingProperty& property : list)
        seen.emplace_back(property.name, property.value);
      EXPECT_EQ(expected, seen);
    }
  }
}

TEST_F(FetchTest, PendingPropertiesSurviveAFailedExchange) {
  code_ = 105;
  put_property(pending(), "comments", "nightly");
  EXPECT_EQ(1, objects(ObjectKind::DiskGroups, "")(reader_).status);
  ASSERT_EQ(1u, pending().size());
  EXPECT_EQ("nightly", pending().front().value);
}

TEST_F(FetchTest, CommandRequestAfterALookupStillCarriesItsComment) {
  put_property(pending(), "comments", "nightly");
  ASSERT_EQ(0, objects(ObjectKind::DiskGroups, "")(reader_).status);
  RequestArea& request = reader_.request;
  begin_object_request(request, reader_.server.target, "Create", "Storage");
  write_typed_properties(request);
  end_object_request(request);
  EXPECT_NE(std::string::npos, request.text.find("\n<comments xsd:type=\"string\">nightly</comments>\n"));
}

TEST_F(FetchTest, FindUsesUpThePendingCriteria) {
  answer_ = kBridgeList;
  put_property(pending(), "findnodewwname", "5000-1FE1-5000-A9F0");
  EXPECT_EQ(0, find(ObjectKind::Hosts)(reader_).status);
  EXPECT_TRUE(pending().empty());
}

TEST_F(FetchTest, EachReadBringsTheTokensOfItsOwnAnswer) {
  struct ReadCase {
    const char* title;
    Fetch fetch;
    std::string answer;
    std::string id;
  };
  const std::vector<ReadCase> cases = {
      {"SoapReader", objects(ObjectKind::DiskGroups, ""), kSoapList, "7"},
      {"Version32Reader", objects(ObjectKind::Vdisks, "vd-7"), kSoapList, "7"},
      {"BridgeReader", properties(ObjectKind::Disks, ""), kBridgeList, "d-1"},
      {"LocateReader", locate(ObjectKind::Disks, "d-1"), kBridgeList, "d-1"},
      {"FindReader", find(ObjectKind::Disks), kBridgeList, "d-1"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.title);
    answer_ = c.answer;

    const Reply reply = c.fetch(reader_);
    EXPECT_EQ(0, reply.status);
    EXPECT_EQ(c.answer, reply.text);
    const AnswerToken* id = find_token(reply.tokens.get(), "ID");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ(c.id, id->value);
  }
}

TEST_F(FetchTest, FailedExchangeBringsTheLibraryCodeAndNoTokens) {
  code_ = 105;
  const Reply reply = properties(ObjectKind::Disks, "")(reader_);
  EXPECT_EQ(1, reply.status);
  EXPECT_EQ(105, reply.client_error);
  EXPECT_EQ(nullptr, reply.tokens);
  EXPECT_EQ(
      "\nError: EMClientAPITNG error ->\n"
      "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n",
      output());
}

struct VerdictCase {
  const char* title;
  Fetch fetch;
  std::string answer;
  // Status of the fetch, which includes the server's verdict, unlike the status of send_request
  // alone.
  int result;
  std::string output;
};
void PrintTo(const VerdictCase& c, std::ostream* os) {
  *os << c.title;
}

class FetchVerdict : public FetchTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(FetchVerdict, EvaluatesTheAnswer) {
  const VerdictCase& c = GetParam();
  answer_ = c.answer;
  EXPECT_EQ(c.result, c.fetch(reader_).status);
  EXPECT_EQ(c.output, output());
}

// Code 600054 is tolerated only when one system is read by its own id: the result is 0, though the
// message is still printed. Code 600055, a disk read in the selected system and the list of
// systems all give 1. Answers that cannot be read differ by interface: the object read names the
// missing end token and quotes the text from there on, while the bridge read gives 1 without a
// message.
INSTANTIATE_TEST_SUITE_P(
    Fetches, FetchVerdict,
    ::testing::Values(
        VerdictCase{"ObjectFailureIsPrinted", objects(ObjectKind::Hosts, ""),
                    "<SOAP:Envelope><SOAP:Body><NotSuccessMsg>Not initialized</NotSuccessMsg></SOAP:Body>"
                    "</SOAP:Envelope>",
                    1, "\nError: Not initialized"},
        VerdictCase{"UnreadableObjectAnswer", objects(ObjectKind::Hosts, ""), "<Name>g1</Other>", 1,
                    "\nError: Did not find end token \"</Name\" starting here->\n</Other>"},
        VerdictCase{"UnreadableBridgeAnswerFailsSilently", properties(ObjectKind::Disks, ""),
                    "<Envelope><Header/></Envelope>", 1, ""},
        VerdictCase{"BridgeFailureIsPrinted", properties(ObjectKind::Disks, "d-1"),
                    bridge_failure("18", "Object does not exist"), 1, "\nError: Object does not exist"},
        VerdictCase{"SystemReadByItsOwnIdToleratesItsCode", properties(ObjectKind::Systems, "sc-9"),
                    bridge_failure("600054", "Not a storage cell view"), 0,
                    "\nError: Not a storage cell view"},
        VerdictCase{"SystemReadByItsOwnIdFailsOnOtherCodes", properties(ObjectKind::Systems, "sc-9"),
                    bridge_failure("600055", "Not a storage cell view"), 1,
                    "\nError: Not a storage cell view"},
        VerdictCase{"ReadInTheSelectedSystemDoesNotTolerate", properties(ObjectKind::Disks, "d-1"),
                    bridge_failure("600054", "Not a storage cell view"), 1,
                    "\nError: Not a storage cell view"},
        VerdictCase{"SystemListDoesNotTolerate", properties(ObjectKind::Systems, ""),
                    bridge_failure("600054", "Not a storage cell view"), 1,
                    "\nError: Not a storage cell view"},
        VerdictCase{"LocateFailureIsPrinted", locate(ObjectKind::Disks, "d-1"),
                    bridge_failure("9", "Disk not found"), 1, "\nError: Disk not found"},
        VerdictCase{"FindFailureIsPrinted", find(ObjectKind::Hosts), bridge_failure("9", "No match"), 1,
                    "\nError: No match"}),
    [](const ::testing::TestParamInfo<VerdictCase>& param_info) {
      return std::string(param_info.param.title);
    });

}  // namespace

}  // namespace tolvix
