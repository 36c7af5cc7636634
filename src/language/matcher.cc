#include "language/matcher.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "language/command_characters.h"
#include "language/syntax_help.h"

namespace tolvix {

namespace {

using namespace command_characters;

constexpr char kComma = ',';

/// The keywords by which the words of a line show a password, wherever the matcher stops.
constexpr const char* kPasswordKeyword = "PASSWORD";
constexpr const char* kSelectKeyword = "SELECT";
constexpr const char* kManagerKeyword = "MANAGER";
/// No keyword of the grammar but PASSWORD starts with its first three letters ("PAS"), so so long an
/// abbreviation names it in any command.
constexpr size_t kUnmistakablePasswordLength = 3;

using Span = std::pair<size_t, size_t>;

/// A token of the line: its text without the quotes or parentheses around it, and the stretch of the line it
/// took with them. Tokens point into the line; they are never copied.
struct Token {
  const char* text = nullptr;
  uint32_t length = 0;
  const char* span_begin = nullptr;
  const char* span_end = nullptr;
  /// Set when no token was found because the line ended inside its quotes or parentheses.
  bool unclosed = false;

  bool asks_help() const { return text[0] == kHelpRequest; }
  std::string_view view() const { return {text, length}; }
};

bool has(const GrammarNode& node, uint16_t flags) {
  return (node.node_flags & flags) != 0;
}

bool is_last(const GrammarNode& node) {
  return has(node, NODE_LAST);
}

bool is_password_slot(const GrammarNode& node) {
  return has(node, NODE_VALUE) && has(node, NODE_PASSWORD);
}

/// True when a token scanned at this table could be bound to the password slot: the slot is the table's value
/// node (nodes after a value node are never looked at).
bool table_takes_password(const GrammarNode* table) {
  for (const GrammarNode* node = table;; ++node) {
    if (!has(*node, NODE_NO_MATCH | NODE_DISABLED) && has(*node, NODE_VALUE)) return is_password_slot(*node);
    if (is_last(*node)) return false;
  }
}

const char* line_end(const CommandContext& ctx) {
  return ctx.cursor + ctx.remaining;
}

void advance(CommandContext& ctx, uint32_t count) {
  ctx.cursor += count;
  ctx.remaining -= count;
}

void move_to(CommandContext& ctx, const char* position) {
  const char* const end = line_end(ctx);
  ctx.cursor = position;
  ctx.remaining = static_cast<uint32_t>(end - position);
}

void skip_blanks(CommandContext& ctx) {
  while (ctx.remaining > 0 && *ctx.cursor == kBlank)
    advance(ctx, 1);
}

bool all_printable(const CommandContext& ctx) {
  return std::all_of(ctx.cursor, line_end(ctx), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= kFirstPrintable && code <= kLastPrintable;
  });
}

/// The next token; MATCH_NO_TOKEN, with the cursor where it was, when only blanks are left, or when a quoted
/// or parenthesised token is empty or not closed before the end of the line.
int scan_token(CommandContext& ctx, Token& token) {
  const char* const start = ctx.cursor;
  token.unclosed = false;
  skip_blanks(ctx);
  if (ctx.remaining == 0) {
    move_to(ctx, start);
    return MATCH_NO_TOKEN;
  }
  token.span_begin = ctx.cursor;
  const char first = *ctx.cursor;
  if (first != kQuote && first != kOpenParenthesis) {
    // The first character always belongs to a plain token, even a '=' or a closer.
    const char* end = ctx.cursor + 1;
    while (end < line_end(ctx) && *end != kBlank && *end != kEquals)
      ++end;
    token.text = ctx.cursor;
    token.length = static_cast<uint32_t>(end - ctx.cursor);
    token.span_end = end;
    move_to(ctx, end);
    return MATCH_OK;
  }
  advance(ctx, 1);
  skip_blanks(ctx);
  const char* const inside = ctx.cursor;
  int depth = 1;
  for (const char* p = inside; p < line_end(ctx); ++p) {
    // Closers are tested first, so a double quote always closes, even one meant to open.
    if (*p == kQuote || *p == kCloseParenthesis) {
      --depth;
    } else if (*p == kOpenParenthesis) {
      ++depth;
    }
    if (depth > 0) continue;
    if (p == inside) {
      // An empty pair is no token; its stretch is noted all the same, for a reader that passes over it.
      token.span_end = p + 1;
      move_to(ctx, start);
      return MATCH_NO_TOKEN;
    }
    token.text = inside;
    token.length = static_cast<uint32_t>(p - inside);
    token.span_end = p + 1;
    move_to(ctx, p + 1);
    return MATCH_OK;
  }
  token.unclosed = true;
  move_to(ctx, start);
  return MATCH_NO_TOKEN;
}

enum class KeywordFit { kNone, kPrefix, kWhole };

/// How the token compares with the keyword, both taken in upper case.
KeywordFit keyword_fit(std::string_view token, const char* keyword) {
  if (keyword == nullptr) return KeywordFit::kNone;
  size_t i = 0;
  for (; i < token.size(); ++i) {
    if (keyword[i] == '\0') return KeywordFit::kNone;
    const auto typed = static_cast<unsigned char>(token[i]);
    const auto wanted = static_cast<unsigned char>(keyword[i]);
    if (std::toupper(typed) != std::toupper(wanted)) return KeywordFit::kNone;
  }
  return keyword[i] == '\0' ? KeywordFit::kWhole : KeywordFit::kPrefix;
}

/// The node of the table that the token names. A keyword typed in full wins at once; otherwise one
/// unambiguous abbreviation wins, and a value slot takes what no keyword before it claimed.
int match_keyword(const GrammarNode* table, const Token& token, CommandContext& ctx,
                  const GrammarNode*& match) {
  const GrammarNode* candidate = nullptr;
  bool ambiguous = false;
  for (const GrammarNode* node = table;; ++node) {
    if (!has(*node, NODE_NO_MATCH | NODE_DISABLED)) {
      if (has(*node, NODE_VALUE)) {
        if (ambiguous) return MATCH_AMBIGUOUS;
        if (candidate == nullptr) {
          ctx.value_length = token.length;
          ctx.value_text = token.text;
          candidate = node;
        }
        match = candidate;
        return MATCH_OK;
      }
      switch (keyword_fit(token.view(), node->text)) {
        case KeywordFit::kWhole:
          match = node;
          return MATCH_OK;
        case KeywordFit::kPrefix:
          // A keyword typed in full later in the table still wins, so the ambiguity is only reported at the
          // end.
          if (candidate != nullptr) {
            ambiguous = true;
          } else if (!has(*node, NODE_EXACT)) {
            candidate = node;
          }
          break;
        case KeywordFit::kNone:
          break;
      }
    }
    if (is_last(*node)) break;
  }
  if (ambiguous) return MATCH_AMBIGUOUS;
  if (candidate == nullptr) {
    move_to(ctx, token.text);
    return MATCH_SYNTAX_ERROR;
  }
  match = candidate;
  return MATCH_OK;
}

/// The base of the node's number kind, hexadecimal tested first; 0 when the node takes no number.
uint32_t number_base(const GrammarNode& node) {
  if (has(node, NODE_HEX)) return 16;
  if (has(node, NODE_OCTAL)) return 8;
  if (has(node, NODE_DECIMAL)) return 10;
  return 0;
}

uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  return std::numeric_limits<uint32_t>::max();
}

