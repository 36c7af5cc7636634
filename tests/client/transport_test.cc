#include "client/transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "client/emclientapi.h"
#include "client_test_support.h"

namespace tolvix {

namespace {

/// The address the connection would leave from.
const std::optional<std::string> kLocalAddress = "192.0.2.7";

std::string TextOf(const SString& text) {
  return text.Text() ? text.Text() : "<null>";
}

constexpr char kBridgeRequest[] =
    "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:mgr.example:12301\nContent-Type: text/SOAP\n"
    "Content-Length: 0123\nSOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n\n"
    "<Envelope xmlns='urn:b'>\n<Body>\n<username>admin</username>\n<userpassword>s3cret</userpassword>\n"
    "<NsaServerOperation>\n<getproperties/>\n</NsaServerOperation>\n</Body>\n</Envelope>\n";

constexpr char kObjectRequest[] =
    "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:mgr.example:12301\n\n"
    "<SOAP:Envelope xmlns:SOAP=\"urn:s\">\n<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<m:Get "
    "xmlns:m=\"VEXA-URI\">\n"
    "<UserPassword xsd:type=\"string\">s3cret</UserPassword>\n<UserName "
    "xsd:type=\"string\">admin</UserName>\n"
    "<Type xsd:type=\"string\">Storage</Type>\n</m:Get>\n</SOAP:Body>\n</SOAP:Envelope>\n";

TEST(CredentialTest, UserAndPasswordFromTheFirstElements) {
  const struct {
    const char* request;
    const char* user;
    const char* password;
  } table[] = {
      {kBridgeRequest, "admin", "s3cret"},
      {kObjectRequest, "admin", "s3cret"},
      {"<username>a</username><userpassword></userpassword>", "a", ""},
      {"<username>a</username><userpassword>cut off", "a", ""},
      {"<username>first</username><username>second</username>", "first", ""},
      {"<UserName xsd:type=\"string\">obj</UserName><username>bridge</username>", "obj", ""},
      {"<UserName xsd:type=\"string\">mixed</username>", "mixed", ""},
      {"nothing", "", ""},
  };
  for (const auto& c : table) {
    SString request(c.request);
    EXPECT_EQ(c.user, TextOf(RequestUserName(request))) << c.request;
    EXPECT_EQ(c.password, TextOf(RequestPassword(request))) << c.request;
    EXPECT_EQ(*c.password != '\0', HasPassword(request)) << c.request;
  }
}

TEST(CredentialTest, BasicCredentialCarriesTheHashNotThePassword) {
  // MD5("admin:s3cret") in upper-case hexadecimal.
  EXPECT_EQ("admin:10FBC25C0FE01C78371139BF1AD0C925",
            TextOf(BuildBasicCredential(SString("admin"), SString("s3cret"))));
}

/// What WrapTextTransport sends for the request: its result and the payload unwrapped again.
struct Sent {
  EMClientAPIError result;
  std::string payload;
  std::string wrapped;
};

Sent Send(const char* request, const std::optional<std::string>& local_address = kLocalAddress) {
  SMessage message(request);
  SMessage wrapped;
  Sent sent{WrapTextTransport(message, local_address, wrapped), "", TextOf(wrapped)};
  if (sent.result == EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    SMessage payload;
    UnwrapPayload(wrapped, payload);
    sent.payload = TextOf(payload);
  }
  return sent;
}

struct StripCase {
  const char* label;
  const char* request;
  const char* payload;  // null: refused with 200
};

TEST(WrapTextTransportTest, CredentialsAndHttpLinesAreCutFromThePayload) {
  const StripCase table[] = {
      {"bridge, composer layout", kBridgeRequest,
       "<Envelope "
       "xmlns='urn:b'>\n<Body>\n\n<NsaServerOperation>\n<getproperties/>\n</NsaServerOperation>\n</Body>\n"
       "</Envelope>\n"},
      {"bridge, one line",
       "X: y\n\n<Envelope><Body><username>u</username><userpassword>p</userpassword><Op/></Body>",
       "<Envelope><Body><Op/></Body>"},
      {"object dialect, password first", kObjectRequest,
       "<SOAP:Envelope xmlns:SOAP=\"urn:s\">\n<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<m:Get "
       "xmlns:m=\"VEXA-URI\">\n\n"
       "<Type xsd:type=\"string\">Storage</Type>\n</m:Get>\n</SOAP:Body>\n</SOAP:Envelope>\n"},
      {"fixed request, credentials last",
       "<Envelope><Body><NsaServerOperation><x/></NsaServerOperation><username>u</username><userpassword>p"
       "</userpassword></Body></Envelope>\n",
       "<Envelope><Body><NsaServerOperation><x/></NsaServerOperation></Body></Envelope>\n"},
      {"impossible order", "<Envelope></username>\n<userpassword>p</userpassword><username>u", nullptr},
      {"no envelope", "<username>u</username><userpassword>p</userpassword>", nullptr},
      {"no credentials", "H: 1\n\n<Envelope><Body/></Envelope>", "<Envelope><Body/></Envelope>"},
      {"a password element alone never travels", "<Envelope><userpassword>p</userpassword><Op/></Envelope>",
       "<Envelope><Op/></Envelope>"},
  };
  for (const StripCase& c : table) {
    const Sent sent = Send(c.request);
    if (c.payload == nullptr) {
      EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_RESQUESTINVALID_ERROR, sent.result) << c.label;
      EXPECT_EQ("", sent.wrapped) << c.label;
    } else {
      EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, sent.result) << c.label;
      EXPECT_EQ(c.payload, sent.payload) << c.label;
    }
  }
}

