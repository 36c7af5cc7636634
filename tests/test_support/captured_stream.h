#pragma once
// C streams for tests that run the program's code in process: one whose text the test reads back (in
// memory, or in a temporary file that also holds what a forked child wrote), and one the program reads a
// fixed standard input from.

#include <stdio.h>
#include <unistd.h>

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

/// A temporary file as a C stream. The program writes to it and the test reads it back; unlike a memory
/// stream it also holds what a forked child wrote before it ended, as in death tests. Given text, it is a
/// standard input the program reads from the start.
class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {}
  ~CapturedFile() {
    if (file_) std::fclose(file_);
  }
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;

  std::FILE* get() const { return file_; }
  /// Everything written so far.
  std::string text() { return read_from(0); }
  /// What was written since the last call.
  std::string take() {
    std::string fresh = read_from(taken_);
    taken_ += fresh.size();
    return fresh;
  }
  /// Empties the file; what is written next is all there is.
  void restart() {
    std::fflush(file_);
    if (ftruncate(fileno(file_), 0) == 0) std::rewind(file_);
    taken_ = 0;
  }
  /// Makes `text` the whole of the file, to be read from its start.
  void give(const std::string& text) {
    restart();
    std::fputs(text.c_str(), file_);
    std::rewind(file_);
  }

 private:
  // Reads by offset, so the stream's own position (where the program writes next) stays where it is.
  std::string read_from(size_t offset) {
    std::fflush(file_);
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t count =
          pread(fileno(file_), buffer, sizeof buffer, static_cast<off_t>(offset + text.size()));
      if (count <= 0) break;
      text.append(buffer, static_cast<size_t>(count));
    }
    return text;
  }

  std::FILE* file_;
  size_t taken_ = 0;
};

}  // namespace test_support
