#pragma once
// Syntax help: what '?' prints at each position, and the HELP text.

#include "language/grammar_node.h"

namespace tolvix {

/// What kind of value the node takes, as the help names it: "(decimal value)", "[get help at a lower
/// level]"...
const char* value_kind_text(const GrammarNode& node);

/// '?' at a keyword or value-slot position: the visible nodes of the table. Returns MATCH_HELP_SHOWN.
int print_option_list(const GrammarNode* table, CommandContext& ctx);
/// '?' where the '=' of `node` must stand. Returns MATCH_HELP_SHOWN.
int print_equals_help(const GrammarNode& node, CommandContext& ctx);
/// '?' where the number or quoted value of `node` must stand. Returns MATCH_HELP_SHOWN.
int print_value_help(const GrammarNode& node, CommandContext& ctx);
/// '?' after a command whose last node has no child table. Returns MATCH_HELP_SHOWN.
int print_no_more_help(CommandContext& ctx);

/// The HELP action: explains the '?' facility. Returns 0.
int help_command(CommandContext& ctx);

}  // namespace tolvix
