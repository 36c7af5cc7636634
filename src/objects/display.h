#pragma once
// What LS, SHOW, FIND and LOCATE print: the lists of objects of a kind, the two-column property display
// of one object (nesting, list members, wrapping at the display width) and the objects of bridge answers.
// Each display takes where it prints and how; the composite ones print the messages of the reads they make
// and return 0, or 1 after such a message; a display with nothing to show still returns 0.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "objects/lookup.h"
#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/reply.h"
#include "session/command_result.h"
#include "session/command_values.h"
#include "xml/xnode.h"

namespace tolvix {

/// Where a display prints: the command's output stream, and standard output, where the objects of bridge
/// answers always go; and where it keeps the objects for the JSON output.
struct DisplayStreams {
  std::FILE* out;
  std::FILE* console;
  /// The command's result, which the objects shown join as its "objects"; none in text mode.
  ResultValue* result = nullptr;
  /// Whether the objects are printed as text too (always, but while the JSON output takes them alone).
  bool text = true;
};

/// SHOW: the kind's objects through the object interface; the one `name` picks, all in full, or their names.
int show_kind_objects(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                      const std::optional<std::string>& name, ListLabel list_label);
/// LS: the kind's objects through the bridge interface; the one `name` picks, all in full, or their names.
int list_kind_objects(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                      const std::optional<std::string>& name, ListLabel list_label);
/// FIND: the objects the pending search properties of `request` find, as the bridge interface gives them.
int find_and_show_objects(const ServerAccess& server, DisplayStreams streams, const DisplayOptions& display,
                          RequestArea& request, ObjectKind kind);
/// LOCATE: lists the kind, then switches the locate light of the object `name` picks on or off.
int locate_named_object(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                        const std::optional<std::string>& name, bool on, ListLabel list_label);

/// One object of the storage system `system`, its properties read through the object interface, as
/// "name : value" lines. The command's list label after the read and the display comes back in `list_label`.
int show_object(const ServerAccess& server, std::FILE* out, const DisplayOptions& display, SystemId system,
                const CacheEntry& entry, ListLabel& list_label);
/// One object of the storage system `system`, its properties read through the bridge interface.
int show_object_bridge(const ServerAccess& server, DisplayStreams streams, const DisplayOptions& display,
                       SystemId system, const CacheEntry& entry);

/// The property display of `token` and its `next` chain, nested `depth` levels; the list label it takes
/// and the one it leaves, which the lists it prints change.
ListLabel print_tokens(std::FILE* out, const DisplayOptions& display, const AnswerToken* token, int depth,
                       ListLabel list_label);
/// The members of the list hanging below `token` through `child`, each under its heading.
ListLabel print_members(std::FILE* out, const DisplayOptions& display, const AnswerToken* token, int depth,
                        ListLabel list_label);
/// print_tokens of `token` at depth 0 as a text, for a message; `list_label` goes in and comes out changed.
std::string tokens_text(const DisplayOptions& display, const AnswerToken* token, ListLabel& list_label);
/// Prints a value starting at column `indent`, folded at blanks to the width; continuation lines start at
/// `indent` too.
void print_wrapped(std::FILE* out, size_t width, size_t indent, std::string_view text);

/// The "object" elements of a bridge answer's NsaServerOperationResponse, as its one parse left them,
/// aligned or (XML keyword) as XML, on `console`. Nothing without a response.
void print_bridge_objects(std::FILE* console, const DisplayOptions& display, const NodeHandle& response);

}  // namespace tolvix