/// Digits of the base only, no sign or prefix, and a value that fits in 32 bits unsigned.
bool parse_number(std::string_view digits, uint32_t base, uint32_t& value) {
  if (digits.empty()) return false;
  uint64_t total = 0;
  for (const char c : digits) {
    const uint32_t digit = digit_value(c);
    if (digit >= base) return false;
    total = total * base + digit;
    if (total > std::numeric_limits<uint32_t>::max()) return false;
  }
  value = static_cast<uint32_t>(total);
  return true;
}

bool is_list_separator(char c) {
  return c == kComma || c == kBlank;
}

/// Elements split at runs of commas and blanks; on a fault the cursor stands at the offending element.
int parse_list(const Token& value, uint32_t base, CommandContext& ctx) {
  const char* p = value.text;
  const char* const end = value.text + value.length;
  uint32_t count = 0;
  while (p < end && is_list_separator(*p))
    ++p;
  if (p == end) {
    move_to(ctx, value.text);
    return MATCH_SYNTAX_ERROR;
  }
  while (p < end) {
    const char* const element = p;
    while (p < end && !is_list_separator(*p))
      ++p;
    if (count == kMaxListValues ||
        !parse_number({element, static_cast<size_t>(p - element)}, base, ctx.list_values[count])) {
      move_to(ctx, element);
      return MATCH_SYNTAX_ERROR;
    }
    ctx.number = ctx.list_values[count++];
    while (p < end && is_list_separator(*p))
      ++p;
  }
  ctx.list_count = count;
  return MATCH_OK;
}

