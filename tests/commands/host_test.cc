// The HOST, LUN and WORLD_WIDE_NAME commands as typed, against a scripted management server: every request
// they send, whole, and everything they print.

#include "commands/drovex_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "shell/drovex_main.h"
#include "shell/drovex_session.h"

namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;
using Objects = std::vector<std::pair<std::string, std::string>>;

/// Fills the "0000" after "Content-Length: " with the text's length, as the composer does.
std::string with_length(std::string text) {
  // Seven digits and the terminator fit. "%4zu" pads on the left with blanks, so a text of 850
  // characters gives " 850". The size is taken over the whole text, request line and headers
  // included, not over the body alone. The four-character placeholder already counts in it, so
  // replacing it with four characters leaves the length true.
  char field[8];
  std::snprintf(field, sizeof field, "%4zu", text.size());
  // 16 is the length of "Content-Length: ", so the replacement starts at the first placeholder
  // digit. The text must contain that header: otherwise npos + 16 would wrap around to offset 15
  // and unrelated characters would be overwritten.
  text.replace(text.find("Content-Length: ") + 16, 4, field);
  return text;
}

// Writes one line for each property, in the order given. A vector of pairs is used because order
// matters to the comparison and a name may occur twice, as "StorageClientAdapterID" does for a
// host with two adapters. Values are inserted as they stand, with no escaping.
std::string typed(const Properties& properties) {
  std::string text;
  for (const auto& [name, value] : properties)
    text += "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  return text;
}

/// A whole object request: `front` stands before the credentials and the type, `back` after them.
std::string object_request(const std::string& operation, const std::string& type, const Properties& front,
                           const Properties& back = {}) {
  // The operation appears three times: in the action header, the opening tag and the closing tag.
  // Address, user and password are literals here and must equal those the fixture puts into the
  // session. The length is filled in last, once the text is complete.
  return with_length(
      "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:mgr.lab:12301\nContent-Type: text/SOAP\n"
      "Content-Length: 0000\nSOAP Action:\"" +
      operation +
      "\"\n\n"
      "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n"
      "<m:" +
      operation + " xmlns:m=\"VEXA-URI\">\n" + typed(front) +
      typed({{"UserPassword", "s3cret"}, {"UserName", "admin"}, {"Type", type}}) + typed(back) +
      "</m:" + operation + ">\n</SOAP:Body>\n</SOAP:Envelope>\n");
}

/// A whole version 4.00 bridge operation.
std::string bridge_request(const std::string& operation, const Properties& properties) {
  // The headers differ from those of an object request in path, action line and number of blank
  // lines, and the credentials stand in the body before the operation. Tests compare this text
  // character by character, so even a blank line counts.
  std::string text =
      "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:mgr.lab:12301\nContent-Type: text/SOAP\n"
      "SOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\nContent-Length: 0000\n\n\n"
      "<Envelope "
      "xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4'>\n<Header>\n<version>4.00</version>\n"
      "<application>\n<hostip>111.111.111.111</hostip>\n<hostname>notspecified</hostname>\n"
      "<applicationname>Tolvix</applicationname>\n<applicationtype>0a</applicationtype>\n</application>\n"
      "<tracerequest>always</tracerequest>\n<disablevalidation/>\n</Header>\n<Body>\n"
      "<username>admin</username>\n<userpassword>s3cret</userpassword>\n<NsaServerOperation>\n<" +
      operation + ">\n";
  // Bridge properties carry no type attribute, which is why typed() is not used here.
  for (const auto& [name, value] : properties)
    text += "<" + name + ">" + value + "</" + name + ">\n";
  // The closing tags are added before the length is taken, since they count in it.
  return with_length(text + "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n");
}

/// The object interface's list of a kind: object request "Get" with an empty id.
std::string object_list(const std::string& type) {
  return object_request("Get", type, {{"ID", ""}, {"ElementID", "sys-1"}});
}
/// The bridge interface's list of a kind.
std::string bridge_list(const std::string& objecttype) {
  // The system id comes before the kind. The kinds are lower-case names of this interface, such as
  // "presentedunit", where the object interface says "PresentedUnit".
  return bridge_request("getobjectlist", {{"scellid", "sys-1"}, {"objecttype", objecttype}});
}

