#pragma once
// The one per-run context and the one session record that every grammar callback and action shares.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/debug_log.h"
#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/send_request.h"
#include "session/command_result.h"
#include "session/object_cache.h"

namespace tolvix {

struct SessionState;
struct CommandContext;
struct GrammarNode;
class JsonLines;

/// An action or a grammar callback: 0 for success, 1 after it has printed its own message.
using CommandOperation = int (*)(CommandContext&);

/// A session text: absent (the value was not given) differs from empty.
using OptionalText = std::optional<std::string>;

/// SessionFlags, kept from command to command.
enum SessionFlag : uint32_t {
  EXIT_REQUESTED = 0x01,
  DUMP_TRAFFIC = 0x02,
  HALT_ON_ERROR = 0x04,
  EXIT_ON_ERROR = 0x08,
  STOPPED_BY_ERROR = 0x10,
  REGRESSION_CAPTURE = 0x20,
  REGRESSION_TEST = 0x40,
  RETRY_INFO = 0x80,
};

/// CommandFlags, zeroed before every command.
enum CommandFlag : uint32_t {
  CMD_FULL = 0x01,
  CMD_SUCCESS = 0x02,
  CMD_FAILURE = 0x04,
  CMD_XML = 0x08,
  CMD_ON = 0x10,
};

/// Where commands come from.
enum InputMode : uint32_t {
  INPUT_NONE = 0,
  INPUT_INTERACTIVE = 1,
  INPUT_SCRIPT = 2,
  INPUT_ARGUMENTS = 3,
};

constexpr uint32_t kMaxListValues = 20;
constexpr size_t kMaxLineLength = 2048;
constexpr size_t kMaxFileNameLength = 2048;

/// The mask that stands for a password wherever a command line is shown or stored: the one the client's
/// debug log and the traffic dump show for passwords in requests.
inline constexpr std::string_view kPasswordMask = kSecretMask;

/// Program-wide options and the streams every message goes to.
struct RunSettings {
  uint32_t display_width = 80;
  uint32_t retries_minutes = 4;
  uint32_t command_delay_seconds = 10;
  bool safe_delete = true;
  InputMode input_mode = INPUT_NONE;
  /// Every message goes here: standard output, or a regression capture file while one is open.
  std::FILE* output_stream = stdout;
  /// The prompt, retry dots, TIME output and regression reports always go here.
  std::FILE* standard_output = stdout;
  /// Confirmations and "Press return to exit" read from here, whatever the input mode.
  std::FILE* standard_input = stdin;
  /// Total differences of all regression tests; -1 while none has run.
  int64_t regression_differences = -1;
  /// The reference file a REGRESSION CAPTURE writes; the output stream points at it while the capture
  /// runs. A capture still open at the end of the run is closed, and so completed, with the session.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> regression_capture_file{nullptr, std::fclose};
  /// How many FILE scripts are running, one inside the other.
  uint32_t script_depth = 0;
  /// Every blocking wait goes through here, so tests need not wait.
  SleepFunction sleep_milliseconds;
  /// The chance of the hidden picture at the prompt: the C library's unseeded rand(), so a run shows it at
  /// the same prompts every time; tests give their own.
  std::function<int()> random_number = [] { return std::rand(); };
  /// The run's one client library, made at start-up: every exchange of every command goes through it.
  ClientLink* client = nullptr;
  /// The root table the driver matches every line against; none means the command grammar.
  const GrammarNode* grammar_root = nullptr;
  /// Scripts are checked, not run (tolvix --check): lines are matched with their match-time checks, and a
  /// callback that would do more than record a value (ask, print, change the client library) does nothing.
  bool checking_only = false;
  /// With --output json, the driver's writer of one JSON object per command, where the actions' results
  /// and messages go instead of the text display; none in text mode.
  JsonLines* json_lines = nullptr;
  /// Called before a fatal stop prints its message: the JSON output writes the commands it ends.
  std::function<void()> before_fatal_stop;

