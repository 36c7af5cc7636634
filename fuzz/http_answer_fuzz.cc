// The HTTP answer reader over arbitrary bytes from the server: the bytes arrive in pieces as the exchange
// receives them, the framing decides after each piece whether the answer is whole (skipping interim
// answers, putting a chunked body together), too large, or no HTTP answer at all, an answer without a length
// or chunks ends where the server closes, and a whole answer is judged, unwrapped and classified for retry.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/api_operations.h"
#include "client/emclientapi.h"
#include "client/errors.h"
#include "client/http_answer.h"
#include "client/sstring.h"
#include "client/transport.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

/// Piece sizes the bytes are cut into, in turn: single bytes and short reads split the header lines and
/// the empty line, the largest is the most one receive hands over.
constexpr std::array<size_t, 5> kPieceSizes = {1, 7, 64, 3, 5120};

void check_framing(std::string_view bytes) {
  const std::optional<size_t> body = AnswerBodyStart(bytes);
  if (body && *body > bytes.size()) fuzz::report_fault("the body starts past the bytes");
  AnswerContentLength(body ? bytes.substr(0, *body) : bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view sent(reinterpret_cast<const char*>(data), size);
  // raw keeps every byte (a chunked body put together in it); text only the pieces up to a NUL byte, as the
  // exchange keeps them.
  std::string raw;
  std::string text;
  AnswerFraming framing;
  AnswerProgress progress = AnswerProgress::kIncomplete;
  for (size_t at = 0, turn = 0; at < sent.size() && progress == AnswerProgress::kIncomplete; ++turn) {
    const std::string piece(sent.substr(at, kPieceSizes[turn % kPieceSizes.size()]));
    at += piece.size();
    raw += piece;
    if (!framing.Chunked()) text.append(piece.c_str());
    check_framing(raw);
    const size_t before = raw.size();
    progress = framing.Follow(raw);
    if (raw.size() > before) fuzz::report_fault("the framing made the answer longer");
  }
  if (progress == AnswerProgress::kInvalid || progress == AnswerProgress::kTooLarge) return 0;
  // An answer that never completed is taken as it stands only when the server closes an answer without a
  // length or chunks.
  if (progress != AnswerProgress::kComplete && !framing.EndsAtClose()) return 0;
  if (framing.Start() > raw.size()) fuzz::report_fault("the answer starts past the bytes");
  raw.erase(0, framing.Start());
  // A chunked answer is put together in raw and ends at its first NUL.
  if (framing.Chunked()) {
    text.assign(raw.c_str());
  } else {
    text.erase(0, std::min(framing.Start(), text.size()));
  }

  if (JudgeAnswer(raw) != EMClientAPIError::EMCLIENTAPI_SUCCESS) return 0;
  SMessage payload;
  if (UnwrapPayload(SString(text.c_str()), payload) != EMClientAPIError::EMCLIENTAPI_SUCCESS) return 0;
  if (payload.Text() == nullptr) fuzz::report_fault("an unwrapped payload without text");
  ClassifyRetryStatus(payload.Text(), 0);
  ClassifyRetryStatus(payload.Text(), 1);
  EMClientAPITNGCheckRetryStatus(payload.Text());
  StatusDescription(payload.Text());
  return 0;
}
