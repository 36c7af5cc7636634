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

/// What a member of the virtual disk family is for the places that name one.
enum class FamilyRole { Active, Snapshot, Container };

/// The role of a family member: from its kind when a list of that member kind was read; in a list of
/// virtual disks, from its path. An active disk, snapclones too, is its family's "\ACTIVE"; a snapshot
/// stands in the folder of its source's family, beside that "\ACTIVE"; anything else is a container.
FamilyRole family_role(const ObjectCache& cache, const CacheEntry& entry) {
  if (entry.kind == ObjectKind::container) return FamilyRole::Container;
  if (entry.kind == ObjectKind::snapshot) return FamilyRole::Snapshot;
  if (entry.kind == ObjectKind::snapclone) return FamilyRole::Active;
  const std::string_view name = entry.name;
  if (name.ends_with(kActiveSuffix)) return FamilyRole::Active;
  const size_t cut = name.rfind(kPathSeparator);
  if (cut != std::string_view::npos && cut > 0) {
    const std::string family_active = std::string(name.substr(0, cut)) + std::string(kActiveSuffix);
    if (cache.next_named(entry.kind, family_active, 0) != 0) return FamilyRole::Snapshot;
  }
  return FamilyRole::Container;
}

bool members_take(VdiskMembers members, FamilyRole role) {
  switch (members) {
    case VdiskMembers::Any:
      return true;
    case VdiskMembers::Active:
      return role == FamilyRole::Active;
    case VdiskMembers::Presentable:
      return role != FamilyRole::Container;
    case VdiskMembers::Containers:
      return role == FamilyRole::Container;
  }
  return false;
}

/// The entry is one the scope's names may pick.
bool in_scope(const ObjectCache& cache, const NameScope& scope, const CacheEntry& entry, bool family) {
  const bool kind_fits =
      family && scope.kind == ObjectKind::Vdisks ? in_vdisk_family(entry.kind) : entry.kind == scope.kind;
  if (!kind_fits || !entry.name.starts_with(scope.root)) return false;
  return scope.members == VdiskMembers::Any || !in_vdisk_family(entry.kind) ||
         members_take(scope.members, family_role(cache, entry));
}

/// The entry's name without what a typed name may leave off: a family member's final "\ACTIVE", a folder's
/// final backslash. Empty when nothing is left off.
std::string_view shortened_form(const CacheEntry& entry) {
  std::string_view name = entry.name;
  if (in_vdisk_family(entry.kind) && name.ends_with(kActiveSuffix)) {
    name.remove_suffix(kActiveSuffix.size());
    return name;
  }
  if (entry.kind == ObjectKind::Folders && name.size() > 1 && name.back() == kPathSeparator) {
    name.remove_suffix(1);
    return name;
  }
  return {};
}

/// `typed` is the form itself, or follows a backslash at its end.
bool ends_form(std::string_view form, std::string_view typed) {
  if (form.empty() || !form.ends_with(typed)) return false;
  return form.size() == typed.size() || form[form.size() - typed.size() - 1] == kPathSeparator;
}

/// A LUN's path names its host and its virtual disk: only the whole path names the LUN.
bool matched_by_trailing_part(const CacheEntry& entry, std::string_view typed) {
  if (entry.kind == ObjectKind::LUNs) return false;
  return ends_form(entry.name, typed) || ends_form(shortened_form(entry), typed);
}

/// Calls `visit` with every name that matches the entry by its trailing parts: each form, and what follows
/// each backslash in it.
template <typename Visit>
void for_each_trailing_name(const CacheEntry& entry, Visit&& visit) {
  if (entry.kind == ObjectKind::LUNs) return;
  for (const std::string_view form : {std::string_view(entry.name), shortened_form(entry)}) {
    for (size_t at = 0; at < form.size();) {
      visit(form.substr(at));
      const size_t cut = form.find(kPathSeparator, at);
      if (cut == std::string_view::npos) break;
      at = cut + 1;
    }
  }
}

/// The last path component of the shortened form: the name completion offers first.
std::string_view last_component(const CacheEntry& entry) {
  const std::string_view shortened = shortened_form(entry);
  const std::string_view form = shortened.empty() ? std::string_view(entry.name) : shortened;
  const size_t cut = form.rfind(kPathSeparator);
  return cut == std::string_view::npos ? form : form.substr(cut + 1);
}

/// The first entry of the scope, in cache order, named exactly `name`, found through the cache's name index;
/// null when there is none.
const CacheEntry* first_named_exactly(const ObjectCache& cache, const NameScope& scope, std::string_view name,
                                      bool family) {
  const bool whole_family = family && scope.kind == ObjectKind::Vdisks;
  ObjectCache::NamedEntry first;
  for (size_t index = 0; index < kObjectKindCount; ++index) {
    const auto kind = static_cast<ObjectKind>(index);
    if (whole_family ? !in_vdisk_family(kind) : kind != scope.kind) continue;
    for (ObjectCache::NamedEntry named = cache.next_entry_named(kind, name, 0);
         named.entry != nullptr && (first.entry == nullptr || named.at < first.at);
         named = cache.next_entry_named(kind, name, named.at)) {
      if (in_scope(cache, scope, *named.entry, family)) {
        first = named;
        break;
      }
    }
  }
  return first.entry;
}

