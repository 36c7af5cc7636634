#include "client/debug_log.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "base/owned_file.h"

extern char** environ;

namespace tolvix {

namespace {

constexpr int32_t kDefaultSizeLimit = 5000000;
constexpr int32_t kSmallestSizeLimit = 500;
constexpr size_t kPerformanceEntryLimit = 2048;

/// The value of an environment variable whose name matches without regard to case.
std::optional<std::string> EnvironmentValue(const char* name) {
  size_t name_length = std::char_traits<char>::length(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // A full match of the name's length guarantees the next index is still inside the entry. The
    // '=' test rejects longer names: "LOG_LEVEL2=1" agrees on nine characters but has '2' there.
    if (strncasecmp(*entry, name, name_length) == 0 && (*entry)[name_length] == '=') {
      return std::string(*entry + name_length + 1);
    }
  }
  return std::nullopt;
}

std::string TimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  char text[64];
  // The C library's fixed 24-character form, with its own line feed.
  if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local) == 0) return {};
  return text;
}

// The steady clock keeps differences from turning negative when the system time is set back.
int64_t TickMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/// Keeps the writer flag set while one trace entry is written.
class WriterTurn {
 public:
  explicit WriterTurn(std::atomic<bool>& busy) : busy_(busy) {
    // exchange returns the former value, so true means another writer holds the flag. A thread
    // that already has a turn would wait here forever, so code running under a turn must not call
    // Trace.
    while (busy_.exchange(true))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~WriterTurn() { busy_ = false; }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

 private:
  std::atomic<bool>& busy_;
};

/// Replaces every text between start and the next of the end characters (or the end of the text) by the mask.
void MaskUntilAny(std::string& text, std::string_view start, const char* end_characters) {
  size_t from = 0;
  while ((from = text.find(start, from)) != std::string::npos) {
    size_t value = from + start.size();
    size_t stop = text.find_first_of(end_characters, value);
    if (stop == std::string::npos) stop = text.size();
    // With "Authorization: Basic abc" at the start, value is 21 and stop is 24: three characters
    // become eight asterisks, which also hides the length. An empty value stays empty.
    if (stop > value) text.replace(value, stop - value, kSecretMask);
    from = value;
  }
}

/// Replaces every text between start and end (or to the end of the text) by the mask.
void MaskBetween(std::string& text, std::string_view start, std::string_view end) {
  size_t from = 0;
  while ((from = text.find(start, from)) != std::string::npos) {
    size_t value = from + start.size();
    size_t stop = text.find(end, value);
    // Text cut off before its closing tag is masked to the end rather than left readable.
    if (stop == std::string::npos) stop = text.size();
    if (stop > value) text.replace(value, stop - value, kSecretMask);
    from = value;
  }
}

}  // namespace

// A variable that is set wins over SetDebug at each write; the trace level has no variable. Text
// that is no number reads as 0, which turns unforced entries off or selects the default size.
void DebugLog::ReadEnvironment() {
  if (auto name = EnvironmentValue("FILE_NAME")) file_name_ = *name;
  if (auto size = EnvironmentValue("FILE_SIZE")) size_limit_ = std::atoi(size->c_str());
  if (auto level = EnvironmentValue("LOG_LEVEL")) log_level_ = std::atoi(level->c_str());
}

void DebugLog::SetDebug(int32_t level, const char* file_name) {
  trace_level_ = level;
  log_level_ = level;
  if (file_name != nullptr) file_name_ = file_name;
}

int32_t DebugLog::LogLevel() {
  if (auto level = EnvironmentValue("LOG_LEVEL")) log_level_ = std::atoi(level->c_str());
  return log_level_;
}

EMClientAPIError DebugLog::Write(const char* message, int32_t force) {
  ReadEnvironment();
  if (!force) {
    if (log_level_ == 0) return EMClientAPIError::EMCLIENTAPI_SUCCESS;
    if (log_level_ != 1 && log_level_ != 2) return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  }
  if (message == nullptr) return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  if (file_name_.empty()) file_name_ = kDefaultLogFileName;
  if (size_limit_ == 0) size_limit_ = kDefaultSizeLimit;
  if (size_limit_ < kSmallestSizeLimit) return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;

  // The log holds the traffic: it is its owner's to read, and a link in its place is not written through.
  OwnedFile file = OpenPrivateFile(file_name_.c_str(), true);
  if (!file) return EMClientAPIError::EMCLIENTAPI_OPENDEBUGFILE_ERROR;
  std::string rotated = file_name_ + ".old";
  struct stat status {};
  if (fstat(fileno(file.get()), &status) == 0 && status.st_size > size_limit_) {
    // Only the previous generation is kept. Removing and renaming follow no link either.
    file.reset();
    std::remove(rotated.c_str());
    std::rename(file_name_.c_str(), rotated.c_str());
    file = OpenPrivateFile(file_name_.c_str(), true);
    if (!file) return EMClientAPIError::EMCLIENTAPI_OPENDEBUGFILE_ERROR;
  }
  std::string time_text = TimeText();
  if (time_text.empty()) {
    std::fprintf(file.get(), "Time Null\n%s\n", message);
  } else {
    std::fprintf(file.get(), "%s\n%s\n", time_text.c_str(), message);
  }
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

void DebugLog::Trace(int32_t level, const char* message) {
  // Passing this test is not enough, as Write then applies the log level: LOG_LEVEL=0 silences a
  // trace level of 2.
  if (trace_level_ < level) return;
  WriterTurn turn(writer_busy_);
  Write(message, 0);
}

void DebugLog::Dump(int32_t level, const char* intro, std::string_view text) {
  // Tested here as well to spare copying and masking a long text that would not be written.
  if (trace_level_ < level) return;
  Trace(level, intro);
  Trace(level, MaskSecrets(text).c_str());
}

void DebugLog::PerformanceCheck(const char* label) {
  int64_t now = TickMilliseconds();
  // The first call reports a difference of 0; ticks of 1000 and then 1250 report 250.
  if (last_tick_ == 0) last_tick_ = now;
  char entry[kPerformanceEntryLimit];
  std::snprintf(entry, sizeof entry, "(%20s) -- Previous = %d, Current = %d, Difference = %d",
                label ? label : "Performance check", static_cast<int>(last_tick_), static_cast<int>(now),
                static_cast<int>(now - last_tick_));
  last_tick_ = now;
  WriterTurn turn(writer_busy_);
  Write(entry, 0);
}

EMClientAPIError WriteAllocationLog(const char* message) {
  if (message == nullptr) return EMClientAPIError::EMCLIENTAPI_INVALIDPARAMETER_ERROR;
  OwnedFile file = OpenPrivateFile(kDefaultLogFileName, true);
  if (!file) return EMClientAPIError::EMCLIENTAPI_OPENDEBUGFILE_ERROR;
  std::fprintf(file.get(), "%s\n", message);
  return EMClientAPIError::EMCLIENTAPI_SUCCESS;
}

std::string MaskSecrets(std::string_view text) {
  std::string masked(text);
  // Matching is case-sensitive, so each spelling needs its own call, as does the escaped form
  // found when XML is carried as text inside XML.
  MaskBetween(masked, "<userpassword>", "</userpassword>");
  MaskBetween(masked, "<UserPassword xsd:type=\"string\">", "</UserPassword>");
  MaskBetween(masked, "&lt;userpassword&gt;", "&lt;/userpassword&gt;");
  MaskBetween(masked, "&lt;UserPassword xsd:type=\"string\"&gt;", "&lt;/UserPassword&gt;");
  MaskUntilAny(masked, "Authorization: Basic ", "\r\n");
  return masked;
}

}  // namespace tolvix
