#pragma once
// The matcher: walks one command line through the grammar tables.

#include <string>
#include <string_view>

#include "language/grammar_node.h"

/// Matches the line at ctx.cursor (ctx.remaining characters) from `root`, calling callbacks as nodes match.
int match_command(const GrammarNode* root, CommandContext& ctx);

/// The mask that stands for a password wherever a command line is shown or stored.
inline constexpr std::string_view kPasswordMask = "********";

/// The line with every token that the matcher would bind to a PASSWORD value slot replaced by the mask.
/// Runs no callback and prints nothing.
std::string mask_passwords(const GrammarNode* root, std::string_view line);