TEST(WrapTextTransportTest, EscapingChangesAngleBracketsOnly) {
  const Sent sent = Send(
      "<Envelope><username>u</username><userpassword>p</userpassword>"
      "<a b='1' c=\"2\">x &amp; y &amp;amp;\n</a></Envelope>");
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, sent.result);
  EXPECT_NE(
      std::string::npos,
      sent.wrapped.find("<xmlPayload>&lt;Envelope&gt;&lt;a b='1' c=\"2\"&gt;x &amp; y &amp;amp;\n&lt;/a&gt;"
                        "&lt;/Envelope&gt;</xmlPayload>"));
}

TEST(PayloadTest, UnwrapTakesTheTextBetweenTheTagsAndUnescapes) {
  const struct {
    const char* answer;
    const char* payload;  // null: 203
  } table[] = {
      {"<r><xmlPayload>&lt;a&gt;x &amp;amp; y&lt;/a&gt;</xmlPayload></r>", "<a>x &amp;amp; y</a>"},
      {"<xmlPayload><a>plain</a></xmlPayload>", "<a>plain</a>"},
      {"<xmlPayload>1 &gt; 0</xmlPayload>", "1 &gt; 0"},
      {"<xmlPayload></xmlPayload>", nullptr},
      {"<xmlPayload>no end", nullptr},
      {"</xmlPayload><xmlPayload>", nullptr},
      {"no payload at all", nullptr},
  };
  for (const auto& c : table) {
    SMessage payload("unchanged");
    EMClientAPIError result = UnwrapPayload(SString(c.answer), payload);
    if (c.payload == nullptr) {
      EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR, result) << c.answer;
      EXPECT_EQ("", TextOf(payload)) << c.answer;
    } else {
      EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, result) << c.answer;
      EXPECT_EQ(c.payload, TextOf(payload)) << c.answer;
    }
  }
}

TEST(LocalHostTest, OnlyExactNamesOfThisMachine) {
  EXPECT_TRUE(IsLocalHost(SString("localhost")));
  EXPECT_FALSE(IsLocalHost(SString("LOCALHOST")));
  EXPECT_FALSE(IsLocalHost(SString("mgr.example")));
  if (std::optional<std::string> name = LocalHostName()) {
    EXPECT_TRUE(IsLocalHost(SString(name->c_str())));
  }
  if (std::optional<std::string> address = LocalHostAddress()) {
    EXPECT_TRUE(IsLocalHost(SString(address->c_str())));
  }
}

TEST(LocalHostTest, AHostNameThatDoesNotResolveIsStillThisMachinesName) {
  ScopedEnvironment name(kHostNameVariable, "tolvix-unresolvable.invalid");
  EXPECT_EQ("tolvix-unresolvable.invalid", LocalHostName().value_or("<none>"));
  EXPECT_FALSE(LocalHostAddress().has_value());
  EXPECT_TRUE(IsLocalHost(SString("tolvix-unresolvable.invalid")));
  EXPECT_TRUE(IsLocalHost(SString("localhost")));
  EXPECT_FALSE(IsLocalHost(SString("mgr.example")));
}

