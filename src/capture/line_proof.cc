#include "capture/line_proof.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "language/matcher.h"
#include "session/session.h"

namespace tolvix {

namespace {

bool has(const GrammarNode& node, uint16_t flags) {
  return (node.node_flags & flags) != 0;
}

bool is_value_slot(const GrammarNode& node) {
  return has(node, NODE_VALUE);
}

/// A keyword node that scans a value of its own after its '=' (a quoted string or a number).
bool scans_own_value(const GrammarNode& node) {
  return !is_value_slot(node) && has(node, NODE_QUOTED | NODE_DECIMAL | NODE_OCTAL | NODE_HEX);
}

/// The token stands as it is typed: no quotes or parentheses around it.
bool plain_token(const MatchedNode& matched) {
  return matched.token_end - matched.token_begin == matched.token.size();
}

/// The token is the node's keyword typed in full, or the plain value of a value slot.
bool word_read_whole(const MatchedNode& matched) {
  if (!plain_token(matched)) return false;
  return is_value_slot(*matched.node) || matched.token == matched.node->text;
}

/// Where the messages of quiet matches go: nowhere anyone reads. One unbuffered stream for the whole run,
/// made at its first use, so that a match per line (a capture's proofs, a comparison's reading) costs no
/// stream and no buffer of its own.
std::FILE* discard_stream() {
  static std::FILE* const stream = [] {
    const cookie_io_functions_t discard = {
        nullptr, [](void*, const char*, size_t size) { return static_cast<ssize_t>(size); }, nullptr,
        nullptr};
    std::FILE* opened = fopencookie(nullptr, "w", discard);
    if (opened != nullptr) std::setvbuf(opened, nullptr, _IONBF, 0);
    return opened;
  }();
  return stream;
}

using Nodes = std::vector<const MatchedNode*>;

/// A keyword piece: the word's keyword typed in full, or a plain value, and nothing scanned after it.
bool proves_word(const Nodes& nodes, const LinePiece& piece) {
  if (nodes.size() != 1) return false;
  const MatchedNode& matched = *nodes.front();
  return matched.token_begin == piece.begin && matched.token_end == piece.end && word_read_whole(matched) &&
         matched.value_begin == matched.value_end;
}

/// A quoted piece: one value, opened and closed by the piece's own quotes.
bool proves_quoted(const Nodes& nodes, const LinePiece& piece) {
  if (nodes.size() != 1) return false;
  const MatchedNode& matched = *nodes.front();
  return is_value_slot(*matched.node) && matched.token_begin == piece.begin &&
         matched.token_end == piece.end && matched.token.size() + 2 == piece.end - piece.begin;
}

/// The setting's keyword, typed in full, with its '='.
bool proves_setting_keyword(const MatchedNode& matched, const LinePiece& piece) {
  return !is_value_slot(*matched.node) && has(*matched.node, NODE_EQUALS) && word_read_whole(matched) &&
         matched.token_begin == piece.begin && matched.token_end + 1 == piece.value_begin;
}

/// KEYWORD=value: the value is the keyword's own number, or the words that follow read to the piece's end
/// (CUSTOM=00000000-0000000F, a choice, a plain value).
bool proves_setting(const Nodes& nodes, const LinePiece& piece, std::string_view line) {
  if (nodes.empty() || !proves_setting_keyword(*nodes.front(), piece)) return false;
  const MatchedNode& keyword = *nodes.front();
  if (scans_own_value(*keyword.node)) {
    return nodes.size() == 1 && keyword.value_begin == piece.value_begin && keyword.value_end == piece.end;
  }
  size_t position = piece.value_begin;
  for (size_t i = 1; i < nodes.size(); ++i) {
    const MatchedNode& matched = *nodes[i];
    if (matched.token_begin != position || !word_read_whole(matched)) return false;
    position = matched.token_end;
    if (has(*matched.node, NODE_EQUALS)) {
      if (position >= line.size() || line[position] != '=') return false;
      ++position;
    }
    if (scans_own_value(*matched.node)) {
      if (matched.value_begin != position) return false;
      position = matched.value_end;
    }
  }
  return nodes.size() > 1 && position == piece.end;
}

/// KEYWORD="value": the keyword's own quoted string, or the value slot after it, is the whole value.
bool proves_quoted_setting(const Nodes& nodes, const LinePiece& piece) {
  if (nodes.empty() || !proves_setting_keyword(*nodes.front(), piece)) return false;
  const MatchedNode& keyword = *nodes.front();
  if (has(*keyword.node, NODE_QUOTED)) {
    return nodes.size() == 1 && keyword.value_begin == piece.value_begin + 1 &&
           keyword.value_end + 1 == piece.end;
  }
  if (nodes.size() != 2) return false;
  const MatchedNode& value = *nodes[1];
  return is_value_slot(*value.node) && value.token_begin == piece.value_begin &&
         value.token_end == piece.end && value.token.size() + 2 == piece.end - piece.value_begin;
}

bool proves_piece(const Nodes& nodes, const LinePiece& piece, std::string_view line) {
  switch (piece.form) {
    case LinePiece::Form::Word:
      return proves_word(nodes, piece);
    case LinePiece::Form::Quoted:
      return proves_quoted(nodes, piece);
    case LinePiece::Form::Setting:
      return proves_setting(nodes, piece, line);
    case LinePiece::Form::QuotedSetting:
      return proves_quoted_setting(nodes, piece);
  }
  return false;
}

}  // namespace

QuietMatch match_quietly(const GrammarNode* language, const std::string& line,
                         std::vector<MatchedNode>& matched) {
  // A session of its own: the callbacks record into it, check as the script check does and print where
  // nobody reads; the caller's session is left as it is.
  SessionState scratch;
  scratch.program.checking_only = true;
  scratch.program.input_mode = INPUT_SCRIPT;
  if (std::FILE* discarded = discard_stream(); discarded != nullptr) {
    scratch.program.output_stream = discarded;
    scratch.program.standard_output = discarded;
  }
  scratch.command_area.request.on_overflow = [](std::string_view) {};
  CommandContext ctx;
  ctx.session = &scratch;
  ctx.cursor = line.c_str();
  ctx.remaining = static_cast<uint32_t>(line.size());
  QuietMatch result;
  result.status = match_command_noting(language, ctx, matched);
  result.chose_action = scratch.command_area.action != nullptr;
  return result;
}

LineProof LineProver::prove(std::string_view line, const std::vector<LinePiece>& pieces) const {
  const std::string text(line);
  std::vector<MatchedNode> matched;
  const QuietMatch match = match_quietly(language_, text, matched);
  const int status = match.status;

  // Each matched node belongs to the piece its token begins in; one outside every piece fails the line.
  LineProof proof;
  size_t next = 0;
  for (size_t index = 0; index < pieces.size(); ++index) {
    const LinePiece& piece = pieces[index];
    Nodes nodes;
    while (next < matched.size() && matched[next].token_begin < piece.end) {
      if (matched[next].token_begin < piece.begin) return proof;
      nodes.push_back(&matched[next++]);
    }
    const bool last_node_here = !nodes.empty() && nodes.back() == &matched.back();
    // A recorder that refuses its value (a name too long, a number out of range) fails its own piece.
    if (!proves_piece(nodes, piece, text) || (status == MATCH_CALLBACK_FAILED && last_node_here)) {
      proof.failing_piece = index;
      return proof;
    }
  }
  proof.proved = status == MATCH_OK && next == matched.size() && match.chose_action;
  return proof;
}

bool LineProver::carries_name(std::string_view verb, std::string_view kind, std::string_view name) const {
  std::FILE* discarded = discard_stream();
  CaptureLineWriter writer(nullptr, discarded != nullptr ? discarded : stderr);
  if (!writer.begin_line(verb) || !writer.append_keyword(kind) || !writer.append_quoted(name)) return false;
  return prove(writer.line(), writer.pieces()).proved;
}

}  // namespace tolvix
