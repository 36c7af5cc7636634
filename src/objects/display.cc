#include "objects/display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "session/command_exchange.h"
#include "session/session.h"
#include "xml/xnode.h"

namespace tolvix {

namespace {

constexpr int kMaxNameColumn = 50;
constexpr int kMaxValueColumn = 53;

/// Values that change from run to run; a regression capture records them as "##IGNORE##" so that
/// later runs compare equal.
constexpr std::array<std::string_view, 24> kRegressionIgnoreNames = {
    "Available_storage_space",
    "Controller_time",
    "Created",
    "ElementRefreshStatus",
    "Hex_UUID",
    "ID",
    "Licenses",
    "LUNWWID",
    "Node_world_wide_name",
    "Occupancy",
    "Storage_space_used",
    "Total_capacity",
    "Total_controller_shelves",
    "Total_disks",
    "Total_disk_groups",
    "Total_disk_shelves",
    "Total_grouped_disks",
    "Total_loop_pairs",
    "Total_locatable_disks",
    "Total_storage_space",
    "Total_ungrouped_disks",
    "Total_unlocatable_devices",
    "World_Wide_ID",
    "World_Wide_Lun_Name",
};

bool ignored_in_regression(std::string_view name) {
  return std::find(kRegressionIgnoreNames.begin(), kRegressionIgnoreNames.end(), name) !=
         kRegressionIgnoreNames.end();
}

uint32_t display_width(const CommandContext& ctx) {
  return ctx.session->program.display_width;
}

/// Line feeds and tabs become blanks, other control characters go, and runs of blanks become one.
std::string flatten_value(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (char c : text) {
    if (c == '\n' || c == '\t') c = ' ';
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) continue;
    if (c == ' ' && !flat.empty() && flat.back() == ' ') continue;
    flat.push_back(c);
  }
  return flat;
}

/// One field of the property display: "name : value", the value folded at the display width.
void print_field(CommandContext& ctx, const AnswerToken& token, int depth) {
  const int third = static_cast<int>(display_width(ctx) / 3);
  const int name_column = std::min(third, kMaxNameColumn) + 2 * depth;
  const int value_column = std::min(third + 3, kMaxValueColumn) + 2 * depth;
  const std::string& name = *token.name;
  if (name.size() > static_cast<size_t>(name_column)) {
    std::fprintf(ctx.out(), "\n%s :\n%*s", name.c_str(), value_column, "");
  } else {
    std::fprintf(ctx.out(), "\n%*s : ", name_column, name.c_str());
  }
  if ((ctx.session->flags & REGRESSION_CAPTURE) != 0 && ignored_in_regression(name)) {
    std::fputs("##IGNORE##", ctx.out());
  } else {
    print_wrapped(ctx, static_cast<size_t>(value_column), token.value ? *token.value : std::string());
  }
}

/// The heading of list member `count`, named by the list label that `before` (the token it hangs below,
/// or the member before it) brings in.
void print_member_heading(CommandContext& ctx, const AnswerToken& before, const AnswerToken& member,
                          int count, int depth) {
  Text& list_label = ctx.area().list_label;
  if (before.member_label) list_label = *before.member_label;
  const int indent = 2 * depth;
  if (!member.label) {
    if (list_label && !list_label->empty()) {
      std::fprintf(ctx.out(), "\n%*s%s [%d]:", indent, "", list_label->c_str(), count);
    } else {
      std::fprintf(ctx.out(), "\n%*sMember [%d]:", indent, "", count);
    }
  } else if (!member.label->empty()) {
    std::fprintf(ctx.out(), "\n%*s%s:", indent, "", member.label->c_str());
  }
}

/// Where the property display stands in one field chain (Fields: `token` is the next field) or in one list
/// (Members: `token` is the next member, `before` the token before it, `count` its number).
struct DisplayStep {
  enum Kind { Fields, Members } kind;
  const AnswerToken* token;
  const AnswerToken* before;
  int count;
  int depth;
};

/// The property display: every field, then the members hanging below it, each member's fields before the
/// next member. The steps still to come wait on a list of their own, so an answer nested however deep
/// cannot exhaust the stack.
void print_display_steps(CommandContext& ctx, DisplayStep first) {
  std::vector<DisplayStep> steps{first};
  while (!steps.empty()) {
    DisplayStep& step = steps.back();
    if (!step.token) {
      steps.pop_back();
      continue;
    }
    const AnswerToken& current = *step.token;
    const int depth = step.depth;
    if (step.kind == DisplayStep::Fields) {
      step.token = current.next.get();
      if (current.name) print_field(ctx, current, depth);
      steps.push_back({DisplayStep::Members, current.child.get(), &current, 0, depth + 1});
    } else {
      const AnswerToken& before = *step.before;
      const int count = step.count;
      step.token = current.child.get();
      step.before = &current;
      ++step.count;
      print_member_heading(ctx, before, current, count, depth);
      steps.push_back({DisplayStep::Fields, current.next.get(), nullptr, 0, depth});
    }
  }
}

void print_heading(CommandContext& ctx, ObjectKind kind) {
  if (kind == ObjectKind::Systems) {
    std::fprintf(ctx.out(), "\n%s available on this Manager:", kind_display_name(kind));
  } else {
    std::fprintf(ctx.out(), "\n%s available on this Cell:", kind_display_name(kind));
  }
}

using ShowOne = int (*)(CommandContext&, SystemId, const CacheEntry&);

/// The list part of SHOW and LS: every cached object of exactly this kind, in full or by name.
int print_cached_objects(CommandContext& ctx, SystemId system, ObjectKind kind, ShowOne show_one) {
  print_heading(ctx, kind);
  const ObjectCache& cache = ctx.session->object_cache;
  const bool full = (ctx.area().command_flags & CMD_FULL) != 0;
  bool any = false;
  for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
    if (entry->kind != kind) continue;
    if (full) {
      if (any) std::fputs("\n", ctx.out());
      if (show_one(ctx, system, *entry) != 0) return 1;
    } else {
      std::fprintf(ctx.out(), "\n  %s", entry->name.c_str());
    }
    any = true;
  }
  if (!any) std::fprintf(ctx.out(), "\n  No %s found", kind_display_name(kind));
  return 0;
}