TEST(WrapTextTransportTest, HostIpIsFilledWithTheConnectionsLocalAddressOnly) {
  ScopedEnvironment name(kHostNameVariable, "tolvix-unresolvable.invalid");
  constexpr char kWithHostIp[] =
      "Host:mgr.example:12301\n\n<Envelope><Header><hostip>111.111.111.111</hostip><hostname>unknown</"
      "hostname>"
      "</Header><Body><username>u</username><userpassword>p</userpassword><Op/></Body></Envelope>";
  constexpr char kWithoutHostIp[] =
      "Host:mgr.example:12301\n\n<Envelope><Body><username>u</username><userpassword>p</userpassword><Op/>"
      "</Body></Envelope>";
  const Sent filled = Send(kWithHostIp);
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, filled.result);
  EXPECT_EQ(
      "<Envelope><Header><hostip>192.0.2.7</hostip><hostname>unknown</hostname></Header><Body><Op/>"
      "</Body></Envelope>",
      filled.payload);
  // A connection whose local address could not be read sends nothing that needs it.
  const Sent unknown = Send(kWithHostIp, std::nullopt);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR, unknown.result);
  EXPECT_EQ("", unknown.wrapped);
  const Sent without = Send(kWithoutHostIp, std::nullopt);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, without.result);
  EXPECT_EQ("<Envelope><Body><Op/></Body></Envelope>", without.payload);
}

TEST(WrapTextTransportTest, WholeWrappedRequest) {
  SMessage request(kBridgeRequest);
  SMessage wrapped;
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, wrapped));
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
      "<soap:Body>\n"
      "<m:executeTextTransport xmlns:m=\"urn:Morvane-Vantrel:BridgeXMLInterface.v3\">\n"
      "<xmlPayload>&lt;Envelope xmlns='urn:b'&gt;\n&lt;Body&gt;\n\n&lt;NsaServerOperation&gt;\n"
      "&lt;getproperties/&gt;\n&lt;/NsaServerOperation&gt;\n&lt;/Body&gt;\n&lt;/Envelope&gt;\n</xmlPayload>\n"
      "</m:executeTextTransport>\n</soap:Body>\n</soap:Envelope>";
  EXPECT_EQ(
      "POST /qnbridge HTTP/1.1\nHost:mgr.example:12301\nUser-Agent: SoapClient 1.0\n"
      "Authorization: Basic YWRtaW46MTBGQkMyNUMwRkUwMUM3ODM3MTEzOUJGMUFEMEM5MjU=\n"
      "Content-Type:text/xml; charset=utf-8\nContent-Length:" +
          std::to_string(body.size()) +
          "\nSOAPAction:\"urn:Morvane-Vantrel:BridgeXMLInterface.v3/executeTextTransport\"\n\n" + body,
      TextOf(wrapped));
}

TEST(WrapTextTransportTest, RemoteManagerWithoutPasswordSendsAnEmptyAuthorization) {
  SMessage request(
      "Host:mgr.example:12301\n\n<Envelope><Body><username>u</username><userpassword></userpassword><Op/></"
      "Body>"
      "</Envelope>");
  SMessage wrapped;
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, wrapped));
  EXPECT_NE(std::string::npos, std::string(wrapped.Text()).find("\nAuthorization: Basic \nContent-Type:"));
  EXPECT_NE(std::string::npos,
            std::string(wrapped.Text()).find("<xmlPayload>&lt;Envelope&gt;&lt;Body&gt;&lt;Op/&gt;"));
}

/// An access file in a temporary directory, named by TOLVIX_ACCESS_FILE.
class AccessFileTest : public ::testing::Test {
 protected:
  /// One record: the user name at offset 7, the password field at offset 199, NUL-padded, a line feed.
  static std::string Record(const std::string& user, const std::string& password) {
    std::string record(268, '\0');
    record.replace(0, 7, "ACL0001");
    record.replace(7, user.size(), user);
    record.replace(199, password.size(), password);
    return record + "\n";
  }
  void WriteAccessFile(const std::string& content, time_t stamp) {
    std::ofstream(path_, std::ios::binary) << content;
    timespec times[2] = {{stamp, 0}, {stamp, 0}};
    utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }
  static std::string Authorization(const char* host) {
    SMessage request(
        (std::string("Host:") + host +
         ":12301\n\n<Envelope><Body><username>u</username><userpassword></userpassword><Op/></Body>"
         "</Envelope>")
            .c_str());
    SMessage wrapped;
    EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, wrapped));
    std::string text = wrapped.Text();
    size_t value = text.find("Authorization: Basic ") + 21;
    return text.substr(value, text.find('\n', value) - value);
  }

  ScopedWorkingDirectory directory_;
  std::string path_ = directory_.path() + "/TLXKOVD.ACL";
  ScopedEnvironment setting_{"TOLVIX_ACCESS_FILE", path_};
};

