#pragma once
// The constant command grammar of Tolvix.

#include "language/grammar_node.h"

namespace tolvix {

/// The root table: ADD, CAPTURE, DEBUG, DELETE, ... SHUTDOWN.
const GrammarNode* command_grammar_root();

}  // namespace tolvix
