/*
 * Runs the client operations against a loopback server that plays scripted replies, and checks
 * both what the caller gets back and what went over the wire. A test scripts one reply for each
 * request it expects, calls the operation with the server's address, then unwraps the recorded
 * request to compare its inner XML. Replies are used up in order, so their number and sequence
 * must match the requests an operation sends. The library version and the status description are
 * tested without a server.
 */
#include "client/api_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/bridge_namespaces.h"
#include "client/emclientapi.h"
#include "client/library.h"
#include "client/transport.h"
#include "loopback_server.h"

namespace tolvix {

namespace {

// Wraps the inner answer with ServerAnswer and sends it as a single piece, so tests need to spell
// out just the inner XML.
ScriptedReply Reply(const std::string& inner) {
  ScriptedReply reply;
  reply.pieces = {ServerAnswer(inner)};
  return reply;
}

/// The inner request the server received (the payload, unescaped).
std::string InnerRequest(const std::string& wire) {
  SMessage payload;
  // A payload that cannot be unwrapped is reported here, but the helper still returns, so the
  // comparison in the calling test fails as well.
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, UnwrapPayload(SString(wire.c_str()), payload));
  return payload.Text();
}

// Adds a port that differs from the one the version request is expected to use, so the test can
// tell that the operation replaces it.
std::string Manager(const std::string& address) {
  return address + ":2301";
}

// Two disks whose full names differ in the last digit alone. A name cut short by that digit is the
// start of both, which the test of unknown disks relies on.
constexpr char kDiskList[] =
    "<Envelope><Header><version>3.00</version></Header><Body><statuscode>0</statuscode>"
    "<object><objectid>D1</objectid><objectname>\\Hardware\\Rack 1\\Disk 001</objectname>"
    "<objecthexuid>0x01</objecthexuid></object>"
    "<object><objectid>D2</objectid><objectname>\\Hardware\\Rack 1\\Disk 002</objectname>"
    "<objecthexuid>0x02</objecthexuid></object></Body></Envelope>";

/// The operations on a client library of the test's own, whose waits cost nothing.
class ApiOperationsTest : public ::testing::Test {
 protected:
  ApiOperationsTest() {
    client_.SetSleeper([](std::chrono::milliseconds) {});
  }

  // GoogleTest builds a new fixture object for each test, so no client state passes from one test
  // to the next.
  ClientLibrary client_;
};

TEST(LibraryVersionTest, VersionAndBuildDate) {
  char buffer[kVersionBufferSize];
  // The fill leaves no zero byte in the buffer, so both strings can compare equal only if the call
  // ends each of them itself. The version stands at the start and the build date at its fixed
  // offset in the same buffer.
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS, EMClientAPITNGGetVersion(buffer));
  EXPECT_STREQ("EMClientAPITNG Version 4.1.2", buffer);
  EXPECT_STREQ("Aug  9 2005", buffer + kVersionBuildDateOffset);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR, EMClientAPITNGGetVersion(nullptr));
}

TEST_F(ApiOperationsTest, ElementManagerVersionGoesToPort12301) {
  LoopbackServer server(
      {Reply("<Envelope><Header><version>3.00</version></Header><Body><emversion>5.10.0"
             "</emversion><embuild>b0042</embuild></Body></Envelope>")});
  // Ends the test at once if the server could not listen, since nothing after this line makes
  // sense without it.
  ASSERT_TRUE(server.listening());
  char version[kEMVersionBufferSize];
  char build[kEMVersionBufferSize];
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            GetEMVersion(client_, Manager(server.address()).c_str(), "admin", "s3cret", version, build));
  EXPECT_STREQ("5.10.0", version);
  EXPECT_STREQ("b0042", build);

  ASSERT_EQ(1u, server.requests().size());
  std::string wire = server.requests()[0];
  // A result of 0 means that the request begins with these lines. The caller passed port 2301, yet
  // the Host line must name 12301.
  EXPECT_EQ(0u, wire.find("POST /qnbridge HTTP/1.1\nHost:" + server.address() + ":12301\n"));
  std::string inner = InnerRequest(wire);
  // "<hostip>" carries the address the connection left from: the one the server saw it come from.
  ASSERT_EQ(1u, server.peers().size());
  // The whole inner request is compared, final line end included, so an added, missing or
  // reordered element fails the test.
  EXPECT_EQ(std::string("<Envelope xmlns='") + kBridgeNamespaceV3 +
                "'><Header><version>3.00</version><application><hostip>" + server.peers()[0] +
                "</hostip><hostname>unknown</hostname><applicationname>EMClientAPITNG</applicationname>"
                "<applicationtype>00</applicationtype></application><tracerequest>never</tracerequest>"
                "<disablevalidation/></Header><Body><NsaServerOperation><getsysteminfo/></NsaServerOperation>"
                "</Body></Envelope>\n",
            inner);
}

