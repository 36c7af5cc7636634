#pragma once
// The answer token list, the two answer readers that build it, and the failure check on it.
//
// Shape of a list: the caller's empty root token; plain fields follow it through `next`; a list of
// objects is a chain of structural element tokens through `child` (root.child is the first element,
// its child the second), and each element's fields follow it through `next`. A failure report of a
// version 4.00 bridge answer is a structural token whose `next` is the field "NotSuccessMsg" and whose
// `child` is a structural token whose `next` is the field "statuscode".

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/chars.h"
#include "xml/xnode.h"

namespace tolvix {

/// One node of the answer token list; it owns everything below it through `child` and `next`.
struct AnswerToken {
  std::unique_ptr<AnswerToken> child;
  std::unique_ptr<AnswerToken> next;
  /// Element name of a field token; absent for structural tokens.
  std::optional<std::string> name;
  /// Element text of a field token (may be empty); absent for structural tokens.
  std::optional<std::string> value;
  /// Heading of a category: the list label when the category was read.
  std::optional<std::string> label;
  /// Heading for the members of the array below this token: the list label when the array was read.
  std::optional<std::string> member_label;

  AnswerToken() = default;
  AnswerToken(const AnswerToken&) = delete;
  AnswerToken& operator=(const AnswerToken&) = delete;
  /// Releases the whole structure below iteratively, so a long answer cannot exhaust the stack.
  ~AnswerToken();
};

/// The heading of list members that a command's reads and displays hand on from one to the next: label
/// elements of the answers read set it, and so do the lists the display prints. Empty at a command's start.
using ListLabel = std::optional<std::string>;

/// Releases a token and everything below it without recursing along `next` or `child`.
void release_tokens(std::unique_ptr<AnswerToken> token);

/// Reads an object-interface or version 3.2 bridge answer into the list below `root`. `list_label` is the
/// command's list label as the answer finds it, and as its label elements leave it. 0, or 1 with the
/// message in `message` (the tokens read so far stay).
int parse_soap_answer(std::string_view answer, ListLabel& list_label, AnswerToken& root,
                      std::string& message);

/// Reads a version 4.00 bridge answer into the list below `root`; `response` keeps the answer's
/// NsaServerOperationResponse element, so the display formats from the same parse. 0, or 1 without a
/// message when the answer is not readable or has no Body or NsaServerOperationResponse.
int convert_bridge_answer(std::string_view answer, AnswerToken& root, NodeHandle& response);
/// The same, when only the tokens are wanted.
int convert_bridge_answer(std::string_view answer, AnswerToken& root);

/// The two orders a token list is walked in: document order (a token, then what hangs below it through
/// `child`, then its `next` chain), or a token, then its `next` chain, then its `child`.
enum class TokenOrder { ChildFirst, NextFirst };

/// Visits `root` and everything below it in `order` until `visit` returns false. The links still to
/// visit wait on a list of their own, so neither long chains nor long lists recurse.
template <typename Visit>
void walk_tokens(const AnswerToken* root, TokenOrder order, Visit&& visit) {
  std::vector<const AnswerToken*> waiting;
  if (root) waiting.push_back(root);
  while (!waiting.empty()) {
    const AnswerToken* token = waiting.back();
    waiting.pop_back();
    if (!visit(*token)) return;
    const bool child_first = order == TokenOrder::ChildFirst;
    const AnswerToken* first = child_first ? token->child.get() : token->next.get();
    const AnswerToken* second = child_first ? token->next.get() : token->child.get();
    if (second) waiting.push_back(second);
    if (first) waiting.push_back(first);
  }
}

/// True when the texts are equal but for the letter case of ASCII letters: the XML reader's comparison of
/// element names, which the token names of its answers follow.
using xml_chars::equal_ignoring_case;

/// How token names are compared with the name looked for.
enum class NameMatch { Exact, IgnoringCase };

/// The n-th token (counting from 1) named `name` at or below `root` in `order`; null when there are fewer.
const AnswerToken* nth_token(const AnswerToken* root, std::string_view name, size_t n, TokenOrder order,
                             NameMatch match);
/// The values of every token named exactly `name`, in document order (an absent value reads as empty).
std::vector<std::string> token_values(const AnswerToken* root, std::string_view name);

/// The token named `name` at or below `token`: the last match in document order. Null when there is none.
const AnswerToken* find_token(const AnswerToken* token, std::string_view name);

/// The failure report of the answer tokens, if any: 0 when there is none, else 1 with its text in
/// `message`; with `tolerate`, a failure with status code "600054" has its text said and still gives 0.
int evaluate_status(const AnswerToken* tokens, bool tolerate, std::string& message);

/// What a change answer said.
enum class ChangeOutcome {
  /// Not judged, or judged neither way: the answer held both messages or neither.
  None,
  /// "SuccessMsg".
  Success,
  /// "NotSuccessMsg": the server refused the change; its text has been printed.
  Failure,
};

/// The verdict of a change answer: exactly one of "SuccessMsg" and "NotSuccessMsg". A failure's text goes
/// into `message`; both or neither give None with their message there.
ChangeOutcome evaluate_change(const AnswerToken* tokens, std::string& message);

}  // namespace tolvix