/// An object-interface list answer: names and ids.
std::string soap_objects(const Objects& objects) {
  // The array size gives two strings for each object, a name and an id, so two hosts give
  // "string[2,2]".
  std::string text =
      "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\"><ArrayOfString "
      "xsd:type=\"u:string[2," +
      std::to_string(objects.size()) + "]\">";
  for (const auto& [name, id] : objects)
    text += "<Name>" + name + "</Name><ID>" + id + "</ID>";
  return text + "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>";
}
// Wraps a response in an envelope whose status reports success, with code 0. Refusals in this file
// are built with refusal() instead, in the object interface's format.
std::string bridge_answer(const std::string& response) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>0</statuscode><statusdescription>Success"
         "</statusdescription></status>" +
         response + "</NsaServerOperationResponse></Body></Envelope>";
}
/// A version 4.00 list answer: names and ids.
std::string bridge_objects(const Objects& objects) {
  // With no objects this stays empty and the answer is a success that lists nothing, which LS HOST
  // reports as "No Hosts found".
  std::string response;
  for (const auto& [name, id] : objects)
    response += "<object><objectname>" + name + "</objectname><objectid>" + id + "</objectid></object>";
  return bridge_answer(response);
}
// Holds what success and refusal share; the verdict is the element that tells them apart.
std::string change_answer(const std::string& verdict) {
  return "<SOAP:Envelope><SOAP:Body>" + verdict + "</SOAP:Body></SOAP:Envelope>";
}
const std::string kSuccess = change_answer("<SuccessMsg>Operation completed</SuccessMsg>");
// The message number is the same for every refusal made here, and the test that uses one expects
// just the text to be printed.
std::string refusal(const std::string& text) {
  return change_answer("<NotSuccessMsg>" + text + "</NotSuccessMsg><MessageNum>600006</MessageNum>");
}

// Folder paths end in a backslash, unlike those of the other objects. A folder typed as part of a
// host name keeps its backslash as well, so "Lab\" matches the end of "\Hosts\Lab\".
const Objects kFolders = {
    {"\\Hosts\\", "f-hosts"}, {"\\Hosts\\Lab\\", "f-lab"}, {"\\Virtual Disks\\", "f-vd"}};
