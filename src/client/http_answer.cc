#include "client/http_answer.h"

#include <strings.h>
#include <cctype>
#include <limits>

namespace tolvix {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version";
constexpr std::string_view kRefusal = "Unauthorized";
constexpr size_t kLargestLength = std::numeric_limits<size_t>::max() / 2;

/// End of the first empty line, if one has arrived.
std::optional<size_t> EndOfEmptyLine(std::string_view bytes) {
  for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    size_t next = at + 1;
    if (next < bytes.size() && bytes[next] == '\n') return next + 1;
    if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
  }
  return std::nullopt;
}

}  // namespace

std::optional<size_t> AnswerBodyStart(std::string_view bytes) {
  std::optional<size_t> empty_line = EndOfEmptyLine(bytes);
  size_t declaration = bytes.find(kXmlDeclaration);
  // A server that starts its XML without the empty line must not keep us waiting for one.
  if (declaration != std::string_view::npos && (!empty_line || declaration < *empty_line)) return declaration;
  return empty_line;
}

std::optional<size_t> AnswerContentLength(std::string_view header) {
  static constexpr std::string_view kName = "content-length:";
  size_t line = 0;
  while (line < header.size()) {
    size_t line_end = header.find('\n', line);
    if (line_end == std::string_view::npos) line_end = header.size();
    std::string_view text = header.substr(line, line_end - line);
    if (text.size() >= kName.size() && strncasecmp(text.data(), kName.data(), kName.size()) == 0) {
      size_t at = kName.size();
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
      size_t digits = at;
      size_t value = 0;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // A number too large for any answer reads as the largest: such an answer ends only with the
        // connection.
        value =
            value > kLargestLength / 10 ? kLargestLength : value * 10 + static_cast<size_t>(text[at] - '0');
        ++at;
      }
      if (at > digits) return value;
    }
    line = line_end + 1;
  }
  return std::nullopt;
}

bool AnswerComplete(std::string_view bytes) {
  std::optional<size_t> body = AnswerBodyStart(bytes);
  if (!body) return false;
  std::string_view header = bytes.substr(0, *body);
  if (std::optional<size_t> length = AnswerContentLength(header)) return bytes.size() - *body >= *length;
  return bytes.size() > *body || header.find(kRefusal) != std::string_view::npos;
}

EMClientAPIError JudgeAnswer(std::string_view bytes) {
  std::optional<size_t> body = AnswerBodyStart(bytes);
  std::string_view body_text = body ? bytes.substr(*body) : std::string_view();
  if (body_text.find(kXmlDeclaration) != std::string_view::npos) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  if (bytes.find(kRefusal) != std::string_view::npos)
    return EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR;
  return EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR;
}

bool AnswerAnnouncesLength(std::string_view bytes) {
  std::optional<size_t> body = AnswerBodyStart(bytes);
  return AnswerContentLength(body ? bytes.substr(0, *body) : bytes).has_value();
}

}  // namespace tolvix
