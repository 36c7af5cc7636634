#include "client/request_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvix {

namespace {

/// An object-interface request as the composer writes it, HTTP lines included.
std::string ObjectRequest(const std::string& operation) {
  return "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:10.0.0.5:12301\nContent-Type: text/SOAP\n\n"
         "<SOAP:Envelope xmlns:SOAP=\"urn:soap\">\n<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<m:" +
         operation +
         " xmlns:m=\"VEXA-URI\">\n<Name xsd:type=\"string\">Create</Name>\n"
         "<UserPassword xsd:type=\"string\">Set</UserPassword>\n<UserName xsd:type=\"string\">u</UserName>\n"
         "<Type xsd:type=\"string\">Folder</Type>\n</m:" +
         operation + ">\n</SOAP:Body>\n</SOAP:Envelope>\n";
}

/// A bridge request of the composer (operation element on its own line) or of the library's fixed
/// requests (one line, credentials after the operation).
std::string BridgeRequest(const std::string& operation, bool one_line = false) {
  if (one_line) {
    return "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:h:12301\n\n<Envelope "
           "xmlns='urn:b'><Header><version>3.2"
           "</version></Header><Body><NsaServerOperation><" +
           operation + "><scellid>1</scellid></" + operation +
           "></NsaServerOperation><username>u</username><userpassword>p</userpassword></Body></Envelope>\n";
  }
  return "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:h:12301\n\n<Envelope xmlns='urn:b'>\n<Header>\n"
         "<version>4.00</version>\n</Header>\n<Body>\n<username>u</username>\n<userpassword>p</"
         "userpassword>\n"
         "<NsaServerOperation>\n<" +
         operation + ">\n<objecttype>folder</objecttype>\n</" + operation +
         ">\n</NsaServerOperation>\n</Body>\n</Envelope>\n";
}

TEST(RequestKindTest, WritesAreTheOperationsThatChangeTheServer) {
  const struct {
    std::string request;
    bool write;
  } table[] = {
      {ObjectRequest("Create"), true},
      {ObjectRequest("Set"), true},
      {ObjectRequest("Delete"), true},
      {ObjectRequest("Copy"), true},
      // Values that name a write do not make a read one.
      {ObjectRequest("Get"), false},
      {BridgeRequest("createobject"), true},
      {BridgeRequest("setproperties"), true},
      {BridgeRequest("deleteobject"), true},
      {BridgeRequest("startdiskexercise", true), true},
      {BridgeRequest("stopdiskexercise", true), true},
      {BridgeRequest("getobjectlist"), false},
      {BridgeRequest("getproperties"), false},
      {BridgeRequest("findobject"), false},
      {BridgeRequest("discoverstoragecell"), false},
      {BridgeRequest("diskexercisesummary", true), false},
      {BridgeRequest("getsysteminfo/", true), false},
      {BridgeRequest("getobjectlist", true), false},
      // An operation whose name only begins like a write's is another operation.
      {ObjectRequest("Settings"), false},
      {BridgeRequest("createobjectlist"), false},
      {"no request at all", false},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.write, IsWriteRequest(c.request)) << c.request;
}

}  // namespace

}  // namespace tolvix
