#pragma once
// Completion at the prompt: what TAB offers at the end of a partial line, found by the matcher's own walk
// through the grammar, so that TAB, '?' and matching never disagree.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/grammar_node.h"

namespace tolvix {

/// What TAB offers for the last word of a partial line.
struct Completion {
  /// Where the word that `replacement` takes the place of begins in the line.
  size_t word_start = 0;
  /// What takes the word's place: a unique candidate with the blank or '=' that follows it, or the longest
  /// start that all candidates share. None when TAB changes nothing on the line.
  std::optional<std::string> replacement;
  /// What may stand there: keywords and choices in table order, then file names (a folder with its '/') or
  /// object names in name order.
  std::vector<std::string> candidates;
  /// The help text of the value slot due there, or the kind of the value due after an '=', such as
  /// "(decimal value)"; empty when none is due.
  std::string help;
};

/// What a source of names gives for the objects of one scope.
struct ObjectNames {
  /// The names by which the lookups find the scope's objects; none when the source has none to give (no
  /// manager or system selected).
  std::optional<std::vector<std::string>> names;
  /// The source tried to read the names and could not: TAB leaves the line as it was and shows nothing.
  bool read_failed = false;
};

/// Where completion finds the names of the existing objects that a value slot names.
class NameSource {
 public:
  virtual ~NameSource() = default;
  virtual ObjectNames names_of(const NameScope& scope) = 0;
};

/// Completion for `line`, the text before the cursor. The visible, matchable keywords of the table the line
/// has reached that begin with the unfinished word (in any case); the choices after an '='; the value
/// slot's help text; after FILE, CAPTURE and REGRESSION the names of the file system, read relative to
/// the current directory; and in a slot that names existing objects the names `names` gives for their
/// scope that begin with the word (in name order, those the line can carry there only).
Completion complete_command(const GrammarNode* root, std::string_view line, NameSource* names = nullptr);

/// The candidates in columns that fit `width`, and the help text on a line of its own; every line begins
/// with a line break. Empty when there is nothing to show.
std::string format_completion_list(const Completion& completion, size_t width);

}  // namespace tolvix
