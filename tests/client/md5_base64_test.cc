#include <gtest/gtest.h>

#include <string>

#include "client/base64.h"
#include "client/md5.h"

namespace tolvix {

namespace {

struct Vector {
  const char* input;
  const char* expected;
};

TEST(Md5Test, Rfc1321TestSuite) {
  const Vector suite[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const Vector& v : suite)
    EXPECT_EQ(v.expected, Md5HexUpper(v.input)) << '"' << v.input << '"';
}

TEST(Md5Test, PaddingBoundaries) {
  // 55, 56 and 64 bytes: the length field fits the last block, spills into a new one, or follows a full one.
  EXPECT_EQ("EF1772B6DFF9A122358552954AD0DF65", Md5HexUpper(std::string(55, 'a')));
  EXPECT_EQ("3B0C8AC703F828B04C6C197006D17218", Md5HexUpper(std::string(56, 'a')));
  EXPECT_EQ("014842D480B571495A4A0363793F7367", Md5HexUpper(std::string(64, 'a')));
}

TEST(Base64Test, Rfc4648Vectors) {
  const Vector vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const Vector& v : vectors)
    EXPECT_EQ(v.expected, Base64Encode(v.input)) << '"' << v.input << '"';
}

TEST(Base64Test, LongTextStaysOnOneLine) {
  std::string credential = "administrator:" + Md5HexUpper("administrator:secret") + "-and-more-text";
  ASSERT_GT(credential.size(), 57u);
  std::string encoded = Base64Encode(credential);
  EXPECT_GT(encoded.size(), 76u);
  EXPECT_EQ(std::string::npos, encoded.find_first_of("\r\n"));
  EXPECT_EQ("/+8=", Base64Encode("\xff\xef"));
}

}  // namespace

}  // namespace tolvix