// The names db01 and web01 occur among the virtual disks too, with other ids. A lookup in the
// wrong list would therefore send a "v-" id where an "h-" id is expected.
const Objects kHosts = {{"\\Hosts\\db01", "h-db01"}, {"\\Hosts\\Lab\\web01", "h-web01"}};
// A virtual disk's path ends in "\ACTIVE", yet it is found by "db01" without that part as well as
// by "web01\ACTIVE" with it.
const Objects kVdisks = {{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"},
                         {"\\Virtual Disks\\web01\\ACTIVE", "v-web01"}};
// Both paths end in "web01\1" or "db01\1", so the number 1 alone would not tell the two units
// apart.
const Objects kLuns = {{"\\Hosts\\db01\\1", "l-1"}, {"\\Hosts\\Lab\\web01\\1", "l-2"}};

// Messages begin with a line break and end without one, so the messages of several commands can be
// joined directly into one expected text.
const std::string kIncomplete = "\nError: Incomplete command";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

/// A session with the manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on
/// errors so that a failed command shows in the session flags. Each request is recorded and answered with
/// the next scripted answer; a request beyond the script fails the test.
class HostCommandTest : public ::testing::Test {
 protected:
  HostCommandTest() {
    // The C library allocates and grows the buffer. The two variables passed here are brought up
    // to date when the stream is flushed or closed, not at each write.
    stream_ = open_memstream(&buffer_, &buffer_size_);
    session_.program.output_stream = stream_;
    // Both output channels of the program go to the same stream, so a test sees their text in the
    // order it was written.
    session_.program.standard_output = stream_;
    session_.program.retries_minutes = 0;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    // The lambda keeps a pointer to the fixture, which holds the session that stores it, so the
    // two live equally long.
    session_.program.send_command = [this](const char* request, std::string& answer) {
      // The request is recorded before it is checked, so an unexpected one also appears in sent_.
      // The count then includes the current request: the first makes it 1 and is answered with
      // answers_[0].
      sent_.emplace_back(request);
      if (sent_.size() > answers_.size()) {
        ADD_FAILURE() << "unexpected request:\n" << request;
        // A nonzero result reports a failed transmission, so the command ends with an error
        // instead of reading an answer that was never set.
        return 105;
      }
      answer = answers_[sent_.size() - 1];
      return 0;
    };
    session_.manager_address = "mgr.lab:12301";
    session_.user_name = "admin";
    session_.password = "s3cret";
    session_.system_name = "lab1";
    session_.system_id = "sys-1";
    // Without this flag a failed command would not set STOPPED_BY_ERROR, and run() would take it
    // for a success.
    session_.flags = HALT_ON_ERROR;
    ctx_.session = &session_;
  }
  ~HostCommandTest() override {
    // Closing comes first because the stream still uses the buffer and may update the pointer;
    // from then on the buffer belongs to the caller and has to be freed.
    std::fclose(stream_);
    std::free(buffer_);
  }

  /// Runs the line as one command; true when it succeeded.
  bool run(const std::string& line) {
    // The flag stays set after a failure, so it is cleared before each line. Otherwise, in a test
    // that runs several lines, one failure would make the later ones look failed too.
    session_.flags &= ~STOPPED_BY_ERROR;
    run_command(ctx_, line.c_str(), nullptr);
    return (session_.flags & STOPPED_BY_ERROR) == 0;
  }
  std::string output() {
    // Needed before buffer_ and buffer_size_ are read, since they may lag behind what was written.
    // The text returned is everything since the fixture was built; tests with several cases cut
    // off the earlier part by its length.
    std::fflush(stream_);
    return std::string(buffer_, buffer_size_);
  }

  SessionState session_;
  CommandContext ctx_;
  // Used by position: the answer for a request is chosen by how many requests sent_ holds.
  // Clearing sent_ thus also restarts the script at its first answer.
  std::vector<std::string> answers_;
  std::vector<std::string> sent_;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t buffer_size_ = 0;
};

// The mode is sent even when no operating system is typed, as "0". With no folder in the name, the
// folder list is not asked for and the Create is the sole request.
TEST_F(HostCommandTest, AddHostWithoutOperatingSystemSendsModeZero) {
  answers_ = {kSuccess};
  EXPECT_TRUE(run("ADD HOST web05"));
  EXPECT_EQ(std::vector<std::string>{object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                                                    {{"Name", "web05"}, {"StorageClientMode", "0"}})},
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(HostCommandTest, AddHostInAFolderWithEveryOption) {
  // The folder list is answered first, because the Create needs the id f-lab from it.
  answers_ = {soap_objects(kFolders), kSuccess};
  EXPECT_TRUE(
      run("ADD HOST \\Hosts\\Lab\\web05 OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0E01 "
          "WORLD_WIDE_NAME=5000-1FE1-0015-0E02 IP=10.0.0.55 COMMENT=\"Web tier\""));
  // Each adapter is one more "StorageClientAdapterID", the later one first; the mode keeps its place.
  EXPECT_EQ((std::vector<std::string>{object_list("Folder"),
                                      object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                                                     {{"FolderID", "f-lab"},
                                                      {"comments", "Web tier"},
                                                      {"StorageClientIP", "10.0.0.55"},
                                                      {"StorageClientAdapterID", "5000-1FE1-0015-0E02"},
                                                      {"StorageClientAdapterID", "5000-1FE1-0015-0E01"},
                                                      {"Name", "web05"},
                                                      {"StorageClientMode", "LINUX"}})}),
            sent_);
  EXPECT_EQ("", output());
}

// The typed name is split after its last backslash: "Lab\" is looked up among the folders and
// "web05" becomes the name of the host.
TEST_F(HostCommandTest, AddHostFolderFoundByATrailingPartOfItsPath) {
  answers_ = {soap_objects(kFolders), kSuccess};
  EXPECT_TRUE(run("ADD HOST Lab\\web05"));
  // An assertion that ends the test, so that sent_[1] is not read when fewer requests were made.
  ASSERT_EQ(2u, sent_.size());
  EXPECT_EQ(object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                           {{"FolderID", "f-lab"}, {"Name", "web05"}, {"StorageClientMode", "0"}}),
            sent_[1]);
}