TEST_F(ApiOperationsTest, ElementManagerVersionFailures) {
  std::string long_build(80, 'b');
  // The first reply has no build at all, and the second has one of 80 characters, too long for the
  // caller's buffer.
  LoopbackServer server({Reply("<emversion>5</emversion>"),
                         Reply("<emversion>5</emversion><embuild>" + long_build + "</embuild>")});
  ASSERT_TRUE(server.listening());
  // The address is passed without a port here, where the test above gives one.
  const std::string host = server.address();
  char version[kEMVersionBufferSize];
  char build[kEMVersionBufferSize];
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR,
            GetEMVersion(client_, host.c_str(), "u", "p", version, build));
  // A missing build does not undo the version already found: the caller gets "5" together with the
  // error, and "unknown" for the part that is missing.
  EXPECT_STREQ("5", version);
  EXPECT_STREQ("unknown", build);
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR,
            GetEMVersion(client_, host.c_str(), "u", "p", version, build));
  // A build that does not fit is not cut short. The buffer holds "unknown" instead of the first
  // part of the text.
  EXPECT_STREQ("unknown", build);
  loopback::ReservedAddress nobody_listens;
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR,
            GetEMVersion(client_, nobody_listens.address().c_str(), "u", "p", version, build));
  // The version buffer held "5" after the first call, so this also shows that a failed connection
  // leaves no earlier result behind.
  EXPECT_STREQ("unknown", version);
  EXPECT_STREQ("unknown", build);
}

TEST_F(ApiOperationsTest, ObjectListInAnswerOrder) {
  LoopbackServer server({Reply(kDiskList)});
  ASSERT_TRUE(server.listening());
  std::vector<ObjectListItem> list;
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            GetObjectList(client_, server.address().c_str(), "u", "p", "S1", "disk", list));
  ASSERT_EQ(2u, list.size());
  EXPECT_STREQ("D1", list[0].id.Text());
  EXPECT_STREQ("\\Hardware\\Rack 1\\Disk 001", list[0].name.Text());
  EXPECT_STREQ("0x01", list[0].hex_id.Text());
  EXPECT_STREQ("D2", list[1].id.Text());
  // Just the operation part of the request is searched for, so this test does not depend on the
  // header.
  EXPECT_NE(std::string::npos,
            InnerRequest(server.requests()[0])
                .find("<NsaServerOperation><getobjectlist><scellid>S1</scellid><objecttype>disk</objecttype>"
                      "</getobjectlist></NsaServerOperation>"));
}

// A disk list as the caller passes it, with the disk ids expected in the start request in that
// same order.
struct StartCase {
  const char* disk_list;
  const char* disk_ids;  // as sent in the start request
};

// Names are separated by commas, and the blanks around them are ignored. The ids follow the
// caller's order, not the server's: the last case names Disk 002 before Disk 001 and so sends D2
// before D1. What follows its final comma is blank and names nothing.
TEST_F(ApiOperationsTest, StartDiskExerciseOnTheNamedDisks) {
  const StartCase table[] = {
      {"", "<diskid>D1</diskid><diskid>D2</diskid>"},
      {"\\Hardware\\Rack 1\\Disk 002", "<diskid>D2</diskid>"},
      {" \\Hardware\\Rack 1\\Disk 002 , \\Hardware\\Rack 1\\Disk 001,  ",
       "<diskid>D2</diskid><diskid>D1</diskid>"},
  };
  std::vector<ScriptedReply> replies;
  // Each start takes two requests, one for the disk list that turns names into ids and one for the
  // start itself, so the replies are scripted in pairs.
  for (size_t i = 0; i < std::size(table); ++i) {
    replies.push_back(Reply(kDiskList));
    replies.push_back(
        Reply("<version>3.2</version><statuscode>0</statuscode><statusdescription>ok"
              "</statusdescription>"));
  }
  LoopbackServer server(replies);
  ASSERT_TRUE(server.listening());
  for (size_t i = 0; i < std::size(table); ++i) {
    std::unique_ptr<char[]> description;
    ASSERT_EQ(
        EMClientAPIError::EMCLIENTAPI_SUCCESS,
        StartDiskExercise(client_, server.address().c_str(), "u", "p", table[i].disk_list, "S1", description))
        << table[i].disk_list;
    EXPECT_EQ(nullptr, description.get());  // status 0: nothing to say
    // Requests are recorded in pairs too, the list first: case 0 has its start at index 1, case 2
    // at index 5.
    std::string start = InnerRequest(server.requests()[2 * i + 1]);
    // The start is sent with version 3.2 and tracing "always", unlike the version request above
    // with 3.00 and "never".
    EXPECT_NE(std::string::npos, start.find("<version>3.2</version>"));
    EXPECT_NE(std::string::npos, start.find("<tracerequest>always</tracerequest>"));
    EXPECT_NE(std::string::npos,
              start.find(std::string("<NsaServerOperation><startdiskexercise><scellid>S1</scellid>") +
                         table[i].disk_ids + "</startdiskexercise></NsaServerOperation>"))
        << start;
  }
}

