#include "client/emclientapi.h"

#include "client/library.h"
#include "client/transport.h"

namespace tolvix {

namespace {

/// The one client library of the documented interface: its entry points are plain functions without a
/// handle, so they need an instance that lives as long as the process. Nothing else reaches it.
ClientLibrary& InterfaceClient() {
  static ClientLibrary client;
  return client;
}

DebugLog& InterfaceLog() {
  return InterfaceClient().Log();
}

}  // namespace

EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::unique_ptr<char[]>& answer_out,
                                           int32_t& length_out, int32_t retries) {
  return InterfaceClient().SendCommand(request, answer_out, length_out, retries);
}

EMClientAPIError EMClientAPITNGSendCommand(const char* request, std::string& answer_out, int32_t retries) {
  return InterfaceClient().SendCommand(request, answer_out, retries);
}

EMClientAPIError EMClientAPITNGSendCommandOnce(const char* request, std::string& answer_out,
                                               std::chrono::milliseconds limit) {
  return InterfaceClient().SendCommandOnce(request, answer_out, limit);
}

void EMClientAPITNGSetWaitForever(int32_t flag) {
  InterfaceClient().SetWaitForever(flag != 0);
}

void EMClientAPITNGCloseIdleConnections() {
  InterfaceClient().CloseIdleConnections();
}

EMClientAPIError CopyBufferEx(std::unique_ptr<char[]>& answer_out, const SString& text, int32_t& length_out) {
  return CopyBufferEx(InterfaceLog(), answer_out, text, length_out);
}

size_t PooledConnectionCount() {
  return InterfaceClient().PooledConnectionCount();
}

EMClientAPIError EMClientAPITNGGetVersion(char* buffer) {
  return GetLibraryVersion(InterfaceLog(), buffer);
}

EMClientAPIError EMClientAPITNGGetEMVersion(const char* host, const char* user, const char* password,
                                            char* version, char* build) {
  return GetEMVersion(InterfaceClient(), host, user, password, version, build);
}

EMClientAPIError EMClientAPITNGGetObjectList(const char* host, const char* user, const char* password,
                                             const char* system_id, const char* object_type,
                                             std::vector<ObjectListItem>& list) {
  return GetObjectList(InterfaceClient(), host, user, password, system_id, object_type, list);
}

EMClientAPIError EMClientAPITNGStartDiskExercise(const char* host, const char* user, const char* password,
                                                 const char* disk_list, const char* system_id,
                                                 std::unique_ptr<char[]>& description) {
  return StartDiskExercise(InterfaceClient(), host, user, password, disk_list, system_id, description);
}

EMClientAPIError EMClientAPITNGStopDiskExercise(const char* host, const char* user, const char* password,
                                                const char* system_id, std::unique_ptr<char[]>& description) {
  return StopDiskExercise(InterfaceClient(), host, user, password, system_id, description);
}

EMClientAPIError EMClientAPITNGDiskExerciseSummary(const char* host, const char* user, const char* password,
                                                   const char* system_id, std::unique_ptr<char[]>& summary) {
  return DiskExerciseSummary(InterfaceClient(), host, user, password, system_id, summary);
}

EMClientAPIError EMClientAPITNGGetErrorText(EMClientAPIError code, char* buffer, size_t size) {
  return GetTngErrorText(InterfaceLog(), code, buffer, size);
}

EMClientAPIError EMClientAPIGetErrorText(EMClientAPIError code, char* buffer, size_t size) {
  return GetErrorText(InterfaceLog(), code, buffer, size);
}

EMClientAPIError EMClientAPIGetServerErrorName(int32_t status, char* buffer, size_t size) {
  return GetServerErrorName(status, buffer, size);
}

int32_t EMClientAPITNGCheckRetryStatus(const char* answer) {
  return CallerRetryStatus(answer);
}

EMClientAPIError ReportError(EMClientAPIError code) {
  return ReportError(InterfaceLog(), code);
}

void RecordSocketError(int error_number) {
  InterfaceLog().RecordSocketError(error_number);
}

void EMClientAPITNGSetDebug(int32_t level, const char* file_name) {
  InterfaceLog().SetDebug(level, file_name);
}

EMClientAPIError EMClientAPIDebugWrite(const char* message, int32_t force) {
  return InterfaceLog().Write(message, force);
}

int32_t TraceLevel() {
  return InterfaceLog().TraceLevel();
}

int32_t LogLevel() {
  return InterfaceLog().LogLevel();
}

void TraceLine(int32_t level, const char* message) {
  InterfaceLog().Trace(level, message);
}

void PerformanceCheck(const char* label) {
  InterfaceLog().PerformanceCheck(label);
}

SString BuildBasicCredential(const SString& user, const SString& password) {
  return BuildBasicCredential(InterfaceLog(), user, password);
}

SString LoadAdministratorPassword() {
  return LoadAdministratorPassword(InterfaceClient().Caches().administrator);
}

void InsertAdministratorCredentials(SMessage& request) {
  InsertAdministratorCredentials(InterfaceClient().Caches().administrator, request);
}

EMClientAPIError WrapTextTransport(SMessage& request, const std::optional<std::string>& local_address,
                                   std::string& wrapped) {
  ClientLibrary& client = InterfaceClient();
  return WrapTextTransport(client.Log(), client.Caches(), request, local_address, wrapped);
}

EMClientAPIError WrapTextTransport(SMessage& request, const std::optional<std::string>& local_address,
                                   SMessage& wrapped) {
  std::string text;
  EMClientAPIError result = WrapTextTransport(request, local_address, text);
  if (result == EMClientAPIError::EMCLIENTAPI_SUCCESS) wrapped = SMessage(text.c_str());
  return result;
}

EMClientAPIError UnwrapPayload(std::string_view answer, std::string& payload) {
  return UnwrapPayload(InterfaceLog(), answer, payload);
}

EMClientAPIError UnwrapPayload(const SString& answer, SMessage& payload) {
  std::string inner;
  EMClientAPIError result =
      UnwrapPayload(answer.Text() ? std::string_view(answer.Text()) : std::string_view(), inner);
  payload = inner.c_str();
  return result;
}

}  // namespace tolvix
