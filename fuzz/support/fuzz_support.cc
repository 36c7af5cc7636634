/*
 * Gives the fuzz targets a private working directory, shared null streams, input splitting and a
 * way to stop on a fault. One directory serves the whole process: each ScratchDirectory enters it,
 * and on destruction empties it and goes back. Failures of the helpers themselves also end in
 * report_fault(), so callers need no error handling.
 */
#include "support/fuzz_support.h"

#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzz {
namespace {

/// The scratch directory of this process, made at the first input and removed at the end.
std::string scratch_directory;

void remove_scratch_directory() {
  // With an error code the removal reports failure without throwing, which an exit handler must
  // not do.
  std::error_code error;
  std::filesystem::remove_all(scratch_directory, error);
}

std::FILE* open_or_fail(const char* name, const char* mode) {
  std::FILE* stream = std::fopen(name, mode);
  if (stream == nullptr) report_fault("cannot open", name);
  return stream;
}

}  // namespace

void report_fault(std::string_view what, std::string_view detail) {
  // The views need not end in a NUL, so their lengths are passed along.
  std::fprintf(stderr, "\n==fuzz== %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  __sanitizer_print_stack_trace();
  // Abort skips the exit handlers, so the scratch directory is not removed after a fault.
  std::abort();
}

ScratchDirectory::ScratchDirectory() {
  if (scratch_directory.empty()) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "tolvix-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) report_fault("cannot make a scratch directory", pattern);
    scratch_directory = pattern;
    std::atexit(remove_scratch_directory);
  }
  std::error_code error;
  previous_ = std::filesystem::current_path(error).string();
  if (error || chdir(scratch_directory.c_str()) != 0) {
    report_fault("cannot enter the scratch directory", scratch_directory);
  }
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code error;
  // Must come before the chdir back, since "." is the directory being emptied.
  for (const auto& entry : std::filesystem::directory_iterator(".", error))
    std::filesystem::remove_all(entry.path(), error);
  if (chdir(previous_.c_str()) != 0) report_fault("cannot return to", previous_);
}

void write_file(const std::string& name, std::string_view bytes) {
  std::FILE* file = open_or_fail(name.c_str(), "wb");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so the file is closed even after a short write; it also reveals errors in
  // flushing buffered bytes.
  if (std::fclose(file) != 0 || !written) report_fault("cannot write", name);
}

std::FILE* discarding_stream() {
  static std::FILE* const stream = open_or_fail("/dev/null", "w");
  return stream;
}

std::FILE* empty_input_stream() {
  static std::FILE* const stream = open_or_fail("/dev/null", "r");
  // Clears the end-of-file mark left by an earlier reader of this shared stream.
  std::clearerr(stream);
  return stream;
}

std::string confined(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Turns "/etc/x" into "_etc_x"; the length stays the same.
    if (c == '/') c = '_';
  }
  return result;
}

std::vector<std::string> split_lines(std::string_view bytes, size_t most) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= bytes.size() && lines.size() < most) {
    // The explicit length 2 keeps the NUL in the set of separators. "a\n" yields "a" and an empty
    // line, and empty input yields one empty line.
    size_t end = bytes.find_first_of(std::string_view("\n\0", 2), start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool could_fill_request_area(std::string_view bytes) {
  // Each value element takes at most about 70 characters of the 29999, and a request's own lines about
  // 1000, so up to 300 values per command always fit.
  constexpr size_t kMostValuesPerLine = 300;
  size_t values = 0;
  for (char c : bytes) {
    if (c == '\n' || c == '\0') {
      // Lines end where split_lines() ends them, so the count is per command; the 301st '=' on one
      // line rejects the input.
      values = 0;
    } else if (c == '=' && ++values > kMostValuesPerLine) {
      return true;
    }
  }
  return false;
}

}  // namespace fuzz
