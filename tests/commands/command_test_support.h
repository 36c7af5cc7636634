#pragma once
// What the command tests share: the whole request texts the commands must send, the answers a scripted
// server gives in both answer forms, and the driver with the command grammar in front of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "session/session.h"
#include "shell/driver.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace command_test {

using test_support::CapturedStream;

inline constexpr const char* kManager = "mgr.lab:12301";
inline constexpr const char* kSystemId = "5000A1B2C3D4E5F600000000000000000000000A";

/// The system a test selects: the name the prompt shows and the id the requests carry.
struct SelectedSystem {
  const char* name;
  const char* id;
};
/// A system with a full-length id.
inline constexpr SelectedSystem kLisbon{"Lisbon", kSystemId};
/// A system with a short id, for requests read at a glance.
inline constexpr SelectedSystem kLab1{"lab1", "sys-1"};

using Property = std::pair<std::string, std::string>;
using Properties = std::vector<Property>;

/// Fills in the length field the way the composer does.
inline std::string with_length(std::string head, const std::string& body) {
  char length[8];
  std::snprintf(length, sizeof length, "%4d", static_cast<int>(head.size() + body.size()));
  head.replace(head.find("0000"), 4, length);
  return head + body;
}

/// An object request exactly as the composer writes it; `properties` are every typed element in wire
/// order, credentials and "Type" included.
inline std::string object_request(const std::string& operation, const Properties& properties) {
  std::string body =
      "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<m:" +
      operation + " xmlns:m=\"VEXA-URI\">\n";
  for (const auto& [name, value] : properties)
    body += "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">\n";
  body += "</m:" + operation + ">\n</SOAP:Body>\n</SOAP:Envelope>\n";
  return with_length(std::string("POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:") + kManager +
                         "\nContent-Type: text/SOAP\nContent-Length: 0000\nSOAP Action:\"" + operation +
                         "\"\n\n",
                     body);
}

/// The credentials and type an object request carries in front of its other properties.
inline Properties credentials_and_type(const std::string& type) {
  return {{"UserPassword", "s3cret"}, {"UserName", "admin"}, {"Type", type}};
}

/// An object request whose own properties `before` stand ahead of the credentials and type, and `after`
/// behind them.
inline std::string object_request(const std::string& operation, const std::string& type,
                                  const Properties& before, const Properties& after = {}) {
  Properties all = before;
  for (const Property& property : credentials_and_type(type))
    all.push_back(property);
  all.insert(all.end(), after.begin(), after.end());
  return object_request(operation, all);
}

/// The list of every object of the type on the system: object request "Get" with an empty "ID".
inline std::string list_request(const std::string& type, const std::string& system_id = kSystemId) {
  return object_request("Get", type, {{"ID", ""}, {"ElementID", system_id}});
}

/// A bridge operation exactly as the composer writes it, with these plain properties in wire order.
inline std::string bridge_request(const std::string& operation, bool version_4,
                                  const Properties& properties) {
  std::string body =
      std::string("\n<Envelope xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:") +
      (version_4 ? "v4" : "v3.2") + "'>\n<Header>\n<version>" + (version_4 ? "4.00" : "3.2") +
      "</version>\n<application>\n<hostip>111.111.111.111</hostip>\n"
      "<hostname>notspecified</hostname>\n<applicationname>Tolvix</applicationname>\n"
      "<applicationtype>0a</applicationtype>\n</application>\n<tracerequest>always</tracerequest>\n"
      "<disablevalidation/>\n</Header>\n<Body>\n<username>admin</username>\n"
      "<userpassword>s3cret</userpassword>\n<NsaServerOperation>\n<" +
      operation + ">\n";
  for (const auto& [name, value] : properties)
    body += "<" + name + ">" + value + "</" + name + ">\n";
  body += "</" + operation + ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
  return with_length(std::string("POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:") + kManager +
                         "\nContent-Type: text/SOAP\nSOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n"
                         "Content-Length: 0000\n\n",
                     body);
}

/// The bridge list of every object of the bridge type on the system.
inline std::string bridge_list_request(const std::string& bridge_type,
                                       const std::string& system_id = kSystemId) {
  return bridge_request("getobjectlist", true, {{"scellid", system_id}, {"objecttype", bridge_type}});
}

using test_support::bridge_list;
using test_support::NamedObject;
using test_support::object_list;
using test_support::soap_fields;
using Objects = std::vector<NamedObject>;

