#include "requests/client_link.h"

#include <utility>

#include "client/errors.h"
#include "client/interruption.h"
#include "client/library.h"
#include "requests/message_text.h"

namespace tolvix {

namespace {

constexpr size_t kStatusNameSize = 80;
/// The VEXA_FLAGS value that asks for the library's full trace.
constexpr std::string_view kFullTraceFlags = "111";

}  // namespace

ClientLink::ClientLink(ClientLibrary& library, CommandSender scripted)
    : library_(library), scripted_(std::move(scripted)) {}

int ClientLink::send(const char* request, std::string& answer) {
  if (scripted_) return scripted_(request, answer);
  return CodeNumber(library_.SendCommand(request, answer, 0));
}

int ClientLink::send_once(const char* request, std::string& answer, std::chrono::milliseconds limit) {
  if (scripted_) return scripted_(request, answer);
  return CodeNumber(library_.SendCommandOnce(request, answer, limit));
}

std::string ClientLink::error_text(int code) {
  return TngErrorText(library_.Log(), static_cast<EMClientAPIError>(code));
}

std::string ClientLink::failure_message(int code) {
  if (GivenUpForInterruption(static_cast<EMClientAPIError>(code))) return {};
  return message_text("\nError: %s", error_text(code).c_str());
}

int32_t ClientLink::retry_status(const std::string& answer) const {
  return CallerRetryStatus(answer.c_str());
}

std::string ClientLink::status_name(int32_t status) const {
  char name[kStatusNameSize] = {};
  GetServerErrorName(status, name, sizeof name);
  return name;
}

void ClientLink::set_trace_level(int level) {
  library_.Log().SetDebug(level, nullptr);
}

void ClientLink::set_trace_for_flags(std::string_view vexa_flags) {
  if (vexa_flags == kFullTraceFlags) {
    set_trace_level(2);
  } else if (!vexa_flags.empty()) {
    set_trace_level(1);
  }
}

}  // namespace tolvix
