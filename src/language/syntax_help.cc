/*
 * Answers '?' at each point of a command by writing to ctx.out() and returning MATCH_HELP_SHOWN,
 * while help_command prints a fixed text and returns 0. print_option_list walks a node table;
 * print_equals_help and print_value_help describe one node through value_kind_text. The headings
 * open with a line feed and end without one, so what follows can join the same line.
 */
#include "language/syntax_help.h"

#include <cstdio>

namespace tolvix {

namespace {

constexpr const char* kSeveralOptionsHeading = "\n  The options are:";
constexpr const char* kOneOptionHeading = "\n  The only option is:";
constexpr const char* kOptionEntry = "\n    %s";
constexpr const char* kNothingMayFollow = "\n  This command has no additional keywords or parameters";
constexpr const char* kEqualsJoiner = " = ";

constexpr const char* kHelpText =
    "\n"
    "Command syntax help is available at any point within a command by\n"
    "typing a '?'\n"
    "\n"
    "For example:\n"
    "\n"
    "Tarnel> ADD VDISK Vomrisk ?\n"
    "\n"
    "  The options are:\n"
    "    COMMENT\n"
    "    DISK_GROUP\n"
    "    MIRRORED_WRITEBACK\n"
    "    NOMIRRORED_WRITEBACK\n"
    "    OS_UNIT_ID\n"
    "    PREFERRED_PATH\n"
    "    NOPREFERRED_PATH\n"
    "    READ_CACHE\n"
    "    NOREAD_CACHE\n"
    "    REDUNDANCY\n"
    "    SIZE\n"
    "    WORLD_WIDE_LUN_NAME\n"
    "    WRITE_PROTECT\n"
    "    NOWRITE_PROTECT\n"
    "\n"
    "Arguments that require keywords may also be queried, for example:\n"
    "\n"
    "Tarnel> ADD VDISK Dolbrin REDUNDANCY=?\n"
    "\n"
    "  The options are:\n"
    "    VRAID0\n"
    "    VRAID1\n"
    "    VRAID5\n";

bool listed(const GrammarNode& node) {
  // The null test also keeps a null text from reaching %s in print_option_list.
  return !(node.node_flags & (NODE_HIDDEN | NODE_DISABLED)) && node.text != nullptr;
}

}  // namespace

const char* value_kind_text(const GrammarNode& node) {
  const bool list = node.node_flags & NODE_LIST;
  // The order decides when several flags are set: quoted, hexadecimal, octal, then decimal. A
  // quoted node ignores NODE_LIST.
  if (node.node_flags & NODE_QUOTED) return "(string enclosed in quotes)";
  if (node.node_flags & NODE_HEX) {
    return list ? "(hexadecimal value, hexadecimal value,...)" : "(hexadecimal value)";
  }
  if (node.node_flags & NODE_OCTAL) return list ? "(octal value, octal value,...)" : "(octal value)";
  if (node.node_flags & NODE_DECIMAL) return list ? "(decimal value, decimal value,...)" : "(decimal value)";
  return "[get help at a lower level]";
}

int print_option_list(const GrammarNode* table, CommandContext& ctx) {
  // The heading follows the size of the table, not the number of entries that end up listed.
  std::fputs((table->node_flags & NODE_LAST) ? kOneOptionHeading : kSeveralOptionsHeading, ctx.out());
  // Nothing else bounds this walk, so a table needs at least one node and NODE_LAST on its final
  // one.
  for (const GrammarNode* node = table;; ++node) {
    if (listed(*node)) std::fprintf(ctx.out(), kOptionEntry, node->text);
    // Tested after printing and for unlisted nodes too, so a hidden last node still ends the loop.
    if (node->node_flags & NODE_LAST) break;
  }
  return MATCH_HELP_SHOWN;
}

int print_equals_help(const GrammarNode& node, CommandContext& ctx) {
  // A NODE_DECIMAL node without NODE_LIST gives "The only option is: = (decimal value)" on one
  // line.
  std::fprintf(ctx.out(), "%s%s%s", kOneOptionHeading, kEqualsJoiner, value_kind_text(node));
  return MATCH_HELP_SHOWN;
}

int print_value_help(const GrammarNode& node, CommandContext& ctx) {
  std::fprintf(ctx.out(), "%s %s", kOneOptionHeading, value_kind_text(node));
  return MATCH_HELP_SHOWN;
}

int print_no_more_help(CommandContext& ctx) {
  std::fputs(kNothingMayFollow, ctx.out());
  return MATCH_HELP_SHOWN;
}

int help_command(CommandContext& ctx) {
  std::fputs(kHelpText, ctx.out());
  return 0;
}

}  // namespace tolvix
