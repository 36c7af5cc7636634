#include "objects/lookup.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "objects/display.h"
#include "session/checks.h"
#include "session/command_exchange.h"
#include "session/session.h"

namespace tolvix {

namespace {

/// Virtual disks, containers, snapshots and snapclones come from one list of the server and are
/// replaced together.
bool in_vdisk_family(ObjectKind kind) {
  return kind == ObjectKind::Vdisks || kind == ObjectKind::container || kind == ObjectKind::snapshot ||
         kind == ObjectKind::snapclone;
}

bool dropped_with(ObjectKind dropped, ObjectKind kind) {
  if (dropped == ObjectKind::All) return true;
  if (in_vdisk_family(dropped)) return in_vdisk_family(kind);
  return kind == dropped;
}

/// `name` stands in `entry_name` as whole path components: at its start or after a backslash, and at its
/// end or before a backslash. Only the first occurrence counts.
bool ends_path_components(std::string_view entry_name, std::string_view name) {
  // An empty name would stand before the leading backslash of every full path.
  if (name.empty()) return false;
  const size_t at = entry_name.find(name);
  if (at == std::string_view::npos) return false;
  const size_t end = at + name.size();
  const bool starts_component = at == 0 || entry_name[at - 1] == '\\';
  const bool ends_component = end == entry_name.size() || entry_name[end] == '\\';
  return starts_component && ends_component;
}

bool name_matches(ObjectKind kind, std::string_view entry_name, std::string_view name) {
  if (entry_name == name) return true;
  // A LUN's path names its host and its virtual disk; a trailing part could name another LUN.
  if (kind == ObjectKind::LUNs) return false;
  return ends_path_components(entry_name, name);
}

const CacheEntry* find_entry(const CommandContext& ctx, std::string_view name,
                             bool (*accepts)(ObjectKind wanted, ObjectKind kind), ObjectKind wanted) {
  for (const CacheEntry& entry : ctx.session->object_cache) {
    if (accepts(wanted, entry.kind) && name_matches(entry.kind, entry.name, name)) return &entry;
  }
  return nullptr;
}

bool same_kind(ObjectKind wanted, ObjectKind kind) {
  return wanted == kind;
}

bool same_family(ObjectKind wanted, ObjectKind kind) {
  if (wanted == ObjectKind::Vdisks) return in_vdisk_family(kind);
  return wanted == kind;
}

void print_not_found(CommandContext& ctx, ObjectKind kind, std::string_view name) {
  const std::string shown(name);
  if (kind == ObjectKind::LUNs) {
    std::fprintf(ctx.out(),
                 "\nError: %s not found (for this object type, you need to specify the full path name)",
                 shown.c_str());
  } else {
    std::fprintf(ctx.out(), "\nError: %s not found", shown.c_str());
  }
}

/// The fatal report of an object without a name: the entry as it was about to be added.
[[noreturn]] void report_empty_name(CommandContext& ctx, const CacheEntry& entry) {
  char dump[128];
  std::snprintf(dump, sizeof dump, "\n\n     %08" PRIx32 "  %08" PRIx32 "  %2d\n>",
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&entry)), uint32_t{0},
                static_cast<int>(entry.kind));
  const std::string message = std::string("\nError: Zero length name string found in object being added") +
                              "\nObject being added:" + dump + entry.name + "<\n>" + entry.id + "<";
  fatal_exit(ctx.state(), message);
}

/// The name and id of one listed element: "Name" or "ElementName", "ID" or "ElementID"; a later field of
/// either pair wins.
struct ElementIdentity {
  const std::string* name = nullptr;
  const std::string* id = nullptr;
};

ElementIdentity identify(const AnswerToken& element) {
  ElementIdentity identity;
  for (const AnswerToken* field = element.next.get(); field; field = field->next.get()) {
    if (!field->name || !field->value) continue;
    if (*field->name == "Name" || *field->name == "ElementName") identity.name = &*field->value;
    if (*field->name == "ID" || *field->name == "ElementID") identity.id = &*field->value;
  }
  return identity;
}

/// What a list of the kind belongs to: systems to the manager, every other kind to the system it was read
/// for.
std::string_view list_scope(const CommandContext& ctx, SystemId system, ObjectKind kind) {
  if (kind != ObjectKind::Systems) return system.value_or(std::string_view());
  const Text& manager = ctx.session->manager_address;
  return manager ? std::string_view(*manager) : std::string_view();
}

