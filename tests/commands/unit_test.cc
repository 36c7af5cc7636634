// The disk, controller, disk shelf, cabinet, monitor, power and event commands as typed, against a scripted
// management server: every request they send, whole, and everything they print.

#include "commands/drovex_unit.h"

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
  // The width of four pads with blanks on the left, so a text of 950 characters gives " 950". The
  // field then replaces the four zeros one for one and the counted size stays true. The count
  // covers the whole text, header lines included, and a text of 10000 characters or more would no
  // longer fit the four places.
  char field[8];
  std::snprintf(field, sizeof field, "%4zu", text.size());
  // "Content-Length: " is 16 characters long, so the offset lands on the first zero. The text must
  // contain that marker, since the result of find is used unchecked.
  text.replace(text.find("Content-Length: ") + 16, 4, field);
  return text;
}

// Writes the properties in the order given and keeps repeats, because the tests compare whole
// request strings. Values go in as they are, without XML escaping.
std::string typed(const Properties& properties) {
  std::string text;
  for (const auto& [name, value] : properties)
    text += "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  return text;
}

/// A whole object request: `front` stands before the credentials and the type, `back` after them.
std::string object_request(const std::string& operation, const std::string& type, const Properties& front,
                           const Properties& back = {}) {
  // The operation name appears in the action header and in both the opening and the closing tag.
  // The host, user and password written here have to equal what the UnitCommandTest constructor
  // puts into the session, or no expected object request would match.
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
  // Unlike the object request, this one carries the credentials in the body ahead of the operation
  // and writes its properties without a type attribute. Its action header also comes before the
  // length line, and the blank lines after the length are part of the compared text.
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
  for (const auto& [name, value] : properties)
    text += "<" + name + ">" + value + "</" + name + ">\n";
  // The closing tags are added before the length is filled in, so that they are counted as well.
  return with_length(text + "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n");
}

/// The object interface's list of a kind: object request "Get" with an empty id.
std::string object_list(const std::string& type) {
  return object_request("Get", type, {{"ID", ""}, {"ElementID", "sys-1"}});
}
/// The bridge interface's list of a kind.
std::string bridge_list(const std::string& objecttype) {
  // The bridge interface takes its kinds in lower case, such as "disk", where the object interface
  // takes "Disk"; the two list helpers are therefore not interchangeable even for the same kind.
  return bridge_request("getobjectlist", {{"scellid", "sys-1"}, {"objecttype", objecttype}});
}

/// An object-interface list answer: names and ids.
std::string soap_objects(const Objects& objects) {
  // The array type states two columns, name and id, by the number of objects: for kDisks it reads
  // "u:string[2,2]", and for a single object "u:string[2,1]".
  std::string text =
      "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\"><ArrayOfString "
      "xsd:type=\"u:string[2," +
      std::to_string(objects.size()) + "]\">";
  for (const auto& [name, id] : objects)
    text += "<Name>" + name + "</Name><ID>" + id + "</ID>";
  return text + "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>";
}
// Puts a successful status in front of the response. With an empty response it is the plain
// acknowledgement that LOCATE gets for its change.
std::string bridge_answer(const std::string& response) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>0</statuscode><statusdescription>Success"
         "</statusdescription></status>" +
         response + "</NsaServerOperationResponse></Body></Envelope>";
}
/// A version 4.00 list answer: names and ids.
std::string bridge_objects(const Objects& objects) {
  std::string response;
  for (const auto& [name, id] : objects)
    response += "<object><objectname>" + name + "</objectname><objectid>" + id + "</objectid></object>";
  return bridge_answer(response);
}
std::string change_answer(const std::string& verdict) {
  return "<SOAP:Envelope><SOAP:Body>" + verdict + "</SOAP:Body></SOAP:Envelope>";
}
const std::string kSuccess = change_answer("<SuccessMsg>Operation completed</SuccessMsg>");
/// A version 4.00 answer that reports only a failure.
std::string bridge_failure(const std::string& code, const std::string& text) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>" +
         code + "</statuscode><statusdescription>" + text +
         "</statusdescription></status></NsaServerOperationResponse></Body></Envelope>";
}

