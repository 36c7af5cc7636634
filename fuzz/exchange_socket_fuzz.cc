// The client library's whole exchange over a real socket, against a peer that sends the input's bytes and
// closes: connect, send, the receives in pieces, the framing (interim answers, lengths, chunks, an end at the
// close), the judgement of the answer, the resend on a passing condition and the unwrapping of the payload.
// The same bytes arriving split at any point must read as when they arrive whole, when they are one answer
// and nothing more: bytes past an answer's end that arrive in its last piece stay in it, and a NUL byte cuts
// the rest of the piece it arrives in, as the library's texts end there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/emclientapi.h"
#include "client/errors.h"
#include "client/http_answer.h"
#include "client/library.h"
#include "support/fake_peer.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr char kRequest[] =
    "POST /ResEltTlxEmber/Vexa HTTP/1.1\nHost:127.0.0.1:12301\nContent-Type: text/SOAP\n"
    "Content-Length: 180\nSOAP Action:\"Get\"\n\n"
    "<SOAP:Envelope><SOAP:Body><m:Get xmlns:m=\"VEXA-URI\">"
    "<UserPassword xsd:type=\"string\">s3cret</UserPassword><UserName xsd:type=\"string\">admin</UserName>"
    "<Type xsd:type=\"string\">Storage</Type></m:Get></SOAP:Body></SOAP:Envelope>\n";
/// Well below what a local socket buffers, so that the peer's bytes are all sent before the program reads.
constexpr size_t kMostAnswerBytes = 64 * 1024;

struct Outcome {
  EMClientAPIError code;
  std::string payload;
  size_t connections;
};

Outcome exchange(std::string_view answer, size_t split) {
  fuzz::FakePeer peer{std::string(answer)};
  peer.split_first_receive(split);
  ClientLibrary library;
  library.SetSleeper([](std::chrono::milliseconds) {});
  if (std::getenv("TOLVIX_FUZZ_TRACE")) library.Log().SetDebug(2, "/tmp/wt32trace.log");
  Outcome outcome{};
  // One resend at most: enough to reach it, without repeating the whole exchange six times.
  outcome.code = library.SendCommand(kRequest, outcome.payload, 1);
  outcome.connections = peer.connections();
  return outcome;
}

/// True when the bytes hold one answer that ends at their last byte (or with the close), with no NUL byte.
bool one_answer_exactly(std::string_view answer) {
  if (answer.find('\0') != answer.npos) return false;
  std::string bytes(answer);
  AnswerFraming framing;
  const AnswerProgress progress = framing.Follow(bytes);
  // Incomplete, it ends with the close however it arrives; no HTTP at all is judged at its start.
  if (progress != AnswerProgress::kComplete) return true;
  if (framing.Chunked()) return true;
  const size_t body = framing.BodyStart().value_or(0);
  if (framing.Length()) return body + *framing.Length() == answer.size();
  return framing.EndsAtClose() || body == answer.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size - 2 > kMostAnswerBytes) return 0;
  const size_t split = (static_cast<size_t>(data[0]) << 8 | data[1]) % (size - 1) + 1;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Outcome whole = exchange(answer, 0);
  if (whole.code != EMClientAPIError::EMCLIENTAPI_SUCCESS && !whole.payload.empty())
    fuzz::report_fault("a failed exchange handed over a payload");
  if (!one_answer_exactly(answer)) return 0;
  const Outcome split_up = exchange(answer, split);
  if (split_up.code != whole.code || split_up.payload != whole.payload ||
      split_up.connections != whole.connections) {
    fuzz::report_fault("the answer read otherwise when split",
                       std::to_string(static_cast<int>(whole.code)) + " whole, " +
                           std::to_string(static_cast<int>(split_up.code)) + " split at " +
                           std::to_string(split));
  }
  return 0;
}
