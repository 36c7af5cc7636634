/*
 * Drives send_request against a scripted server and checks its result, its printed text and its
 * number of attempts. The fixture replaces the sender, the sleep function and both streams, so a
 * test sets replies_ and settings_, calls send(), and compares result_, sent_, waits_ and the
 * captured text. send() also writes the result's message to the dump stream, so traffic dump and
 * message are checked in their order. Tests that loop over cases clear sent_ where the recorded
 * requests matter. One test checks password masking on plain text, and the last one lets the
 * client library really connect.
 */
#include "requests/send_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "client/emclientapi.h"
#include "client/interruption.h"
#include "requests/composer.h"
#include "test_support/captured_stream.h"
#include "test_support/loopback_address.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using test_support::CapturedStream;

/// What the scripted server answers to one request.
struct Reply {
  // Code the sender returns: 0 delivers the answer, while the other codes scripted here end the
  // exchange and appear in client_error.
  int code;
  std::string answer;
};

const Reply kDone{0, "<SOAP:Envelope><SOAP:Body><SuccessMsg>Done</SuccessMsg></SOAP:Body></SOAP:Envelope>"};
/// An object answer whose failure number is a passing condition.
const Reply kAccessBusy{0,
                        "<SOAP:Envelope><SOAP:Body><NotSuccessMsg>Access locked</NotSuccessMsg>"
                        "<MessageNum xsd:type=\"string\">18034</MessageNum></SOAP:Body></SOAP:Envelope>"};
/// An object answer whose failure is final.
const Reply kRefused{0,
                     "<SOAP:Envelope><SOAP:Body><NotSuccessMsg>No such disk group</NotSuccessMsg>"
                     "<MessageNum xsd:type=\"string\">5</MessageNum></SOAP:Body></SOAP:Envelope>"};
// The description is a fixed "Busy", yet the retry line for status 51 reads "no description
// available", so the names announced there do not come from this element.
Reply bridge_status(int status) {
  return {0,
          "<?xml version=\"1.0\"?><Envelope><Header><version>4.00</version></Header><Body>"
          "<NsaServerOperationResponse><status><statuscode>" +
              std::to_string(status) +
              "</statuscode><statusdescription>Busy</statusdescription></status>"
              "</NsaServerOperationResponse></Body></Envelope>"};
}
// Arrives with code 0, so the exchange must recognise it by its content. It is announced as status
// 666666 and retried.
const Reply kServerPage{0, "<!DOCTYPE html><html><body>Helmgate is starting</body></html>"};
const Reply kConnectFailed{105, ""};

const std::string kConnectErrorText =
    "\nError: EMClientAPITNG error ->\n"
    "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n";
const std::string kServerDown = "\nError: Server currently down, stopped or restarting";

/// Exchange settings whose sender answers from a script (the last reply repeats), whose waits are counted
/// and whose two streams are captured apart.
class ExchangeTest : public ::testing::Test {
 protected:
  // Progress and dump go to separate streams, so text on the wrong one fails a test. A test that
  // swaps in a local stream for the dump must not send after that stream is gone.
  ExchangeTest() {
    settings_.dump = out_.get();
    settings_.progress = standard_output_.get();
    settings_.sleep = &sleep_;
    settings_.client = &client_.link;
    client_.send = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      // The request is recorded first, so the size is at least 1. With two replies, requests 1, 2
      // and 3 take indexes 0, 1 and min(3, 2) - 1 = 1. An empty replies_ would make the
      // subtraction wrap.
      const Reply& reply = replies_[std::min(sent_.size(), replies_.size()) - 1];
      answer = reply.answer;
      return reply.code;
    };
  }

  /// Sends the request text as it stands; its result stays for the checks.
  int send() {
    result_ = send_request(settings_, request_);
    // The caller prints what a failed exchange says, on the stream the dump goes to.
    std::fwrite(result_.message.data(), 1, result_.message.size(), settings_.dump);
    return result_.status;
  }
  const std::string& answer_text() const { return result_.answer; }

  test_support::ScriptedClient client_;
  CapturedStream out_;
  CapturedStream standard_output_;
  // Records the wait and returns at once, so 24 retries of ten seconds cost no real time.
  SleepFunction sleep_ = [this](uint32_t milliseconds) { waits_.push_back(milliseconds); };
  ExchangeSettings settings_;
  std::string request_ = "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:mgr.lab:12301\n\n<m:Get/>\n";
  std::vector<Reply> replies_{kDone};
  std::vector<std::string> sent_;
  std::vector<uint32_t> waits_;
  ExchangeResult result_;
};

TEST_F(ExchangeTest, OneAnsweredRequestLeavesItsAnswer) {
  EXPECT_EQ(0, send());
  EXPECT_EQ(std::vector<std::string>{request_}, sent_);
  EXPECT_EQ(kDone.answer, answer_text());
  EXPECT_EQ("", out_.text());
  EXPECT_EQ("", standard_output_.text());
  EXPECT_TRUE(waits_.empty());
}

