#include "client/http_answer.h"

#include <strings.h>
#include <cctype>
#include <cstring>
#include <limits>

namespace tolvix {

namespace {

constexpr std::string_view kHttpStart = "HTTP/";
constexpr size_t kHttpStartChecked = 5;
constexpr std::string_view kXmlDeclaration = "<?xml version";
constexpr std::string_view kRefusal = "Unauthorized";
constexpr size_t kLargestLength = std::numeric_limits<size_t>::max() / 2;
constexpr std::string_view kHttp10 = "HTTP/1.0";
/// Interim answers come before the answer itself; 101 would switch protocols, which is never asked for.
constexpr int kFirstInterim = 100;
constexpr int kFirstFinal = 200;
constexpr int kSwitchingProtocols = 101;
/// Answers that never carry a body, whatever their header says.
constexpr int kNoContent = 204;
constexpr int kNotModified = 304;

/// End of the first empty line, if one has arrived.
std::optional<size_t> EndOfEmptyLine(std::string_view bytes) {
  for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    size_t next = at + 1;
    if (next < bytes.size() && bytes[next] == '\n') return next + 1;
    if (next + 1 < bytes.size() && bytes[next] == '\r' && bytes[next + 1] == '\n') return next + 2;
  }
  return std::nullopt;
}

/// The value of a header line named `name` (any case), its leading blanks skipped; none for another line.
std::optional<std::string_view> FieldValue(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0 ||
      line[name.size()] != ':') {
    return std::nullopt;
  }
  size_t at = name.size() + 1;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
    ++at;
  return line.substr(at);
}

/// Calls `visit` with every line of the header, without its line end, until it returns true.
template <typename Visit>
bool AnyHeaderLine(std::string_view header, Visit visit) {
  size_t line = 0;
  while (line < header.size()) {
    size_t line_end = header.find('\n', line);
    if (line_end == std::string_view::npos) line_end = header.size();
    std::string_view text = header.substr(line, line_end - line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (visit(text)) return true;
    line = line_end + 1;
  }
  return false;
}

std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

/// The size of a chunk-size line (hexadecimal, then blanks and an extension after ';' that are ignored);
/// none when the line is not one.
std::optional<size_t> ChunkSize(std::string_view line) {
  size_t at = 0;
  size_t size = 0;
  while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at]))) {
    if (size > std::numeric_limits<size_t>::max() / 16) return std::nullopt;
    const char digit = line[at];
    size = size * 16 + static_cast<size_t>(std::isdigit(static_cast<unsigned char>(digit))
                                               ? digit - '0'
                                               : std::tolower(static_cast<unsigned char>(digit)) - 'a' + 10);
    ++at;
  }
  if (at == 0) return std::nullopt;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
    ++at;
  if (at < line.size() && line[at] != ';') return std::nullopt;
  return size;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

/// Calls `visit` with every element of a comma-separated header value, blanks trimmed.
template <typename Visit>
void ForEachListElement(std::string_view value, Visit visit) {
  for (;;) {
    const size_t comma = value.find(',');
    visit(TrimmedBlanks(value.substr(0, comma)));
    if (comma == std::string_view::npos) return;
    value.remove_prefix(comma + 1);
  }
}

/// The line that starts at `from`, without its line end, and where the next one starts; none until its
/// line feed has arrived.
std::optional<std::pair<std::string_view, size_t>> LineAt(std::string_view bytes, size_t from) {
  const size_t end = bytes.find('\n', from);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = bytes.substr(from, end - from);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::make_pair(line, end + 1);
}

}  // namespace

bool AnswerStartsAsHttp(std::string_view bytes) {
  const size_t checked = std::min(bytes.size(), kHttpStartChecked);
  return bytes.substr(0, checked) == kHttpStart.substr(0, checked);
}

std::optional<size_t> AnswerBodyStart(std::string_view bytes) {
  std::optional<size_t> empty_line = EndOfEmptyLine(bytes);
  size_t declaration = bytes.find(kXmlDeclaration);
  // A server that starts its XML without the empty line must not keep us waiting for one.
  if (declaration != std::string_view::npos && (!empty_line || declaration < *empty_line)) return declaration;
  return empty_line;
}

