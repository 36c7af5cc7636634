#pragma once
// The answer token list, the two answer readers that build it, and the failure check on it.
//
// Shape of a list: the caller's empty root token; plain fields follow it through `next`; a list of
// objects is a chain of structural element tokens through `child` (root.child is the first element,
// its child the second), and each element's fields follow it through `next`. A failure report of a
// version 4.00 bridge answer is a structural token whose `next` is the field "NotSuccessMsg" and whose
// `child` is a structural token whose `next` is the field "statuscode".

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

/// Releases a token and everything below it without recursing along `next` or `child`.
void release_tokens(std::unique_ptr<AnswerToken> token);

/// Reads an object-interface or version 3.2 bridge answer into the list below `root`; reads and
/// writes the command's list label. 0, or 1 after a message on `out` (the tokens read so far stay).
int parse_soap_answer(std::FILE* out, std::optional<std::string>& list_label, std::string_view answer,
                      AnswerToken& root);

/// Reads a version 4.00 bridge answer into the list below `root`. 0, or 1 without a message when the
/// answer is not readable or has no Body or NsaServerOperationResponse.
int convert_bridge_answer(std::string_view answer, AnswerToken& root);

/// The token named `name` at or below `token`: the last match in document order (a token, then what
/// hangs below it through `child`, then its `next` chain). Null when there is none.
const AnswerToken* find_token(const AnswerToken* token, std::string_view name);
AnswerToken* find_token(AnswerToken* token, std::string_view name);

/// Prints the failure report of the answer tokens on `out`, if any: 0 when there is none, else 1;
/// with `tolerate`, a failure with status code "600054" is printed and still gives 0.
int evaluate_status(std::FILE* out, const AnswerToken* tokens, bool tolerate);

}  // namespace tolvix
