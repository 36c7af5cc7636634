#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "requests/composer.h"
#include "requests/object_kind.h"

namespace tolvix {

namespace {

// These values appear literally in the expected texts and count toward the expected lengths such
// as 501 and 732, so a change here means recomputing both.
const RequestTarget kTarget{"mgr.lab:12301", "admin", "s3cret"};

/// A request area whose overflow handler records instead of ending the program.
class ComposerTest : public ::testing::Test {
 protected:
  ComposerTest() {
    // The handler returns, so a test can look at the area after a refused append. The message is
    // copied into a string, so the view need not outlive the call.
    area.on_overflow = [this](std::string_view message) { overflows.emplace_back(message); };
  }

  /// The property lines between the operation's start and end lines of a closed object request.
  std::vector<std::string> property_lines() const {
    // Call this only after end_object_request: the closing tag's offset is what stops the loop. If
    // the operation's start line is absent the result is empty, and the returned lines carry no
    // line feed.
    std::vector<std::string> lines;
    size_t start = area.text.find("xmlns:m=\"VEXA-URI\">\n");
    if (start == std::string::npos) return lines;
    start = area.text.find('\n', start) + 1;
    const size_t end = area.text.find("</m:");
    while (start < end) {
      const size_t line_end = area.text.find('\n', start);
      lines.push_back(area.text.substr(start, line_end - start));
      start = line_end + 1;
    }
    return lines;
  }

  RequestArea area;
  std::vector<std::string> overflows;
};

TEST_F(ComposerTest, ObjectRequestGetOfVdiskIsWrittenWhole) {
  begin_object_request(area, kTarget, "Get", kind_object_type(ObjectKind::Vdisks));
  // put_property inserts at the front, so ID, put last, is written before ElementID. The header
  // properties that begin put earlier follow both.
  put_property(area.pending_properties, "ElementID", "sys-1");
  put_property(area.pending_properties, "ID", "vd-7");
  write_typed_properties(area);
  end_object_request(area);

  EXPECT_EQ(
      "POST /ResEltTlxEmber/Vexa HTTP/1.1\n"
      "Host:mgr.lab:12301\n"
      "Content-Type: text/SOAP\n"
      "Content-Length:  501\n"
      "SOAP Action:\"Get\"\n"
      "\n"
      "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n"
      "<m:Get xmlns:m=\"VEXA-URI\">\n"
      "<ID xsd:type=\"string\">vd-7</ID>\n"
      "<ElementID xsd:type=\"string\">sys-1</ElementID>\n"
      "<UserPassword xsd:type=\"string\">s3cret</UserPassword>\n"
      "<UserName xsd:type=\"string\">admin</UserName>\n"
      "<Type xsd:type=\"string\">Storage</Type>\n"
      "</m:Get>\n"
      "</SOAP:Body>\n"
      "</SOAP:Envelope>\n",
      area.text);
  // The Content-Length value equals the size of the whole request, header lines included, not just
  // the envelope.
  EXPECT_EQ(501u, area.text.size());
  // Closing the operation also resets the area's state: no operation name remains and the written
  // properties have left the list, so the next request starts without them.
  EXPECT_FALSE(area.operation_name.has_value());
  EXPECT_TRUE(area.pending_properties.empty());
  EXPECT_TRUE(overflows.empty());
}

TEST_F(ComposerTest, PropertiesPendingBeforeTheBeginComeAfterTheHeaderProperties) {
  put_property(area.pending_properties, "Name", "db01");
  append_property(area.pending_properties, "Size", "10");
  // Begin puts Type, UserName and UserPassword in turn at the front, which reverses them and
  // pushes the older Name and Size back. ElementID, put after begin, then lands ahead of them all.
  begin_object_request(area, kTarget, "Create", "Storage");
  put_property(area.pending_properties, "ElementID", "sys-1");
  write_typed_properties(area);
  end_object_request(area);

  EXPECT_EQ((std::vector<std::string>{
                "<ElementID xsd:type=\"string\">sys-1</ElementID>",
                "<UserPassword xsd:type=\"string\">s3cret</UserPassword>",
                "<UserName xsd:type=\"string\">admin</UserName>",
                "<Type xsd:type=\"string\">Storage</Type>",
                "<Name xsd:type=\"string\">db01</Name>",
                "<Size xsd:type=\"string\">10</Size>",
            }),
            property_lines());
}

TEST_F(ComposerTest, PendingHeaderPropertyKeepsItsPlaceAndTakesTheNewValue) {
  put_property(area.pending_properties, "Name", "db01");
  put_property(area.pending_properties, "UserName", "typed");
  // Before begin the list is UserName, Name. Type goes to the front, UserName is found and only
  // takes the value admin, then UserPassword goes to the front. That leaves UserName behind Type
  // instead of ahead of it.
  begin_object_request(area, kTarget, "Set", "Storage");
  write_typed_properties(area);
  end_object_request(area);

  EXPECT_EQ((std::vector<std::string>{
                "<UserPassword xsd:type=\"string\">s3cret</UserPassword>",
                "<Type xsd:type=\"string\">Storage</Type>",
                "<UserName xsd:type=\"string\">admin</UserName>",
                "<Name xsd:type=\"string\">db01</Name>",
            }),
            property_lines());
}

TEST_F(ComposerTest, EmptyPendingListStillGivesACompleteRequest) {
  // Empty credentials and an empty type still produce their elements, with nothing between the
  // tags. The header properties therefore appear in the request even when the caller supplied
  // none.
  begin_object_request(area, RequestTarget{"mgr", "", ""}, "Delete", "");
  write_typed_properties(area);
  end_object_request(area);

  EXPECT_EQ(
      "POST /ResEltTlxEmber/Vexa HTTP/1.1\n"
      "Host:mgr\n"
      "Content-Type: text/SOAP\n"
      "Content-Length:  403\n"
      "SOAP Action:\"Delete\"\n"
      "\n"
      "<SOAP:Envelope xmlns:SOAP=\"urn:schemas-xmlsoap-org:soap.v1\">\n"
      "<SOAP:Body=brisvane-kelpmoor:qnapi.v1>\n"
      "<m:Delete xmlns:m=\"VEXA-URI\">\n"
      "<UserPassword xsd:type=\"string\"></UserPassword>\n"
      "<UserName xsd:type=\"string\"></UserName>\n"
      "<Type xsd:type=\"string\"></Type>\n"
      "</m:Delete>\n"
      "</SOAP:Body>\n"
      "</SOAP:Envelope>\n",
      area.text);
  EXPECT_EQ(403u, area.text.size());
}

struct BridgeCase {
  BridgeVersion version;
  const char* envelope_line;
  const char* version_line;
  const char* length_line;
};

// ComposerTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class BridgeOperationTest : public ComposerTest, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(BridgeOperationTest, GetPropertiesIsWrittenWhole) {
  const BridgeCase& c = GetParam();
  put_property(area.pending_properties, "objectid", "vd-7");
  // The objectid put before begin stays pending and is written inside the operation element. In
  // this form the credentials are plain elements in the body ahead of the operation, not entries
  // among its properties.
  begin_bridge_operation(area, kTarget, "getproperties", c.version);
  append_property(area.pending_properties, "objecttype", kind_bridge_type(ObjectKind::Vdisks));
  write_plain_properties(area);
  end_bridge_operation(area);

