// The text transport over arbitrary texts: the unwrapping of an answer's payload, which must give back
// every XML payload the wrapping escaped; and the reading of a request's target and credentials, the
// credential cut and the whole wrapping, over requests of any shape.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/sstring.h"
#include "client/transport.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

void unwrap(const std::string& text) {
  SMessage payload;
  UnwrapPayload(SString(text.c_str()), payload);
}

/// A payload with markup and without '&' comes back from the escaping exactly as it went in.
void check_round_trip(const std::string& text) {
  if (text.find('<') == std::string::npos || text.find('&') != std::string::npos) return;
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><xmlPayload>" +
      EscapePayload(text) + "</xmlPayload>";
  SMessage payload;
  if (UnwrapPayload(SString(answer.c_str()), payload) != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    fuzz::report_fault("an escaped payload was not found", text);
  }
  if (payload.Text() == nullptr || text != payload.Text())
    fuzz::report_fault("the payload came back changed", text);
}

void read_request(const std::string& text) {
  SMessage request(text.c_str());
  request.Host();
  request.Port();
  RequestUserName(request);
  RequestPassword(request);
  SString stripped;
  StripCredentials(request, stripped);
  SMessage wrapped;
  WrapTextTransport(request, std::string("192.0.2.10"), wrapped);
  WrapTextTransport(request, std::nullopt, wrapped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Texts in the library are NUL-terminated: what follows a NUL byte is never seen.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text(bytes.c_str());
  unwrap(text);
  check_round_trip(text);
  read_request(text);
  return 0;
}