// "\Hosts\Labs\" differs from "\Hosts\Lab\" by one letter, so a near match does not count. The
// error names the folder with its final backslash and leaves out the host.
TEST_F(HostCommandTest, AddHostInAnUnknownFolderSendsNoCreate) {
  answers_ = {soap_objects(kFolders)};
  EXPECT_FALSE(run("ADD HOST \\Hosts\\Labs\\web05"));
  EXPECT_EQ(std::vector<std::string>{object_list("Folder")}, sent_);
  EXPECT_EQ("\nError: \\Hosts\\Labs\\ not found", output());
}

struct ModeCase {
  const char* typed;
  // The value expected in "StorageClientMode". It differs from the typed one where a keyword is
  // written in small letters: "windows" is sent as "WINDOWS".
  const char* sent;
};

// Each parameter runs as a test with a new fixture, so output and recorded requests start empty
// and nothing has to be cleared between modes.
class HostModeTest : public HostCommandTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(HostModeTest, OperatingSystemBecomesTheHostMode) {
  answers_ = {kSuccess};
  EXPECT_TRUE(run(std::string("ADD HOST h1 OPERATING_SYSTEM=") + GetParam().typed));
  EXPECT_EQ(
      std::vector<std::string>{object_request("Create", "StorageClient", {{"ElementID", "sys-1"}},
                                              {{"Name", "h1"}, {"StorageClientMode", GetParam().sent}})},
      sent_);
}

// Keywords are matched without regard to case, whereas masks keep theirs. The last mask has 20
// digits, but 16 remain after its four leading zeros, so it still fits 64 bits; the limit is on
// the value and not on the number of digits.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, HostModeTest,
    ::testing::Values(ModeCase{"VELTOS", "VELTOS"}, ModeCase{"IBMAIX", "IBMAIX"}, ModeCase{"LINUX", "LINUX"},
                      ModeCase{"MIRADOR", "MIRADOR"}, ModeCase{"SOLARIS", "SOLARIS"},
                      ModeCase{"KASTRA", "KASTRA"}, ModeCase{"UNKNOWN", "UNKNOWN"},
                      ModeCase{"VMWARE", "VMWARE"}, ModeCase{"windows", "WINDOWS"},
                      // A custom mask goes as typed: dashes, case and leading zeros kept.
                      ModeCase{"CUSTOM=00000000-0000000F", "CUSTOM=00000000-0000000F"},
                      ModeCase{"CUSTOM=ffff-ffff-ffff-ffff", "CUSTOM=ffff-ffff-ffff-ffff"},
                      ModeCase{"CUSTOM=0000123456789abcdef0", "CUSTOM=0000123456789abcdef0"}));

// The first mask needs 65 bits, the second has a letter past F, the third a dot and the fourth a
// blank. The quotes keep the last one together as a single argument.
TEST_F(HostCommandTest, IllegalCustomMasksAreRefusedBeforeAnythingIsSent) {
  for (const char* mask : {"1FFFFFFFFFFFFFFFF", "0000-000G", "12.4", "\"0F 1\""}) {
    SCOPED_TRACE(mask);
    sent_.clear();
    std::fflush(stream_);
    // Reading the size directly is valid because the stream was flushed just above.
    const size_t before = buffer_size_;
    EXPECT_FALSE(run(std::string("ADD HOST h1 OPERATING_SYSTEM=CUSTOM=") + mask));
    EXPECT_EQ("\nError: Custom OS mask illegal", output().substr(before));
    EXPECT_TRUE(sent_.empty());
  }
}

