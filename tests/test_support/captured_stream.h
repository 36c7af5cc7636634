#pragma once
// C streams for tests that run the program's code in process: one whose text the test reads back, and one
// the program reads a fixed standard input from.

#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace test_support {

/// A C stream whose text the test reads back (or, given text, one the program reads from).
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  explicit CapturedStream(std::string input)
      : input_(std::move(input)), stream_(fmemopen(input_.data(), input_.size(), "r")) {}
  ~CapturedStream() {
    if (stream_) std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* get() const { return stream_; }
  /// Everything written so far.
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }
  /// What was written since the last call.
  std::string take() {
    std::fflush(stream_);
    std::string fresh(buffer_ + taken_, size_ - taken_);
    taken_ = size_;
    return fresh;
  }

 private:
  std::string input_;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  size_t taken_ = 0;
  std::FILE* stream_;
};

}  // namespace test_support