/// One walk of a line through the grammar. A live walk runs the callbacks and answers '?' on the session's
/// output; a dry walk does neither and only notes where the line holds a password, or where a partial line
/// stops, so that the very same matching decides what the session stores, what an echo of the line must
/// hide and what completion offers.
class LineWalk {
 public:
  /// A live walk when `passwords` and `partial` are none; it notes its nodes in `matched` when given.
  LineWalk(CommandContext& ctx, std::vector<Span>* passwords, PartialLine* partial = nullptr,
           std::vector<MatchedNode>* matched = nullptr)
      : ctx_(ctx), passwords_(passwords), partial_(partial), matched_(matched) {}

  int run(const GrammarNode* root);

 private:
  using Expects = PartialLine::Expects;

  bool live() const { return passwords_ == nullptr && partial_ == nullptr; }
  /// The password walk reads on past a stray character: such a line is refused, but it is echoed all the
  /// same.
  bool checks_characters() const { return passwords_ == nullptr; }

  int equals_step(const GrammarNode& node);
  bool value_follows();
  int report_missing_value(const GrammarNode& node);
  int scan_value(const GrammarNode& node, const Token& matched);
  int scan_quoted(const GrammarNode& node);
  int scan_number(const GrammarNode& node, const Token& matched, uint32_t base);

  void note_password(const char* begin, const char* end);
  void note_matched(const GrammarNode& node, const Token& token);
  void note_unbound_token(const GrammarNode* table, const Token& token);
  void note_unscanned_rest(const GrammarNode* table);

  bool stops_at(const Token& token) const;
  void stop_at(Expects expects, const GrammarNode* table, const GrammarNode* node, const char* word);
  void stop_after_failed_scan(Expects expects, const GrammarNode* table, const GrammarNode* node,
                              const Token& token);

  CommandContext& ctx_;
  std::vector<Span>* passwords_;
  PartialLine* partial_;
  std::vector<MatchedNode>* matched_;
  /// Where the value the last keyword node scanned stands; null when it scanned none.
  const char* value_begin_ = nullptr;
  const char* value_end_ = nullptr;
};

int LineWalk::run(const GrammarNode* root) {
  ctx_.line_start = ctx_.cursor;
  if (ctx_.remaining == 0) {
    // An empty line is refused, but it is where completion offers the commands.
    stop_at(Expects::kNode, root, nullptr, ctx_.cursor);
    return MATCH_SYNTAX_ERROR;
  }
  if (checks_characters() && !all_printable(ctx_)) return MATCH_SYNTAX_ERROR;
  const GrammarNode* table = root;
  Token token;
  if (scan_token(ctx_, token) != MATCH_OK) {
    note_unscanned_rest(table);
    stop_after_failed_scan(Expects::kNode, table, nullptr, token);
    return MATCH_INCOMPLETE;
  }
  for (;;) {
    if (token.asks_help()) {
      note_unbound_token(table, token);
      return live() ? print_option_list(table, ctx_) : MATCH_HELP_SHOWN;
    }
    if (stops_at(token)) {
      stop_at(Expects::kNode, table, nullptr, token.span_begin);
      return MATCH_INCOMPLETE;
    }
    const GrammarNode* node = nullptr;
    if (const int status = match_keyword(table, token, ctx_, node); status != MATCH_OK) return status;
    if (is_password_slot(*node)) note_password(token.span_begin, token.span_end);
    if (const int status = equals_step(*node); status != MATCH_OK) {
      if (status == MATCH_SYNTAX_ERROR && node->children != nullptr) note_unscanned_rest(node->children);
      return status;
    }
    if (live() && has(*node, NODE_NEEDS_VALUE) && !value_follows()) return report_missing_value(*node);
    if (const int status = scan_value(*node, token); status != MATCH_OK) return status;
    note_matched(*node, token);
    if (live() && node->callback != nullptr) {
      if (const int result = node->callback(ctx_); result != 0) return result;
    }
    if (node->children == nullptr) break;
    table = node->children;
    if (scan_token(ctx_, token) != MATCH_OK) {
      // Every command may end after any matched node; whether that is enough is for its action to say.
      note_unscanned_rest(table);
      stop_after_failed_scan(Expects::kNode, table, nullptr, token);
      return MATCH_OK;
    }
  }
  skip_blanks(ctx_);
  if (ctx_.remaining == 0) return MATCH_OK;
  if (*ctx_.cursor == kHelpRequest) return live() ? print_no_more_help(ctx_) : MATCH_HELP_SHOWN;
  return MATCH_SYNTAX_ERROR;
}

