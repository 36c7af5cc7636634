#pragma once
// Output held back in memory until it is known what becomes of it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolvix {

/// What was printed on a stream of its own, kept to be looked at before any of it is shown: a checked
/// line's messages, or a command's under --output json.
class CapturedOutput {
 public:
  // Where memory for the text cannot be had, a temporary file holds it.
  explicit CapturedOutput(std::FILE* fallback = stdout)
      : stream_(open_memstream(&text_, &size_)), in_memory_(stream_ != nullptr), fallback_(fallback) {
    if (!in_memory_) stream_ = std::tmpfile();
  }
  ~CapturedOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(text_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  /// The fallback stream (standard output) itself should neither memory nor a temporary file be had: the
  /// text then goes there.
  std::FILE* stream() const { return stream_ != nullptr ? stream_ : fallback_; }
  std::string text() {
    if (stream_ == nullptr) return {};
    std::fflush(stream_);
    if (in_memory_) return text_ != nullptr ? std::string(text_, size_) : std::string();
    std::string text;
    std::rewind(stream_);
    for (int c = std::fgetc(stream_); c != EOF; c = std::fgetc(stream_))
      text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
  bool in_memory_;
  std::FILE* fallback_;
};

}  // namespace tolvix