  // The leading std::string makes each + a string concatenation, since the parameter's lines are
  // plain character pointers. The length line is followed by two empty lines here, against one in
  // the object request.
  EXPECT_EQ(std::string("POST /ResEltTlxEmber/XMLIntr HTTP/1.1\n"
                        "Host:mgr.lab:12301\n"
                        "Content-Type: text/SOAP\n"
                        "SOAPAction:'urn:Morvane-Vantrel:BridgeXMLInterface.v3'\n") +
                c.length_line +
                "\n"
                "\n" +
                c.envelope_line + "<Header>\n" + c.version_line +
                "<application>\n"
                "<hostip>111.111.111.111</hostip>\n"
                "<hostname>notspecified</hostname>\n"
                "<applicationname>Tolvix</applicationname>\n"
                "<applicationtype>0a</applicationtype>\n"
                "</application>\n"
                "<tracerequest>always</tracerequest>\n"
                "<disablevalidation/>\n"
                "</Header>\n"
                "<Body>\n"
                "<username>admin</username>\n"
                "<userpassword>s3cret</userpassword>\n"
                "<NsaServerOperation>\n"
                "<getproperties>\n"
                "<objectid>vd-7</objectid>\n"
                "<objecttype>virtualdisk</objecttype>\n"
                "</getproperties>\n"
                "</NsaServerOperation>\n"
                "</Body>\n"
                "</Envelope>\n",
            area.text);
  EXPECT_FALSE(area.operation_name.has_value());
  EXPECT_TRUE(area.pending_properties.empty());
}

// The lengths again count the whole request. V4_00 is one character shorter: v4 saves two against
// v3.2 in the envelope line, while 4.00 costs one more than 3.2 in the version line.
INSTANTIATE_TEST_SUITE_P(
    BothVersions, BridgeOperationTest,
    ::testing::Values(BridgeCase{BridgeVersion::V3_2,
                                 "<Envelope xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v3.2'>\n",
                                 "<version>3.2</version>\n", "Content-Length:  732\n"},
                      BridgeCase{BridgeVersion::V4_00,
                                 "<Envelope xmlns='urn:Morvane-Vantrel:Helmgate:BridgeInterface:v4'>\n",
                                 "<version>4.00</version>\n", "Content-Length:  731\n"}));

TEST_F(ComposerTest, EmptyValueGivesNothingBetweenTheTagsInBothForms) {
  put_property(area.pending_properties, "forcefullcopy", "");
  // Writing empties the pending list. Otherwise forcefullcopy would show up again, in typed form,
  // when the second write runs.
  write_plain_properties(area);
  put_property(area.pending_properties, "ID", "");
  write_typed_properties(area);

  EXPECT_EQ(
      "<forcefullcopy></forcefullcopy>\n"
      "<ID xsd:type=\"string\"></ID>\n",
      area.text);
}

/// The names and values of the list, front to back.
std::vector<std::string> entries(const PendingPropertyList& list) {
  std::vector<std::string> out;
  for (const PendingProperty& property : list)
    out.push_back(property.name + "=" + property.value);
  return out;
}

TEST(PendingProperties, PutTwiceKeepsThePlaceOfTheFirstWithTheSecondValue) {
  PendingPropertyList list;
  put_property(list, "Name", "a");
  put_property(list, "Size", "10");
  // Name is found behind Size and only its value changes. Removing and reinserting it at the front
  // would give Name=b, Size=10 instead.
  put_property(list, "Name", "b");
  EXPECT_EQ((std::vector<std::string>{"Size=10", "Name=b"}), entries(list));
}

TEST(PendingProperties, PushTwiceKeepsBothWithTheLaterFirst) {
  PendingPropertyList list;
  const std::string line = "LUN_WWN=6005-08b4 LUN_WWN=6005-08b5";
  // Each value is 9 characters long, at offsets 8 and 26 of the line. Unlike put, push does not
  // look for an existing name, so a repeated key yields several entries, the newest in front.
  push_property_n(list, "lunwwn", line.data() + 8, 9);
  push_property_n(list, "lunwwn", line.data() + 26, 9);
  EXPECT_EQ((std::vector<std::string>{"lunwwn=6005-08b5", "lunwwn=6005-08b4"}), entries(list));
}

TEST(PendingProperties, AppendGoesToTheBackAndReplacesWhereTheNameStands) {
  PendingPropertyList list;
  append_property(list, "objectname", "g1");
  put_property(list, "objecttype", "drmgroup");
  append_property(list, "scellid", "s1");
  // The second objectname replaces g1 where it stands, between objecttype and scellid. Append goes
  // to the back only when the name is not in the list yet.
  append_property(list, "objectname", "g2");
  EXPECT_EQ((std::vector<std::string>{"objecttype=drmgroup", "objectname=g2", "scellid=s1"}), entries(list));
}

TEST(PendingProperties, NamesAreComparedCaseSensitively) {
  PendingPropertyList list;
  put_property(list, "Name", "a");
  put_property(list, "name", "b");
  append_property(list, "NAME", "c");
  EXPECT_EQ((std::vector<std::string>{"name=b", "Name=a", "NAME=c"}), entries(list));
}

TEST(PendingProperties, CountedFormsCopyExactlyTheTokenOfTheLine) {
  PendingPropertyList list;
  const std::string line = "SET VDISK vd1 COMMENT=\"nightly\" NAME=vd2";
  // The token is given by pointer and length, so the text after it must not leak in: offset 23
  // with 7 characters gives nightly without its quotes, and with 5 it gives night.
  put_property_n(list, "comments", line.data() + 23, 7);
  append_property_n(list, "Name", line.data() + 37, 3);
  put_property_n(list, "comments", line.data() + 23, 5);
  // A null pointer with length 0 is accepted and stores an empty value.
  append_property_n(list, "Empty", nullptr, 0);
  EXPECT_EQ((std::vector<std::string>{"comments=night", "Name=vd2", "Empty="}), entries(list));
}

TEST_F(ComposerTest, ElementLongerThanTheOldWorkAreaIsWrittenWhole) {
  const std::string value(400, 'x');
  put_property(area.pending_properties, "comments", value);
  write_plain_properties(area);
  EXPECT_EQ("<comments>" + value + "</comments>\n", area.text);
}

/// Opens an object request and pads it with one property so the closed request is `total` characters long.
void compose_object_request_of_length(RequestArea& area, size_t total) {
  // The first request, without padding, measures the fixed part. With kTarget it is 422 characters
  // and the empty P element 26, so a total of 999 needs 551 padding characters. The total must be
  // at least 448, or the unsigned subtraction wraps around.
  begin_object_request(area, kTarget, "Get", "Storage");
  write_typed_properties(area);
  end_object_request(area);
  const size_t bare = area.text.size();
  const std::string element_frame = "<P xsd:type=\"string\"></P>\n";
  begin_object_request(area, kTarget, "Get", "Storage");
  append_property(area.pending_properties, "P", std::string(total - bare - element_frame.size(), 'v'));
  write_typed_properties(area);
  end_object_request(area);
}

struct LengthCase {
  size_t total;
  const char* length_line;
};

class LengthFieldTest : public ComposerTest, public ::testing::WithParamInterface<LengthCase> {};

// The number is right-aligned in a field of fixed width, so filling it in does not change the
// length it reports. From 10000 on it no longer fits and the field shows four asterisks, yet the
// request is still completed without an overflow message.
TEST_P(LengthFieldTest, FillsTheFourReservedCharacters) {
  compose_object_request_of_length(area, GetParam().total);
  // Checked first with ASSERT, because the expected length line means nothing if the padding
  // missed the requested total.
  ASSERT_EQ(GetParam().total, area.text.size());
  const size_t line_start = area.text.find("Content-Length:");
  EXPECT_EQ(GetParam().length_line,
            area.text.substr(line_start, area.text.find('\n', line_start) + 1 - line_start));
  EXPECT_TRUE(overflows.empty());
}

INSTANTIATE_TEST_SUITE_P(Widths, LengthFieldTest,
                         ::testing::Values(LengthCase{999, "Content-Length:  999\n"},
                                           LengthCase{1000, "Content-Length: 1000\n"},
                                           LengthCase{9999, "Content-Length: 9999\n"},
                                           LengthCase{10000, "Content-Length: ****\n"},
                                           LengthCase{29999, "Content-Length: ****\n"}));

struct AppendCase {
  const char* title;
  size_t filled;  // characters in the area before the append
  std::string text;
  bool as_line;
  size_t length_after;
  bool overflows;
};

// The limit is 29999 characters. An append that would pass it leaves the text as it was and
// reports once. A line counts its line feed too: 29998 plus "b" plus the feed is 30000, so not
// even the "b" is kept.
TEST_F(ComposerTest, AppendsUpToTheLimitAndRefusesWholeWhatWouldPassIt) {
  const AppendCase cases[] = {
      {"text reaching exactly the limit", 29990, "123456789", false, 29999, false},
      {"text one character past the limit", 29990, "1234567890", false, 29990, true},
      {"line whose line feed would not fit", 29998, "b", true, 29998, true},
      {"line feed alone reaching the limit", 29998, "", true, 29999, false},
      {"text into an empty area", 0, "abc", false, 3, false},
      {"line into an empty area", 0, "abc", true, 4, false},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.title);
    area.text.assign(c.filled, 'a');
    overflows.clear();
    if (c.as_line) {
      append_request_line(area, c.text);
    } else {
      append_request_text(area, c.text);
    }
    EXPECT_EQ(c.length_after, area.text.size());
    // The conditional reads the front of the case's text only when the area started empty, so a
    // case with filled 0 needs a non-empty text.
    EXPECT_EQ(c.filled > 0 ? 'a' : c.text.front(), area.text.front());
    if (!c.overflows && c.as_line) {
      EXPECT_EQ('\n', area.text.back());
    }
    EXPECT_EQ(c.overflows
                  ? std::vector<std::string>{"\nError: SOAP buffer exceeded when building SOAP command"}
                  : std::vector<std::string>{},
              overflows);
  }
}

