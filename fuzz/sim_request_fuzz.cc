// helmgate-sim's reading of a request, as an HTTP body and its Authorization header arrive: the credential
// split and checked (Base64 and the hash), the payload taken out of the transport envelope and read in both
// interfaces, and the request answered from the demo state, which it may change. After every request the
// index of the model's objects must still match the model.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "credentials.h"
#include "request.h"
#include "support/fuzz_support.h"
#include "support/sim_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first line is the Authorization header's value, the rest the body.
  const size_t line_end = bytes.find('\n');
  const std::string_view authorization = bytes.substr(0, line_end);
  const std::string_view body = line_end == bytes.npos ? std::string_view() : bytes.substr(line_end + 1);

  sim::UserTable users;
  users.add_password("demo", "helmgate-demo");
  const bool accepted = users.accepts(authorization);
  const std::optional<std::string> user = sim::UserTable::user_of(authorization);
  if (accepted && user != "demo") fuzz::report_fault("a credential accepted for another user");
  const std::string text(authorization);
  const std::optional<std::string> decoded = sim::base64_decode(sim::base64_encode(text));
  if (decoded != text) fuzz::report_fault("Base64 does not give back what it encoded");
  sim::base64_decode(text);

  // A body in the transport's envelope, or else the payload itself.
  std::string payload;
  if (!sim::unwrap_transport(body, payload)) payload = std::string(body);
  sim::Request request;
  std::string error;
  if (!sim::read_request(payload, request, error)) {
    if (error.empty()) fuzz::report_fault("a request refused without a message");
    return 0;
  }
  fuzz::SimPeer peer(fuzz::demo_manager());
  peer.answer(("POST /qnbridge HTTP/1.1\n\n" + payload).c_str(), payload);
  return 0;
}
