// The maintenance commands that go through the request layer (REDISCOVER, REFRESH), run through the
// command driver against a scripted server: the whole requests they send and the whole output they print.
// The library's ready-made operations (EMVERSION, EXERCISE_DISK) and the DEBUG family are exercised end to
// end against helmgate-sim (tests/e2e/maintenance_test.cc).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "shell/drovex_main.h"
#include "shell/drovex_session.h"

namespace {

/// A C stream whose text the test reads back.
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedStream() {
    std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* get() const { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

constexpr const char* kManager = "mgr.lab:12301";
constexpr const char* kSystemId = "5000A1B2C3D4E5F600000000000000000000000A";
constexpr const char* kAllSystems = "0000000000000000000000000000000000000000";

/// The request text a version 4.00 bridge operation with these plain properties must be, byte for byte.
std::string bridge_request_4(const std::string& operation,
                             const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string body =
      "\n<Envelope xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4'>\n<Header>\n"
      "<version>4.00</version>\n<application>\n<hostip>111.111.111.111</hostip>\n"
      "<hostname>notspecified</hostname>\n<applicationname>Tolvix</applicationname>\n"
      "<applicationtype>0a</applicationtype>\n</application>\n<tracerequest>always</tracerequest>\n"
      "<disablevalidation/>\n</Header>\n<Body>\n<username>admin</username>\n"
      "<userpassword>s3cret</userpassword>\n<NsaServerOperation>\n<" +
      operation + ">\n";
  for (const auto& [name, value] : properties)
    body += "<" + name + ">" + value + "</" + name + ">\n";
  body += "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
  std::string head = std::string("POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:") + kManager +
                     "\nContent-Type: text/SOAP\nSOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n"
                     "Content-Length: 0000\n\n";
  char length[8];
  std::snprintf(length, sizeof length, "%4d", static_cast<int>(head.size() + body.size()));
  head.replace(head.find("0000"), 4, length);
  return head + body;
}

/// A version 4.00 answer with one status and no objects.
std::string status_answer(const std::string& code, const std::string& description) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Envelope><Header><version>4.00</version>"
         "<statuscode>" +
         code + "</statuscode><statusdescription>" + description +
         "</statusdescription></Header><Body><NsaServerOperationResponse><status><statuscode>" + code +
         "</statuscode><statusdescription>" + description +
         "</statusdescription></status></NsaServerOperationResponse></Body></Envelope>";
}

/// The driver with the command grammar, a selected manager, and a server that answers from a script.
class MaintenanceCommandTest : public ::testing::Test {
 protected:
  MaintenanceCommandTest() {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = standard_output_.get();
    session_.program.retries_minutes = 0;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.send_command = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      if (replies_.empty()) return 105;  // nothing scripted: the server is unreachable
      answer = replies_.front();
      replies_.erase(replies_.begin());
      return 0;
    };
    // A failed command stops the run, so the test can tell failure from success.
    session_.flags = HALT_ON_ERROR;
    session_.manager_address = kManager;
    session_.user_name = "admin";
    session_.password = "s3cret";
    ctx_.session = &session_;
  }

  /// Runs one line; true when the command failed.
  bool run(const char* line) {
    session_.flags &= ~static_cast<uint32_t>(STOPPED_BY_ERROR);
    run_command(ctx_, line, nullptr);
    return (session_.flags & STOPPED_BY_ERROR) != 0;
  }
  void select_system() {
    session_.system_name = "Lisbon";
    session_.system_id = kSystemId;
  }

  SessionState session_;
  CommandContext ctx_;
  CapturedStream out_;
  CapturedStream standard_output_;
  std::vector<std::string> replies_;
  std::vector<std::string> sent_;
};

const std::string kNoManager = "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

TEST_F(MaintenanceCommandTest, RediscoverAsksForEverySystemWithoutASelectedOne) {
  replies_ = {status_answer("0", "Success")};
  EXPECT_FALSE(run("REDISCOVER"));
  EXPECT_EQ(std::vector<std::string>{bridge_request_4("discoverstoragecell", {{"scellid", kAllSystems}})},
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(MaintenanceCommandTest, RediscoverAsksForEverySystemAlsoWhenOneIsSelected) {
  select_system();
  replies_ = {status_answer("0", "Success")};
  EXPECT_FALSE(run("REDISCOVER"));
  EXPECT_EQ(std::vector<std::string>{bridge_request_4("discoverstoragecell", {{"scellid", kAllSystems}})},
            sent_);
}

TEST_F(MaintenanceCommandTest, RefreshAsksForTheSelectedSystem) {
  select_system();
  replies_ = {status_answer("0", "Success")};
  EXPECT_FALSE(run("REFRESH"));
  EXPECT_EQ(std::vector<std::string>{bridge_request_4("discoverstoragecell", {{"scellid", kSystemId}})},
            sent_);
  EXPECT_EQ("", out_.text());
}

TEST_F(MaintenanceCommandTest, SelectionChecksComeBeforeAnythingIsSent) {
  struct Case {
    const char* line;
    bool manager;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"REDISCOVER", false, kNoManager},
      {"REFRESH", false, kNoManager},
      {"REFRESH", true, kNoSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CapturedStream out;
    session_.program.output_stream = out.get();
    if (!c.manager) session_.manager_address.reset();
    EXPECT_TRUE(run(c.line));
    EXPECT_EQ(c.output, out.text());
    EXPECT_TRUE(sent_.empty());
    session_.manager_address = kManager;
  }
}

TEST_F(MaintenanceCommandTest, ServerRefusalIsPrintedAndFails) {
  select_system();
  replies_ = {status_answer("600005", "Storage system not found")};
  EXPECT_TRUE(run("REFRESH"));
  EXPECT_EQ("\nError: Storage system not found", out_.text());
}

TEST_F(MaintenanceCommandTest, StatusTheSystemReadsTolerateFailsARediscovery) {
  // 600054 is tolerated only when a system's own id stands in for the system; a rediscovery fails on it.
  replies_ = {status_answer("600054", "The storage system is not initialized")};
  EXPECT_TRUE(run("REDISCOVER"));
  EXPECT_EQ("\nError: The storage system is not initialized", out_.text());
}

TEST_F(MaintenanceCommandTest, UnreadableAnswerFailsWithoutAMessage) {
  replies_ = {"<Envelope><Header/></Envelope>"};
  EXPECT_TRUE(run("REDISCOVER"));
  EXPECT_EQ("", out_.text());
}

TEST_F(MaintenanceCommandTest, FailedExchangeFailsWithTheLibraryText) {
  EXPECT_TRUE(run("REDISCOVER"));
  EXPECT_EQ(1u, sent_.size());
  EXPECT_EQ(
      "\nError: EMClientAPITNG error ->\n"
      "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n",
      out_.text());
}

}  // namespace
