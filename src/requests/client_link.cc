#include "requests/client_link.h"

#include <utility>

#include "client/errors.h"
#include "client/library.h"

namespace tolvix {

namespace {

constexpr size_t kStatusNameSize = 80;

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

}  // namespace tolvix