  /// Whether the run writes JSON: the actions then keep their results in the command area.
  bool writes_json() const { return json_lines != nullptr; }
};

/// The part of the session that is cleared before every command.
struct CommandArea {
  /// The kinds whose names or ids the command may change: their lists are dropped before it runs.
  KindSet changed_kinds;
  /// The kinds whose names or ids the command may change on systems other than the selected one (a DR
  /// group's copies on its destination): those systems' lists of them are dropped, the selected system's
  /// kept.
  KindSet changed_elsewhere;
  uint32_t command_flags = 0;
  uint32_t staged_flags = 0;
  CommandOperation action = nullptr;
  uint32_t staged_retries = 0;
  uint32_t staged_command_delay = 0;
  uint32_t size_value = 0;
  bool staged_safe_delete = false;
  uint32_t staged_display_width = 0;
  /// The request being built: its text and its pending properties.
  RequestArea request;
  /// The list label the command's reads and displays hand on from one to the next: each takes it and gives
  /// it back changed (ListLabel). Only the actions keep it here; empty at the command's start.
  ListLabel list_label;
  OptionalText object_name;
  OptionalText new_name;
  OptionalText host_name;
  OptionalText vdisk_name;
  OptionalText destination_disk_group;
  bool add_vdisk = false;
  OptionalText folder_path;
  OptionalText destination_system;
  OptionalText disk_name;
  OptionalText source_vdisk;
  OptionalText disk_group_name;
  OptionalText capture_file_name;
  OptionalText container_name;
  OptionalText log_source_disk_group;
  OptionalText log_destination_disk_group;
  uint32_t capture_start_step = 0;
  uint32_t capture_wwn_mode = 0;
  /// What a fatal stop during the command prints before "Press return to exit": what the command leaves
  /// unfinished. Composed beforehand, since a stop for want of memory can compose nothing.
  std::string fatal_stop_note;
  /// What the command found, for the JSON output: its members, such as "objects" or "options".
  ResultValue result;
  /// The 1-based position in the shown line of the character under the last caret the command printed.
  std::optional<long long> caret_column;
};

/// The one session record of the run.
struct SessionState {
  uint32_t flags = 0;
  /// Objects read from the server's lists; kept from command to command.
  ObjectCache object_cache;
  OptionalText manager_address;
  OptionalText system_name;
  OptionalText system_id;
  OptionalText user_name;
  OptionalText password;
  std::string vexa_flags;
  CommandArea command_area;
  RunSettings program;

  /// The credentials and target that every request carries.
  RequestTarget request_target() const;
};

/// The one context handed to the matcher, every grammar callback and every action.
struct CommandContext {
  const char* line_start = nullptr;
  const char* cursor = nullptr;
  uint32_t remaining = 0;
  uint32_t number = 0;
  uint32_t list_count = 0;
  std::array<uint32_t, kMaxListValues> list_values{};
  uint32_t value_length = 0;
  const char* value_text = nullptr;
  SessionState* session = nullptr;
  /// Where the echo of the line being run shows kPasswordMask instead of what was typed: (offset, length)
  /// in the line, in line order. Empty when the line stands above its carets as it was typed.
  std::vector<std::pair<size_t, size_t>> masked_spans;
  /// Columns that stand before the prompt in the echo the carets point into: the "FILE:LINE: " of a checked
  /// script line; 0 at the prompt and in a run.
  size_t echo_indent = 0;

  /// The last value token, not copied.
  std::string_view value() const { return {value_text, value_length}; }
  SessionState& state() const { return *session; }
  CommandArea& area() const { return session->command_area; }
  PendingPropertyList& pending() const { return session->command_area.request.pending_properties; }
  std::FILE* out() const { return session->program.output_stream; }
};

/// Writes out what the program has printed, on the output stream and on standard output: before every wait
/// (an exchange, a sleep, a read of input), so that a run ended while it waits has lost none of it.
void flush_output(const RunSettings& program);

/// Whether a command shows its results as text: always in text mode, and under --output json while a
/// regression capture or test records the text it compares.
bool shows_text(const SessionState& session);
/// Where a command keeps its results for the JSON output: the command area's, or none in text mode.
ResultValue* json_result(SessionState& session);

/// "RegressionTest" during a regression run, else the selected system's name, else "NoSystemSelected".
std::string prompt_name(const SessionState& session);

/// Writes the text as it stands: a server's text may hold '%' or any other byte.
void print_text(std::FILE* out, std::string_view text);

/// Prints "%*s^": the caret under a column of the echoed command line.
void print_caret_line(std::FILE* out, int width);

/// Where the character at `offset` of the line being run stands in its echo: behind a masked password moved
/// by the difference between the mask and the password, inside one at the mask's first character.
size_t shown_offset(const CommandContext& ctx, size_t offset);

/// Prints the caret line under the character at `offset` of the line being run, as its echo behind the
/// prompt ("name> ") shows it; an offset before the line's start stands that far left of it.
void print_caret_under(const CommandContext& ctx, long long offset);

}  // namespace tolvix
