#pragma once
// tolvix --output json: standard output carries one JSON object per command, written whole and flushed
// when the command ends, and nothing else. What a command prints is held back while it runs and read
// back into its object: the last error, the warnings and every other line; its results come from the
// command area. Texts that are not valid UTF-8 are taken as Latin-1 and named in the "latin1" list by
// their member paths: members joined by '.', list items as [N], a name that is not a plain word as
// ["name"] (objects[0].properties.Comment, text[2], objects[1].properties["Port-A"][0]).

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace tolvix {

/// The text a command printed, sorted out.
struct CommandMessages {
  /// The last "Error: " message without that word, its continuation lines joined by "\n".
  std::optional<std::string> error;
  /// Every "Warning: " text, in order.
  std::vector<std::string> warnings;
  /// Every other line that is neither blank nor a caret line, in order; earlier errors among them.
  std::vector<std::string> lines;
};

/// Sorts what a command printed into its last error, its warnings and its other lines.
CommandMessages read_messages(std::string_view printed);

/// Where the caret stands in the first caret line (blanks and one '^') that `printed` holds, counted from
/// that line's start; none without such a line.
std::optional<size_t> caret_position(std::string_view printed);

/// The path of member `name` of the value at `parent` ("" for the object itself).
std::string member_path(std::string_view parent, std::string_view name);

/// One line of JSON Lines: `object` as a JSON object ending in a line feed, every text in it made valid
/// UTF-8 by the byte rule, and a "latin1" member listing the paths of the texts taken as Latin-1.
std::string json_line(const ResultValue& object);

/// The run's writer of command objects.
class JsonLines {
 public:
  /// Objects go to `out`; `messages` is the output stream between commands (standard error).
  JsonLines(std::FILE* out, std::FILE* messages);
  ~JsonLines();
  JsonLines(const JsonLines&) = delete;
  JsonLines& operator=(const JsonLines&) = delete;

  std::FILE* messages() const { return messages_; }

  /// Starts the object of the command `shown` (the line as its echo shows it): from now on the session's
  /// output stream is the command's capture.
  void begin_command(RunSettings& program, std::string shown);
  /// Ends the command begun last and writes its object: `ok` as ON_ERROR judges it, `help` when what it
  /// printed is syntax help.
  void end_command(SessionState& session, bool ok, bool help);
  /// Writes the objects of every command under way, innermost first, with "fatal": true, and points the
  /// output stream at the messages, where the fatal message goes.
  void end_fatally(SessionState& session);

  /// The lines that follow come from script `file`, until leave_script.
  void enter_script(std::string file);
  void leave_script();
  /// The script being run has read its next physical line.
  void count_script_line();

  /// Writes one object on its own line and flushes it.
  void write(const ResultValue& object);

 private:
  struct OpenCommand;
  void finish(OpenCommand& command, SessionState& session, bool ok, bool help, bool fatal, bool innermost);

  std::FILE* out_;
  std::FILE* messages_;
  std::vector<std::unique_ptr<OpenCommand>> open_;
  struct ScriptPlace {
    std::string file;
    size_t line = 0;
  };
  std::vector<ScriptPlace> scripts_;
};

}  // namespace tolvix
