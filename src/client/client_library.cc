#include "client/client_library.h"

namespace tolvix {

namespace {

/// The design's entry points are plain functions without a handle: they reach the one instance the
/// program installed, or this one of the library's own (for callers that install none, such as tests).
ClientLibrary*& InstalledClient() {
  static ClientLibrary* installed = nullptr;
  return installed;
}

ClientLibrary& OwnClient() {
  static ClientLibrary own;
  return own;
}

}  // namespace

ClientLibrary& DefaultClient() {
  ClientLibrary* installed = InstalledClient();
  return installed ? *installed : OwnClient();
}

DefaultClientInstallation::DefaultClientInstallation(ClientLibrary& client) : previous_(InstalledClient()) {
  InstalledClient() = &client;
}

DefaultClientInstallation::~DefaultClientInstallation() {
  InstalledClient() = previous_;
}

// The debug log's and the error texts' entry points, on the default instance.

void EMClientAPITNGSetDebug(int32_t level, const char* file_name) {
  DefaultClient().Log().SetDebug(level, file_name);
}

EMClientAPIError EMClientAPIDebugWrite(const char* message, int32_t force) {
  return DefaultClient().Log().Write(message, force);
}

int32_t TraceLevel() {
  return DefaultClient().Log().TraceLevel();
}

int32_t LogLevel() {
  return DefaultClient().Log().LogLevel();
}

void TraceLine(int32_t level, const char* message) {
  DefaultClient().Log().Trace(level, message);
}

void PerformanceCheck(const char* label) {
  DefaultClient().Log().PerformanceCheck(label);
}

void RecordSocketError(int error_number) {
  DefaultClient().Log().RecordSocketError(error_number);
}

EMClientAPIError ReportError(EMClientAPIError code) {
  return ReportError(DefaultClient().Log(), code);
}

EMClientAPIError EMClientAPIGetErrorText(EMClientAPIError code, char* buffer, size_t size) {
  return GetErrorText(DefaultClient().Log(), code, buffer, size);
}

EMClientAPIError EMClientAPITNGGetErrorText(EMClientAPIError code, char* buffer, size_t size) {
  return GetTngErrorText(DefaultClient().Log(), code, buffer, size);
}

}  // namespace tolvix
