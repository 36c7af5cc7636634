#pragma once
// What the fuzz targets share: a scratch directory for the files a target's commands write, streams that
// swallow output or read nothing, a session wired to a fake management server, and the checks that a
// command left the session as the driver promises.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/drovex_session.h"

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

/// A session as the program starts one, with a manager and a system selected, every wait a no-op,
/// output discarded, standard input empty and a fake management server behind send_command: every request
/// gets one answer of a small fixed table, or an error code, chosen by the request's bytes and by how many
/// requests the command has sent, so that every command meets every kind of answer.
///
/// The fatal paths of the program end the process; while a line runs, such an end is reported on standard
/// error with the line and a stack trace before libFuzzer keeps the input.
class FuzzSession {
 public:
  FuzzSession();
  ~FuzzSession();
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  SessionState& state() { return state_; }
  CommandContext& context() { return context_; }

  /// Runs one line as the argument loop does, then checks what the driver promises after every command.
  void run(const std::string& line);
  /// True once EXIT or a halting failure ends the loop.
  bool loop_ended() const;

 private:
  int answer(const char* request, std::string& answer);
  void check_after_command(const std::string& line);

  SessionState state_;
  CommandContext context_;
  uint32_t requests_of_command_ = 0;
};

}  // namespace fuzz