void print_ambiguous(CommandContext& ctx, std::string_view name,
                     const std::vector<const CacheEntry*>& matches) {
  const std::string shown(name);
  std::fprintf(ctx.out(), "\nError: %s matches more than one object:", shown.c_str());
  for (const CacheEntry* entry : matches)
    std::fprintf(ctx.out(), "\n  %s", entry->name.c_str());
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

std::vector<std::string> lookup_names(const CommandContext& ctx, const NameScope& scope) {
  const ObjectCache& cache = ctx.session->object_cache;
  std::vector<const CacheEntry*> scoped;
  for (const CacheEntry& entry : cache) {
    if (in_scope(cache, scope, entry, true)) scoped.push_back(&entry);
  }
  // What each name would pick, by the rule of cache_match: the first object named so exactly, or else
  // the objects it matches by a trailing part (each counted once).
  std::unordered_map<std::string_view, const CacheEntry*> named_exactly;
  struct Matched {
    size_t objects = 0;
    const CacheEntry* last = nullptr;
  };
  std::unordered_map<std::string_view, Matched> matched;
  for (const CacheEntry* entry : scoped) {
    named_exactly.emplace(entry->name, entry);
    for_each_trailing_name(*entry, [&](std::string_view name) {
      Matched& picks = matched[name];
      if (picks.last == entry) return;
      ++picks.objects;
      picks.last = entry;
    });
  }
  const auto picks = [&](std::string_view name, const CacheEntry* entry) {
    if (name.empty()) return false;
    if (const auto exact = named_exactly.find(name); exact != named_exactly.end())
      return exact->second == entry;
    const auto found = matched.find(name);
    return found != matched.end() && found->second.objects == 1 && found->second.last == entry;
  };
  std::vector<std::string> names;
  for (const CacheEntry* entry : scoped) {
    const std::string_view shortened = shortened_form(*entry);
    for (const std::string_view form : {last_component(*entry), shortened, std::string_view(entry->name)}) {
      if (picks(form, entry)) {
        names.emplace_back(form);
        break;
      }
    }
  }
  return names;
}

NameMatches cache_match(const CommandContext& ctx, const NameScope& scope, std::string_view name,
                        bool family) {
  NameMatches found;
  if (name.empty()) return found;
  const ObjectCache& cache = ctx.session->object_cache;
  if (const CacheEntry* exact = first_named_exactly(cache, scope, name, family))
    return NameMatches{exact, {}};
  for (const CacheEntry& entry : cache) {
    if (!in_scope(cache, scope, entry, family)) continue;
    if (entry.name == name) return NameMatches{&entry, {}};
    if (matched_by_trailing_part(entry, name)) found.matches.push_back(&entry);
  }
  if (found.matches.size() == 1) found.entry = found.matches.front();
  return found;
}

const CacheEntry* cache_find(const CommandContext& ctx, ObjectKind kind, std::string_view name) {
  return cache_match(ctx, kind, name, false).entry;
}

const CacheEntry* cache_find_family(const CommandContext& ctx, const NameScope& scope,
                                    std::string_view name) {
  return cache_match(ctx, scope, name, true).entry;
}

const CacheEntry* report_name_matches(CommandContext& ctx, ObjectKind kind, std::string_view name,
                                      const NameMatches& found, bool quiet) {
  if (found.entry) return found.entry;
  if (found.ambiguous()) {
    print_ambiguous(ctx, name, found.matches);
  } else if (!quiet) {
    print_not_found(ctx, kind, name);
  }
  return nullptr;
}

const CacheEntry* find_or_report(CommandContext& ctx, ObjectKind kind, std::string_view name) {
  return report_name_matches(ctx, kind, name, cache_match(ctx, kind, name, false), false);
}

const CacheEntry* find_family_or_report(CommandContext& ctx, const NameScope& scope, std::string_view name,
                                        bool quiet) {
  return report_name_matches(ctx, scope.kind, name, cache_match(ctx, scope, name, true), quiet);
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

void cache_drop_changed_elsewhere(CommandContext& ctx, SystemId kept, KindSet changed) {
  ObjectCache& cache = ctx.session->object_cache;
  for (size_t index = 0; index < kObjectKindCount; ++index) {
    const auto kind = static_cast<ObjectKind>(index);
    if (!changed.has(kind)) continue;
    cache.remove_kinds_elsewhere([kind](ObjectKind cached) { return dropped_with(kind, cached); },
                                 kept.value_or(std::string_view()));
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

const CacheEntry* lookup_object(CommandContext& ctx, SystemId system, const NameScope& scope,
                                std::string_view name) {
  if (list_for_lookup(ctx, system, scope.kind, ListInterface::Object).status != 0) return nullptr;
  return report_name_matches(ctx, scope.kind, name, cache_match(ctx, scope, name, false), false);
}

const CacheEntry* lookup_object_bridge(CommandContext& ctx, SystemId system, const NameScope& scope,
                                       std::string_view name, bool quiet) {
  if (list_for_lookup(ctx, system, scope.kind, ListInterface::Bridge).status != 0) return nullptr;
  return find_family_or_report(ctx, scope, name, quiet);
}

}  // namespace tolvix