std::optional<size_t> AnswerContentLength(std::string_view header) {
  std::optional<size_t> length;
  AnyHeaderLine(header, [&length](std::string_view line) {
    const std::optional<std::string_view> value = FieldValue(line, "content-length");
    if (!value) return false;
    size_t at = 0;
    size_t number = 0;
    while (at < value->size() && std::isdigit(static_cast<unsigned char>((*value)[at]))) {
      // A number too large for any answer reads as the largest: such an answer ends only with the
      // connection.
      number = number > kLargestLength / 10 ? kLargestLength
                                            : number * 10 + static_cast<size_t>((*value)[at] - '0');
      ++at;
    }
    if (at > 0) length = number;
    return at > 0;
  });
  return length;
}

bool AnswerIsChunked(std::string_view header) {
  return AnyHeaderLine(header, [](std::string_view line) {
    const std::optional<std::string_view> value = FieldValue(line, "transfer-encoding");
    if (!value) return false;
    const size_t comma = value->rfind(',');
    const std::string_view last =
        TrimmedBlanks(comma == std::string_view::npos ? *value : value->substr(comma + 1));
    return last.size() == 7 && strncasecmp(last.data(), "chunked", 7) == 0;
  });
}

std::optional<int> AnswerStatus(std::string_view header) {
  const std::string_view line = header.substr(0, header.find('\n'));
  size_t at = line.find(' ');
  if (at == std::string_view::npos) return std::nullopt;
  while (at < line.size() && line[at] == ' ')
    ++at;
  int status = 0;
  for (size_t digit = 0; digit < 3; ++digit, ++at) {
    if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return std::nullopt;
    status = status * 10 + (line[at] - '0');
  }
  if (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) return std::nullopt;
  return status;
}

bool AnswerKeepsConnection(std::string_view header) {
  bool close = false;
  bool keep_alive = false;
  AnyHeaderLine(header, [&](std::string_view line) {
    const std::optional<std::string_view> value = FieldValue(line, "connection");
    if (value) {
      ForEachListElement(*value, [&](std::string_view option) {
        close = close || EqualsIgnoringCase(option, "close");
        keep_alive = keep_alive || EqualsIgnoringCase(option, "keep-alive");
      });
    }
    return false;
  });
  if (close) return false;
  // HTTP/1.1 keeps its connections unless told otherwise; HTTP/1.0 only when told so.
  return header.substr(0, kHttp10.size()) != kHttp10 || keep_alive;
}

EMClientAPIError JudgeAnswer(std::string_view bytes) {
  std::optional<size_t> body = AnswerBodyStart(bytes);
  std::string_view body_text = body ? bytes.substr(*body) : std::string_view();
  if (body_text.find(kXmlDeclaration) != std::string_view::npos) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
  if (bytes.find(kRefusal) != std::string_view::npos)
    return EMClientAPIError::EMCLIENTAPI_PERMISSIONDENIED_ERROR;
  return EMClientAPIError::EMCLIENTAPITNG_SOAPSERVER_RESPONSE_INVALID_ERROR;
}

AnswerProgress ChunkedBody::Follow(std::string& bytes) {
  const AnswerProgress progress = FollowChunks(bytes);
  if (progress == AnswerProgress::kIncomplete && read_ > write_) {
    // What was read and not kept (size lines, line ends) goes at once: the bytes hold the data and the
    // few bytes not read yet, however small the chunks.
    bytes.erase(write_, read_ - write_);
    read_ = write_;
  }
  return progress;
}

