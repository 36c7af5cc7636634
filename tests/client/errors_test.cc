#include "client/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "client/emclientapi.h"

namespace tolvix {

namespace {

std::string ProgramText(int32_t code) {
  char buffer[2048];
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            EMClientAPITNGGetErrorText(static_cast<EMClientAPIError>(code), buffer, sizeof buffer));
  return buffer;
}

struct ErrorCase {
  int32_t code;
  const char* text;  // name and text, as the program prints them after the intro line
};

TEST(ErrorTextTest, EveryCodeHasItsNameAndText) {
  const ErrorCase table[] = {
      {0, "EMCLIENTAPI_SUCCESS : The operation was a success."},
      {101, "EMCLIENTAPISOCKET_STARTUP_ERROR : Initialization of the sockets failed."},
      {102, "EMCLIENTAPISOCKET_CREATESOCKET_ERROR : Creation of the socket failed."},
      {103, "EMCLIENTAPISOCKET_FINDWBEMSERVICEPORT_ERROR : Cannot find the name of the WBEM server."},
      {104,
       "EMCLIENTAPISOCKET_RESOLVESERVERNAME_ERROR : Cannot resolve the IP address the server name provided."},
      {105, "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server."},
      {106, "EMCLIENTAPISOCKET_CLOSE_ERROR : Closing of the socket connection failed."},
      {107, "EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR : Cannot perform action without an open socket."},
      {108, "EMCLIENTAPISOCKET_SEND_ERROR : Network send failed."},
      {109, "EMCLIENTAPISOCKET_RECEIVE_ERROR : Network receive failed."},
      {110, "EMCLIENTAPISOCKET_SETSOCKETOPTION_ERROR : Setting of the socket options failed."},
      {111, "EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR : Receive timeout reach, no data to receive."},
      {112,
       "EMCLIENTAPISOCKET_RECEIVEINVALIDSTRING_ERROR : The server sent a buffer that contains binary data "
       "(invalid "
       "string)."},
      {113,
       "EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR : Error cannot resolve the local host IP address."},
      {114,
       "EMCLIENTAPISOCKET_ANSWERLOST_ERROR : The request was sent but its answer was lost; it may have been "
       "carried out. Check the result before repeating the command."},
      {200,
       "EMCLIENTAPI_RESQUESTINVALID_ERROR : The request provided is invalid. If debug mode is enabled, "
       "additional "
       "information was logged in the debug file."},
      {201, "EMCLIENTAPI_SESSIONKEYNOTFOUND_ERROR : The server didn't return a valid session key."},
      {202, "EMCLIENTAPI_PERMISSIONDENIED_ERROR : Invalid username or password."},
      {203, "EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR : The response sent by the server is invalid."},
      {204, "EMCLIENTAPI_FILENOTRECEIVED_ERROR : The server did not send the requested file.."},
      {205,
       "EMCLIENTAPI_NOCONTROLLERDATA_ERROR : Error cannot retrieve controller data. System may be "
       "unitialized, or "
       "locked."},
      {300, "EMCLIENTAPI_INVALIDPARAMETER_ERROR : The function received an invalid parameter."},
      {301, "EMCLIENTAPI_BUFFERTOOSMALL_ERROR : The result buffer provided is too small."},
      {302, "EMCLIENTAPI_ALLOCATION_ERROR : Error allocating buffer memory."},
      {303, "EMCLIENTAPI_ANSWERTOOLARGE_ERROR : The server's answer exceeds the size limit of 256 MiB."},
      {400, "EMCLIENTAPI_OPENDEBUGFILE_ERROR : Error opening debug output file."},
      {401, "EMCLIENTAPI_OPENPERSISTCOOKIEFILE_ERROR : Error opening persistent session information file."},
      {402, "EMCLIENTAPI_OPENCLIENTFILE_ERROR : Error opening the client file after the transfer."},
      {403, "EMCLIENTAPI_WRITECLIENTFILE_ERROR : Error writing to the client file after the transfer."},
      {500,
       "EMCLIENTAPI_OBJECTNOTFOUND_ERROR : Error a requested object doesn't exist on the specified storage "
       "cell."},
      {1000, "EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR : Invalid Soap Server Response."},
  };
  for (const ErrorCase& c : table) {
    EXPECT_EQ(std::string("EMClientAPITNG error ->\n") + c.text + "\n", ProgramText(c.code)) << c.code;
    char buffer[2048];
    ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
              EMClientAPIGetErrorText(static_cast<EMClientAPIError>(c.code), buffer, sizeof buffer));
    EXPECT_EQ(std::string("EMClientAPI error ->\n") + c.text + "\n", buffer) << c.code;
  }
}