/// A version 4.00 answer with its header and the status "Success" in front of `response`.
inline std::string bridge_answer(const std::string& response) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>0</statuscode><statusdescription>Success"
         "</statusdescription></status>" +
         response + "</NsaServerOperationResponse></Body></Envelope>";
}

/// A version 4.00 list answer with its header and status: each object's name, then its id.
inline std::string bridge_list_with_status(const Objects& objects) {
  std::string response;
  for (const auto& [name, id] : objects)
    response += "<object><objectname>" + name + "</objectname><objectid>" + id + "</objectid></object>";
  return bridge_answer(response);
}

/// A version 4.00 answer that reports only a failure.
inline std::string bridge_failure(const std::string& code, const std::string& text) {
  return "<?xml version=\"1.0\"?>\n<Envelope><Header><version>4.00</version></Header><Body>"
         "<NsaServerOperationResponse><status><statuscode>" +
         code + "</statuscode><statusdescription>" + text +
         "</statusdescription></status></NsaServerOperationResponse></Body></Envelope>";
}

inline const std::string kSuccess = soap_fields("<SuccessMsg>done</SuccessMsg>");
inline const std::string kOperationCompleted = soap_fields("<SuccessMsg>Operation completed</SuccessMsg>");
/// An object answer refusing the change with `text` and the server's message number.
inline std::string failure(const std::string& text, const std::string& message_number = "600005") {
  return soap_fields("<NotSuccessMsg>" + text + "</NotSuccessMsg><MessageNum>" + message_number +
                     "</MessageNum>");
}

inline const std::string kNoManager =
    "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
inline const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";
inline const std::string kIncomplete = "\nError: Incomplete command";
/// What the client library says when nothing answers.
inline const std::string kConnectError =
    "\nError: EMClientAPITNG error ->\n"
    "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n";

/// What the scripted server does with a request when no reply is left.
enum class Unscripted {
  kCannotConnect,  ///< the server cannot be reached, as when nothing was scripted
  kFailsTheTest,   ///< the same, and the test fails: every request must be scripted
};

/// The driver with the command grammar, the manager mgr.lab, the user admin and `system` selected, halting
/// on errors, and a server that answers each request with the next scripted reply.
class ScriptedCommandTest : public ::testing::Test {
 protected:
  explicit ScriptedCommandTest(SelectedSystem system = kLisbon,
                               Unscripted unscripted = Unscripted::kCannotConnect)
      : system_(system) {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.retries_minutes = 0;
    session_.program.input_mode = INPUT_SCRIPT;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.client = &client_.link;
    client_.send = [this, unscripted](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      if (replies_.empty()) {
        if (unscripted == Unscripted::kFailsTheTest) ADD_FAILURE() << "unexpected request:\n" << request;
        return 105;
      }
      answer = replies_.front();
      replies_.pop_front();
      return 0;
    };
    // A failed command stops the run, so the test can tell failure from success.
    session_.flags = HALT_ON_ERROR;
    session_.user_name = "admin";
    session_.password = "s3cret";
    select_system();
    ctx_.session = &session_;
  }

  /// Runs one line; true when the command failed.
  bool run(const std::string& line) {
    session_.flags &= ~static_cast<uint32_t>(STOPPED_BY_ERROR);
    run_command(ctx_, line.c_str(), CommandPause::kNone);
    return (session_.flags & STOPPED_BY_ERROR) != 0;
  }
  /// Everything the commands printed.
  std::string output() { return out_.text(); }
  /// What the commands printed since the last call.
  std::string fresh_output() { return out_.take(); }

  void select_system() {
    session_.manager_address = kManager;
    session_.system_name = system_.name;
    session_.system_id = system_.id;
  }
  void deselect_system() {
    session_.system_name.reset();
    session_.system_id.reset();
  }
  void deselect_manager() {
    deselect_system();
    session_.manager_address.reset();
  }

  /// Runs each line once with the manager but no system selected and once with neither: each fails, sends
  /// nothing and names what is missing.
  void expect_each_needs_a_system(std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
      SCOPED_TRACE(line);
      for (bool manager : {true, false}) {
        sent_.clear();
        select_system();
        if (manager) {
          deselect_system();
        } else {
          deselect_manager();
        }
        EXPECT_TRUE(run(line));
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ(manager ? kNoSystem : kNoManager, fresh_output());
      }
    }
  }

  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  CapturedStream out_;
  std::deque<std::string> replies_;
  std::vector<std::string> sent_;

 private:
  SelectedSystem system_;
};

}  // namespace command_test

}  // namespace tolvix