AnswerProgress ChunkedBody::FollowChunks(std::string& bytes) {
  for (;;) {
    switch (part_) {
      case Part::kSizeLine: {
        const auto line = LineAt(bytes, read_);
        if (!line) return AnswerProgress::kIncomplete;
        const std::optional<size_t> size = ChunkSize(line->first);
        if (!size) return AnswerProgress::kInvalid;
        if (*size > kLargestAnswer - (write_ - start_)) return AnswerProgress::kTooLarge;
        read_ = line->second;
        data_left_ = *size;
        // The chunk of size 0 is the last one; the trailer follows it.
        part_ = *size == 0 ? Part::kTrailer : Part::kData;
        break;
      }
      case Part::kData: {
        const size_t arrived = std::min(data_left_, bytes.size() - read_);
        if (write_ != read_) std::memmove(bytes.data() + write_, bytes.data() + read_, arrived);
        write_ += arrived;
        read_ += arrived;
        data_left_ -= arrived;
        if (data_left_ > 0) return AnswerProgress::kIncomplete;
        part_ = Part::kDataEnd;
        break;
      }
      case Part::kDataEnd: {
        // The data ends with a line end of its own.
        if (read_ >= bytes.size()) return AnswerProgress::kIncomplete;
        if (bytes[read_] == '\r') {
          if (read_ + 1 >= bytes.size()) return AnswerProgress::kIncomplete;
          if (bytes[read_ + 1] != '\n') return AnswerProgress::kInvalid;
          ++read_;
        } else if (bytes[read_] != '\n') {
          return AnswerProgress::kInvalid;
        }
        ++read_;
        part_ = Part::kSizeLine;
        break;
      }
      case Part::kTrailer: {
        // Trailer fields are read and dropped; an empty line ends them and the body.
        const auto line = LineAt(bytes, read_);
        if (!line) return AnswerProgress::kIncomplete;
        read_ = line->second;
        if (line->first.empty()) {
          bytes.resize(write_);
          part_ = Part::kDone;
          return AnswerProgress::kComplete;
        }
        break;
      }
      case Part::kDone:
        return AnswerProgress::kComplete;
    }
  }
}

size_t AnswerFraming::MostBytes() const {
  if (!body_) return kLargestAnswer;
  return *body_ + (length_ ? *length_ : kLargestAnswer);
}

AnswerProgress AnswerFraming::ReadHeader(std::string_view header) {
  const std::optional<int> status = AnswerStatus(header);
  const bool carries_no_body = status == kNoContent || status == kNotModified;
  chunked_ = !carries_no_body && AnswerIsChunked(header);
  if (carries_no_body) {
    length_ = 0;
  } else if (!chunked_) {
    length_ = AnswerContentLength(header);
  }
  if (length_ && *length_ > kLargestAnswer) return AnswerProgress::kTooLarge;
  refusal_ = header.find(kRefusal) != std::string_view::npos;
  // A refusal without a length is judged at its header; what may follow it is not waited for.
  const bool unframed = !chunked_ && !length_;
  ends_at_close_ = unframed && !refusal_;
  keeps_connection_ = !unframed && AnswerKeepsConnection(header);
  chunks_ = ChunkedBody(*body_);
  return AnswerProgress::kIncomplete;
}

AnswerProgress AnswerFraming::Follow(std::string& bytes) {
  while (!body_) {
    const std::string_view answer = std::string_view(bytes).substr(start_);
    if (!AnswerStartsAsHttp(answer)) return AnswerProgress::kInvalid;
    const std::optional<size_t> header_end = AnswerBodyStart(answer);
    if (!header_end)
      return bytes.size() > kLargestAnswer ? AnswerProgress::kTooLarge : AnswerProgress::kIncomplete;
    const std::string_view header = answer.substr(0, *header_end);
    const std::optional<int> status = AnswerStatus(header);
    if (status && *status >= kFirstInterim && *status < kFirstFinal) {
      if (*status == kSwitchingProtocols) return AnswerProgress::kInvalid;
      // "100 Continue" and the like: the answer itself follows.
      start_ += *header_end;
      continue;
    }
    body_ = start_ + *header_end;
    const AnswerProgress progress = ReadHeader(header);
    if (progress != AnswerProgress::kIncomplete) return progress;
  }
  if (chunked_) return chunks_.Follow(bytes);
  const size_t received = bytes.size() - *body_;
  if (length_) return received >= *length_ ? AnswerProgress::kComplete : AnswerProgress::kIncomplete;
  if (refusal_) return AnswerProgress::kComplete;
  return received > kLargestAnswer ? AnswerProgress::kTooLarge : AnswerProgress::kIncomplete;
}

}  // namespace tolvix
