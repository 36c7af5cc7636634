#pragma once
// What the fuzz targets share: the report of a fault, a scratch directory for the files a target's commands
// write, streams that swallow output or read nothing, and the cutting of an input into lines.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Ends the run with a report on standard error and a stack trace, so that libFuzzer keeps the input.
[[noreturn]] void report_fault(std::string_view what, std::string_view detail = {});

/// A private directory for one input's files: entered on construction, emptied and left on destruction.
/// File names the input gives resolve inside it, and nothing it wrote is seen by the next input.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::string previous_;
};

/// Writes `bytes` to `name` in the current directory, whole.
void write_file(const std::string& name, std::string_view bytes);

/// A stream that discards what is written to it, and one at its end already.
std::FILE* discarding_stream();
std::FILE* empty_input_stream();

/// Keeps every file name an input can type inside the scratch directory: '/' becomes '_', so no absolute
/// path and no ".." step can be formed (no device such as /dev/zero, no file outside).
std::string confined(std::string_view text);

/// The input's lines: split at line feeds and NUL bytes, as the loops hand them to the driver.
std::vector<std::string> split_lines(std::string_view bytes, size_t most);

/// True when a line of the input repeats values so often that one command could fill the request area.
/// Only repeatable values (world wide names) add an element each; hundreds of them in one command end the
/// run by design ("SOAP buffer exceeded"), which is no fault for the fuzzer to report.
bool could_fill_request_area(std::string_view bytes);

}  // namespace fuzz
