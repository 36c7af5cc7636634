#include "requests/send_request.h"

#include <cstdint>
#include <cstdio>

#include "client/debug_log.h"
#include "client/errors.h"

namespace tolvix {

namespace {

/// Six tries a minute for the RETRIES option's minutes.
constexpr uint32_t kTriesPerMinute = 6;
constexpr uint32_t kRetryWaitMilliseconds = 10000;
/// An answer holding this is the server's web page: it is down, stopped or restarting.
constexpr std::string_view kServerPageMark = "<!DOCTYPE";

/// Progress on standard output, whatever the output stream, then the pause before the next try.
void announce_retry(const ExchangeSettings& settings, int32_t status, bool first_retry) {
  std::FILE* out = settings.progress;
  if (settings.retry_info) {
    std::fprintf(out, "\n\tRetry on [%d] (%s)", static_cast<int>(status),
                 settings.client->status_name(status).c_str());
  } else {
    std::fputs(first_retry ? "\nRetrying command" : ".", out);
  }
  std::fflush(out);
  if (settings.sleep && *settings.sleep) (*settings.sleep)(kRetryWaitMilliseconds);
}

/// The answer (the last one, should the retries run out), or status 1 with the message.
ExchangeResult exchange_with_retry(const ExchangeSettings& settings, const std::string& request) {
  const uint32_t all_retries = settings.retries_minutes * kTriesPerMinute;
  uint32_t remaining = all_retries;
  int32_t status = 0;
  ExchangeResult result;
  ClientLink& client = *settings.client;
  client.set_trace_for_flags(settings.client_trace_flags);
  for (;;) {
    if (remaining != all_retries) announce_retry(settings, status, remaining + 1 == all_retries);
    result.answer.clear();
    const int code = client.send(request.c_str(), result.answer);
    if (code != 0) {
      result.answer.clear();
      result.status = 1;
      result.client_error = code;
      result.message = client.failure_message(code);
      return result;
    }
    status = client.retry_status(result.answer);
    if (status == 0 || remaining == 0) break;
    --remaining;
  }
  // The retry rule gives every answer holding the server's page that page's status, so only an answer
  // with that status needs the search through its text.
  if (status == kStatusServerPage && result.answer.find(kServerPageMark) != std::string::npos) {
    result.message = "\nError: Server currently down, stopped or restarting";
    result.status = 1;
  }
  return result;
}

}  // namespace

std::string mask_request_passwords(std::string_view text) {
  return MaskSecrets(text);
}

ExchangeResult send_request(const ExchangeSettings& settings, const std::string& request) {
  std::FILE* out = settings.dump;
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
