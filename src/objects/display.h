#pragma once
// What LS, SHOW, FIND and LOCATE print: the lists of objects of a kind, the two-column property display
// of one object (nesting, list members, wrapping at the display width) and the objects of bridge answers.
// Every operation returns 0, or 1 after a message; a display with nothing to show still returns 0.

#include <cstddef>
#include <string_view>

#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/reply.h"
#include "xml/xnode.h"

namespace tolvix {

struct CommandContext;

/// SHOW: the kind's objects through the object interface; the named one, all in full, or their names.
int show_objects(CommandContext& ctx, ObjectKind kind);
/// LS: the kind's objects through the bridge interface; the named one, all in full, or their names.
int list_objects_display(CommandContext& ctx, ObjectKind kind);
/// FIND: the objects the pending search properties find, as the bridge interface gives them.
int find_objects_display(CommandContext& ctx, ObjectKind kind);
/// LOCATE: lists the kind, then switches the locate light of the named object.
int locate_by_name(CommandContext& ctx, ObjectKind kind);

/// One object of the storage system `system`, its properties read through the object interface, as
/// "name : value" lines.
int show_object(CommandContext& ctx, SystemId system, const CacheEntry& entry);
/// One object of the storage system `system`, its properties read through the bridge interface.
int show_object_xml(CommandContext& ctx, SystemId system, const CacheEntry& entry);

/// The property display of `token` and its `next` chain, nested `depth` levels.
void print_tokens(CommandContext& ctx, const AnswerToken* token, int depth);
/// The members of the list hanging below `token` through `child`, each under its heading.
void print_members(CommandContext& ctx, const AnswerToken* token, int depth);
/// Prints a value starting at column `indent`, folded at blanks to the display width; continuation lines
/// start at `indent` too.
void print_wrapped(CommandContext& ctx, size_t indent, std::string_view text);

/// The "object" elements of a bridge answer's NsaServerOperationResponse, as its one parse left them,
/// aligned or (XML keyword) as XML, on standard output. Nothing without a response.
void print_xml_answer(CommandContext& ctx, const NodeHandle& response);

}  // namespace tolvix
