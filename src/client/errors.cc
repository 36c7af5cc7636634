#include "client/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "client/debug_log.h"
#include "client/text_search.h"

namespace tolvix {

namespace {

/// Room for the longest error text, as every caller of the library has given it.
constexpr size_t kErrorTextSize = 2048;

struct ErrorEntry {
  int32_t code;
  const char* name;
  const char* text;
};

constexpr ErrorEntry kErrorTable[] = {
    {0, "EMCLIENTAPI_SUCCESS : ", "The operation was a success."},
    {101, "EMCLIENTAPISOCKET_STARTUP_ERROR : ", "Initialization of the sockets failed."},
    {102, "EMCLIENTAPISOCKET_CREATESOCKET_ERROR : ", "Creation of the socket failed."},
    {103, "EMCLIENTAPISOCKET_FINDWBEMSERVICEPORT_ERROR : ", "Cannot find the name of the WBEM server."},
    {104, "EMCLIENTAPISOCKET_RESOLVESERVERNAME_ERROR : ",
     "Cannot resolve the IP address the server name provided."},
    {105, "EMCLIENTAPISOCKET_CONNECT_ERROR : ", "Cannot establish socket connection with the server."},
    {106, "EMCLIENTAPISOCKET_CLOSE_ERROR : ", "Closing of the socket connection failed."},
    {107, "EMCLIENTAPISOCKET_SOCKETNOTOPEN_ERROR : ", "Cannot perform action without an open socket."},
    {108, "EMCLIENTAPISOCKET_SEND_ERROR : ", "Network send failed."},
    {109, "EMCLIENTAPISOCKET_RECEIVE_ERROR : ", "Network receive failed."},
    {110, "EMCLIENTAPISOCKET_SETSOCKETOPTION_ERROR : ", "Setting of the socket options failed."},
    {111, "EMCLIENTAPISOCKET_RECEIVETIMEOUT_ERROR : ", "Receive timeout reach, no data to receive."},
    {112, "EMCLIENTAPISOCKET_RECEIVEINVALIDSTRING_ERROR : ",
     "The server sent a buffer that contains binary data (invalid string)."},
    {113, "EMCLIENTAPISOCKET_CANNOTRESOLVELOCALHOSTIP_ERROR : ",
     "Error cannot resolve the local host IP address."},
    {114, "EMCLIENTAPISOCKET_ANSWERLOST_ERROR : ",
     "The request was sent but its answer was lost; it may have been carried out. Check the result before "
     "repeating the command."},
    {200, "EMCLIENTAPI_RESQUESTINVALID_ERROR : ",
     "The request provided is invalid. If debug mode is enabled, additional information was logged in the "
     "debug "
     "file."},
    {201, "EMCLIENTAPI_SESSIONKEYNOTFOUND_ERROR : ", "The server didn't return a valid session key."},
    {202, "EMCLIENTAPI_PERMISSIONDENIED_ERROR : ", "Invalid username or password."},
    {203, "EMCLIENTAPI_INVALIDSERVERRESPONSE_ERROR : ", "The response sent by the server is invalid."},
    {204, "EMCLIENTAPI_FILENOTRECEIVED_ERROR : ", "The server did not send the requested file.."},
    {205, "EMCLIENTAPI_NOCONTROLLERDATA_ERROR : ",
     "Error cannot retrieve controller data. System may be unitialized, or locked."},
    {300, "EMCLIENTAPI_INVALIDPARAMETER_ERROR : ", "The function received an invalid parameter."},
    {301, "EMCLIENTAPI_BUFFERTOOSMALL_ERROR : ", "The result buffer provided is too small."},
    {302, "EMCLIENTAPI_ALLOCATION_ERROR : ", "Error allocating buffer memory."},
    {303, "EMCLIENTAPI_ANSWERTOOLARGE_ERROR : ", "The server's answer exceeds the size limit of 256 MiB."},
    {400, "EMCLIENTAPI_OPENDEBUGFILE_ERROR : ", "Error opening debug output file."},
    {401, "EMCLIENTAPI_OPENPERSISTCOOKIEFILE_ERROR : ", "Error opening persistent session information file."},
    {402, "EMCLIENTAPI_OPENCLIENTFILE_ERROR : ", "Error opening the client file after the transfer."},
    {403, "EMCLIENTAPI_WRITECLIENTFILE_ERROR : ", "Error writing to the client file after the transfer."},
    {500, "EMCLIENTAPI_OBJECTNOTFOUND_ERROR : ",
     "Error a requested object doesn't exist on the specified storage cell."},
    {1000, "EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR : ", "Invalid Soap Server Response."},
};

struct StatusName {
  int32_t status;
  const char* name;
};

constexpr StatusName kServerStatusNames[] = {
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
};

/// Statuses the exchange sends again on (full mode).
constexpr int32_t kInnerRetryStatuses[] = {38,    51,    97,     4058,   6018,   9009,  12003, 14002,
                                           14007, 14008, 18018,  18034,  18060,  18065, 18070, 18071,
                                           19003, 24004, 600002, 600013, 600014, 600068};
/// The program's own loop also waits out an unfinished virtual disk clear.
constexpr int32_t kCallerOnlyRetryStatus = 9042;
/// Statuses of the bridge envelope itself; the operation's status under them does not replace them.
constexpr int32_t kEnvelopeStatuses[] = {600002, 600013, 600014, 600068};
constexpr int32_t kAccessStatus = 18034;

struct ErrnoName {
  int error_number;
  const char* name;
};

// The diagnostic line names socket errors as the element manager's own tools do.
constexpr ErrnoName kSocketErrorNames[] = {
    {EINTR, "WSAEINTR"},
    {EFAULT, "WSAEFAULT"},
    {EINVAL, "WSAEINVAL"},
    {EWOULDBLOCK, "WSAEWOULDBLOCK"},
    {EINPROGRESS, "WSAEINPROGRESS"},
    {ENOTSOCK, "WSAENOTSOCK"},
    {EMSGSIZE, "WSAEMSGSIZE"},
    {EOPNOTSUPP, "WSAEOPNOTSUPP"},
    {ENETDOWN, "WSAENETDOWN"},
    {ENETRESET, "WSAENETRESET"},
    {ECONNABORTED, "WSAECONNABORTED"},
    {ECONNRESET, "WSAECONNRESET"},
    {ENOTCONN, "WSAENOTCONN"},
    {ESHUTDOWN, "WSAESHUTDOWN"},
    {ETIMEDOUT, "WSAETIMEDOUT"},
};

const ErrorEntry* FindError(EMClientAPIError code) {
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.code == CodeNumber(code)) return &entry;
  }
  return nullptr;
}