TEST_F(AccessFileTest, LocationIsASetting) {
  EXPECT_EQ(path_, AccessFilePath());
  ScopedEnvironment unset("TOLVIX_ACCESS_FILE", std::nullopt);
  EXPECT_EQ("/etc/tolvix/TLXKOVD.ACL", AccessFilePath());
}

TEST_F(AccessFileTest, LocalManagerWithoutPasswordUsesTheAdministratorEntry) {
  // Missing file: "administrator:" alone.
  EXPECT_EQ("YWRtaW5pc3RyYXRvcjo=", Authorization("localhost"));

  const char kHash[] = "00112233445566778899AABBCCDDEEFF";
  WriteAccessFile(Record("operator", "FFFF") + Record("administrator", kHash), 1000000000);
  EXPECT_EQ(kHash, TextOf(LoadAdministratorPassword()));
  // "administrator:" and the field as it stands (already hashed): Base64 of it.
  EXPECT_EQ("YWRtaW5pc3RyYXRvcjowMDExMjIzMzQ0NTU2Njc3ODg5OUFBQkJDQ0RERUVGRg==", Authorization("localhost"));
  // The payload keeps the request's own elements; the inserted block is cut out again.
  SMessage request(
      "Host:localhost:12301\n\n<Envelope><Body><username>u</username><userpassword></userpassword>"
      "<Op/></Body></Envelope>");
  SMessage wrapped;
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, wrapped));
  EXPECT_NE(
      std::string::npos,
      std::string(wrapped.Text())
          .find(
              "<xmlPayload>&lt;Envelope&gt;&lt;Body&gt;&lt;username&gt;u&lt;/username&gt;&lt;userpassword&gt;"
              "&lt;/userpassword&gt;&lt;Op/&gt;"));
  EXPECT_EQ(std::string::npos, std::string(wrapped.Text()).find(kHash));

  // A changed file is read again; an entry for another user only is not taken.
  WriteAccessFile(Record("administrator", "NEWHASH"), 1000000100);
  EXPECT_EQ("NEWHASH", TextOf(LoadAdministratorPassword()));
  WriteAccessFile(Record("operator", "OTHER"), 1000000200);
  EXPECT_EQ("NEWHASH", TextOf(LoadAdministratorPassword()));
}

TEST_F(AccessFileTest, ObjectRequestGetsTheBlockInsideItsBodyTag) {
  WriteAccessFile(Record("administrator", "HASH"), 1000000300);
  SMessage request(
      "Host:localhost:12301\n\n<SOAP:Envelope>\n<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n"
      "<UserPassword xsd:type=\"string\"></UserPassword>\n<UserName xsd:type=\"string\">u</UserName>\n"
      "</SOAP:Body>\n</SOAP:Envelope>\n");
  InsertAdministratorCredentials(request);
  EXPECT_EQ(
      "Host:localhost:12301\n\n<SOAP:Envelope>\n<SOAP:Body<UserName "
      "xsd:type=\"string\">administrator</UserName>"
      "<UserPassword xsd:type=\"string\">HASH</UserPassword>=brisvane-kelpmoor:qnapi.v1>\n"
      "<UserPassword xsd:type=\"string\"></UserPassword>\n<UserName xsd:type=\"string\">u</UserName>\n"
      "</SOAP:Body>\n</SOAP:Envelope>\n",
      TextOf(request));
  EXPECT_EQ("administrator", TextOf(RequestUserName(request)));
  EXPECT_EQ("HASH", TextOf(RequestPassword(request)));
  // The inserted block is what the wrapping cuts out again: the payload keeps the request's own elements.
  const Sent sent = Send(request.Text());
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, sent.result);
  EXPECT_EQ(
      "<SOAP:Envelope>\n<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<UserPassword "
      "xsd:type=\"string\"></UserPassword>\n"
      "<UserName xsd:type=\"string\">u</UserName>\n</SOAP:Body>\n</SOAP:Envelope>\n",
      sent.payload);
}

}  // namespace

}  // namespace tolvix