// The commands name a disk by the last part of its path, so "Disk 025" has to lead to d-25
// although its path differs from that of Disk 001 in the group as well.
const Objects kDisks = {{"\\Disk Groups\\Default Disk Group\\Disk 001", "d-1"},
                        {"\\Disk Groups\\Ungrouped Disks\\Disk 025", "d-25"}};

const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

/// A session with the manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on
/// errors so that a failed command shows in the session flags. Each request is recorded and answered with
/// the next scripted answer; a request beyond the script fails the test.
class UnitCommandTest : public ::testing::Test {
 protected:
  UnitCommandTest() {
    // The stream writes into memory that the C library allocates and may move; buffer_ and
    // buffer_size_ are only up to date after a flush or a close.
    stream_ = open_memstream(&buffer_, &buffer_size_);
    // Both outputs share one stream, so the captured text holds whatever the command prints to
    // either of them, in the order it was printed.
    session_.program.output_stream = stream_;
    session_.program.standard_output = stream_;
    session_.program.retries_minutes = 0;
    // The replacement sleep returns at once, so a command that waits between attempts does not
    // hold up the test.
    session_.program.sleep_milliseconds = [](uint32_t) {};
    // The lambda keeps a pointer to the fixture, which is sound because the session holding it is
    // a member of the same fixture.
    session_.program.send_command = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      // The request has already been recorded here, so the n-th request since the last
      // sent_.clear() gets answers_[n - 1]. Clearing sent_ therefore also rewinds the script, and
      // a test that loops has to clear it whenever it assigns new answers.
      if (sent_.size() > answers_.size()) {
        ADD_FAILURE() << "unexpected request:\n" << request;
        // A result other than zero tells the caller that the exchange failed, so the command ends
        // as a failure in addition to the one recorded on the line above.
        return 105;
      }
      answer = answers_[sent_.size() - 1];
      return 0;
    };
    // The address, user, password and system id come back literally in the expected requests built
    // by the helpers above; change them in both places together.
    session_.manager_address = "mgr.lab:12301";
    session_.user_name = "admin";
    session_.password = "s3cret";
    session_.system_name = "lab1";
    session_.system_id = "sys-1";
    session_.flags = HALT_ON_ERROR;
    ctx_.session = &session_;
  }
  ~UnitCommandTest() override {
    // The stream has to be closed before its memory is freed, since closing flushes into the
    // buffer and may still move it. The buffer belongs to the caller of open_memstream, so closing
    // alone would leak it.
    std::fclose(stream_);
    std::free(buffer_);
  }

  /// Runs the line as one command; true when it succeeded.
  bool run(const std::string& line) {
    // The flag stays set after a failed command, so it is cleared first; otherwise one failure
    // would make each later run in the same test look failed. True means success here, the reverse
    // of run in the tests built on ScriptedCommandTest.
    session_.flags &= ~STOPPED_BY_ERROR;
    run_command(ctx_, line.c_str(), nullptr);
    return (session_.flags & STOPPED_BY_ERROR) == 0;
  }
  // Returns everything printed since the fixture was built, not just the last command's text.
  // Tests that loop and need one command's part remember buffer_size_ beforehand and cut the text
  // there.
  std::string output() {
    std::fflush(stream_);
    return std::string(buffer_, buffer_size_);
  }

  SessionState session_;
  CommandContext ctx_;
  std::vector<std::string> answers_;
  std::vector<std::string> sent_;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t buffer_size_ = 0;
};

// The heading is the word printed in front of " available on this Cell:", which does not follow
// from the command: LS DISK prints "Disks" but LS CABINET prints "cabinet".
struct ReadCase {
  const char* line;
  std::string answer;
  std::string request;
  std::string heading;
};