template <size_t N>
bool Contains(const int32_t (&set)[N], int32_t status) {
  for (int32_t member : set) {
    if (member == status) return true;
  }
  return false;
}

/// Copies text into buffer when it fits (length below size).
EMClientAPIError CopyText(const std::string& text, char* buffer, size_t size) {
  if (text.size() >= size) return EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

std::string OlderErrorText(EMClientAPIError code) {
  std::string text = "EMClientAPI error ->\n";
  if (const ErrorEntry* entry = FindError(code)) {
    text += entry->name;
    text += entry->text;
  } else {
    text += "Unknown EMClientAPIError(" + std::to_string(CodeNumber(code)) + ")";
  }
  return text + "\n";
}

/// Reads a decimal number as the C library does: leading blanks skipped, anything else reads as 0.
int32_t ReadNumber(std::string_view text) {
  return static_cast<int32_t>(std::atol(std::string(text).c_str()));
}

/// The text between the first start and the first end tag after it, if both exist.
std::optional<std::string_view> Between(std::string_view text, std::string_view start, std::string_view end,
                                        size_t from = 0) {
  size_t open = FindText(text, start, from);
  if (open == std::string_view::npos) return std::nullopt;
  size_t value = open + start.size();
  size_t close = FindText(text, end, value);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(value, close - value);
}

enum class RetryRule { kInner, kCaller };

/// True when "<version>3" or "<version>4" occurs: one search for the tag, not one for each version.
bool HasBridgeVersion(std::string_view answer) {
  static constexpr std::string_view kVersion = "<version>";
  for (size_t at = FindText(answer, kVersion); at != std::string_view::npos;
       at = FindText(answer, kVersion, at + 1)) {
    size_t digit = at + kVersion.size();
    if (digit < answer.size() && (answer[digit] == '3' || answer[digit] == '4')) return true;
  }
  return false;
}

int32_t ClassifyAnswer(std::string_view answer, bool full_mode, RetryRule rule) {
  if (full_mode) {
    if (ContainsText(answer, "<!DOCTYPE")) return kStatusServerPage;
    if (answer.empty()) return kStatusEmptyAnswer;
  }
  int32_t status = 0;
  bool bridge_answer = HasBridgeVersion(answer);
  if (!bridge_answer) {
    if (!ContainsText(answer, "NotSuccessMsg")) return 0;
    if (auto number = Between(answer, "<MessageNum", "</MessageNum>")) {
      size_t close = number->find('>');
      if (close != std::string_view::npos) status = ReadNumber(number->substr(close + 1));
    }
  } else {
    size_t open = FindText(answer, "<statuscode>");
    size_t close = FindText(answer, "</statuscode>");
    if (open == std::string_view::npos || close == std::string_view::npos) return 0;
    size_t value = open + std::strlen("<statuscode>");
    status = close > value ? ReadNumber(answer.substr(value, close - value)) : 0;
    if (status == 0) return 0;
    if (rule == RetryRule::kCaller && !Contains(kEnvelopeStatuses, status)) {
      if (auto inner = Between(answer, "<statuscode>", "</statuscode>", close)) status = ReadNumber(*inner);
    }
  }
  if (!full_mode) return status == kAccessStatus ? status : 0;
  if (Contains(kInnerRetryStatuses, status)) return status;
  if (rule == RetryRule::kCaller && status == kCallerOnlyRetryStatus) return status;
  return 0;
}

}  // namespace

