#pragma once
// The second renderer of what LS, SHOW, FIND and LOCATE show: the objects as result values for the
// program's JSON output, their properties named as the text display names them and valued exactly as the
// server gave them (no folding, padding or dots).

#include <string_view>

#include "requests/answer_reader.h"
#include "session/command_result.h"
#include "xml/xnode.h"

namespace tolvix {

/// The properties print_tokens shows of `token` and its `next` chain: each field a text member; a list
/// hanging below a field a member named by its heading's label ("Member" without one), holding its
/// members in order; a labelled member a member of its label; an unlabelled one's fields merged in.
/// `list_label` goes in and comes out changed, as print_tokens takes and leaves it.
ResultValue token_properties(const AnswerToken* token, ListLabel& list_label);

/// The children of a bridge answer's element as properties: a leaf a text member, an element with
/// children a member holding its own.
ResultValue node_properties(const xnode& node);

/// The name a bridge answer's "object" element gives itself: its "objectname" child's text, or empty.
std::string_view bridge_object_name(const xnode& object);

/// An object of the JSON output: {"name": ..., "properties": ...}, without properties when none are given.
ResultValue named_object(std::string_view name, const ResultValue* properties);

/// The "objects" list of a command's result, begun when there is none yet.
ResultValue& result_objects(ResultValue& result);

}  // namespace tolvix
