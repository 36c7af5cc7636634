#include "shell/script_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "requests/composer.h"
#include "shell/builtin_commands.h"
#include "shell/driver.h"

namespace tolvix {

namespace {

/// What one line's check printed, kept until it is known whether the line failed: only failing lines are
/// shown, and a '?' line's help is not.
class CapturedOutput {
 public:
  // Where memory for the text cannot be had, a temporary file holds it.
  CapturedOutput() : stream_(open_memstream(&text_, &size_)), in_memory_(stream_ != nullptr) {
    if (!in_memory_) stream_ = std::tmpfile();
  }
  ~CapturedOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(text_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  /// Standard output itself should neither memory nor a temporary file be had: the text then goes there.
  std::FILE* stream() const { return stream_ != nullptr ? stream_ : stdout; }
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
};

/// The output stream of the session, pointed elsewhere for as long as this lives.
class OutputRedirect {
 public:
  OutputRedirect(RunSettings& program, std::FILE* stream) : program_(program), kept_(program.output_stream) {
    program_.output_stream = stream;
  }
  ~OutputRedirect() { program_.output_stream = kept_; }
  OutputRedirect(const OutputRedirect&) = delete;
  OutputRedirect& operator=(const OutputRedirect&) = delete;

 private:
  RunSettings& program_;
  std::FILE* kept_;
};

/// Whether the request an action composes from the pending properties would pass the request area: they
/// are written as an object request writes them, the longer of the two forms. The ids an action adds after
/// its lookups are not known here.
bool request_would_overflow(const SessionState& session) {
  RequestArea request;
  bool overflowed = false;
  request.on_overflow = [&overflowed](std::string_view) { overflowed = true; };
  request.pending_properties = session.command_area.request.pending_properties;
  begin_object_request(request, session.request_target(), "Create", "Storage");
  write_typed_properties(request);
  end_object_request(request);
  return overflowed;
}

class ScriptCheck {
 public:
  explicit ScriptCheck(CommandContext& ctx) : ctx_(ctx) {}

  /// Checks the lines of an open script that `depth` scripts hold; false when one failed.
  bool check_file(const std::string& name, std::FILE* script, unsigned depth);
  /// A message of no line (a script that does not open), on a line of its own.
  void report(std::string_view message);

 private:
  bool check_lines(const std::string& name, std::FILE* script, unsigned depth);
  bool check_line(const std::string& name, size_t number, const char* line, unsigned depth);
  void report_line(const std::string& prefix, std::string_view message);

  /// True when `script` is one of the scripts whose check is under way: following it again would go round
  /// to the nesting limit, each FILE line of the circle doubling the work on every turn.
  bool in_circle(std::FILE* script) const;

  CommandContext& ctx_;
  /// The device and file of every script whose check is under way, the outermost first.
  std::vector<std::pair<dev_t, ino_t>> open_files_;
  std::FILE* out() const { return ctx_.state().program.standard_output; }
};

bool ScriptCheck::in_circle(std::FILE* script) const {
  struct stat status {};
  if (fstat(fileno(script), &status) != 0) return false;
  return std::find(open_files_.begin(), open_files_.end(), std::make_pair(status.st_dev, status.st_ino)) !=
         open_files_.end();
}

bool ScriptCheck::check_file(const std::string& name, std::FILE* script, unsigned depth) {
  struct stat status {};
  const bool known = fstat(fileno(script), &status) == 0;
  if (known) open_files_.emplace_back(status.st_dev, status.st_ino);
  const bool passed = check_lines(name, script, depth);
  if (known) open_files_.pop_back();
  return passed;
}

bool ScriptCheck::check_lines(const std::string& name, std::FILE* script, unsigned depth) {
  bool passed = true;
  for (size_t number = 1; !std::feof(script); ++number) {
    char buffer[kMaxLineLength + 1];
    const char* line = nullptr;
    const ScriptRead read = read_script_line(script, buffer, line);
    const int error = errno;
    if (read != ScriptRead::kLine) {
      // An over-long line is reported without its echo: none of it would run, and none of it is shown.
      CapturedOutput message;
      if (read == ScriptRead::kFailed) {
        print_input_stream_error(message.stream(), error);
      } else {
        print_line_too_long(message.stream());
      }
      report_line(name + ":" + std::to_string(number) + ": ", message.text());
      if (read == ScriptRead::kFailed) return false;
      passed = false;
      continue;
    }
    if (!check_line(name, number, line, depth)) passed = false;
  }
  return passed;
}

bool ScriptCheck::check_line(const std::string& name, size_t number, const char* line, unsigned depth) {
  SessionState& session = ctx_.state();
  const std::string prefix = name + ":" + std::to_string(number) + ": ";
  CapturedOutput captured;
  std::string followed_name;
  OwnedFile followed;
  bool failed = false;
  {
    OutputRedirect redirect(session.program, captured.stream());
    ctx_.echo_indent = prefix.size();
    failed = check_command(ctx_, line, [&](CommandContext& ctx) {
      if (request_would_overflow(ctx.state())) {
        std::fwrite(kRequestOverflowMessage.data(), 1, kRequestOverflowMessage.size(), ctx.out());
        return true;
      }
      if (ctx.area().action != run_script_file) return false;
      followed_name.assign(ctx.value());
      followed = open_script(ctx.out(), followed_name, depth);
      if (followed && in_circle(followed.get())) {
        // The run would follow the circle until the nesting limit refuses the FILE line: it fails here.
        followed.reset();
        open_script(ctx.out(), followed_name, kMaxScriptDepth);
      }
      return !followed;
    });
    ctx_.echo_indent = 0;
  }
  if (failed) {
    const std::string echo = prompt_name(session) + "> " + shown_command_line(session, line) + "\n";
    std::fputs((prefix + echo + captured.text() + "\n").c_str(), out());
  }
  if (followed && !check_file(followed_name, followed.get(), depth + 1)) failed = true;
  return !failed;
}

void ScriptCheck::report_line(const std::string& prefix, std::string_view message) {
  // A message of no echoed line stands on the prefix's line.
  if (message.starts_with('\n')) message.remove_prefix(1);
  std::fputs((prefix + std::string(message) + "\n").c_str(), out());
}

void ScriptCheck::report(std::string_view message) {
  report_line("", message);
}

}  // namespace

int check_scripts(CommandContext& ctx, const std::vector<std::string>& scripts) {
  ScriptCheck check(ctx);
  bool passed = true;
  for (const std::string& name : scripts) {
    CapturedOutput message;
    const OwnedFile script = open_script(message.stream(), name, 0);
    if (!script) {
      check.report(message.text());
      passed = false;
    } else if (!check.check_file(name, script.get(), 1)) {
      passed = false;
    }
  }
  std::fflush(ctx.state().program.standard_output);
  return passed ? 0 : 1;
}

}  // namespace tolvix