// For disks the verb picks the interface: LS asks the bridge and SHOW asks the object interface.
// Controllers, shelves and cabinets are listed through the bridge, while monitors, power and both
// event kinds use the object interface for LS and SHOW alike. Each row pairs the answer format
// with the interface, since the two formats differ.
TEST_F(UnitCommandTest, ListsAndShowsReadTheirKind) {
  const Objects hardware = {{"\\Hardware\\Rack 1", "x-1"}};
  const std::vector<ReadCase> cases = {
      {"LS DISK", bridge_objects(hardware), bridge_list("disk"), "Disks"},
      {"SHOW DISK", soap_objects(hardware), object_list("Disk"), "Disks"},
      {"LS CONTROLLER", bridge_objects(hardware), bridge_list("controller"), "controller"},
      {"LS DISKSHELF", bridge_objects(hardware), bridge_list("diskshelf"), "diskshelf"},
      {"LS CABINET", bridge_objects(hardware), bridge_list("cabinet"), "cabinet"},
      {"LS MONITOR", soap_objects(hardware), object_list("Monitor"), "Monitors"},
      {"SHOW MONITOR", soap_objects(hardware), object_list("Monitor"), "Monitors"},
      {"LS POWER", soap_objects(hardware), object_list("Power"), "Power"},
      {"SHOW POWER", soap_objects(hardware), object_list("Power"), "Power"},
      {"LS DISK_EVENT", soap_objects(hardware), object_list("DiskEvents"), "Disk_Events"},
      {"SHOW DISK_EVENT", soap_objects(hardware), object_list("DiskEvents"), "Disk_Events"},
      {"LS MANAGEMENT_EVENT", soap_objects(hardware), object_list("ManagementEvents"), "Management_Events"},
      {"SHOW MANAGEMENT_EVENT", soap_objects(hardware), object_list("ManagementEvents"), "Management_Events"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    answers_ = {c.answer};
    // Without this flush buffer_size_ could still hold an older length, and the text cut off below
    // would start in the wrong place.
    std::fflush(stream_);
    const size_t before = buffer_size_;
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(std::vector<std::string>{c.request}, sent_);
    EXPECT_EQ("\n" + c.heading + " available on this Cell:\n  \\Hardware\\Rack 1", output().substr(before));
  }
}

// The type is kept apart from the listed kind because the two differ: a controller is found in the
// "controller" list but changed as type "monitor".
struct SetCase {
  const char* line;
  Objects listed;
  std::string list_request;
  std::string type;
  std::string id;
  Properties sent;
};

// The name is resolved through the bridge and the change goes out through the object interface.
// For SET DISK "Disk 025" COMMENT="Spare" the list yields d-25, and the Set then carries that ID,
// the system's id and one comments property. Disks are set as "Disk"; controllers, shelves and
// cabinets are all set as "monitor".
TEST_F(UnitCommandTest, SetFindsTheObjectInItsBridgeListAndSetsItsType) {
  // Two controllers under the same enclosure make sure the id is chosen by the last part of the
  // name and not by the position in the list.
  const Objects controllers = {{"\\Hardware\\Controller Enclosure\\Controller A", "c-a"},
                               {"\\Hardware\\Controller Enclosure\\Controller B", "c-b"}};
  const Objects shelves = {{"\\Hardware\\Rack 1\\Disk Enclosure 1", "s-1"}};
  const Objects cabinets = {{"\\Hardware\\Rack 1", "r-1"}};
  const std::vector<SetCase> cases = {
      {"SET DISK \"Disk 025\" COMMENT=\"Spare\"",
       kDisks,
       bridge_list("disk"),
       "Disk",
       "d-25",
       {{"comments", "Spare"}}},
      {"SET DISK \"Disk 001\" NAME=Disk101",
       kDisks,
       bridge_list("disk"),
       "Disk",
       "d-1",
       {{"Name", "Disk101"}}},
      {"SET CONTROLLER \"Controller B\" COMMENT=\"Left\"",
       controllers,
       bridge_list("controller"),
       "monitor",
       "c-b",
       {{"comments", "Left"}}},
      {"SET CONTROLLER \"Controller A\" NAME=Top",
       controllers,
       bridge_list("controller"),
       "monitor",
       "c-a",
       {{"Name", "Top"}}},
      {"SET DISKSHELF \"Disk Enclosure 1\" COMMENT=\"Row 3\"",
       shelves,
       bridge_list("diskshelf"),
       "monitor",
       "s-1",
       {{"comments", "Row 3"}}},
      {"SET CABINET \"Rack 1\" COMMENT=\"Hall B\"",
       cabinets,
       bridge_list("cabinet"),
       "monitor",
       "r-1",
       {{"comments", "Hall B"}}},
      {"SET CABINET \"Rack 1\" NAME=Rack7",
       cabinets,
       bridge_list("cabinet"),
       "monitor",
       "r-1",
       {{"Name", "Rack7"}}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    answers_ = {bridge_objects(c.listed), kSuccess};
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(
        (std::vector<std::string>{
            c.list_request, object_request("Set", c.type, {{"ID", c.id}, {"ElementID", "sys-1"}}, c.sent)}),
        sent_);
  }
  // The captured output adds up over the loop, so this one check shows that none of the rows
  // printed anything.
  EXPECT_EQ("", output());
}

// SET accepts NAME for disks, controllers and cabinets but not for a shelf. The refusal comes from
// reading the line, before any lookup, so no answer is scripted.
TEST_F(UnitCommandTest, DiskShelfTakesNoNewName) {
  EXPECT_FALSE(run("SET DISKSHELF Shelf1 NAME=Shelf2"));
  EXPECT_TRUE(sent_.empty());
  // The blanks in front of the caret are part of the compared output, so the expected count
  // belongs to this exact line.
  EXPECT_EQ(std::string(27, ' ') + "^\nError: Syntax error at or near here", output());
}

struct LocateCase {
  const char* line;
  const char* locate;
};

// Both the lookup and the change go through the bridge interface here, unlike SET DISK, which
// changes the disk through the object interface. Leaving out ON and OFF switches the light off.
TEST_F(UnitCommandTest, LocateSwitchesTheLightOfTheDiskFoundInTheBridgeList) {
  for (const LocateCase& c :
       {LocateCase{"LOCATE DISK \"Disk 025\" ON", "on"}, LocateCase{"LOCATE DISK \"Disk 025\" OFF", "off"},
        LocateCase{"LOCATE DISK \"Disk 025\"", "off"}}) {
    SCOPED_TRACE(c.line);
    sent_.clear();
    answers_ = {bridge_objects(kDisks), bridge_answer("")};
    EXPECT_TRUE(run(c.line));
    // The locate property stands ahead of the three that identify the disk, and the order matters
    // because the request is compared as a whole.
    EXPECT_EQ((std::vector<std::string>{bridge_list("disk"),
                                        bridge_request("setproperties", {{"locate", c.locate},
                                                                         {"scellid", "sys-1"},
                                                                         {"objectid", "d-25"},
                                                                         {"objecttype", "disk"}})}),
              sent_);
  }
  EXPECT_EQ("", output());
}

// With a single scripted answer, a setproperties request sent after the failed lookup would also
// be reported by the fixture as unexpected.
TEST_F(UnitCommandTest, LocateOfAnUnknownDiskSendsOnlyTheList) {
  answers_ = {bridge_objects(kDisks)};
  EXPECT_FALSE(run("LOCATE DISK \"Disk 099\" ON"));
  EXPECT_EQ(std::vector<std::string>{bridge_list("disk")}, sent_);
  EXPECT_EQ("\nError: Disk 099 not found", output());
}

// The lookup is answered normally and only the second request is refused, so the printed text has
// to come from the status description of that answer.
TEST_F(UnitCommandTest, LocateRefusedByTheServerFails) {
  answers_ = {bridge_objects(kDisks), bridge_failure("600007", "Disk cannot be located")};
  EXPECT_FALSE(run("LOCATE DISK \"Disk 001\" ON"));
  EXPECT_EQ(2u, sent_.size());
  EXPECT_EQ("\nError: Disk cannot be located", output());
}

// One line is taken from each sort of command: a change through the bridge, an LS, a SHOW and a
// SET. The check comes before the name lookup, so the cabinet name r needs no matching object.
TEST_F(UnitCommandTest, HardwareCommandsNeedASystem) {
  session_.system_id.reset();
  session_.system_name.reset();
  for (const char* line :
       {"LOCATE DISK \"Disk 001\" ON", "LS DISK", "SHOW MONITOR", "SET CABINET r COMMENT=\"x\""}) {
    SCOPED_TRACE(line);
    std::fflush(stream_);
    const size_t before = buffer_size_;
    EXPECT_FALSE(run(line));
    EXPECT_EQ(kNoSystem, output().substr(before));
  }
  // Nothing clears sent_ in the loop, so this covers all four lines at once.
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
