#include "shell/script_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "requests/composer.h"
#include "shell/builtin_commands.h"
#include "shell/captured_output.h"
#include "shell/driver.h"
#include "shell/json_lines.h"

namespace tolvix {

namespace {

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

/// Where a failing line stands, for its JSON object: its script, its number, and the line as shown.
struct FailedLine {
  std::string_view file;
  std::optional<size_t> number;
  std::optional<std::string> command;
};

/// The 1-based position in the shown line of the character under the caret line that `printed` holds;
/// the caret line stands `indent` columns right of the line's start.
std::optional<long long> caret_column(std::string_view printed, size_t indent) {
  const std::optional<size_t> caret = caret_position(printed);
  if (!caret) return std::nullopt;
  return std::max(1LL, static_cast<long long>(*caret) - static_cast<long long>(indent) + 1);
}

/// The JSON object of a failing line (or of a script that does not open): where it stands, its message
/// and the column its caret points to.
void write_failed_line(JsonLines& json, const FailedLine& failed, std::string_view printed,
                       std::optional<long long> column) {
  ResultValue object;
  object.add("file", ResultValue::of_text(failed.file));
  if (failed.number) object.add("line", ResultValue::of_number(static_cast<int64_t>(*failed.number)));
  if (failed.command) object.add("command", ResultValue::of_text(*failed.command));
  const CommandMessages messages = read_messages(printed);
  std::string error = messages.error.value_or(std::string());
  // A message that is not an error (the request overflow's) is still the line's refusal.
  for (const std::string& line : messages.lines)
    error += (error.empty() ? "" : "\n") + line;
  object.add("error", ResultValue::of_text(error));
  if (column) object.add("column", ResultValue::of_number(*column));
  json.write(object);
}

class ScriptCheck {
 public:
  explicit ScriptCheck(CommandContext& ctx, PassedCommand passed = {})
      : ctx_(ctx), passed_(std::move(passed)) {}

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
  /// Told of every command line of a script named to the check that passes.
  PassedCommand passed_;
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
      if (JsonLines* json = ctx_.state().program.json_lines) {
        write_failed_line(*json, {name, number, std::nullopt}, message.text(), std::nullopt);
      } else {
        report_line(name + ":" + std::to_string(number) + ": ", message.text());
      }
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
  bool command = false;
  {
    OutputRedirect redirect(session.program, captured.stream());
    ctx_.echo_indent = prefix.size();
    failed = check_command(ctx_, line, [&](CommandContext& ctx) {
      command = true;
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
  if (failed && session.program.json_lines) {
    const std::string printed = captured.text();
    const size_t indent = prefix.size() + prompt_name(session).size() + 2;
    write_failed_line(*session.program.json_lines, {name, number, shown_command_line(session, line)}, printed,
                      caret_column(printed, indent));
  } else if (failed) {
    const std::string echo = prompt_name(session) + "> " + shown_command_line(session, line) + "\n";
    std::fputs((prefix + echo + captured.text() + "\n").c_str(), out());
  }
  if (!failed && command && depth == 1 && passed_) passed_(number, line);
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

bool check_script_commands(CommandContext& ctx, const std::string& name, const PassedCommand& passed) {
  ScriptCheck check(ctx, passed);
  CapturedOutput message;
  const OwnedFile script = open_script(message.stream(), name, 0);
  bool passed_all = false;
  if (!script && ctx.state().program.json_lines) {
    write_failed_line(*ctx.state().program.json_lines, {name, std::nullopt, std::nullopt}, message.text(),
                      std::nullopt);
  } else if (!script) {
    check.report(message.text());
  } else {
    passed_all = check.check_file(name, script.get(), 1);
  }
  std::fflush(ctx.state().program.standard_output);
  return passed_all;
}

int check_scripts(CommandContext& ctx, const std::vector<std::string>& scripts) {
  bool passed = true;
  for (const std::string& name : scripts)
    if (!check_script_commands(ctx, name, {})) passed = false;
  return passed ? 0 : 1;
}

}  // namespace tolvix