TEST(ErrorTextTest, FailedConnectAsTheProgramPrintsIt) {
  EXPECT_EQ(
      "EMClientAPITNG error ->\nEMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with "
      "the "
      "server.\n",
      ProgramText(105));
}

TEST(ErrorTextTest, UnknownCodes) {
  EXPECT_EQ("EMClientAPITNG error ->\nUnknown EMCLIENTAPITNGError(7)\n", ProgramText(7));
  EXPECT_EQ("EMClientAPITNG error ->\nUnknown EMCLIENTAPITNGError(-3)\n", ProgramText(-3));
  char buffer[64];
  ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            EMClientAPIGetErrorText(static_cast<EMClientAPIError>(7), buffer, sizeof buffer));
  EXPECT_STREQ("EMClientAPI error ->\nUnknown EMClientAPIError(7)\n", buffer);
}

TEST(ErrorTextTest, TextThatDoesNotFitIsRefusedAndLeavesTheBufferEmpty) {
  std::string full = ProgramText(105);
  std::string buffer(full.size(), 'x');
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR,
            EMClientAPITNGGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, buffer.data(),
                                       buffer.size()));
  EXPECT_EQ('\0', buffer[0]);
  std::string exact(full.size() + 1, 'x');
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            EMClientAPITNGGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, exact.data(),
                                       exact.size()));
  // The older text is three characters shorter: it fits where the program's text does not.
  std::string older(full.size() - 2, 'x');
  EXPECT_EQ(
      EMClientAPIError::EMCLIENTAPI_SUCCESS,
      EMClientAPIGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, older.data(), older.size()));
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR,
            EMClientAPITNGGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, older.data(),
                                       older.size()));
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
            EMClientAPIGetErrorText(EMClientAPIError::EMCLIENTAPISOCKET_CONNECT_ERROR, nullptr, 0));
}

TEST(ServerStatusNameTest, NamesAndFallBack) {
  const struct {
    int32_t status;
    const char* name;
  } table[] = {
      {38, "ERROR_CODE_SCMILOCK"},
      {97, "ERROR_CODE_REMOTESCSLOCKFAIL"},
      {4058, "ERROR_CODE_MLDLOCK"},
      {6018, "ERROR_CODE_NSCLOCK"},
      {9009, "ERROR_CODE_COMMANDPROGRESSVD"},
      {9042, "ERROR_CODE_VDCLEARNOTCOMPLETED"},
      {12003, "ERROR_CODE_NSCNOTCOMPLETED"},
      {14002, "ERROR_CODE_VIEWNOTSET"},
      {14007, "ERROR_CODE_VIEWLISTPTRNULL"},
      {14008, "ERROR_CODE_VIEWOBJPTRNULL"},
      {18018, "ERROR_CODE_SCLOCK"},
      {18034, "ERROR_CODE_ACCESS"},
      {18060, "ERROR_CODE_SCNOTINIT"},
      {18065, "ERROR_CODE_APIVDISKOPINPROGRESS"},
      {18070, "ERROR_CODE_APIBUSY"},
      {18071, "ERROR_CODE_INITNOTCOMPLETE"},
      {19003, "ERROR_CODE_COMMANDPROGRESS"},
      {24004, "ERROR_CODE_REQUESTTIMEDOUT"},
      {600002, "ERROR_CODE_XMLINTR_GETLOCK"},
      {600013, "ERROR_CODE_XMLINTR_VIEWLISTNULL"},
      {600014, "ERROR_CODE_XMLINTR_VIEWNOTSET"},
      {51, "no description available"},
      {600068, "no description available"},
      {666666, "no description available"},
  };
  for (const auto& c : table) {
    char buffer[64];
    ASSERT_EQ(EMClientAPIError::EMCLIENTAPI_SUCCESS,
              EMClientAPIGetServerErrorName(c.status, buffer, sizeof buffer));
    EXPECT_STREQ(c.name, buffer) << c.status;
  }
  char small[19];  // "ERROR_CODE_SCMILOCK" has 19 characters
  EXPECT_EQ(EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR,
            EMClientAPIGetServerErrorName(38, small, sizeof small));
  EXPECT_STREQ("", small);
}

std::string BridgeAnswer(const std::string& statuses) {
  return "<Envelope><Header><version>3.2</version></Header><Body>" + statuses + "</Body></Envelope>";
}

