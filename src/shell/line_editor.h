#pragma once
// Where the interactive loop reads its lines: plain standard input, or, at a terminal, an editing prompt with
// a history kept across runs and completion from the grammar.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "language/completion.h"
#include "session/session.h"

namespace tolvix {

/// The history file of the editing prompt, in the home folder.
inline constexpr const char* kHistoryFileName = ".tolvix_history";

/// One source of the prompt's lines.
class LineReader {
 public:
  virtual ~LineReader() = default;
  /// Shows the prompt ("\n", the prompt name, "> ") and reads one line the way fgets reads it into `line` of
  /// `size` characters: at most size - 1 of them, the line end included when it fits. The rest of a longer
  /// line is read and dropped, so that no part of it is taken for the next line: `line` then holds size - 1
  /// characters without a line end. False at the end of input or after a read error, errno telling which.
  virtual bool read_line(const std::string& prompt_name, char* line, size_t size) = 0;
};

/// Reads and drops what is left of the current line of `in`, its line end included.
void drop_rest_of_line(std::FILE* in);

/// True when the program's standard input and standard output are both terminals: the prompt edits lines.
bool reads_from_terminal(const RunSettings& program);
/// True when the program's standard input is a terminal: the terminal shows a line typed at the prompt as it
/// was typed, wherever standard output goes (`tolvix | tee log`).
bool typed_at_terminal(const RunSettings& program);

/// The reader of the interactive loop: the editing prompt when the program's standard input and standard
/// output are both terminals, else plain standard input. `root` is the grammar that completes the lines and
/// finds the passwords to mask in the history; `names` gives the object names it completes (none: none).
std::unique_ptr<LineReader> make_line_reader(const RunSettings& program, const GrammarNode* root,
                                             NameSource* names = nullptr);

}  // namespace tolvix