// The line without a name is reported as incomplete while a system is still selected; the complete
// line then fails for want of a system. The expected output is the two messages in that order.
TEST_F(HostCommandTest, AddHostNeedsASystemAndAName) {
  EXPECT_FALSE(run("ADD HOST"));
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_FALSE(run("ADD HOST web05"));
  EXPECT_EQ(kIncomplete + kNoSystem, output());
  EXPECT_TRUE(sent_.empty());
}

// The Create is sent without first checking for a host of that name; the duplicate is reported by
// the server, whose text is printed after "Error: ".
TEST_F(HostCommandTest, ServerRefusalIsPrintedAndFailsTheCommand) {
  answers_ = {refusal("Duplicate name \\Hosts\\db01")};
  EXPECT_FALSE(run("ADD HOST db01"));
  EXPECT_EQ("\nError: Duplicate name \\Hosts\\db01", output());
}

// The host is listed through the bridge interface but changed through the object interface. An
// adapter change needs two properties, the adapter and then the operation to be done with it,
// whereas the other options need one.
TEST_F(HostCommandTest, SetHostAddsAnAdapterToTheHostFoundInTheBridgeList) {
  answers_ = {bridge_objects(kHosts), kSuccess};
  EXPECT_TRUE(run("SET HOST web01 ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0B13"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list("host"),
                object_request(
                    "Set", "StorageClient", {{"ID", "h-web01"}, {"ElementID", "sys-1"}},
                    {{"StorageClientAdapterID", "5000-1FE1-0015-0B13"}, {"Operation", "addAdapterID"}})}),
            sent_);
  EXPECT_EQ("", output());
}

struct SetHostCase {
  const char* title;
  std::string options;
  // The properties expected after the type in the Set request, in order.
  Properties sent;
};

TEST_F(HostCommandTest, SetHostSendsTheOnePropertyGiven) {
  const std::vector<SetHostCase> cases = {
      {"delete an adapter",
       "DELETE_WORLD_WIDE_NAME=5000-1FE1-0015-0A61",
       {{"StorageClientAdapterID", "5000-1FE1-0015-0A61"}, {"Operation", "deleteAdapterID"}}},
      {"comment", "COMMENT=\"Primary database\"", {{"comments", "Primary database"}}},
      {"address", "IP=10.0.0.12", {{"StorageClientIP", "10.0.0.12"}}},
      {"new name", "NAME=db02", {{"Name", "db02"}}},
      {"operating system", "OPERATING_SYSTEM=SOLARIS", {{"StorageClientMode", "SOLARIS"}}},
      {"custom mask", "OPERATING_SYSTEM=CUSTOM=0F-0F", {{"StorageClientMode", "CUSTOM=0F-0F"}}},
  };
  for (const SetHostCase& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    answers_ = {bridge_objects(kHosts), kSuccess};
    // The full path is typed here, where the test before uses the last part of one; both find the
    // host.
    EXPECT_TRUE(run("SET HOST \\Hosts\\db01 " + c.options));
    EXPECT_EQ((std::vector<std::string>{bridge_list("host"),
                                        object_request("Set", "StorageClient",
                                                       {{"ID", "h-db01"}, {"ElementID", "sys-1"}}, c.sent)}),
              sent_);
  }
  EXPECT_EQ("", output());
}

// Each command fetches the list anew, so two answers are scripted although the list is the same. A
// list kept from the first command would leave one request too few.
TEST_F(HostCommandTest, SetOrDeleteOfAnUnknownHostSendsOnlyTheList) {
  answers_ = {bridge_objects(kHosts), bridge_objects(kHosts)};
  EXPECT_FALSE(run("SET HOST web02 COMMENT=\"x\""));
  EXPECT_FALSE(run("DELETE HOST web02"));
  EXPECT_EQ((std::vector<std::string>{bridge_list("host"), bridge_list("host")}), sent_);
  EXPECT_EQ("\nError: web02 not found\nError: web02 not found", output());
}