TEST_F(ComposerTest, RequestOneCharacterTooLongOverflows) {
  compose_object_request_of_length(area, 29999);
  EXPECT_TRUE(overflows.empty());
  // At 30000 characters only the last piece of the request crosses the limit, so exactly one
  // message is recorded. The 29999 request before it left none.
  compose_object_request_of_length(area, 30000);
  EXPECT_EQ(std::vector<std::string>{"\nError: SOAP buffer exceeded when building SOAP command"}, overflows);
}

TEST(ObjectKinds, CaseOfTheServerTypeNamesIsKept) {
  EXPECT_STREQ("Monitor", kind_object_type(ObjectKind::Monitors));
  EXPECT_STREQ("monitor", kind_object_type(ObjectKind::Controller));
  EXPECT_STREQ("Monitor", kind_bridge_type(ObjectKind::MonitorEvents));
  EXPECT_STREQ("controller", kind_bridge_type(ObjectKind::Power));
}

TEST(ObjectKinds, KindOutsideTheTableHasEmptyNames) {
  // The count is the first value after the last kind. The lookups return an empty string for it
  // and not a null pointer, which EXPECT_STREQ would tell apart.
  const auto past_the_end = static_cast<ObjectKind>(kObjectKindCount);
  EXPECT_STREQ("", kind_display_name(past_the_end));
  EXPECT_STREQ("", kind_object_type(past_the_end));
  EXPECT_STREQ("", kind_bridge_type(past_the_end));
}

}  // namespace

}  // namespace tolvix
