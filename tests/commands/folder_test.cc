// The FOLDER commands as typed, against a scripted management server: every request they send, whole, and
// everything they print.

#include "commands/drovex_folder.h"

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
  // Padding to four columns keeps the replacement as wide as the "0000" it overwrites, so the size
  // measured beforehand is still right afterwards: 987 becomes " 987" and 1234 fills the field.
  // The count covers the whole text, request line and headers included, not just the envelope. A
  // text of 10000 characters or more would shift everything behind the field.
  char field[8];
  std::snprintf(field, sizeof field, "%4zu", text.size());
  // The 16 is the length of "Content-Length: " with its space. The text must contain that header,
  // since a failed find is not checked. The first match is taken, and the header stands ahead of
  // the envelope, so property values cannot be hit.
  text.replace(text.find("Content-Length: ") + 16, 4, field);
  return text;
}

// Elements come out in list order and values go in unescaped, so the order of an expected property
// list is part of what a test checks. An empty list adds nothing, but an empty value still gives
// an element.
std::string typed(const Properties& properties) {
  std::string text;
  for (const auto& [name, value] : properties)
    text += "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  return text;
}

/// A whole object request: `front` stands before the credentials and the type, `back` after them.
std::string object_request(const std::string& operation, const std::string& type, const Properties& front,
                           const Properties& back = {}) {
  // The length is filled in last, once operation, credentials and properties are all in place. The
  // operation appears three times: in the action header and in the opening and closing tags.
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
  // Unlike the object request, the credentials here stand in the body ahead of the operation, and
  // the properties are plain elements without a type attribute.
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
  return with_length(text + "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n");
}

/// The object interface's list of a kind: object request "Get" with an empty id.
std::string object_list(const std::string& type) {
  // The empty id still travels as an ID element, ahead of the system's id; leaving it out would
  // make the expected text differ.
  return object_request("Get", type, {{"ID", ""}, {"ElementID", "sys-1"}});
}
/// The bridge interface's list of a kind.
std::string bridge_list(const std::string& objecttype) {
  return bridge_request("getobjectlist", {{"scellid", "sys-1"}, {"objecttype", objecttype}});
}

/// An object-interface list answer: names and ids.
std::string soap_objects(const Objects& objects) {
  // The array's declared size follows the number of objects, so the three folders give
  // "u:string[2,3]". Names and ids alternate as flat siblings, with nothing wrapping each pair.
  std::string text =
      "<SOAP:Envelope><SOAP:Body><m:getResponse xmlns:m=\"VEXA-URI\"><ArrayOfString "
      "xsd:type=\"u:string[2," +
      std::to_string(objects.size()) + "]\">";
  for (const auto& [name, id] : objects)
    text += "<Name>" + name + "</Name><ID>" + id + "</ID>";
  return text + "</ArrayOfString></m:getResponse></SOAP:Body></SOAP:Envelope>";
}
std::string bridge_answer(const std::string& response) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>0</statuscode><statusdescription>Success"
         "</statusdescription></status>" +
         response + "</NsaServerOperationResponse></Body></Envelope>";
}
/// A version 4.00 list answer: names and ids.
std::string bridge_objects(const Objects& objects) {
  // Here each name and id pair has its own object element, and the status with code 0 comes from
  // bridge_answer.
  std::string response;
  for (const auto& [name, id] : objects)
    response += "<object><objectname>" + name + "</objectname><objectid>" + id + "</objectid></object>";
  return bridge_answer(response);
}
// Success and refusal share this envelope and differ only in the verdict element inside it.
std::string change_answer(const std::string& verdict) {
  return "<SOAP:Envelope><SOAP:Body>" + verdict + "</SOAP:Body></SOAP:Envelope>";
}
const std::string kSuccess = change_answer("<SuccessMsg>Operation completed</SuccessMsg>");
std::string refusal(const std::string& text) {
  return change_answer("<NotSuccessMsg>" + text + "</NotSuccessMsg><MessageNum>600006</MessageNum>");
}

// Each path ends in a backslash, and "\Hosts\Lab\" sits below "\Hosts\", so a lookup that settled
// for the wrong one of the two would send f-hosts instead of f-lab.
const Objects kFolders = {
    {"\\Hosts\\", "f-hosts"}, {"\\Hosts\\Lab\\", "f-lab"}, {"\\Virtual Disks\\", "f-vd"}};