TEST_F(HostCommandTest, DeleteHost) {
  answers_ = {bridge_objects(kHosts), kSuccess};
  EXPECT_TRUE(run("DELETE HOST db01"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list("host"),
                object_request("Delete", "StorageClient", {{"ID", "h-db01"}, {"ElementID", "sys-1"}})}),
            sent_);
  EXPECT_EQ("", output());
}

// Takes three steps: the host from the object interface, the virtual disk from the bridge
// interface, then the Create with both ids. The answers have different formats, so their order
// must follow that of the lookups. The name db01 is a host as well, but given as VDISK it must
// yield v-db01 and not h-db01.
TEST_F(HostCommandTest, AddLunPresentsTheVirtualDiskToTheHost) {
  answers_ = {soap_objects(kHosts), bridge_objects(kVdisks), kSuccess};
  EXPECT_TRUE(run("ADD LUN 7 HOST=web01 VDISK=db01"));
  EXPECT_EQ((std::vector<std::string>{
                object_list("StorageClient"), bridge_list("virtualdisk"),
                object_request("Create", "PresentedUnit", {{"ElementID", "sys-1"}},
                               {{"StorageID", "v-db01"}, {"StorageClientID", "h-web01"}, {"LUN", "7"}})}),
            sent_);
  EXPECT_EQ("", output());
}

// STORAGE is accepted in place of VDISK. Although the disk is typed before the host, the host is
// still looked up first, so the answers stand in the same order as in the test above.
TEST_F(HostCommandTest, AddLunTakesStorageForVdiskInAnyOrder) {
  answers_ = {soap_objects(kHosts), bridge_objects(kVdisks), kSuccess};
  EXPECT_TRUE(run("ADD LUN 12 STORAGE=web01\\ACTIVE HOST=\\Hosts\\db01"));
  ASSERT_EQ(3u, sent_.size());
  EXPECT_EQ(object_request("Create", "PresentedUnit", {{"ElementID", "sys-1"}},
                           {{"StorageID", "v-web01"}, {"StorageClientID", "h-db01"}, {"LUN", "12"}}),
            sent_[2]);
}

struct LunRefusalCase {
  const char* title;
  std::string line;
  std::vector<std::string> answers;
  // The requests made before the refusal; an empty list means that the command was refused from
  // the typed line alone.
  std::vector<std::string> sent;
  std::string output;
};

// The checks run in a fixed order: host given, virtual disk given, host found, virtual disk found.
// With neither named, the message is therefore about the host. The last case types "db0", the
// beginning of db01, which does not count as a match.
TEST_F(HostCommandTest, AddLunRefusals) {
  const std::vector<LunRefusalCase> cases = {
      {"no host", "ADD LUN 1 VDISK=db01", {}, {}, "\nError: Host must be specified"},
      {"nothing named", "ADD LUN 1", {}, {}, "\nError: Host must be specified"},
      {"no virtual disk", "ADD LUN 1 HOST=db01", {}, {}, "\nError: Vdisk must be specified"},
      {"unknown host",
       "ADD LUN 1 HOST=db02 VDISK=db01",
       {soap_objects(kHosts)},
       {object_list("StorageClient")},
       "\nError: db02 not found"},
      {"unknown virtual disk",
       "ADD LUN 1 HOST=db01 VDISK=db0",
       {soap_objects(kHosts), bridge_objects(kVdisks)},
       {object_list("StorageClient"), bridge_list("virtualdisk")},
       "\nError: db0 not found"},
  };
  for (const LunRefusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    // The number of answers matches the number of requests expected, so a command that went on
    // after its refusal would fail the test.
    answers_ = c.answers;
    std::fflush(stream_);
    const size_t before = buffer_size_;
    EXPECT_FALSE(run(c.line));
    EXPECT_EQ(c.sent, sent_);
    EXPECT_EQ(c.output, output().substr(before));
  }
}

TEST_F(HostCommandTest, AddLunWithoutASystemSendsNothing) {
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_FALSE(run("ADD LUN 1 HOST=db01 VDISK=db01"));
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(kNoSystem, output());
}

