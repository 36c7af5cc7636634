#pragma once
// The proof of a captured command line: before a line goes into a step file, the capture matches it with
// the command language as its replay and the script check will, and compares what the matcher reads, piece
// by piece, with what the capture wrote. A line the replay would read otherwise (a name cut at a ')', a
// value taken for a keyword, a rest of the line left unread) is never written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/line_writer.h"
#include "language/grammar_node.h"
#include "language/matcher.h"

namespace tolvix {

/// How a line fared: proved, or the first piece the matcher reads otherwise (none when the line as a whole
/// fails, as when its words choose no command).
struct LineProof {
  bool proved = false;
  std::optional<size_t> failing_piece;
};

/// What a quiet match of a line gave: the matcher's status, and whether the line chose a command.
struct QuietMatch {
  int status = MATCH_NO_TOKEN;
  bool chose_action = false;
};

/// Matches `line` with `language` in a session of its own that only checks (no action, no request, nothing
/// printed), noting every node matched; the nodes' tokens point into `line`.
QuietMatch match_quietly(const GrammarNode* language, const std::string& line,
                         std::vector<MatchedNode>& matched);

/// Proves lines against one command language (the grammar's root table).
class LineProver {
 public:
  explicit LineProver(const GrammarNode* language) : language_(language) {}

  /// Matches `line` in a session of its own that only checks (no action, no request, nothing printed),
  /// and proves that the matcher reads each of `pieces` whole, as its form says: a word as that keyword
  /// typed in full or as a plain value; a quoted piece as one value, its quotes the ones that open and
  /// close it; a setting as its keyword, '=' and a value that the matcher reads to the piece's end; that
  /// every recorder takes its value and the line chooses a command.
  LineProof prove(std::string_view line, const std::vector<LinePiece>& pieces) const;

  /// Proves a name where the command language takes an object's name: as `verb` `kind` "name" (ADD HOST
  /// "\Hosts\db01") with its name checks.
  bool carries_name(std::string_view verb, std::string_view kind, std::string_view name) const;

 private:
  const GrammarNode* language_;
};

}  // namespace tolvix
