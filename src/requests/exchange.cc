#include "requests/exchange.h"

#include <cstdint>
#include <cstdio>

#include "client/emclientapi.h"
#include "client/interruption.h"

namespace tolvix {

namespace {

/// Six tries a minute for the RETRIES option's minutes.
constexpr uint32_t kTriesPerMinute = 6;
constexpr uint32_t kRetryWaitMilliseconds = 10000;
/// vexa_flags that switch the client library's full trace on.
constexpr std::string_view kFullTraceFlags = "111";
constexpr size_t kErrorTextSize = 2048;
constexpr size_t kStatusNameSize = 80;
/// An answer holding this is the server's web page: it is down, stopped or restarting.
constexpr std::string_view kServerPageMark = "<!DOCTYPE";

/// The library's entry point; its own retries on passing conditions stay at the library's default. The
/// payload comes straight into the answer text, without a copy in between.
int send_through_library(const char* request, std::string& answer) {
  return CodeNumber(EMClientAPITNGSendCommand(request, answer, 0));
}

int send_once(const ExchangeSettings& settings, const std::string& request_text, std::string& answer) {
  const char* request = request_text.c_str();
  if (settings.send && *settings.send) return (*settings.send)(request, answer);
  return send_through_library(request, answer);
}

void set_client_trace(std::string_view vexa_flags) {
  if (vexa_flags == kFullTraceFlags) {
    EMClientAPITNGSetDebug(2, nullptr);
  } else if (!vexa_flags.empty()) {
    EMClientAPITNGSetDebug(1, nullptr);
  }
}

/// Progress on standard output, whatever the output stream, then the pause before the next try.
void announce_retry(const ExchangeSettings& settings, int32_t status, bool first_retry) {
  std::FILE* out = settings.progress;
  if (settings.retry_info) {
    char name[kStatusNameSize] = {};
    EMClientAPIGetServerErrorName(status, name, sizeof name);
    std::fprintf(out, "\n\tRetry on [%d] (%s)", static_cast<int>(status), name);
  } else {
    std::fputs(first_retry ? "\nRetrying command" : ".", out);
  }
  std::fflush(out);
  if (settings.sleep && *settings.sleep) (*settings.sleep)(kRetryWaitMilliseconds);
}

/// The answer (the last one, should the retries run out), or status 1 after the message.
ExchangeResult exchange_with_retry(const ExchangeSettings& settings, const std::string& request) {
  const uint32_t all_retries = settings.retries_minutes * kTriesPerMinute;
  uint32_t remaining = all_retries;
  int32_t status = 0;
  ExchangeResult result;
  set_client_trace(settings.client_trace_flags);
  for (;;) {
    if (remaining != all_retries) announce_retry(settings, status, remaining + 1 == all_retries);
    result.answer.clear();
    const int code = send_once(settings, request, result.answer);
    if (code != 0) {
      result.answer.clear();
      result.status = 1;
      result.client_error = code;
      // An exchange given up for Ctrl-C leaves the word to the command, which reports the interruption.
      if (GivenUpForInterruption(static_cast<EMClientAPIError>(code))) return result;
      char text[kErrorTextSize] = {};
      EMClientAPITNGGetErrorText(static_cast<EMClientAPIError>(code), text, sizeof text);
      std::fprintf(settings.out, "\nError: %s", text);
      return result;
    }
    status = EMClientAPITNGCheckRetryStatus(result.answer.c_str());
    if (status == 0 || remaining == 0) break;
    --remaining;
  }
  // The retry rule gives every answer holding the server's page that page's status, so only an answer
  // with that status needs the search through its text.
  if (status == kStatusServerPage && result.answer.find(kServerPageMark) != std::string::npos) {
    std::fputs("\nError: Server currently down, stopped or restarting", settings.out);
    result.status = 1;
  }
  return result;
}

}  // namespace

std::string mask_request_passwords(std::string_view text) {
  return MaskSecrets(text);
}

ExchangeResult send_request(const ExchangeSettings& settings, const std::string& request) {
  std::FILE* out = settings.out;
  if (settings.dump_traffic) {
    std::fputs("\nSend SOAP command:++++++++++++++++++++", out);
    std::fprintf(out, "\n\n*****%s*****\n\n", mask_request_passwords(request).c_str());
  }
  ExchangeResult result = exchange_with_retry(settings, request);
  if (result.status != 0) return result;
  if (settings.dump_traffic) {
    const std::string& answer = result.answer;
    std::fputs("\nSOAP response:--------------------", out);
    std::fprintf(out, "\nLength of buffer = %d", static_cast<int>(answer.size()));
    std::fprintf(out, "\n\n*****%s*****\n\n", answer.c_str());
  }
  return result;
}

}  // namespace tolvix