// Messages begin with a newline and end without one, so the output of consecutive commands can be
// compared by joining the strings.
const std::string kIncomplete = "\nError: Incomplete command";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

/// A session with the manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on
/// errors so that a failed command shows in the session flags. Each request is recorded and answered with
/// the next scripted answer; a request beyond the script fails the test.
class FolderCommandTest : public ::testing::Test {
 protected:
  FolderCommandTest() {
    // The stream writes into memory that it allocates itself; buffer_ and buffer_size_ are brought
    // up to date only when it is flushed or closed.
    stream_ = open_memstream(&buffer_, &buffer_size_);
    session_.program.output_stream = stream_;
    session_.program.standard_output = stream_;
    session_.program.retries_minutes = 0;
    // Any wait asked for through this hook returns at once, so no test has to sit through a delay.
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.send_command = [this](const char* request, std::string& answer) {
      // The request is recorded before the script is checked, so the first one makes the size 1
      // and takes answer 0. Clearing sent_ therefore also rewinds the script to its start.
      sent_.emplace_back(request);
      if (sent_.size() > answers_.size()) {
        ADD_FAILURE() << "unexpected request:\n" << request;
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
    session_.flags = HALT_ON_ERROR;
    ctx_.session = &session_;
  }
  ~FolderCommandTest() override {
    // The stream must be closed before its buffer is freed, because closing still flushes into
    // that memory.
    std::fclose(stream_);
    std::free(buffer_);
  }

  /// Runs the line as one command; true when it succeeded.
  bool run(const std::string& line) {
    // The flag is cleared first so that a failure of an earlier command in the same test does not
    // count against this one. HALT_ON_ERROR stays set.
    session_.flags &= ~STOPPED_BY_ERROR;
    run_command(ctx_, line.c_str(), nullptr);
    return (session_.flags & STOPPED_BY_ERROR) == 0;
  }
  std::string output() {
    // Without the flush the buffer could lag behind what was printed. The result holds everything
    // since the test began, not just the last command's text.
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

// The path splits at its last backslash: "\Virtual Disks\" is looked up and gives f-vd, and "Lab2"
// becomes the name. The ID in the create request is thus the parent's, and it follows the
// credentials.
TEST_F(FolderCommandTest, AddFolderBelowItsParent) {
  answers_ = {soap_objects(kFolders), kSuccess};
  EXPECT_TRUE(run("ADD FOLDER \"\\Virtual Disks\\Lab2\" COMMENT=\"Scratch space\""));
  EXPECT_EQ((std::vector<std::string>{
                object_list("Folder"),
                object_request("Create", "Folder", {{"ElementID", "sys-1"}},
                               {{"ID", "f-vd"}, {"comments", "Scratch space"}, {"Name", "Lab2"}})}),
            sent_);
  EXPECT_EQ("", output());
}

// "Hosts\Lab\" lacks the leading backslash yet matches the end of "\Hosts\Lab\", giving f-lab.
// With no COMMENT typed, no comments element is sent.
TEST_F(FolderCommandTest, ParentFoundByATrailingPartOfItsPath) {
  answers_ = {soap_objects(kFolders), kSuccess};
  EXPECT_TRUE(run("ADD FOLDER Hosts\\Lab\\Web"));
  // An assertion rather than an expectation, since indexing the second request would be invalid if
  // it had not been sent.
  ASSERT_EQ(2u, sent_.size());
  EXPECT_EQ(object_request("Create", "Folder", {{"ElementID", "sys-1"}}, {{"ID", "f-lab"}, {"Name", "Web"}}),
            sent_[1]);
}

// With manager and system both unset, the root error still comes out, so it takes precedence over
// the missing selection.
TEST_F(FolderCommandTest, RootFoldersCannotBeCreatedEvenWithoutAManager) {
  session_.manager_address.reset();
  session_.system_id.reset();
  session_.system_name.reset();
  for (const char* line : {"ADD FOLDER Lab", "ADD FOLDER \\Lab", "ADD FOLDER \"Lab 2\" COMMENT=\"x\""}) {
    SCOPED_TRACE(line);
    // buffer_size_ is read directly below, so it has to be current; it marks where this line's own
    // output starts.
    std::fflush(stream_);
    const size_t before = buffer_size_;
    EXPECT_FALSE(run(line));
    EXPECT_EQ("\nError: Root folders cannot be created", output().substr(before));
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(FolderCommandTest, UnknownParentIsNamedWithItsBackslash) {
  answers_ = {soap_objects(kFolders)};
  EXPECT_FALSE(run("ADD FOLDER \"\\Virtual Disks\\Nope\\Lab2\""));
  EXPECT_EQ(std::vector<std::string>{object_list("Folder")}, sent_);
  EXPECT_EQ("\nError: \\Virtual Disks\\Nope\\ not found", output());
}

// The two errors add up in one output: the first run has a system but no name, the second a name
// but no system. Neither gets as far as a request.
TEST_F(FolderCommandTest, AddFolderNeedsANameAndASystem) {
  EXPECT_FALSE(run("ADD FOLDER"));
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_FALSE(run("ADD FOLDER \"\\Virtual Disks\\Lab2\""));
  EXPECT_EQ(kIncomplete + kNoSystem, output());
  EXPECT_TRUE(sent_.empty());
}

// Only the refusal's text is printed; the message number sent with it does not appear.
TEST_F(FolderCommandTest, ServerRefusalIsPrintedAndFailsTheCommand) {
  answers_ = {soap_objects(kFolders), refusal("Duplicate name \\Hosts\\Lab\\")};
  EXPECT_FALSE(run("ADD FOLDER \\Hosts\\Lab"));
  EXPECT_EQ("\nError: Duplicate name \\Hosts\\Lab\\", output());
}

// The folder is looked up through the bridge interface, but the change goes out as an object
// request with the id and system ahead of the credentials.
TEST_F(FolderCommandTest, SetFolderSendsTheCommentOrTheNewName) {
  const std::vector<std::pair<std::string, Properties>> cases = {
      {"COMMENT=\"Lab hosts\"", {{"comments", "Lab hosts"}}},
      {"NAME=Test", {{"Name", "Test"}}},
  };
  for (const auto& [option, property] : cases) {
    SCOPED_TRACE(option);
    // Needed for each case, because the next answer is chosen by how many requests were recorded.
    sent_.clear();
    answers_ = {bridge_objects(kFolders), kSuccess};
    EXPECT_TRUE(run("SET FOLDER Hosts\\Lab\\ " + option));
    EXPECT_EQ((std::vector<std::string>{
                  bridge_list("folder"),
                  object_request("Set", "Folder", {{"ID", "f-lab"}, {"ElementID", "sys-1"}}, property)}),
              sent_);
  }
  EXPECT_EQ("", output());
}

TEST_F(FolderCommandTest, DeleteFolder) {
  answers_ = {bridge_objects(kFolders), kSuccess};
  EXPECT_TRUE(run("DELETE FOLDER \\Hosts\\Lab\\"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list("folder"),
                object_request("Delete", "Folder", {{"ID", "f-lab"}, {"ElementID", "sys-1"}})}),
            sent_);
  EXPECT_EQ("", output());
}

// "Labs" is the end of no listed path, and the error repeats it as typed. With one answer
// scripted, a delete request would fail the test.
TEST_F(FolderCommandTest, DeleteOfAnUnknownFolderSendsOnlyTheList) {
  answers_ = {bridge_objects(kFolders)};
  EXPECT_FALSE(run("DELETE FOLDER Labs"));
  EXPECT_EQ(std::vector<std::string>{bridge_list("folder")}, sent_);
  EXPECT_EQ("\nError: Labs not found", output());
}

// LS asks the bridge interface and SHOW the object interface, yet both must print the same text
// from their differently shaped answers.
TEST_F(FolderCommandTest, ListAndShowReadTheFolders) {
  const std::string names =
      "\nFolders available on this Cell:\n  \\Hosts\\\n  \\Hosts\\Lab\\\n  \\Virtual Disks\\";
  answers_ = {bridge_objects(kFolders), soap_objects(kFolders)};
  EXPECT_TRUE(run("LS FOLDER"));
  EXPECT_TRUE(run("SHOW FOLDER"));
  EXPECT_EQ((std::vector<std::string>{bridge_list("folder"), object_list("Folder")}), sent_);
  EXPECT_EQ(names + names, output());
}

}  // namespace
