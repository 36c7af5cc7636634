#pragma once
// The node format of the constant grammar tables that the matcher, the syntax help and completion walk.

#include <cstdint>

#include "requests/object_kind.h"
#include "session/session.h"

namespace tolvix {

/// NodeFlags of one grammar node.
enum NodeFlag : uint16_t {
  NODE_DECIMAL = 0x0001,
  NODE_OCTAL = 0x0002,
  NODE_HEX = 0x0004,
  NODE_QUOTED = 0x0008,
  NODE_EQUALS = 0x0010,
  NODE_HIDDEN = 0x0020,
  NODE_VALUE = 0x0040,
  NODE_NO_MATCH = 0x0080,
  NODE_EXACT = 0x0100,
  NODE_DISABLED = 0x0200,
  NODE_LIST = 0x0400,
  /// A value slot that holds a password: the line is masked where it stands.
  NODE_PASSWORD = 0x0800,
  /// A value slot that takes a file name: completion offers the files of a folder.
  NODE_FILE_NAME = 0x1000,
  /// A keyword whose '=' must be followed by a value: an empty one ('=' at the end of the line, or "") names
  /// nothing and fails the line.
  NODE_NEEDS_VALUE = 0x2000,
  NODE_LAST = 0x8000,
};

/// What a node that names no existing object carries as its kind.
inline constexpr ObjectKind kNamesNoObject = ObjectKind::All;

/// One entry of a grammar table; a table is a run of nodes ended by the node carrying NODE_LAST.
struct GrammarNode {
  uint16_t node_flags;
  /// Called once the node has been matched and its value scanned; none for plain keywords.
  CommandOperation callback;
  /// The table of nodes that may follow, or none when the node ends the command.
  const GrammarNode* children;
  /// The keyword in upper case, or the help text of a value slot.
  const char* text;
  /// The existing objects on the selected manager or system that a value slot names, whose names
  /// completion offers; kNamesNoObject for every other node (keywords, new names, numbers, texts, and the
  /// names of objects on another system).
  NameScope names = kNamesNoObject;
};

/// The result of match_command, of every matcher step and of every callback.
enum MatchStatus : int {
  MATCH_OK = 0,
  MATCH_CALLBACK_FAILED = 1,
  MATCH_HELP_SHOWN = 2,
  MATCH_NO_TOKEN = 3,
  MATCH_AMBIGUOUS = 4,
  MATCH_INCOMPLETE = 5,
  MATCH_SYNTAX_ERROR = 6,
  MATCH_NO_RESOURCES = 7,
};

}  // namespace tolvix