// Only a disk's whole full name names it: a short name, the start of a name and an empty piece of the list
// name no disk, and no start is sent.
TEST_F(ApiOperationsTest, StartWithAnUnknownDiskSendsNothing) {
  // The first list also holds a valid name, Disk 001. One unknown name refuses the whole call, so
  // the valid disk is not started either.
  const char* const lists[] = {
      "\\Hardware\\Rack 1\\Disk 001,Disk 9",
      "\\Hardware\\Rack 1\\Disk 00",
      "\\Hardware",
      "\\Hardware\\Rack 1\\Disk 002,,\\Hardware\\Rack 1\\Disk 001",
      "Disk 001",
  };
  std::vector<ScriptedReply> replies;
  // One reply for each list is enough, because a refused call gets no further than the disk list.
  for (size_t i = 0; i < std::size(lists); ++i)
    replies.push_back(Reply(kDiskList));
  LoopbackServer server(replies);
  ASSERT_TRUE(server.listening());
  std::unique_ptr<char[]> description;
  for (const char* list : lists) {
    EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_OBJECTNOTFOUND_ERROR,
              StartDiskExercise(client_, server.address().c_str(), "u", "p", list, "S1", description))
        << list;
  }
  // One request for each call: a start sent in spite of the unknown name would raise the count.
  // The check stands before the call with a null list, so that call is not part of it.
  EXPECT_EQ(std::size(lists), server.requests().size());
  // A null list is a wrong parameter, not an unknown disk, and has its own error code.
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR,
            StartDiskExercise(client_, server.address().c_str(), "u", "p", nullptr, "S1", description));
}

TEST_F(ApiOperationsTest, StopHandsOutTheRefusal) {
  LoopbackServer server(
      {Reply("<version>3.2</version><statuscode>7</statuscode><statusdescription>Refused</statusdescription>"
             "<statuscode>7</statuscode><statusdescription>No exercise running</statusdescription>")});
  ASSERT_TRUE(server.listening());
  std::unique_ptr<char[]> description;
  // The call succeeds although the server answers with status 7: the return code tells whether the
  // exchange worked, and the refusal reaches the caller through the description alone.
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            StopDiskExercise(client_, server.address().c_str(), "u", "p", "S1", description));
  ASSERT_NE(nullptr, description.get());
  // Both descriptions are handed out, joined by a blank, so neither the general nor the specific
  // reason is lost.
  EXPECT_STREQ("Refused No exercise running", description.get());
  EXPECT_NE(std::string::npos, InnerRequest(server.requests()[0])
                                   .find("<NsaServerOperation><stopdiskexercise><scellid>S1</scellid>"
                                         "</stopdiskexercise></NsaServerOperation>"));
}

TEST_F(ApiOperationsTest, SummaryTextOrItsFallBacks) {
  LoopbackServer server({Reply("<diskexercisesummary>2 disks, 0 errors</diskexercisesummary>"),
                         Reply("<statuscode>3</statuscode><statusdescription>Busy</statusdescription>"),
                         Reply("<statuscode>0</statuscode>")});
  ASSERT_TRUE(server.listening());
  // In the order of the replies: the summary itself, then the status description when there is no
  // summary, then a fixed text when there is neither. "Busy " ends in a blank because no second
  // description follows it.
  const char* expected[] = {"2 disks, 0 errors", "Busy ", "Error: No disk exercise summary (unknown error)."};
  for (const char* text : expected) {
    std::unique_ptr<char[]> summary;
    ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
              DiskExerciseSummary(client_, server.address().c_str(), "u", "p", "S1", summary));
    ASSERT_NE(nullptr, summary.get());
    EXPECT_STREQ(text, summary.get());
  }
  std::unique_ptr<char[]> summary;
  loopback::ReservedAddress nobody_listens;
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR,
            DiskExerciseSummary(client_, nobody_listens.address().c_str(), "u", "p", "S1", summary));
  // Even when no connection is made, the caller gets the fixed text along with the error code, so
  // the pointer is set on this failure too.
  ASSERT_NE(nullptr, summary.get());
  EXPECT_STREQ("Error: No disk exercise summary (unknown error).", summary.get());
}

// The first description is followed by a blank whether or not a second one comes, hence "A B" but
// "A ". A status that begins with 0 yields no text even if a description is present, which holds
// for "01" as well as "0".
TEST(StatusDescriptionTest, EnvelopeAndOperationDescriptions) {
  const struct {
    const char* answer;
    const char* description;
  } table[] = {
      {"<statuscode>0</statuscode><statusdescription>ok</statusdescription>", ""},
      {"<statuscode>1</statuscode><statusdescription>A</statusdescription><statusdescription>B</"
       "statusdescription>",
       "A B"},
      {"<statuscode>1</statuscode><statusdescription>A</statusdescription>", "A "},
      {"<statuscode>1</statuscode>", ""},
      {"<statuscode>01</statuscode><statusdescription>prefix 0</statusdescription>", ""},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.description, StatusDescription(c.answer)) << c.answer;
}

}  // namespace

}  // namespace tolvix