std::string Status(const char* number) {
  return std::string("<statuscode>") + number + "</statuscode>";
}

struct ClassifyCase {
  const char* label;
  std::string answer;
  int32_t narrow;  // ClassifyRetryStatus mode 0
  int32_t full;    // ClassifyRetryStatus mode 1
  int32_t caller;  // EMClientAPITNGCheckRetryStatus
};

TEST(RetryClassificationTest, NarrowFullAndCallerRules) {
  const ClassifyCase table[] = {
      {"access, bridge", BridgeAnswer(Status("18034")), 18034, 18034, 18034},
      {"lock, bridge", BridgeAnswer(Status("38")), 0, 38, 38},
      {"51 has no name but passes", BridgeAnswer(Status("51")), 0, 51, 51},
      {"clear not completed: caller only", BridgeAnswer(Status("9042")), 0, 0, 9042},
      {"14003 is never retried", BridgeAnswer(Status("14003")), 0, 0, 0},
      {"success", BridgeAnswer(Status("0") + Status("18018")), 0, 0, 0},
      {"leading blanks", BridgeAnswer(Status("  18034")), 18034, 18034, 18034},
      {"not a number", BridgeAnswer(Status("busy")), 0, 0, 0},
      {"no end tag", "<version>3.2</version><statuscode>38", 0, 0, 0},
      {"envelope 600068 over inner 18034", BridgeAnswer(Status("600068") + Status("18034")), 0, 600068,
       600068},
      {"outer 1 over inner 18018", BridgeAnswer(Status("1") + Status("18018")), 0, 0, 18018},
      {"outer 1 alone", BridgeAnswer(Status("1")), 0, 0, 0},
      {"outer 1 over inner 0", BridgeAnswer(Status("1") + Status("0")), 0, 0, 0},
      {"version 4 answer", "<version>4.00</version>" + Status("18070"), 0, 18070, 18070},
      {"object answer, access",
       "<NotSuccessMsg>x</NotSuccessMsg><MessageNum xsd:type=\"int\">18034</MessageNum>", 18034, 18034,
       18034},
      {"object answer, lock", "<NotSuccessMsg>x</NotSuccessMsg><MessageNum>18018</MessageNum>", 0, 18018,
       18018},
      {"object answer without a number", "<NotSuccessMsg>x</NotSuccessMsg>", 0, 0, 0},
      {"object success is never retried",
       "<SuccessMsg/><MessageNum>18034</MessageNum><statuscode>38</statuscode>", 0, 0, 0},
      {"web page", "<html><!DOCTYPE html>", 0, kStatusServerPage, kStatusServerPage},
      {"empty answer", "", 0, kStatusEmptyAnswer, kStatusEmptyAnswer},
  };
  for (const ClassifyCase& c : table) {
    EXPECT_EQ(c.narrow, ClassifyRetryStatus(c.answer.c_str(), 0)) << c.label;
    EXPECT_EQ(c.full, ClassifyRetryStatus(c.answer.c_str(), 1)) << c.label;
    EXPECT_EQ(c.caller, EMClientAPITNGCheckRetryStatus(c.answer.c_str())) << c.label;
  }
}

TEST(RetryClassificationTest, EveryStatusOfTheInnerSetPassesInFullMode) {
  const int32_t inner[] = {38,    51,    97,    4058,  6018,  9009,  12003, 14002,  14007,  14008,  18018,
                           18034, 18060, 18065, 18070, 18071, 19003, 24004, 600002, 600013, 600014, 600068};
  for (int32_t status : inner) {
    std::string answer = BridgeAnswer(Status(std::to_string(status).c_str()));
    EXPECT_EQ(status, ClassifyRetryStatus(answer.c_str(), 2)) << status;
    EXPECT_EQ(status, EMClientAPITNGCheckRetryStatus(answer.c_str())) << status;
  }
}

TEST(RetryDelayTest, DelayByStatus) {
  const struct {
    int32_t status;
    int64_t milliseconds;
  } table[] = {
      {38, 10000},    {4058, 10000},  {6018, 10000},  {14002, 10000}, {14003, 10000}, {14007, 10000},
      {14008, 10000}, {18060, 10000}, {18070, 10000}, {18071, 10000}, {12003, 30000}, {666666, 30000},
      {18018, 5000},  {18034, 1000},  {666667, 1000}, {51, 1000},     {600002, 1000},
  };
  for (const auto& c : table)
    EXPECT_EQ(c.milliseconds, RetryDelay(c.status).count()) << c.status;
}

}  // namespace

}  // namespace tolvix
