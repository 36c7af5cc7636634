#include "objects/display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "objects/result_display.h"
#include "requests/fetch.h"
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
void print_field(std::FILE* out, const DisplayOptions& display, const AnswerToken& token, int depth) {
  const int third = static_cast<int>(display.width / 3);
  const int name_column = std::min(third, kMaxNameColumn) + 2 * depth;
  const int value_column = std::min(third + 3, kMaxValueColumn) + 2 * depth;
  const std::string& name = *token.name;
  if (name.size() > static_cast<size_t>(name_column)) {
    std::fprintf(out, "\n%s :\n%*s", name.c_str(), value_column, "");
  } else {
    std::fprintf(out, "\n%*s : ", name_column, name.c_str());
  }
  if (display.ignore_changing_values && ignored_in_regression(name)) {
    std::fputs("##IGNORE##", out);
  } else {
    print_wrapped(out, display.width, static_cast<size_t>(value_column),
                  token.value ? *token.value : std::string());
  }
}

/// The heading of list member `count`, named by the list label that `before` (the token it hangs below,
/// or the member before it) brings in.
/// `list_label` is the label the display carries; the one `before` brings in replaces it.
void print_member_heading(std::FILE* out, ListLabel& list_label, const AnswerToken& before,
                          const AnswerToken& member, int count, int depth) {
  if (before.member_label) list_label = *before.member_label;
  const int indent = 2 * depth;
  if (!member.label) {
    if (list_label && !list_label->empty()) {
      std::fprintf(out, "\n%*s%s [%d]:", indent, "", list_label->c_str(), count);
    } else {
      std::fprintf(out, "\n%*sMember [%d]:", indent, "", count);
    }
  } else if (!member.label->empty()) {
    std::fprintf(out, "\n%*s%s:", indent, "", member.label->c_str());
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
ListLabel print_display_steps(std::FILE* out, const DisplayOptions& display, DisplayStep first,
                              ListLabel list_label) {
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
      if (current.name) print_field(out, display, current, depth);
      steps.push_back({DisplayStep::Members, current.child.get(), &current, 0, depth + 1});
    } else {
      const AnswerToken& before = *step.before;
      const int count = step.count;
      step.token = current.child.get();
      step.before = &current;
      ++step.count;
      print_member_heading(out, list_label, before, current, count, depth);
      steps.push_back({DisplayStep::Fields, current.next.get(), nullptr, 0, depth});
    }
  }
  return list_label;
}

void print_heading(std::FILE* out, ObjectKind kind) {
  if (kind == ObjectKind::Systems) {
    std::fprintf(out, "\n%s available on this Manager:", kind_display_name(kind));
  } else {
    std::fprintf(out, "\n%s available on this Cell:", kind_display_name(kind));
  }
}

/// Prints what the reply has to say; its status.
int said(std::FILE* out, const Reply& reply) {
  print_text(out, reply.message);
  return reply.status;
}

/// Shows one listed object in full; 0 or 1 after the message.
using ShowOne = std::function<int(const CacheEntry&)>;

/// The list part of SHOW and LS: every listed object, in full or by name.
int print_listed_objects(DisplayStreams streams, const DisplayOptions& display, ObjectKind kind,
                         const std::vector<const CacheEntry*>& entries, const ShowOne& show_one) {
  std::FILE* out = streams.out;
  if (streams.text) print_heading(out, kind);
  // An empty list is an empty "objects", not a missing one.
  if (streams.result) result_objects(*streams.result);
  bool any = false;
  for (const CacheEntry* entry : entries) {
    if (display.full) {
      if (any && streams.text) std::fputs("\n", out);
      if (show_one(*entry) != 0) return 1;
    } else {
      if (streams.text) std::fprintf(out, "\n  %s", entry->name.c_str());
      if (streams.result) result_objects(*streams.result).append(named_object(entry->name, nullptr));
    }
    any = true;
  }
  if (!any && streams.text) std::fprintf(out, "\n  No %s found", kind_display_name(kind));
  return 0;
}

/// One object read through the object interface: shown as text, kept as a result, or both.
int show_object_to_streams(const ServerAccess& server, DisplayStreams streams, const DisplayOptions& display,
                           SystemId system, const CacheEntry& entry, ListLabel& list_label) {
  Reply reply = fetch_objects(server, system, entry.kind, entry.id, list_label);
  list_label = std::move(reply.list_label);
  if (said(streams.out, reply) != 0) return 1;
  if (streams.result) {
    // The labels the lists set are handed on alike by either display.
    ListLabel after = list_label;
    const ResultValue properties = token_properties(reply.tokens.get(), after);
    result_objects(*streams.result).append(named_object(entry.name, &properties));
    if (!streams.text) {
      list_label = std::move(after);
      return 0;
    }
  }
  std::fprintf(streams.out, "\n%s information:", entry.name.c_str());
  list_label = print_tokens(streams.out, display, reply.tokens.get(), 0, std::move(list_label));
  return 0;
}

/// The properties of the "object" elements of a bridge answer, as one object's.
ResultValue bridge_properties(const NodeHandle& response) {
  ResultValue properties = ResultValue::members();
  if (!response) return properties;
  for (const xnode& child : response->children()) {
    if (child.name() != "object") continue;
    for (auto& item : node_properties(child).items)
      properties.items.push_back(std::move(item));
  }
  return properties;
}

/// The list of LS and LOCATE through the bridge, and the object `name` picks: null after the message (or
/// for a list printed whole, when there is no name).
struct BridgeListing {
  int status = 0;
  const CacheEntry* named = nullptr;
  ListResult listed;
};

