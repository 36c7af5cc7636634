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

/// One node a live walk matched, and where its token and its value stand in the line (offsets from the
/// line's start).
struct MatchedNode {
  const GrammarNode* node = nullptr;
  /// The stretch the token took, its quotes or parentheses included, and the token's text without them.
  size_t token_begin = 0;
  size_t token_end = 0;
  std::string_view token;
  /// The value a keyword node scanned after its '=' (a quoted string without its quotes, a number): where
  /// it stands; an empty stretch when the node scanned none (a value slot's value is its token).
  size_t value_begin = 0;
  size_t value_end = 0;
};

/// match_command, noting in `matched` every node it matched, in line order, before the node's callback
/// runs: what a line means to the matcher, word by word.
int match_command_noting(const GrammarNode* root, CommandContext& ctx, std::vector<MatchedNode>& matched);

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

/// Where the matcher finds a password in the line: (offset, length) of every token it would bind to the
/// SELECT MANAGER password slot, quotes and parentheses included, in line order, and the rest of the line
/// where it stops at that slot. A byte-order mark at the start is passed over, as the driver passes over
/// it. Runs no callback and prints nothing.
std::vector<std::pair<size_t, size_t>> matched_password_spans(const GrammarNode* root, std::string_view line);

/// Where the words of the line show a password, however far the matcher reads it: the value after a word
/// that abbreviates PASSWORD and is followed by '=', when the word has at least the letters "PAS" (no other
/// keyword starts with them) or the line's first two words abbreviate SELECT and MANAGER. Every blank and
/// control character parts words, and a byte-order mark at the start is no word. A quoted or parenthesised
/// value is taken whole, an unclosed one to the end of the line, a plain one up to the next blank or control
/// character; a bare '?' asks for help and is no value.
std::vector<std::pair<size_t, size_t>> worded_password_spans(std::string_view line);

/// Where the line holds a password, as the matcher or the words of the line show it: the stretches of both,
/// joined where they meet or overlap, in line order. The driver calls it on any line, also one that does
/// not match, before it echoes or stores it.
std::vector<std::pair<size_t, size_t>> password_spans(const GrammarNode* root, std::string_view line);

/// The line with every span of password_spans replaced by kPasswordMask: the one form in which a command
/// line is shown or stored.
std::string mask_passwords(const GrammarNode* root, std::string_view line);

}  // namespace tolvix