int LineWalk::equals_step(const GrammarNode& node) {
  skip_blanks(ctx_);
  if (!has(node, NODE_EQUALS)) return MATCH_OK;
  if (ctx_.remaining == 0) {
    stop_at(Expects::kEquals, nullptr, &node, ctx_.cursor);
    return MATCH_INCOMPLETE;
  }
  if (*ctx_.cursor == kEquals) {
    advance(ctx_, 1);
    return MATCH_OK;
  }
  if (*ctx_.cursor == kHelpRequest) return live() ? print_equals_help(node, ctx_) : MATCH_HELP_SHOWN;
  return MATCH_SYNTAX_ERROR;
}

/// A token stands after the '=': the value, or a '?' that asks for help with it.
bool LineWalk::value_follows() {
  const char* const cursor = ctx_.cursor;
  const uint32_t remaining = ctx_.remaining;
  Token value;
  const bool found = scan_token(ctx_, value) == MATCH_OK;
  ctx_.cursor = cursor;
  ctx_.remaining = remaining;
  return found;
}

int LineWalk::report_missing_value(const GrammarNode& node) {
  std::fprintf(ctx_.out(), "\nError: %s requires a value", node.text);
  return MATCH_CALLBACK_FAILED;
}

int LineWalk::scan_value(const GrammarNode& node, const Token& matched) {
  value_begin_ = nullptr;
  value_end_ = nullptr;
  if (has(node, NODE_QUOTED)) return scan_quoted(node);
  if (const uint32_t base = number_base(node); base != 0) return scan_number(node, matched, base);
  return MATCH_OK;
}

int LineWalk::scan_quoted(const GrammarNode& node) {
  const char* const start = ctx_.cursor;
  skip_blanks(ctx_);
  if (ctx_.remaining > 0 && *ctx_.cursor == kQuote) {
    // There is no escape: the string ends at the next double quote.
    const char* const inside = ctx_.cursor + 1;
    const char* const close = std::find(inside, line_end(ctx_), kQuote);
    if (close != line_end(ctx_) && close != inside) {
      ctx_.value_text = inside;
      ctx_.value_length = static_cast<uint32_t>(close - inside);
      value_begin_ = inside;
      value_end_ = close;
      move_to(ctx_, close + 1);
      return MATCH_OK;
    }
    if (close == line_end(ctx_)) stop_at(Expects::kValue, nullptr, &node, ctx_.cursor);
  } else if (ctx_.remaining > 0 && *ctx_.cursor == kHelpRequest) {
    return live() ? print_value_help(node, ctx_) : MATCH_HELP_SHOWN;
  } else if (ctx_.remaining == 0) {
    stop_at(Expects::kValue, nullptr, &node, ctx_.cursor);
  }
  move_to(ctx_, start);
  return MATCH_SYNTAX_ERROR;
}

int LineWalk::scan_number(const GrammarNode& node, const Token& matched, uint32_t base) {
  Token value = matched;
  if (!has(node, NODE_VALUE) && scan_token(ctx_, value) != MATCH_OK) {
    stop_after_failed_scan(Expects::kValue, nullptr, &node, value);
    return MATCH_INCOMPLETE;
  }
  if (value.asks_help()) return live() ? print_value_help(node, ctx_) : MATCH_HELP_SHOWN;
  // The value of a value slot is the token that matched it, where a partial walk has already stopped.
  if (stops_at(value)) {
    stop_at(Expects::kValue, nullptr, &node, value.span_begin);
    return MATCH_INCOMPLETE;
  }
  if (!has(node, NODE_VALUE)) {
    value_begin_ = value.text;
    value_end_ = value.text + value.length;
  }
  if (has(node, NODE_LIST)) return parse_list(value, base, ctx_);
  if (!parse_number(value.view(), base, ctx_.number)) {
    move_to(ctx_, value.text);
    return MATCH_SYNTAX_ERROR;
  }
  return MATCH_OK;
}

