// The text transport over arbitrary texts: the unwrapping of an answer's payload, which must give back
// every XML payload the wrapping escaped; and the reading of a request's target and credentials and the
// whole wrapping (with its credential cut), over requests of any shape.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/emclientapi.h"
#include "client/sstring.h"
#include "client/transport.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

void unwrap(const std::string& text) {
  SMessage payload;
  UnwrapPayload(SString(text.c_str()), payload);
}

/// Texts that the wrapping itself changes: credential elements (cut out), "<hostip>" (filled in) and a
/// second envelope (where the payload starts).
bool changed_by_the_wrapping(const std::string& text) {
  for (const char* tag : {"<username>", "<userpassword>", "<UserName xsd:type=\"string\">",
                          "<UserPassword xsd:type=\"string\">", "</username>", "</userpassword>",
                          "</UserName>", "</UserPassword>", "<hostip>", "<Envelope", "<SOAP:Envelope"}) {
    if (text.find(tag) != std::string::npos) return true;
  }
  return false;
}

/// A payload with markup and without '&' comes back from the wrapping and the unwrapping exactly as it
/// went in.
void check_round_trip(const std::string& text) {
  if (text.find('<') == std::string::npos || text.find('&') != std::string::npos) return;
  if (changed_by_the_wrapping(text)) return;
  SMessage request(("Host:mgr.example:12301\n\n<Envelope>" + text +
                    "<username>u</username><userpassword>p</userpassword></Envelope>")
                       .c_str());
  SMessage wrapped;
  if (WrapTextTransport(request, std::string("192.0.2.10"), wrapped) !=
      EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    fuzz::report_fault("a request with its credentials in order was refused", text);
    return;
  }
  SMessage payload;
  if (UnwrapPayload(wrapped, payload) != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    fuzz::report_fault("an escaped payload was not found", text);
  }
  if (payload.Text() == nullptr || "<Envelope>" + text + "</Envelope>" != payload.Text())
    fuzz::report_fault("the payload came back changed", text);
}

void read_request(const std::string& text) {
  SMessage request(text.c_str());
  request.Host();
  request.Port();
  RequestUserName(request);
  RequestPassword(request);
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
