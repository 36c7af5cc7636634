#pragma once
// The matcher: walks one command line through the grammar tables.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/grammar_node.h"

namespace tolvix {

/// Matches the line at ctx.cursor (ctx.remaining characters) from `root`, calling callbacks as nodes match.
int match_command(const GrammarNode* root, CommandContext& ctx);

/// What a partial line asks for at its end, as match_command would walk it up to its last, unfinished word.
struct PartialLine {
  enum class Expects {
    /// Nothing can be added: the line fails before its end, asks for help, or is a complete command.
    kNothing,
    /// A node of `table`: a keyword, a choice or a value slot.
    kNode,
    /// The '=' after `node`.
    kEquals,
    /// The number or the quoted string of `node`, after its '='.
    kValue,
  };
  Expects expects = Expects::kNothing;
  const GrammarNode* table = nullptr;
  const GrammarNode* node = nullptr;
  /// Where the unfinished word begins (its opening quote or parenthesis included); the line's length when the
  /// line ends before a new word.
  size_t word_start = 0;
};

/// Walks `line` from `root` as match_command does, but runs no callback and prints nothing, and stops at the
/// word that the end of the line leaves unfinished: a plain token up to the end, or an opened quote or
/// parenthesis not yet closed.
PartialLine walk_partial_line(const GrammarNode* root, std::string_view line);

/// The mask that stands for a password wherever a command line is shown or stored.
inline constexpr std::string_view kPasswordMask = "********";

/// Where the line holds a password: (offset, length) of every token the matcher would bind to the SELECT
/// MANAGER password slot, quotes and parentheses included, in line order. Runs no callback and prints
/// nothing, so the driver may call it on any line, also one that does not match, before echoing or storing
/// it.
std::vector<std::pair<size_t, size_t>> password_spans(const GrammarNode* root, std::string_view line);

/// The line with every span of password_spans replaced by kPasswordMask.
std::string mask_passwords(const GrammarNode* root, std::string_view line);

}  // namespace tolvix