// The second reply is a success with empty text, so an answer left over from the first exchange
// would show in the last check.
TEST_F(ExchangeTest, EachExchangeReplacesTheAnswerOfTheLast) {
  replies_ = {kDone, {0, ""}};
  ASSERT_EQ(0, send());
  EXPECT_EQ(0, send());
  EXPECT_EQ("", answer_text());
}

// One script, its retry settings and the expected outcome. attempts includes the first try, so it
// is one more than the number of retries.
struct RetryCase {
  // Becomes part of the test name, so GoogleTest needs it unique in the suite and free of blanks
  // and punctuation.
  const char* title;
  uint32_t retries_minutes;
  bool retry_info;
  std::vector<Reply> replies;
  size_t attempts;
  int result;
  std::string standard_output;
  std::string output;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RetryCase.
void PrintTo(const RetryCase& c, std::ostream* os) {
  *os << c.title;
}

class ExchangeRetry : public ExchangeTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(ExchangeRetry, TriesAsOftenAsTheMinutesAllowAndAnnouncesEachRetry) {
  const RetryCase& c = GetParam();
  settings_.retries_minutes = c.retries_minutes;
  settings_.retry_info = c.retry_info;
  replies_ = c.replies;

  EXPECT_EQ(c.result, send());
  EXPECT_EQ(c.attempts, sent_.size());
  // Ten seconds before each retry make six retries a minute: four minutes give 24 waits and 25
  // attempts. A case with 0 attempts would wrap here.
  EXPECT_EQ(std::vector<uint32_t>(c.attempts - 1, 10000), waits_);
  EXPECT_EQ(c.standard_output, standard_output_.text());
  EXPECT_EQ(c.output, out_.text());
  // Picks the reply as the scripted sender does: seven attempts on a single reply give min(7, 1) -
  // 1 = 0. The last answer is kept even when the retries run out.
  const Reply& last = c.replies[std::min(c.attempts, c.replies.size()) - 1];
  EXPECT_EQ(last.answer, answer_text());
}

// The first retry prints the text and later ones add a dot, so 6 retries show 5 dots; with
// retry_info each retry gets its own line instead. Status 0 means that the server gave a proper
// answer, even one reporting a failure: kAccessBusy still ends with 0 once the retries are used
// up. A server page that stays ends with 1 and the server-down message.
INSTANTIATE_TEST_SUITE_P(
    Exchange, ExchangeRetry,
    ::testing::Values(
        RetryCase{"PassingConditionClearsOnTheThirdTry",
                  4,
                  false,
                  {kAccessBusy, kAccessBusy, kDone},
                  3,
                  0,
                  "\nRetrying command.",
                  ""},
        RetryCase{"OneMinuteIsSixRetries", 1, false, {kAccessBusy}, 7, 0, "\nRetrying command.....", ""},
        RetryCase{"FourMinutesAreTwentyFourRetries",
                  4,
                  false,
                  {kAccessBusy},
                  25,
                  0,
                  "\nRetrying command" + std::string(23, '.'),
                  ""},
        RetryCase{"NoRetriesIsOneAttempt", 0, false, {kAccessBusy}, 1, 0, "", ""},
        RetryCase{"FinalFailureIsNotRetried", 4, false, {kRefused}, 1, 0, "", ""},
        RetryCase{"RetryInfoNamesEachStatus",
                  4,
                  true,
                  {bridge_status(18070), bridge_status(38), bridge_status(51), kDone},
                  4,
                  0,
                  "\n\tRetry on [18070] (ERROR_CODE_APIBUSY)"
                  "\n\tRetry on [38] (ERROR_CODE_SCMILOCK)"
                  "\n\tRetry on [51] (no description available)",
                  ""},
        RetryCase{"ServerPageIsRetriedThenReportedDown",
                  1,
                  true,
                  {kServerPage},
                  7,
                  1,
                  "\n\tRetry on [666666] (no description available)"
                  "\n\tRetry on [666666] (no description available)"
                  "\n\tRetry on [666666] (no description available)"
                  "\n\tRetry on [666666] (no description available)"
                  "\n\tRetry on [666666] (no description available)"
                  "\n\tRetry on [666666] (no description available)",
                  kServerDown},
        RetryCase{"ServerPageWithoutRetriesIsDownAtOnce", 0, false, {kServerPage}, 1, 1, "", kServerDown},
        RetryCase{"ServerBackUpAfterItsPage", 4, false, {kServerPage, kDone}, 2, 0, "\nRetrying command", ""},
        RetryCase{"LibraryErrorDuringTheRetriesEndsThem",
                  4,
                  false,
                  {kAccessBusy, kAccessBusy, kConnectFailed, kDone},
                  3,
                  1,
                  "\nRetrying command.",
                  kConnectErrorText}),
    [](const ::testing::TestParamInfo<RetryCase>& param_info) {
      return std::string(param_info.param.title);
    });

TEST_F(ExchangeTest, RetriesAreAnnouncedOnStandardOutputWhileMessagesGoToTheCaptureFile) {
  CapturedStream capture_file;
  settings_.dump = capture_file.get();
  // One busy answer, then the server page from there on. Both causes draw on the same allowance,
  // so one minute still gives six retries, and the last reply decides the result.
  replies_ = {kAccessBusy, kServerPage};
  settings_.retries_minutes = 1;

  EXPECT_EQ(1, send());
  EXPECT_EQ("\nRetrying command.....", standard_output_.text());
  EXPECT_EQ(kServerDown, capture_file.text());
  EXPECT_EQ("", out_.text());
}

struct LibraryErrorCase {
  const char* title;
  int code;
  std::string message;
};

TEST_F(ExchangeTest, LibraryErrorIsPrintedAndKept) {
  const std::vector<LibraryErrorCase> cases = {
      {"ConnectRefused", 105, kConnectErrorText},
      {"CredentialsRefused", 202,
       "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_PERMISSIONDENIED_ERROR : Invalid username or "
       "password.\n"},
      {"CodeOutsideTheTable", 7, "\nError: EMClientAPITNG error ->\nUnknown EMCLIENTAPITNGError(7)\n"},
  };
  // Puts the request dump in front of the error text, so their order is checked too.
  settings_.dump_traffic = true;
  for (const LibraryErrorCase& c : cases) {
    SCOPED_TRACE(c.title);
    CapturedStream out;
    settings_.dump = out.get();
    replies_ = {{c.code, ""}};
    // The cases share one fixture; without this the count below would be 2 in the second case.
    sent_.clear();

    EXPECT_EQ(1, send());
    EXPECT_EQ(1u, sent_.size());
    EXPECT_EQ(c.code, result_.client_error);
    // No answer dump follows the request dump of a failed exchange.
    const std::string request_dump =
        "\nSend SOAP command:++++++++++++++++++++\n\n*****" + request_ + "*****\n\n";
    EXPECT_EQ(request_dump + c.message, out.text());
    EXPECT_EQ("", answer_text());
  }
  EXPECT_TRUE(waits_.empty());
  EXPECT_EQ("", standard_output_.text());
}

// An exchange given up for Ctrl-C leaves the word to the command; one whose answer may be lost says so.
// Without the interruption the same code is an error like any other.
TEST_F(ExchangeTest, ExchangeGivenUpForAnInterruptionSaysNothingOfItsOwn) {
  const std::string send_failed =
      "\nError: EMClientAPITNG error ->\nEMCLIENTAPISOCKET_SEND_ERROR : Network send failed.\n";
  const std::string answer_lost =
      "\nError: EMClientAPITNG error ->\nEMCLIENTAPISOCKET_ANSWERLOST_ERROR : The request was sent but its "
      "answer was lost; it may have been carried out. Check the result before repeating the command.\n";
  struct Case {
    const char* title;
    int code;
    bool interrupted;
    std::string message;
  };
  // Code 108 loses its text while an interruption is raised, but 114 keeps it, since the request
  // may have taken effect. The status is 1 and client_error is set in all three cases.
  const std::vector<Case> cases = {
      {"given up", 108, true, ""},
      {"answer lost", 114, true, answer_lost},
      {"not interrupted", 108, false, send_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.interrupted) RaiseInterruption();
    out_.take();
    replies_ = {{c.code, ""}};
    EXPECT_EQ(1, send());
    // Cleared before the next case, which expects the send error that a raised interruption would
    // silence.
    ClearInterruption();
    EXPECT_EQ(c.code, result_.client_error);
    EXPECT_EQ(c.message, out_.take());
  }
}

// sent_ is not cleared between the sends, so the second gets the second reply. The earlier 105
// must not linger in the new result.
TEST_F(ExchangeTest, SuccessReportsNoLibraryError) {
  replies_ = {kConnectFailed, kDone};
  EXPECT_EQ(1, send());
  EXPECT_EQ(105, result_.client_error);
  EXPECT_EQ(0, send());
  EXPECT_EQ(0, result_.client_error);
}

TEST_F(ExchangeTest, TrafficDumpShowsRequestAndAnswerWithPasswordsMasked) {
  const RequestTarget target{"mgr.lab:12301", "admin", "s3cret"};
  struct Composed {
    const char* title;
    RequestArea request;
  };
  std::vector<Composed> requests(2);
  requests[0].title = "ObjectRequest";
  begin_object_request(requests[0].request, target, "Get", "DiskGroup");
  write_typed_properties(requests[0].request);
  end_object_request(requests[0].request);
  requests[1].title = "BridgeOperation";
  begin_bridge_operation(requests[1].request, target, "getobjectlist", BridgeVersion::V4_00);
  put_property(requests[1].request.pending_properties, "objecttype", "disk");
  write_plain_properties(requests[1].request);
  end_bridge_operation(requests[1].request);
  settings_.dump_traffic = true;
  // The lengths 15 + 6 + 2 + 7 + 16 add up to the 46 that the dump reports.
  replies_ = {{0, "<SOAP:Envelope><Name>g1</Name></SOAP:Envelope>"}};

  for (Composed& composed : requests) {
    SCOPED_TRACE(composed.title);
    CapturedStream out;
    settings_.dump = out.get();
    sent_.clear();
    const std::string text = composed.request.text;
    request_ = text;
    std::string masked = text;
    const size_t secret = masked.find("s3cret");
    ASSERT_NE(std::string::npos, secret);
    // Six is the length of s3cret. A single replacement yields the expected text, so the password
    // must occur just once in each request.
    masked.replace(secret, 6, kSecretMask);

    EXPECT_EQ(0, send());
    EXPECT_EQ("\nSend SOAP command:++++++++++++++++++++\n\n*****" + masked +
                  "*****\n\n"
                  "\nSOAP response:--------------------\nLength of buffer = 46\n\n"
                  "*****<SOAP:Envelope><Name>g1</Name></SOAP:Envelope>*****\n\n",
              out.text());
    // The mask is for the eyes only: the server gets the password.
    EXPECT_EQ(std::vector<std::string>{text}, sent_);
  }
}

// Both spellings of the element are masked and attributes are kept. Passwords of five and six
// characters get the same eight asterisks, so the mask does not show their length. An empty
// element stays empty, and an element named password is left alone.
TEST(MaskRequestPasswords, MasksEveryPasswordElementAndNothingElse) {
  EXPECT_EQ(
      "<username>admin</username>\n<userpassword>********</userpassword>\n"
      "<UserPassword xsd:type=\"string\">********</UserPassword>\n"
      "<userpassword></userpassword>\n<password>plain</password>",
      mask_request_passwords("<username>admin</username>\n<userpassword>a&b c</userpassword>\n"
                             "<UserPassword xsd:type=\"string\">s3cret</UserPassword>\n"
                             "<userpassword></userpassword>\n<password>plain</password>"));
}

TEST_F(ExchangeTest, TrafficStaysQuietWithoutTheDumpFlag) {
  request_ = "<userpassword>s3cret</userpassword>";
  EXPECT_EQ(0, send());
  EXPECT_EQ("", out_.text());
}

TEST_F(ExchangeTest, VexaFlagsSwitchTheClientTrace) {
  struct TraceCase {
    const char* vexa_flags;
    int32_t level_before;
    int32_t level_after;
  };
  // An empty string leaves the level alone, be it 0 or 2. Of the other strings, 111 gives level 2
  // and the rest give 1, so 1111 does not count as 111, and 0 lowers level 2 to 1.
  const std::vector<TraceCase> cases = {
      {"111", 0, 2}, {"1", 0, 1}, {"1111", 0, 1}, {"0", 2, 1}, {"", 0, 0}, {"", 2, 2},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(std::string("vexa_flags \"") + c.vexa_flags + "\" from level " +
                 std::to_string(c.level_before));
    // The level lasts from one send to the next, so each case sets its own start.
    client_.library.Log().SetDebug(c.level_before, nullptr);
    settings_.client_trace_flags = c.vexa_flags;
    EXPECT_EQ(0, send());
    EXPECT_EQ(c.level_after, client_.library.Log().TraceLevel());
  }
}

TEST_F(ExchangeTest, WithoutASenderTheClientLibrarySends) {
  // Nothing listens at the reserved address: the library's connect fails at once.
  loopback::ReservedAddress nobody_listens;
  ASSERT_FALSE(nobody_listens.address().empty());
  // Without a sender the exchange goes through the library itself. The test names the address
  // nowhere but in the request's Host line.
  client_.send = nullptr;
  request_ = "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:" + nobody_listens.address() +
             ":12301\nContent-Type: text/SOAP\n\n<SOAP:Envelope/>\n";
  // Retries are allowed, yet no wait follows, because a failed connect is not retried. The
  // expected text and code match those of the scripted 105, which ties the script to the library's
  // real behaviour.
  settings_.retries_minutes = 1;

  EXPECT_EQ(1, send());
  EXPECT_EQ(kConnectErrorText, out_.text());
  EXPECT_EQ(105, result_.client_error);
  EXPECT_TRUE(waits_.empty());
}

}  // namespace

}  // namespace tolvix
