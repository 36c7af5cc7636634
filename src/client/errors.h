#pragma once
// The client library's result codes with their names and texts, the server's status names, and the rules
// that decide whether an answer reports a passing condition worth sending again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvix {

/// Result of every library operation; 0 is success.
enum class EMClientAPIError : int32_t {
  EMCLIENTAPI_SUCCESS = 0,
  EMCLIENTAPISOCKET_STARTUP_ERROR = 101,
  EMCLIENTAPISOCKET_CREATESOCKET_ERROR = 102,
  EMCLIENTAPISOCKET_FINDWBEMSERVICEPORT_ERROR = 103,
  EMCLIENTAPISOCKET_RESOLVESERVERNAME_ERROR = 104,
  EMCLIENTAPISOCKET_CONNECT_ERROR = 105,
  EMCLIENTAPISOCKET_CLOSE_ERROR = 106,
  EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR = 107,
  EMCLIENTAPISOCKET_SEND_ERROR = 108,
  EMCLIENTAPISOCKET_RECEIVE_ERROR = 109,
  EMCLIENTAPISOCKET_SETSOCKETOPTION_ERROR = 110,
  EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR = 111,
  EMCLIENTAPISOCKET_RECEIVEINVALIDSTRING_ERROR = 112,
  EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR = 113,
  EMCLIENTAPISOCKET_ANSWERLOST_ERROR = 114,
  EMCLIENTAPI_RESQUESTINVALID_ERROR = 200,
  EMCLIENTAPI_SESSIONKEYNOTFOUND_ERROR = 201,
  EMCLIENTAPI_PERMISSIONDENIED_ERROR = 202,
  EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR = 203,
  EMCLIENTAPI_FILENOTRECEIVED_ERROR = 204,
  EMCLIENTAPI_NOCONTROLLERDATA_ERROR = 205,
  EMCLIENTAPI_INVALIDPARAMETER_ERROR = 300,
  EMCLIENTAPI_BUFFERTOOSMALL_ERROR = 301,
  EMCLIENTAPI_ALLOCATION_ERROR = 302,
  EMCLIENTAPI_ANSWERTOOLARGE_ERROR = 303,
  EMCLIENTAPI_OPENDEBUGFILE_ERROR = 400,
  EMCLIENTAPI_OPENPERSISTCOOKIEFILE_ERROR = 401,
  EMCLIENTAPI_OPENCLIENTFILE_ERROR = 402,
  EMCLIENTAPI_WRITECLIENTFILE_ERROR = 403,
  EMCLIENTAPI_OBJECTNOTFOUND_ERROR = 500,
  EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR = 1000,
};

/// The code as the number it is printed as.
constexpr int32_t CodeNumber(EMClientAPIError code) {
  return static_cast<int32_t>(code);
}

/// The library's own statuses, classified like the server's.
constexpr int32_t kStatusServerPage = 666666;   // the answer is a web page: server down or restarting
constexpr int32_t kStatusEmptyAnswer = 666667;  // the answer is empty

class DebugLog;

/// Records a failure in `log` (the error dump); returns the code for convenience.
EMClientAPIError ReportError(DebugLog& log, EMClientAPIError code);

/// The older text "EMClientAPI error ->\n..." (EMClientAPIGetErrorText), its dump going to `log`; with a
/// null buffer only the dump is made.
EMClientAPIError GetErrorText(DebugLog& log, EMClientAPIError code, char* buffer, size_t size);
/// The caller's text "EMClientAPITNG error ->\n..." (EMClientAPITNGGetErrorText), its trace going to `log`.
/// Clears buffer first; 301 when the text would not fit (length >= size), 300 for a null buffer.
EMClientAPIError GetTngErrorText(DebugLog& log, EMClientAPIError code, char* buffer, size_t size);
/// The caller's text for the code as a text: what "\nError: %s" prints for a failed call.
std::string TngErrorText(DebugLog& log, EMClientAPIError code);
/// Name of a server status, or "no description available"; 301 with an empty buffer when it does not fit.
EMClientAPIError GetServerErrorName(int32_t status, char* buffer, size_t size);

/// The status that makes the answer worth sending again, or 0. Mode 0 is narrow (only 18034 counts);
/// any other mode is full. Used inside the exchange.
int32_t ClassifyRetryStatus(const char* answer, int32_t mode);

/// The program's own rule: full mode, the wider set, and the operation's status under the envelope's.
int32_t CallerRetryStatus(const char* answer);

/// How long to wait before sending again on this status.
std::chrono::milliseconds RetryDelay(int32_t status);

/// The diagnostic lines that follow an error text in the log, for a system error number captured earlier
/// and the last socket error `log` recorded.
std::string SystemErrorDetails(const DebugLog& log, int system_error);

}  // namespace tolvix