/// cache_refresh, noting on success that the kind's entries are the whole list for the system, read
/// through `via`.
int refresh_listed(CommandContext& ctx, SystemId system, ObjectKind kind, ListInterface via,
                   const AnswerToken* root) {
  if (cache_refresh(ctx, kind, root) != 0) return 1;
  ctx.session->object_cache.mark_listed(kind, list_scope(ctx, system, kind), via);
  return 0;
}

/// Every listed element has a name that is not empty and an id: cache_refresh takes the list as it is.
bool cache_takes(const AnswerToken& root) {
  for (const AnswerToken* element = root.child.get(); element; element = element->child.get()) {
    const ElementIdentity identity = identify(*element);
    if (!identity.name || identity.name->empty() || !identity.id) return false;
  }
  return true;
}

constexpr char kPathSeparator = '\\';
constexpr std::string_view kActiveSuffix = "\\ACTIVE";

/// The path without what no lookup needs: a folder's closing backslash, a virtual disk's "\ACTIVE".
std::string_view trimmed_path(ObjectKind kind, std::string_view path) {
  if (kind == ObjectKind::Vdisks && path.ends_with(kActiveSuffix)) path.remove_suffix(kActiveSuffix.size());
  while (path.size() > 1 && path.back() == kPathSeparator)
    path.remove_suffix(1);
  return path;
}

std::string_view last_component(ObjectKind kind, std::string_view path) {
  const std::string_view trimmed = trimmed_path(kind, path);
  const size_t cut = trimmed.rfind(kPathSeparator);
  return cut == std::string_view::npos ? trimmed : trimmed.substr(cut + 1);
}

ListResult list_into_cache(CommandContext& ctx, SystemId system, ObjectKind kind, ListInterface via) {
  const Reply reply = via == ListInterface::Object ? fetch_objects(ctx, system, kind, "")
                                                   : fetch_properties(ctx, system, kind, "");
  if (!reply.ok()) return ListResult{1, reply.client_error};
  return ListResult{refresh_listed(ctx, system, kind, via, reply.tokens.get()), 0};
}

}  // namespace

void cache_drop_kind(CommandContext& ctx, ObjectKind kind) {
  ctx.session->object_cache.remove_kinds([kind](ObjectKind cached) { return dropped_with(kind, cached); });
}

void cache_add(CommandContext& ctx, ObjectKind kind, std::string_view name, std::string_view id) {
  CacheEntry entry{kind, std::string(name), std::string(id)};
  if (entry.name.empty()) report_empty_name(ctx, entry);
  uint32_t& duplicates = ctx.area().duplicate_counters[static_cast<size_t>(kind)];
  const ObjectCache& cache = ctx.session->object_cache;
  // Every entry of the kind, oldest first, that carries the new entry's name as it stands by then numbers
  // it once more; the walk goes on after that entry, so a later entry may carry the numbered name.
  for (ObjectCache::Position at = cache.next_named(kind, entry.name, 0); at != 0;
       at = cache.next_named(kind, entry.name, at)) {
    ++duplicates;
    entry.name += "{" + std::to_string(duplicates) + "}";
  }
  ctx.session->object_cache.push_back(std::move(entry));
}

bool cache_has_kind(const CommandContext& ctx, ObjectKind kind) {
  for (const CacheEntry& entry : ctx.session->object_cache) {
    if (entry.kind == kind) return true;
  }
  return false;
}

int cache_refresh(CommandContext& ctx, ObjectKind kind, const AnswerToken* root) {
  cache_drop_kind(ctx, kind);
  if (!root) return 0;
  for (const AnswerToken* element = root->child.get(); element; element = element->child.get()) {
    const ElementIdentity identity = identify(*element);
    if (!identity.name || !identity.id) {
      std::fprintf(ctx.out(), "\nError: Name \"%s\" and/or Id \"%s\" not found in token list", "Name", "ID");
      print_tokens(ctx, root, 0);
      return 1;
    }
    cache_add(ctx, kind, *identity.name, *identity.id);
  }
  return 0;
}