void LineWalk::note_matched(const GrammarNode& node, const Token& token) {
  if (matched_ == nullptr) return;
  MatchedNode noted;
  noted.node = &node;
  noted.token_begin = static_cast<size_t>(token.span_begin - ctx_.line_start);
  noted.token_end = static_cast<size_t>(token.span_end - ctx_.line_start);
  noted.token = token.view();
  if (value_begin_ != nullptr) {
    noted.value_begin = static_cast<size_t>(value_begin_ - ctx_.line_start);
    noted.value_end = static_cast<size_t>(value_end_ - ctx_.line_start);
  }
  matched_->push_back(noted);
}

void LineWalk::note_password(const char* begin, const char* end) {
  if (passwords_ == nullptr) return;
  passwords_->emplace_back(static_cast<size_t>(begin - ctx_.line_start), static_cast<size_t>(end - begin));
}

// A token typed where the password goes but not taken as one (it asks for help) is hidden all the same,
// unless it is the bare '?'; it is most likely the password.
void LineWalk::note_unbound_token(const GrammarNode* table, const Token& token) {
  if (passwords_ == nullptr || token.length == 1 || !table_takes_password(table)) return;
  note_password(token.span_begin, token.span_end);
}

// When the walk stops where the password goes (an unclosed quote or parenthesis, a missing '='), the rest of
// the line is hidden: the password is in it.
void LineWalk::note_unscanned_rest(const GrammarNode* table) {
  if (passwords_ == nullptr || !table_takes_password(table)) return;
  const char* begin = ctx_.cursor;
  const char* const end = line_end(ctx_);
  while (begin < end && *begin == kBlank)
    ++begin;
  if (begin < end) note_password(begin, end);
}

// A partial walk stops at a plain token that runs to the end of the line: the word is still being typed. A
// quoted or parenthesised token is finished by its closer.
bool LineWalk::stops_at(const Token& token) const {
  return partial_ != nullptr && token.span_begin == token.text && token.span_end == line_end(ctx_);
}

void LineWalk::stop_at(Expects expects, const GrammarNode* table, const GrammarNode* node, const char* word) {
  if (partial_ == nullptr) return;
  partial_->expects = expects;
  partial_->table = table;
  partial_->node = node;
  partial_->word_start = static_cast<size_t>(word - ctx_.line_start);
}

// No token: the line ends in blanks, where a new word begins, or inside an opened quote or parenthesis,
// which is the word. An empty pair of quotes or parentheses is no word at all.
void LineWalk::stop_after_failed_scan(Expects expects, const GrammarNode* table, const GrammarNode* node,
                                      const Token& token) {
  if (partial_ == nullptr) return;
  if (token.unclosed) {
    stop_at(expects, table, node, token.span_begin);
    return;
  }
  const char* rest = ctx_.cursor;
  while (rest < line_end(ctx_) && *rest == kBlank)
    ++rest;
  if (rest == line_end(ctx_)) stop_at(expects, table, node, rest);
}

/// A context whose cursor stands at the start of `line`, for a walk that runs no callback.
CommandContext context_over(std::string_view line) {
  CommandContext ctx;
  ctx.cursor = line.data();
  ctx.line_start = ctx.cursor;
  ctx.remaining = static_cast<uint32_t>(std::min<size_t>(line.size(), std::numeric_limits<uint32_t>::max()));
  return ctx;
}

bool abbreviates(std::string_view word, const char* keyword) {
  return !word.empty() && keyword_fit(word, keyword) != KeywordFit::kNone;
}

/// Notes the value after a password keyword's '=' and moves past it. A quoted or parenthesised value is
/// taken whole, an unclosed one to the end of the line; a plain one runs to the next blank, '=' included,
/// since a password may hold one. A bare '?' asks for help and is no value; an empty pair holds nothing.
/// Returns where the value noted begins, or nullptr when none was.
const char* skip_worded_value(CommandContext& words, std::vector<Span>& spans) {
  skip_blanks(words);
  if (words.remaining == 0) return nullptr;
  const char* const begin = words.cursor;
  const char* const end = line_end(words);
  if (*begin == kHelpRequest && (words.remaining == 1 || begin[1] == kBlank)) return nullptr;
  Token token;
  const char* stop = end;
  if (scan_token(words, token) == MATCH_OK) {
    stop = token.span_begin == token.text ? std::find(begin, end, kBlank) : token.span_end;
  } else if (!token.unclosed) {
    move_to(words, token.span_end);
    return nullptr;
  }
  spans.emplace_back(static_cast<size_t>(begin - words.line_start), static_cast<size_t>(stop - begin));
  move_to(words, stop);
  return begin;
}

}  // namespace

