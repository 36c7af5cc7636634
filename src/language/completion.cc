#include "language/completion.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "language/command_characters.h"
#include "language/matcher.h"
#include "language/syntax_help.h"

namespace tolvix {

namespace {

using namespace command_characters;

constexpr char kHiddenFileMark = '.';
constexpr char kFolderSeparator = '/';
constexpr size_t kColumnGap = 2;

/// One thing TAB may put in place of the word.
struct Candidate {
  /// As listed: the keyword, or the file's own name with a '/' after a folder.
  std::string shown;
  /// As written into the line: the keyword, or the file's path as the word began it.
  std::string text;
  /// What follows the candidate once it is the only one: the blank or '=' after a keyword, the blank after a
  /// file or an object name, nothing after a folder (its names come next).
  std::string follower;
  /// A file or object name: written in double quotes when a plain token cannot hold it.
  bool quoted_when_needed = false;
};

/// The unfinished word as typed: an opening quote or parenthesis, then the text that candidates must begin
/// with.
struct Word {
  char opener = '\0';
  std::string_view typed;
};

bool has(const GrammarNode& node, uint16_t flags) {
  return (node.node_flags & flags) != 0;
}

/// FILE's script, CAPTURE's output and REGRESSION's reference file.
bool is_file_slot(const GrammarNode& node) {
  return has(node, NODE_VALUE) && has(node, NODE_FILE_NAME);
}

bool is_opener(char c) {
  return c == kQuote || c == kOpenParenthesis;
}

Word split_word(std::string_view word) {
  Word split;
  if (!word.empty() && is_opener(word.front())) {
    split.opener = word.front();
    word.remove_prefix(1);
    // The scanner skips the blanks after an opener; so do the candidates.
    while (!word.empty() && word.front() == kBlank)
      word.remove_prefix(1);
  }
  split.typed = word;
  return split;
}

bool begins_in_any_case(std::string_view keyword, std::string_view word) {
  if (word.size() > keyword.size()) return false;
  return std::equal(word.begin(), word.end(), keyword.begin(), [](char typed, char wanted) {
    return std::toupper(static_cast<unsigned char>(typed)) ==
           std::toupper(static_cast<unsigned char>(wanted));
  });
}

/// The keywords of the table that begin with the word, as match_keyword walks it: nodes after a value slot
/// are never reached, and never-matched, disabled, hidden and typed-in-full-only keywords are not offered.
/// Returns the table's value slot, or none.
const GrammarNode* add_keywords(const GrammarNode* table, const Word& word, std::vector<Candidate>& found) {
  for (const GrammarNode* node = table;; ++node) {
    if (!has(*node, NODE_NO_MATCH | NODE_DISABLED)) {
      if (has(*node, NODE_VALUE)) return node;
      if (word.opener == '\0' && !has(*node, NODE_HIDDEN | NODE_EXACT) && node->text != nullptr &&
          begins_in_any_case(node->text, word.typed)) {
        found.push_back({node->text, node->text, has(*node, NODE_EQUALS) ? "=" : " ", false});
      }
    }
    if (has(*node, NODE_LAST)) return nullptr;
  }
}

/// A path or name that a token can hold only between double quotes.
bool needs_quotes(std::string_view path) {
  return path.find(kBlank) != std::string_view::npos || path.find(kEquals) != std::string_view::npos ||
         (!path.empty() && is_opener(path.front()));
}

/// Whether the line can carry the path or name as one value token: printable characters only, no double quote
/// (a quote always closes a token), no parenthesis inside quotes (it would count as one), and no '?' first
/// (that asks for help).
bool can_carry(std::string_view path, char opener) {
  const bool printable = std::all_of(path.begin(), path.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= kFirstPrintable && code <= kLastPrintable;
  });
  if (!printable || path.find(kQuote) != std::string_view::npos) return false;
  if (!path.empty() && path.front() == kHelpRequest) return false;
  const bool quoted = opener != '\0' || needs_quotes(path);
  return !quoted || path.find_first_of("()") == std::string_view::npos;
}

/// True when match_keyword takes the name, typed in this table, for one of its keywords (quoted or not):
/// the keyword in full, or an abbreviation of one that may be abbreviated.
bool taken_as_keyword(const GrammarNode* table, std::string_view name) {
  for (const GrammarNode* node = table;; ++node) {
    if (!has(*node, NODE_NO_MATCH | NODE_DISABLED)) {
      if (has(*node, NODE_VALUE)) return false;
      if (node->text != nullptr && begins_in_any_case(node->text, name)) {
        if (name.size() == std::string_view(node->text).size() || !has(*node, NODE_EXACT)) return true;
      }
    }
    if (has(*node, NODE_LAST)) return false;
  }
}

/// The object names that begin with the word and that the line can carry in the slot of this table.
void add_object_names(const GrammarNode* table, const Word& word, std::vector<std::string> names,
                      std::vector<Candidate>& found) {
  std::sort(names.begin(), names.end());
  for (std::string& name : names) {
    if (!name.starts_with(word.typed) || !can_carry(name, word.opener) || taken_as_keyword(table, name))
      continue;
    found.push_back({name, name, " ", true});
  }
}

/// The names in the word's folder that begin with the rest of the word; names that begin with '.' only when
/// the word does.
void add_file_names(const Word& word, std::vector<Candidate>& found) {
  const size_t cut = word.typed.rfind(kFolderSeparator);
  const std::string folder(cut == std::string_view::npos ? std::string_view()
                                                         : word.typed.substr(0, cut + 1));
  const std::string_view name_start = word.typed.substr(folder.size());
  std::error_code error;
  std::filesystem::directory_iterator entry(folder.empty() ? std::string(1, kHiddenFileMark) : folder, error);
  std::vector<Candidate> names;
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(name_start)) continue;
    if (name.front() == kHiddenFileMark && !name_start.starts_with(kHiddenFileMark)) continue;
    const std::string path = folder + name;
    if (!can_carry(path, word.opener)) continue;
    std::error_code kind_error;
    if (entry->is_directory(kind_error)) {
      names.push_back({name + kFolderSeparator, path + kFolderSeparator, "", true});
    } else {
      names.push_back({name, path, " ", true});
    }
  }
  std::sort(names.begin(), names.end(),
            [](const Candidate& a, const Candidate& b) { return a.shown < b.shown; });
  found.insert(found.end(), names.begin(), names.end());
}