bool cache_refresh_quietly(CommandContext& ctx, SystemId system, ObjectKind kind, const AnswerToken& root) {
  return cache_takes(root) && refresh_listed(ctx, system, kind, ListInterface::Bridge, &root) == 0;
}

bool cache_holds_list(const CommandContext& ctx, SystemId system, ObjectKind kind) {
  return ctx.session->object_cache.holds_list(kind, list_scope(ctx, system, kind));
}

std::vector<std::string> lookup_names(const CommandContext& ctx, ObjectKind kind) {
  std::unordered_map<std::string_view, size_t> sharing;
  for (const CacheEntry& entry : ctx.session->object_cache) {
    if (entry.kind == kind) ++sharing[last_component(kind, entry.name)];
  }
  std::vector<std::string> names;
  for (const CacheEntry& entry : ctx.session->object_cache) {
    if (entry.kind != kind) continue;
    const std::string_view component = last_component(kind, entry.name);
    const std::string_view forms[] = {sharing[component] == 1 ? component : std::string_view(),
                                      trimmed_path(kind, entry.name), entry.name};
    for (const std::string_view form : forms) {
      if (!form.empty() && cache_find(ctx, kind, form) == &entry) {
        names.emplace_back(form);
        break;
      }
    }
  }
  return names;
}

const CacheEntry* cache_find(const CommandContext& ctx, ObjectKind kind, std::string_view name) {
  return find_entry(ctx, name, same_kind, kind);
}

const CacheEntry* cache_find_family(const CommandContext& ctx, ObjectKind kind, std::string_view name) {
  return find_entry(ctx, name, same_family, kind);
}

const CacheEntry* find_or_report(CommandContext& ctx, ObjectKind kind, std::string_view name) {
  const CacheEntry* entry = cache_find(ctx, kind, name);
  if (!entry) print_not_found(ctx, kind, name);
  return entry;
}

const CacheEntry* find_family_or_report(CommandContext& ctx, ObjectKind kind, std::string_view name,
                                        bool quiet) {
  const CacheEntry* entry = cache_find_family(ctx, kind, name);
  if (!entry && !quiet) print_not_found(ctx, kind, name);
  return entry;
}

void cache_drop_changed(CommandContext& ctx, KindSet changed) {
  ObjectCache& cache = ctx.session->object_cache;
  for (size_t index = 0; index < kObjectKindCount; ++index) {
    const auto kind = static_cast<ObjectKind>(index);
    if (!changed.has(kind)) continue;
    const auto dropped = [kind](ObjectKind cached) { return dropped_with(kind, cached); };
    cache.remove_kinds(dropped);
    cache.forget_set_aside(dropped);
  }
}

ListResult list_objects(CommandContext& ctx, SystemId system, ObjectKind kind) {
  return list_into_cache(ctx, system, kind, ListInterface::Object);
}

ListResult list_objects_bridge(CommandContext& ctx, SystemId system, ObjectKind kind) {
  return list_into_cache(ctx, system, kind, ListInterface::Bridge);
}

ListResult list_for_lookup(CommandContext& ctx, SystemId system, ObjectKind kind, ListInterface via) {
  ObjectCache& cache = ctx.session->object_cache;
  const std::string_view scope = list_scope(ctx, system, kind);
  if (cache.holds_run_list(kind, scope, via)) return ListResult{};
  // The virtual disk family comes in one list: a list of one of its kinds replaces the others, so its
  // lists are never set aside.
  if (!in_vdisk_family(kind)) {
    if (cache.take_back(kind, scope, via)) return ListResult{};
    cache.set_aside(kind);
  }
  return list_into_cache(ctx, system, kind, via);
}

const CacheEntry* lookup_object(CommandContext& ctx, SystemId system, ObjectKind kind,
                                std::string_view name) {
  if (list_for_lookup(ctx, system, kind, ListInterface::Object).status != 0) return nullptr;
  return find_or_report(ctx, kind, name);
}

const CacheEntry* lookup_object_bridge(CommandContext& ctx, SystemId system, ObjectKind kind,
                                       std::string_view name, bool quiet) {
  if (list_for_lookup(ctx, system, kind, ListInterface::Bridge).status != 0) return nullptr;
  return find_family_or_report(ctx, kind, name, quiet);
}

}  // namespace tolvix