/// What a named LS or LOCATE does with the object it found.
using NamedAction = int (*)(CommandContext&, SystemId, ObjectKind, const CacheEntry&);

int show_found_xml(CommandContext& ctx, SystemId system, ObjectKind, const CacheEntry& entry) {
  return show_object_xml(ctx, system, entry);
}

int locate_found(CommandContext& ctx, SystemId system, ObjectKind kind, const CacheEntry& entry) {
  const std::string id = entry.id;
  return set_locate(ctx, system, kind, id).status;
}

int list_bridge_objects(CommandContext& ctx, ObjectKind kind, NamedAction on_named) {
  const SystemId system = selected_system(ctx);
  if (list_objects_bridge(ctx, system, kind).status != 0) return 1;
  if (ctx.area().object_name) {
    const CacheEntry* entry = find_family_or_report(ctx, kind, *ctx.area().object_name, false);
    if (!entry) return 1;
    return on_named(ctx, system, kind, *entry);
  }
  return print_cached_objects(ctx, system, kind, show_object_xml);
}

}  // namespace

int show_objects(CommandContext& ctx, ObjectKind kind) {
  const SystemId system = selected_system(ctx);
  if (list_objects(ctx, system, kind).status != 0) return 1;
  if (ctx.area().object_name) {
    const CacheEntry* entry = find_or_report(ctx, kind, *ctx.area().object_name);
    if (!entry) return 1;
    return show_object(ctx, system, *entry);
  }
  return print_cached_objects(ctx, system, kind, show_object);
}

int list_objects_display(CommandContext& ctx, ObjectKind kind) {
  return list_bridge_objects(ctx, kind, show_found_xml);
}

int find_objects_display(CommandContext& ctx, ObjectKind kind) {
  const Reply reply = find_objects(ctx, kind);
  if (!reply.ok()) return 1;
  print_xml_answer(ctx, reply.response);
  return 0;
}

int locate_by_name(CommandContext& ctx, ObjectKind kind) {
  return list_bridge_objects(ctx, kind, locate_found);
}

int show_object(CommandContext& ctx, SystemId system, const CacheEntry& entry) {
  const Reply reply = fetch_objects(ctx, system, entry.kind, entry.id);
  if (!reply.ok()) return 1;
  std::fprintf(ctx.out(), "\n%s information:", entry.name.c_str());
  print_tokens(ctx, reply.tokens.get(), 0);
  return 0;
}

int show_object_xml(CommandContext& ctx, SystemId system, const CacheEntry& entry) {
  std::fprintf(ctx.out(), "\n%s information:", entry.name.c_str());
  const Reply reply = fetch_properties(ctx, system, entry.kind, entry.id);
  if (!reply.ok()) return 1;
  print_xml_answer(ctx, reply.response);
  return 0;
}

void print_tokens(CommandContext& ctx, const AnswerToken* token, int depth) {
  print_display_steps(ctx, {DisplayStep::Fields, token, nullptr, 0, depth});
}

void print_members(CommandContext& ctx, const AnswerToken* token, int depth) {
  if (token) print_display_steps(ctx, {DisplayStep::Members, token->child.get(), token, 0, depth});
}

void print_wrapped(CommandContext& ctx, size_t indent, std::string_view text) {
  std::FILE* out = ctx.out();
  const size_t width = display_width(ctx);
  const std::string flat = flatten_value(text);
  std::string_view rest = flat;
  // Nesting can push the value column to the display width; such values print unfolded.
  if (indent >= width) {
    print_text(out, rest);
    return;
  }
  const size_t available = width - indent;
  while (true) {
    if (indent + rest.size() <= width) {
      print_text(out, rest);
      return;
    }
    size_t blank = available;
    while (blank > 0 && rest[blank] != ' ')
      --blank;
    if (blank > 0) {
      print_text(out, rest.substr(0, blank));
      rest.remove_prefix(blank + 1);
    } else {
      print_text(out, rest.substr(0, available));
      rest.remove_prefix(available);
    }
    if (!rest.empty()) std::fprintf(out, "\n%*s", static_cast<int>(indent), "");
  }
}

void print_xml_answer(CommandContext& ctx, const NodeHandle& response) {
  if (!response) return;
  const NodeLayout layout =
      (ctx.area().command_flags & CMD_XML) ? NodeLayout::IndentedXml : NodeLayout::AlignedText;
  std::FILE* out = ctx.session->program.standard_output;
  for (const xnode& child : response->children()) {
    if (child.name() != "object") continue;
    std::string text;
    format_node(text, child, 0, layout, display_width(ctx));
    std::fputs("\n", out);
    print_text(out, text);
  }
}

}  // namespace tolvix
