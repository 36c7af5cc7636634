#pragma once
// The matcher: walks one command line through the grammar tables.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/grammar_node.h"

/// Matches the line at ctx.cursor (ctx.remaining characters) from `root`, calling callbacks as nodes match.
int match_command(const GrammarNode* root, CommandContext& ctx);

/// The mask that stands for a password wherever a command line is shown or stored.
inline constexpr std::string_view kPasswordMask = "********";

/// Where the line holds a password: (offset, length) of every token the matcher would bind to the SELECT
/// MANAGER password slot, quotes and parentheses included, in line order. Runs no callback and prints
/// nothing, so the driver may call it on any line, also one that does not match, before echoing or storing
/// it.
std::vector<std::pair<size_t, size_t>> password_spans(const GrammarNode* root, std::string_view line);

/// The line with every span of password_spans replaced by kPasswordMask.
std::string mask_passwords(const GrammarNode* root, std::string_view line);