std::string SystemErrorDetails(const DebugLog& log, int system_error) {
  const int last_socket_error = log.LastSocketError();
  char message[2048];
  const char* system_text = strerror_r(system_error, message, sizeof message);
  const char* extended = "Unknown extended error code";
  for (const ErrnoName& entry : kSocketErrorNames) {
    if (entry.error_number == last_socket_error) {
      extended = entry.name;
      break;
    }
  }
  std::string details = "\n\nWindows specific -> ";
  details += "WSALastErrorCode=" + std::to_string(last_socket_error) +
             ", Win32LastErrorCode=" + std::to_string(system_error) + "\nWindows FormatMessage result -> ";
  details += "  ";
  details += system_text ? system_text : "";
  details += "  Extended description: ";
  details += extended;
  return details;
}

EMClientAPIError GetErrorText(DebugLog& log, EMClientAPIError code, char* buffer, size_t size) {
  int system_error = errno;
  std::string text = OlderErrorText(code);
  if (buffer != nullptr) {
    if (text.size() >= size) return EMClientAPIError::EMCLIENTAPI_BUFFERTOOSMALL_ERROR;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  if (log.LogLevel() >= 2) {
    std::string extended = text + SystemErrorDetails(log, system_error);
    log.Write("** ERROR ->", 0);
    log.Write(extended.c_str(), 0);
    log.Write("<- ERROR **", 0);
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

EMClientAPIError GetTngErrorText(DebugLog& log, EMClientAPIError code, char* buffer, size_t size) {
  int system_error = errno;
  if (buffer == nullptr) return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  if (size > 0) buffer[0] = '\0';
  EMClientAPIError older = GetErrorText(log, code, buffer, size);
  if (older != EMClientAPIError::EMCLIENTAPI_SUCCESS) return older;
  std::string older_text = buffer;
  buffer[0] = '\0';
  static constexpr char kIntro[] = "EMClientAPITNG error ->\n";
  if (older_text.find("Unknown EMClientAPIError") == std::string::npos) {
    size_t arrow = older_text.find("->");
    return CopyText(kIntro + older_text.substr(arrow + 3), buffer, size);
  }
  std::string text =
      kIntro + std::string("Unknown EMCLIENTAPITNGError(") + std::to_string(CodeNumber(code)) + ")\n";
  EMClientAPIError copied = CopyText(text, buffer, size);
  if (copied != EMClientAPIError::EMCLIENTAPI_SUCCESS) return copied;
  if (log.TraceLevel() >= 2) {
    std::string extended = text + SystemErrorDetails(log, system_error);
    log.Trace(2, "** ERROR tng ->");
    log.Trace(2, extended.c_str());
    log.Trace(2, "<- ERROR tng **");
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

std::string TngErrorText(DebugLog& log, EMClientAPIError code) {
  // The size every caller has always given: a text that does not fit leaves the buffer empty.
  char text[kErrorTextSize] = {};
  GetTngErrorText(log, code, text, sizeof text);
  return text;
}

EMClientAPIError GetServerErrorName(int32_t status, char* buffer, size_t size) {
  if (buffer == nullptr) return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  const char* name = "no description available";
  for (const StatusName& entry : kServerStatusNames) {
    if (entry.status == status) name = entry.name;
  }
  if (size > 0) buffer[0] = '\0';
  return CopyText(name, buffer, size);
}

EMClientAPIError ReportError(DebugLog& log, EMClientAPIError code) {
  GetErrorText(log, code, nullptr, 0);
  return code;
}

int32_t ClassifyRetryStatus(const char* answer, int32_t mode) {
  return ClassifyAnswer(answer ? answer : "", mode != 0, RetryRule::kInner);
}

int32_t CallerRetryStatus(const char* answer) {
  return ClassifyAnswer(answer ? answer : "", true, RetryRule::kCaller);
}

std::chrono::milliseconds RetryDelay(int32_t status) {
  using std::chrono::milliseconds;
  switch (status) {
    case 38:
    case 4058:
    case 6018:
    case 14002:
    case 14003:
    case 14007:
    case 14008:
    case 18060:
    case 18070:
    case 18071:
      return milliseconds(10000);
    case 12003:
    case kStatusServerPage:
      return milliseconds(30000);
    case 18018:
      return milliseconds(5000);
    default:
      return milliseconds(1000);
  }
}

}  // namespace tolvix