/// What the source has for a slot that names existing objects; nothing for any other slot.
ObjectNames names_for(const GrammarNode& slot, NameSource* names) {
  if (names == nullptr || slot.names.kind == kNamesNoObject) return {};
  return names->names_of(slot.names);
}

std::string shared_start(const std::vector<Candidate>& found) {
  std::string start = found.front().text;
  for (const Candidate& candidate : found) {
    const auto [differs, unused] =
        std::mismatch(start.begin(), start.end(), candidate.text.begin(), candidate.text.end());
    start.erase(differs, start.end());
  }
  return start;
}

/// The word as TAB writes it: a file name in quotes when it needs them, closed once it is complete.
std::string written(const Word& word, const std::string& text, bool quoted_when_needed, bool complete) {
  char opener = word.opener;
  if (opener == '\0' && quoted_when_needed && needs_quotes(text)) opener = kQuote;
  if (opener == '\0') return text;
  std::string result = opener + text;
  if (complete) result += opener == kQuote ? kQuote : kCloseParenthesis;
  return result;
}

std::optional<std::string> replacement(const Word& word, const std::vector<Candidate>& found) {
  if (found.empty()) return std::nullopt;
  if (found.size() == 1) {
    const Candidate& only = found.front();
    const bool complete = !only.follower.empty();
    return written(word, only.text, only.quoted_when_needed, complete) + only.follower;
  }
  const std::string start = shared_start(found);
  if (start.size() <= word.typed.size()) return std::nullopt;
  const bool names =
      std::any_of(found.begin(), found.end(), [](const Candidate& c) { return c.quoted_when_needed; });
  return written(word, start, names, false);
}

}  // namespace

Completion complete_command(const GrammarNode* root, std::string_view line, NameSource* names) {
  const PartialLine partial = walk_partial_line(root, line);
  Completion completion;
  completion.word_start = partial.word_start;
  const Word word = split_word(line.substr(std::min(partial.word_start, line.size())));
  std::vector<Candidate> found;
  // Before a word is begun where a value slot takes any name, a lone keyword is only offered, not written.
  bool any_name_fits = false;
  switch (partial.expects) {
    case PartialLine::Expects::kNothing:
      return completion;
    case PartialLine::Expects::kEquals:
      found.push_back({"=", "=", "", false});
      break;
    case PartialLine::Expects::kValue:
      completion.help = value_kind_text(*partial.node);
      break;
    case PartialLine::Expects::kNode:
      if (const GrammarNode* slot = add_keywords(partial.table, word, found);
          slot != nullptr && !has(*slot, NODE_HIDDEN)) {
        completion.help = slot->text;
        if (is_file_slot(*slot)) {
          add_file_names(word, found);
        } else if (ObjectNames known = names_for(*slot, names); known.read_failed) {
          return Completion{partial.word_start, std::nullopt, {}, {}};
        } else if (known.names) {
          add_object_names(partial.table, word, std::move(*known.names), found);
        } else {
          any_name_fits = word.typed.empty() && word.opener == '\0';
        }
      }
      break;
  }
  if (!any_name_fits) completion.replacement = replacement(word, found);
  // A new word right after a closing quote or parenthesis would run into it.
  const bool glued = word.typed.empty() && word.opener == '\0' && partial.word_start > 0 &&
                     line[partial.word_start - 1] != kBlank && line[partial.word_start - 1] != kEquals;
  if (completion.replacement && glued) completion.replacement->insert(0, 1, kBlank);
  for (Candidate& candidate : found)
    completion.candidates.push_back(std::move(candidate.shown));
  return completion;
}

std::string format_completion_list(const Completion& completion, size_t width) {
  std::string list;
  size_t widest = 0;
  for (const std::string& candidate : completion.candidates)
    widest = std::max(widest, candidate.size());
  const size_t column = widest + kColumnGap;
  const size_t per_line = std::max<size_t>(1, (width + kColumnGap) / column);
  for (size_t index = 0; index < completion.candidates.size(); ++index) {
    const std::string& candidate = completion.candidates[index];
    const bool line_ends = index % per_line == per_line - 1 || index + 1 == completion.candidates.size();
    if (index % per_line == 0) list += '\n';
    list += candidate;
    if (!line_ends) list.append(column - candidate.size(), kBlank);
  }
  if (!completion.help.empty()) list += "\n" + completion.help;
  return list;
}

}  // namespace tolvix
