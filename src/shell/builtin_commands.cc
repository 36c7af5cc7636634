#include "shell/builtin_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "base/owned_file.h"
#include "session/selection_checks.h"
#include "shell/driver.h"
#include "shell/json_lines.h"

namespace tolvix {

namespace {

constexpr const char* kDefaultPort = ":12301";
constexpr size_t kMaxManagerAddressLength = 2048;
constexpr size_t kMaxPauseLength = 2048;

/// Counts one script level of the session for as long as it runs.
class ScriptLevel {
 public:
  explicit ScriptLevel(RunSettings& program) : depth_(program.script_depth) { ++depth_; }
  ~ScriptLevel() { --depth_; }
  ScriptLevel(const ScriptLevel&) = delete;
  ScriptLevel& operator=(const ScriptLevel&) = delete;

 private:
  uint32_t& depth_;
};

bool only_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

int select_manager(CommandContext& ctx) {
  SessionState& session = ctx.state();
  std::FILE* out = ctx.out();
  if (!session.user_name) {
    std::fprintf(out, "\nError: Username must be specified on SELECT MANAGER");
    return 1;
  }
  if (!session.password) {
    std::fprintf(out, "\nError: Password must be specified on SELECT MANAGER");
    return 1;
  }
  const std::string typed = ctx.area().object_name.value_or(std::string());
  if (typed.size() > kMaxManagerAddressLength) {
    std::fprintf(out, "\nError: Manager address too long, limit %u characters",
                 static_cast<unsigned>(kMaxManagerAddressLength));
    return 1;
  }
  // Storage systems belong to their manager: a new manager forgets the selected system.
  session.manager_address.reset();
  session.system_name.reset();
  session.system_id.reset();
  session.manager_address = typed.find(':') == std::string::npos ? typed + kDefaultPort : typed;
  return 0;
}

int show_manager(CommandContext& ctx) {
  if (require_manager(ctx) != 0) return 1;
  SessionState& session = ctx.state();
  if (ResultValue* result = json_result(session)) {
    ResultValue& manager = result->add("manager", ResultValue::members());
    manager.add("address", ResultValue::of_text(*session.manager_address));
    if (session.user_name) manager.add("user", ResultValue::of_text(*session.user_name));
    manager.add("password_given", ResultValue::of_truth(session.password.has_value()));
  }
  if (!shows_text(session)) return 0;
  std::FILE* out = ctx.out();
  std::fprintf(out, "\nManager IP address %s", session.manager_address->c_str());
  if (session.user_name) {
    std::fprintf(out, "\nUsername: %s, %spassword specified", session.user_name->c_str(),
                 session.password ? "" : "no ");
  } else {
    std::fprintf(out, "\nNo username or password specified");
  }
  return 0;
}

int stage_options(CommandContext& ctx) {
  const SessionState& session = ctx.state();
  CommandArea& area = ctx.area();
  area.staged_flags = session.flags;
  area.staged_display_width = session.program.display_width;
  area.staged_retries = session.program.retries_minutes;
  area.staged_command_delay = session.program.command_delay_seconds;
  area.staged_safe_delete = session.program.safe_delete;
  return 0;
}

int apply_options(CommandContext& ctx) {
  SessionState& session = ctx.state();
  const CommandArea& area = ctx.area();
  session.flags = area.staged_flags;
  session.program.display_width = area.staged_display_width;
  session.program.retries_minutes = area.staged_retries;
  session.program.command_delay_seconds = area.staged_command_delay;
  session.program.safe_delete = area.staged_safe_delete;
  return 0;
}

int show_options(CommandContext& ctx) {
  SessionState& session = ctx.state();
  const RunSettings& program = session.program;
  const char* on_error = !(session.flags & HALT_ON_ERROR)  ? "CONTINUE"
                         : (session.flags & EXIT_ON_ERROR) ? "EXIT_ON_ERROR"
                                                           : "HALT_ON_ERROR";
  if (ResultValue* result = json_result(session)) {
    // A NO form is the value 0, or false.
    ResultValue& options = result->add("options", ResultValue::members());
    options.add("COMMAND_DELAY", ResultValue::of_number(program.command_delay_seconds));
    options.add("DISPLAY_WIDTH", ResultValue::of_number(program.display_width));
    options.add("ON_ERROR", ResultValue::of_text(on_error));
    options.add("RETRIES", ResultValue::of_number(program.retries_minutes));
    options.add("SAFE_DELETE", ResultValue::of_truth(program.safe_delete));
  }
  if (!shows_text(session)) return 0;
  std::FILE* out = ctx.out();
  std::fprintf(out, "\nOptions:");
  if (program.command_delay_seconds != 0) {
    std::fprintf(out, "\n    %s = %u (seconds)", "COMMAND_DELAY", program.command_delay_seconds);
  } else {
    std::fprintf(out, "\n    %s", "NOCOMMAND_DELAY");
  }
  std::fprintf(out, "\n    %s = %u", "DISPLAY_WIDTH", program.display_width);
  std::fprintf(out, "\n    %s = %s", "ON_ERROR", on_error);
  if (program.retries_minutes != 0) {
    std::fprintf(out, "\n    %s = %u (minutes)", "RETRIES", program.retries_minutes);
  } else {
    std::fprintf(out, "\n    %s", "NORETRIES");
  }
  std::fprintf(out, "\n    %s", program.safe_delete ? "SAFE_DELETE" : "NOSAFE_DELETE");
  return 0;
}

OwnedFile open_script(std::FILE* out, std::string_view name, unsigned depth) {
  if (name.size() > kMaxFileNameLength) {
    std::fprintf(out, "\nError: Filename too long, limit %u characters",
                 static_cast<unsigned>(kMaxFileNameLength));
    return nullptr;
  }
  if (depth >= kMaxScriptDepth) {
    std::fprintf(out, "\nError: Script files nested too deeply, limit %u levels", kMaxScriptDepth);
    return nullptr;
  }
  const std::string path(name);
  errno = 0;
  OwnedFile script(std::fopen(path.c_str(), "r"));
  if (!script) std::fprintf(out, "\nError: Open of %s failed, %s", path.c_str(), std::strerror(errno));
  return script;
}

namespace {

/// True when `script` is the file a running REGRESSION CAPTURE writes to.
bool is_regression_capture_file(const RunSettings& program, std::FILE* script) {
  std::FILE* capture = program.regression_capture_file.get();
  struct stat script_status {};
  struct stat capture_status {};
  return capture != nullptr && fstat(fileno(script), &script_status) == 0 &&
         fstat(fileno(capture), &capture_status) == 0 && script_status.st_dev == capture_status.st_dev &&
         script_status.st_ino == capture_status.st_ino;
}

}  // namespace

int run_script_file(CommandContext& ctx) {
  SessionState& session = ctx.state();
  // A script that is refused or cannot be opened fails the FILE command: a mistyped name in a job that
  // halts on errors must stop it, not pass for a script run.
  OwnedFile script = open_script(ctx.out(), ctx.value(), session.program.script_depth);
  if (!script) return 1;
  if (is_regression_capture_file(session.program, script.get())) {
    // Each line it ran would write more lines for it to run: the script would never end.
    std::fprintf(ctx.out(), "\nError: %.*s is the regression capture file being written",
                 static_cast<int>(ctx.value().size()), ctx.value().data());
    return 1;
  }
  ScriptLevel level(session.program);
  const ScriptRunLists run_lists(session.object_cache);
  const InputMode input_mode = session.program.input_mode;
  session.program.input_mode = INPUT_SCRIPT;
  if (session.program.json_lines) session.program.json_lines->enter_script(std::string(ctx.value()));
  run_script_loop(ctx, script.get());
  if (session.program.json_lines) session.program.json_lines->leave_script();
  session.program.input_mode = input_mode;
  return 0;
}

int pause_command(CommandContext& ctx) {
  std::FILE* out = ctx.out();
  const std::string_view text = ctx.value();
  if (text.size() > kMaxPauseLength) {
    std::fprintf(out, "\nError: Pause time in seconds is too large.");
    return 0;
  }
  if (!only_digits(text)) {
    std::fprintf(out, "\nError: Pause time in seconds is non-numeric value.");
    return 0;
  }
  // A pause whose milliseconds do not fit the sleeper is as much too large as an over-long value.
  uint64_t milliseconds = 0;
  for (char digit : text) {
    milliseconds = milliseconds * 10 + static_cast<uint64_t>(digit - '0') * kMillisecondsPerSecond;
    if (milliseconds > UINT32_MAX) {
      std::fprintf(out, "\nError: Pause time in seconds is too large.");
      return 0;
    }
  }
  if (ctx.state().program.sleep_milliseconds) {
    ctx.state().program.sleep_milliseconds(static_cast<uint32_t>(milliseconds));
  }
  return 0;
}

int exit_command(CommandContext& ctx) {
  ctx.state().flags |= EXIT_REQUESTED;
  return 0;
}

int show_time(CommandContext& ctx) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The fixed 24-character form, for example "Wed Jan 02 02:03:55 1980".
  char text[32] = {};
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
  // Under --output json the time is the command's result, not a message beside it.
  const RunSettings& program = ctx.state().program;
  std::fprintf(program.writes_json() ? ctx.out() : program.standard_output, "\n%s", text);
  return 0;
}

}  // namespace tolvix
