#pragma once
// Framing of the server's HTTP answer, over the bytes received so far: where the header ends, how long
// the body is, when the answer is complete, and whether it carries XML at all.

#include <cstddef>
#include <optional>
#include <string_view>

#include "client/client_errors.h"

namespace tolvix {

/// Start of the body: after the first empty line (LF LF, CRLF CRLF or a mix), or at the XML declaration
/// when that comes first. None while neither has arrived.
std::optional<size_t> AnswerBodyStart(std::string_view bytes);

/// The number of a "Content-Length" header line (name in any case), when the header has one.
std::optional<size_t> AnswerContentLength(std::string_view header);

/// True when the bytes hold a whole answer: with a length, that many body bytes; without one, the header
/// and a first piece of body (or a header that refuses the credentials, which carries nothing more).
bool AnswerComplete(std::string_view bytes);

/// Judges a complete answer: 0 when its body holds "<?xml version", else 202 when "Unauthorized" appears
/// anywhere in it, else 1000.
EMClientAPIError JudgeAnswer(std::string_view bytes);

/// True when the bytes so far announce a length; an answer without one ends where the server closes.
bool AnswerAnnouncesLength(std::string_view bytes);

}  // namespace tolvix