int match_command(const GrammarNode* root, CommandContext& ctx) {
  return LineWalk(ctx, nullptr).run(root);
}

int match_command_noting(const GrammarNode* root, CommandContext& ctx, std::vector<MatchedNode>& matched) {
  return LineWalk(ctx, nullptr, nullptr, &matched).run(root);
}

std::vector<std::pair<size_t, size_t>> matched_password_spans(const GrammarNode* root,
                                                              std::string_view line) {
  // The driver runs a line without its byte-order mark; the walk reads it as the driver runs it.
  const size_t mark = byte_order_mark_length(line);
  std::vector<Span> spans;
  CommandContext dry = context_over(line.substr(mark));
  LineWalk(dry, &spans).run(root);
  for (Span& span : spans)
    span.first += mark;
  return spans;
}

std::vector<std::pair<size_t, size_t>> worded_password_spans(std::string_view line) {
  // Every blank and control character parts two words, and a byte-order mark is none of the line: the words
  // are read in a copy where each of them is a blank, so that their offsets stay those of the line.
  std::string parted(line);
  std::replace_if(
      parted.begin(), parted.end(),
      [](char c) {
        return static_cast<unsigned char>(c) < kFirstPrintable || static_cast<unsigned char>(c) == kDelete;
      },
      kBlank);
  parted.replace(0, byte_order_mark_length(line), byte_order_mark_length(line), kBlank);
  std::vector<Span> spans;
  CommandContext words = context_over(parted);
  size_t word_count = 0;
  bool select_first = false;
  bool select_manager = false;
  // A value is read once more as a word: it may be a PASSWORD word with a value of its own, parted from its
  // '=' by a control character ("P= PAS<TAB>=secret"); it counts as no word of its own.
  bool value_again = false;
  for (;;) {
    skip_blanks(words);
    if (words.remaining == 0) break;
    if (*words.cursor == kEquals) {
      advance(words, 1);
      continue;
    }
    Token token;
    const bool scanned = scan_token(words, token) == MATCH_OK;
    // An unclosed quote or parenthesis takes the rest of the line; an empty pair is a word of no text.
    if (!scanned && token.unclosed) break;
    const bool counted = !value_again;
    value_again = false;
    if (counted) ++word_count;
    if (!scanned) {
      move_to(words, token.span_end);
      continue;
    }
    // A keyword may be quoted, as the matcher reads it.
    if (counted && word_count == 1) select_first = abbreviates(token.view(), kSelectKeyword);
    if (counted && word_count == 2)
      select_manager = select_first && abbreviates(token.view(), kManagerKeyword);
    if (!abbreviates(token.view(), kPasswordKeyword)) continue;
    if (token.length < kUnmistakablePasswordLength && !select_manager) continue;
    skip_blanks(words);
    if (words.remaining > 0 && *words.cursor == kEquals) {
      advance(words, 1);
      if (const char* value = skip_worded_value(words, spans)) {
        move_to(words, value);
        value_again = true;
      }
    }
  }
  return spans;
}

std::vector<std::pair<size_t, size_t>> password_spans(const GrammarNode* root, std::string_view line) {
  std::vector<Span> found = matched_password_spans(root, line);
  const std::vector<Span> worded = worded_password_spans(line);
  found.insert(found.end(), worded.begin(), worded.end());
  std::sort(found.begin(), found.end());
  std::vector<Span> joined;
  for (const auto& [offset, length] : found) {
    if (!joined.empty() && offset <= joined.back().first + joined.back().second) {
      Span& last = joined.back();
      last.second = std::max(last.first + last.second, offset + length) - last.first;
    } else {
      joined.emplace_back(offset, length);
    }
  }
  return joined;
}

PartialLine walk_partial_line(const GrammarNode* root, std::string_view line) {
  PartialLine partial;
  CommandContext dry = context_over(line);
  LineWalk(dry, nullptr, &partial).run(root);
  return partial;
}

std::string mask_passwords(const GrammarNode* root, std::string_view line) {
  std::string masked;
  size_t copied = 0;
  for (const auto& [offset, length] : password_spans(root, line)) {
    masked.append(line.substr(copied, offset - copied));
    masked.append(kPasswordMask);
    copied = offset + length;
  }
  masked.append(line.substr(copied));
  return masked;
}

}  // namespace tolvix