// The full path selects the second unit, l-2, so a command that deleted the first one listed would
// be noticed.
TEST_F(HostCommandTest, DeleteLunByItsFullPath) {
  answers_ = {bridge_objects(kLuns), kSuccess};
  EXPECT_TRUE(run("DELETE LUN \\Hosts\\Lab\\web01\\1"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list("presentedunit"),
                object_request("Delete", "PresentedUnit", {{"ID", "l-2"}, {"ElementID", "sys-1"}})}),
            sent_);
  EXPECT_EQ("", output());
}

// Hosts and virtual disks may be named by the end of their path, but a presented unit may not. The
// list is still asked for before the name is refused, and the message adds a hint about the full
// path.
TEST_F(HostCommandTest, DeleteLunByATrailingPartIsNotFound) {
  answers_ = {bridge_objects(kLuns)};
  EXPECT_FALSE(run("DELETE LUN web01\\1"));
  EXPECT_EQ(std::vector<std::string>{bridge_list("presentedunit")}, sent_);
  EXPECT_EQ("\nError: web01\\1 not found (for this object type, you need to specify the full path name)",
            output());
}

struct ReadCase {
  const char* line;
  std::string answer;
  std::string request;
  std::string output;
};

// LS and SHOW print the same text for hosts and units but ask different interfaces, bridge for LS
// and object for SHOW. World wide names use the object interface for both. LS HOST occurs twice,
// the second time with an empty list, to cover the "No Hosts found" line.
TEST_F(HostCommandTest, ListsAndShowsReadTheirKind) {
  const std::string wwn_list = soap_objects({{"5000-1FE1-0015-0A60", "w-1"}});
  const std::vector<ReadCase> cases = {
      {"LS HOST", bridge_objects(kHosts), bridge_list("host"),
       "\nHosts available on this Cell:\n  \\Hosts\\db01\n  \\Hosts\\Lab\\web01"},
      {"SHOW HOST", soap_objects(kHosts), object_list("StorageClient"),
       "\nHosts available on this Cell:\n  \\Hosts\\db01\n  \\Hosts\\Lab\\web01"},
      {"LS HOST", bridge_objects({}), bridge_list("host"),
       "\nHosts available on this Cell:\n  No Hosts found"},
      {"LS LUN", bridge_objects(kLuns), bridge_list("presentedunit"),
       "\nLUNs available on this Cell:\n  \\Hosts\\db01\\1\n  \\Hosts\\Lab\\web01\\1"},
      {"SHOW LUN", soap_objects(kLuns), object_list("PresentedUnit"),
       "\nLUNs available on this Cell:\n  \\Hosts\\db01\\1\n  \\Hosts\\Lab\\web01\\1"},
      {"LS WORLD_WIDE_NAME", wwn_list, object_list("WorldWideNames"),
       "\nWorld_Wide_Names available on this Cell:\n  5000-1FE1-0015-0A60"},
      {"SHOW WORLD_WIDE_NAME", wwn_list, object_list("WorldWideNames"),
       "\nWorld_Wide_Names available on this Cell:\n  5000-1FE1-0015-0A60"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    answers_ = {c.answer};
    std::fflush(stream_);
    const size_t before = buffer_size_;
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ(c.output, output().substr(before));
  }
}

// The search is not tied to a system, so the request has no "scellid" property, unlike the bridge
// list requests above.
TEST_F(HostCommandTest, FindHostSearchesByAdapterWithoutASystem) {
  session_.system_id.reset();
  session_.system_name.reset();
  answers_ = {bridge_objects({})};
  EXPECT_TRUE(run("FIND HOST ADAPTER_WWN=5000-1FE1-0015-0A60"));
  // The kind comes first and the adapter after it; ADAPTER_WWN is sent under the name
  // "findfcadapterportwwn".
  EXPECT_EQ(std::vector<std::string>{bridge_request(
                "findobject", {{"objecttype", "host"}, {"findfcadapterportwwn", "5000-1FE1-0015-0A60"}})},
            sent_);
  EXPECT_EQ("", output());
}

}  // namespace
