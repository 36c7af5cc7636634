#pragma once
// The client library's debug log: trace and log levels, the log file with its size limit and ".old"
// generation, the performance entries, the allocation log, and the masking of every secret.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/errors.h"

namespace tolvix {

/// Shown instead of the characters of a password or an Authorization value.
inline constexpr char kSecretMask[] = "********";

/// The log file used when no name was given.
inline constexpr char kDefaultLogFileName[] = "EMClientAPIDebug.txt";

/// One client library's debug log: its trace and log levels, its file and size limit, the tick of the last
/// performance entry, and the error number of the last failed socket call for the error dumps.
class DebugLog {
 public:
  DebugLog() = default;
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  /// Sets the trace level and the log level; a non-null file name becomes the log file's name.
  void SetDebug(int32_t level, const char* file_name);
  /// Writes one entry (time line, empty line, message): 0, 300 when refused, 400 when the file cannot be
  /// opened. Reads "FILE_NAME", "FILE_SIZE" and "LOG_LEVEL" from the environment first.
  EMClientAPIError Write(const char* message, int32_t force);
  /// The level that decides which trace lines the library produces.
  int32_t TraceLevel() const { return trace_level_; }
  /// The level that decides whether entries are written and error dumps made ("LOG_LEVEL" overrides it).
  int32_t LogLevel();
  /// Writes message when the trace level is at least level.
  void Trace(int32_t level, const char* message);
  /// Writes intro (which ends in "->") and then, as an entry of its own, text with its secrets masked.
  void Dump(int32_t level, const char* intro, std::string_view text);
  /// Writes "(label) -- Previous = p, Current = c, Difference = d" with the millisecond ticks.
  void PerformanceCheck(const char* label);
  /// Remembers the error number of the last failed socket call for the error dumps.
  void RecordSocketError(int error_number) { last_socket_error_ = error_number; }
  int LastSocketError() const { return last_socket_error_; }

 private:
  void ReadEnvironment();

  int32_t trace_level_ = 0;
  int32_t log_level_ = 0;
  std::string file_name_;
  int32_t size_limit_ = 0;
  int64_t last_tick_ = 0;
  /// Set while one trace entry is written.
  std::atomic<bool> writer_busy_{false};
  int last_socket_error_ = 0;
};

/// Appends message and a line feed to "EMClientAPIDebug.txt" in the current directory, always.
EMClientAPIError WriteAllocationLog(const char* message);

/// The text with every password element, escaped or not, and every Authorization value masked.
std::string MaskSecrets(std::string_view text);

}  // namespace tolvix