BridgeListing list_for_name(const ListAccess& access, std::FILE* out, SystemId system, ObjectKind kind,
                            const std::optional<std::string>& name, ListLabel list_label) {
  BridgeListing listing;
  listing.listed = list_into_cache_bridge(access, system, kind, std::move(list_label));
  print_text(out, listing.listed.message);
  if (!listing.listed.ok()) {
    listing.status = 1;
    return listing;
  }
  if (!name) return listing;
  const Lookup found = find_family_named(access.cache, kind, *name, false);
  print_text(out, found.message);
  listing.named = found.entry;
  if (!found.found()) listing.status = 1;
  return listing;
}

/// The list part of LS (and of a LOCATE without a name): in full through the bridge, or by name.
int print_bridge_list(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                      const std::vector<const CacheEntry*>& entries) {
  return print_listed_objects(streams, access.display, kind, entries, [&](const CacheEntry& entry) {
    return show_object_bridge(access.server, streams, access.display, system, entry);
  });
}

}  // namespace

int show_kind_objects(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                      const std::optional<std::string>& name, ListLabel list_label) {
  ListResult listed = list_into_cache(access, system, kind, std::move(list_label));
  print_text(streams.out, listed.message);
  if (!listed.ok()) return 1;
  ListLabel label = std::move(listed.list_label);
  if (name) {
    const Lookup found = find_named(access.cache, kind, *name);
    print_text(streams.out, found.message);
    if (!found.found()) return 1;
    return show_object_to_streams(access.server, streams, access.display, system, *found.entry, label);
  }
  return print_listed_objects(streams, access.display, kind, listed.entries, [&](const CacheEntry& entry) {
    return show_object_to_streams(access.server, streams, access.display, system, entry, label);
  });
}

int list_kind_objects(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                      const std::optional<std::string>& name, ListLabel list_label) {
  const BridgeListing listing = list_for_name(access, streams.out, system, kind, name, std::move(list_label));
  if (listing.status != 0) return 1;
  if (listing.named)
    return show_object_bridge(access.server, streams, access.display, system, *listing.named);
  return print_bridge_list(access, streams, system, kind, listing.listed.entries);
}

int find_and_show_objects(const ServerAccess& server, DisplayStreams streams, const DisplayOptions& display,
                          RequestArea& request, ObjectKind kind) {
  const Reply reply = find_objects(server, request, kind);
  if (said(streams.out, reply) != 0) return 1;
  if (streams.result) {
    ResultValue& objects = result_objects(*streams.result);
    if (reply.response) {
      for (const xnode& child : reply.response->children()) {
        if (child.name() != "object") continue;
        const ResultValue properties = node_properties(child);
        objects.append(named_object(bridge_object_name(child), &properties));
      }
    }
  }
  if (streams.text) print_bridge_objects(streams.console, display, reply.response);
  return 0;
}

int locate_named_object(const ListAccess& access, DisplayStreams streams, SystemId system, ObjectKind kind,
                        const std::optional<std::string>& name, bool on, ListLabel list_label) {
  const BridgeListing listing = list_for_name(access, streams.out, system, kind, name, std::move(list_label));
  if (listing.status != 0) return 1;
  if (!listing.named) return print_bridge_list(access, streams, system, kind, listing.listed.entries);
  const std::string id = listing.named->id;
  return said(streams.out, set_locate(access.server, system, kind, id, on));
}

int show_object(const ServerAccess& server, std::FILE* out, const DisplayOptions& display, SystemId system,
                const CacheEntry& entry, ListLabel& list_label) {
  return show_object_to_streams(server, DisplayStreams{out, out}, display, system, entry, list_label);
}

int show_object_bridge(const ServerAccess& server, DisplayStreams streams, const DisplayOptions& display,
                       SystemId system, const CacheEntry& entry) {
  if (streams.text) std::fprintf(streams.out, "\n%s information:", entry.name.c_str());
  const Reply reply = fetch_properties(server, system, entry.kind, entry.id);
  if (said(streams.out, reply) != 0) return 1;
  if (streams.result) {
    const ResultValue properties = bridge_properties(reply.response);
    result_objects(*streams.result).append(named_object(entry.name, &properties));
  }
  if (streams.text) print_bridge_objects(streams.console, display, reply.response);
  return 0;
}

ListLabel print_tokens(std::FILE* out, const DisplayOptions& display, const AnswerToken* token, int depth,
                       ListLabel list_label) {
  return print_display_steps(out, display, {DisplayStep::Fields, token, nullptr, 0, depth},
                             std::move(list_label));
}

ListLabel print_members(std::FILE* out, const DisplayOptions& display, const AnswerToken* token, int depth,
                        ListLabel list_label) {
  if (!token) return list_label;
  return print_display_steps(out, display, {DisplayStep::Members, token->child.get(), token, 0, depth},
                             std::move(list_label));
}

std::string tokens_text(const DisplayOptions& display, const AnswerToken* token, ListLabel& list_label) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return {};
  list_label = print_tokens(stream, display, token, 0, std::move(list_label));
  std::fclose(stream);
  std::string copy(text, size);
  std::free(text);
  return copy;
}

void print_wrapped(std::FILE* out, size_t width, size_t indent, std::string_view text) {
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

void print_bridge_objects(std::FILE* console, const DisplayOptions& display, const NodeHandle& response) {
  if (!response) return;
  const NodeLayout layout = display.xml ? NodeLayout::IndentedXml : NodeLayout::AlignedText;
  for (const xnode& child : response->children()) {
    if (child.name() != "object") continue;
    std::string text;
    format_node(text, child, 0, layout, display.width);
    std::fputs("\n", console);
    print_text(console, text);
  }
}

}  // namespace tolvix
