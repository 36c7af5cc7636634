#pragma once
// The constant command grammar of Tolvix.

#include "language/grammar_node.h"

namespace tolvix {

/// The root table: ADD, CAPTURE, DEBUG, DELETE, ... SHUTDOWN.
const GrammarNode* command_grammar_root();

/// CAPTURE CONFIGURATION, every line it writes proved against this command language: the one its step
/// files are replayed with.
int capture_in_command_language(CommandContext& ctx);

}  // namespace tolvix
