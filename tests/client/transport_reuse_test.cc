// What the text transport keeps from one request to the next: the Authorization value follows every change
// of the credential pair, and wrapping leaves the request as it was, so a resend sends the same bytes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/base64.h"
#include "client/emclientapi.h"
#include "client/transport.h"
#include "client_test_support.h"

namespace tolvix {

namespace {

/// The address the connection would leave from.
const std::optional<std::string> kLocalAddress = "192.0.2.7";

std::string BridgeRequest(const std::string& host, const std::string& user, const std::string& password) {
  return "POST /ResEltTlxEmber/XMLIntr HTTP/1.1\nHost:" + host +
         ":12301\n\n<Envelope><Header><application><hostip>0.0.0.0</hostip></application></Header><Body>"
         "<username>" +
         user + "</username><userpassword>" + password +
         "</userpassword><NsaServerOperation><getsysteminfo/></NsaServerOperation></Body></Envelope>\n";
}

std::string Wrap(const std::string& request_text) {
  SMessage request(request_text.c_str());
  std::string wrapped;
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, wrapped));
  return wrapped;
}

std::string AuthorizationOf(const std::string& wrapped) {
  static const std::string kField = "\nAuthorization: Basic ";
  size_t value = wrapped.find(kField);
  if (value == std::string::npos) return "<none>";
  value += kField.size();
  return wrapped.substr(value, wrapped.find('\n', value) - value);
}

TEST(AuthorizationReuseTest, EveryChangeOfTheCredentialPairGetsItsOwnValue) {
  const struct {
    const char* user;
    const char* password;
  } sequence[] = {
      {"admin", "s3cret"}, {"admin", "s3cret"}, {"admin", "other"}, {"ops", "other"},
      {"ops", ""},         {"admin", "s3cret"}, {"admin", "s3cre"}, {"admin", "s3cret"},
  };
  for (const auto& pair : sequence) {
    const std::string label = std::string(pair.user) + ":" + pair.password;
    const std::string expected =
        *pair.password == '\0'
            ? std::string()  // a remote manager without a password gets an empty value
            : Base64Encode(BuildBasicCredential(SString(pair.user), SString(pair.password)).Text());
    EXPECT_EQ(expected, AuthorizationOf(Wrap(BridgeRequest("mgr.example", pair.user, pair.password))))
        << label;
  }
}

TEST(WrapReuseTest, WrappingLeavesTheRequestAsItWasSoAResendSendsTheSameBytes) {
  ScopedWorkingDirectory directory;
  // No access file: the administrator's password field is empty, and the block still goes in.
  ScopedEnvironment setting("TOLVIX_ACCESS_FILE", directory.path() + "/missing.ACL");
  const std::string requests[] = {
      BridgeRequest("mgr.example", "admin", "s3cret"),
      BridgeRequest("localhost", "u", ""),
      "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:localhost:12301\n\n<SOAP:Envelope>\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n<UserPassword xsd:type=\"string\"></UserPassword>\n"
      "<UserName xsd:type=\"string\">u</UserName>\n</SOAP:Body>\n</SOAP:Envelope>\n",
  };
  for (const std::string& text : requests) {
    SMessage request(text.c_str());
    std::string first;
    std::string second;
    ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, first))
        << text;
    EXPECT_EQ(text, request.Text());
    ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, WrapTextTransport(request, kLocalAddress, second))
        << text;
    EXPECT_EQ(first, second) << text;
  }
}

}  // namespace

}  // namespace tolvix
