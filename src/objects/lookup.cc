#include "objects/lookup.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "objects/display.h"
#include "requests/fetch.h"
#include "requests/message_text.h"
#include "session/object_path.h"

namespace tolvix {

namespace {

/// Virtual disks, containers, snapshots and snapclones come from one list of the server and are
/// replaced together.
bool in_vdisk_family(ObjectKind kind) {
  return kind == ObjectKind::Vdisks || kind == ObjectKind::Container || kind == ObjectKind::Snapshot ||
         kind == ObjectKind::Snapclone;
}

bool dropped_with(ObjectKind dropped, ObjectKind kind) {
  if (dropped == ObjectKind::All) return true;
  if (in_vdisk_family(dropped)) return in_vdisk_family(kind);
  return kind == dropped;
}

std::string not_found_message(ObjectKind kind, std::string_view name) {
  const std::string shown(name);
  if (kind == ObjectKind::Luns) {
    return message_text(
        "\nError: %s not found (for this object type, you need to specify the full path name)",
        shown.c_str());
  }
  return message_text("\nError: %s not found", shown.c_str());
}

/// The fatal report of an object without a name: the entry as it was about to be added.
std::string empty_name_report(const CacheEntry& entry) {
  char dump[128];
  std::snprintf(dump, sizeof dump, "\n\n     %08" PRIx32 "  %08" PRIx32 "  %2d\n>",
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&entry)), uint32_t{0},
                static_cast<int>(entry.kind));
  return std::string("\nError: Zero length name string found in object being added") +
         "\nObject being added:" + dump + entry.name + "<\n>" + entry.id + "<";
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

/// What a member of the virtual disk family is for the places that name one.
enum class FamilyRole { Active, Snapshot, Container };

/// The role of a family member: from its kind when a list of that member kind was read; in a list of
/// virtual disks, from its path. An active disk, snapclones too, is its family's "\ACTIVE"; a snapshot
/// stands in the folder of its source's family, beside that "\ACTIVE"; anything else is a container.
FamilyRole family_role(const ObjectCache& cache, const CacheEntry& entry) {
  if (entry.kind == ObjectKind::Container) return FamilyRole::Container;
  if (entry.kind == ObjectKind::Snapshot) return FamilyRole::Snapshot;
  if (entry.kind == ObjectKind::Snapclone) return FamilyRole::Active;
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
  if (entry.kind == ObjectKind::Luns) return false;
  return ends_form(entry.name, typed) || ends_form(shortened_form(entry), typed);
}

/// Calls `visit` with every name that matches the entry by its trailing parts: each form, and what follows
/// each backslash in it.
template <typename Visit>
void for_each_trailing_name(const CacheEntry& entry, Visit&& visit) {
  if (entry.kind == ObjectKind::Luns) return;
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
std::string_view offered_first(const CacheEntry& entry) {
  const std::string_view shortened = shortened_form(entry);
  return last_component(shortened.empty() ? std::string_view(entry.name) : shortened);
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

std::string ambiguous_message(std::string_view name, const std::vector<const CacheEntry*>& matches) {
  const std::string shown(name);
  std::string message = message_text("\nError: %s matches more than one object:", shown.c_str());
  for (const CacheEntry* entry : matches)
    message += message_text("\n  %s", entry->name.c_str());
  return message;
}

/// The entries of exactly the kind, in cache order: those of the list just taken.
std::vector<const CacheEntry*> entries_of(const ObjectCache& cache, ObjectKind kind) {
  std::vector<const CacheEntry*> entries;
  for (const CacheEntry& entry : cache) {
    if (entry.kind == kind) entries.push_back(&entry);
  }
  return entries;
}

/// The list read through `via` into the cache, noted as the whole list for its scope. A list the cache
/// cannot take fails with its message and the list as read; one with an empty name ends the run.
ListResult read_list_into_cache(const ListAccess& access, SystemId system, ObjectKind kind, ListInterface via,
                                ListLabel list_label) {
  Reply reply;
  if (via == ListInterface::Object) {
    reply = fetch_objects(access.server, system, kind, "", std::move(list_label));
  } else {
    reply = fetch_properties(access.server, system, kind, "");
    // The bridge reader reads no labels: the command's label passes on as it was.
    reply.list_label = std::move(list_label);
  }
  ListResult result;
  result.client_error = reply.client_error;
  result.list_label = std::move(reply.list_label);
  if (!reply.ok()) {
    result.status = 1;
    result.message = std::move(reply.message);
    return result;
  }
  const CacheRefresh refresh = cache_take_list(access.cache, list_scope(access.server.target, system, kind),
                                               kind, via, reply.tokens.get());
  if (refresh.outcome == CacheRefresh::Outcome::EmptyName) {
    if (access.server.fatal_exit) access.server.fatal_exit(refresh.message);
    std::abort();
  }
  if (!refresh.taken()) {
    result.status = 1;
    result.message = refresh.message + tokens_text(access.display, reply.tokens.get(), result.list_label);
    return result;
  }
  result.entries = entries_of(access.cache, kind);
  return result;
}

}  // namespace

void cache_drop_kind(ObjectCache& cache, ObjectKind kind) {
  cache.remove_kinds([kind](ObjectKind cached) { return dropped_with(kind, cached); });
}

void cache_add(ObjectCache& cache, ObjectKind kind, std::string_view name, std::string_view id) {
  CacheEntry entry{kind, std::string(name), std::string(id)};
  // Every entry of the kind, oldest first, that carries the new entry's name as it stands by then numbers
  // it once more; the walk goes on after that entry, so a later entry may carry the numbered name.
  for (ObjectCache::Position at = cache.next_named(kind, entry.name, 0); at != 0;
       at = cache.next_named(kind, entry.name, at)) {
    entry.name += "{" + std::to_string(cache.next_duplicate_number(kind)) + "}";
  }
  cache.push_back(std::move(entry));
}

bool cache_has_kind(const ObjectCache& cache, ObjectKind kind) {
  for (const CacheEntry& entry : cache) {
    if (entry.kind == kind) return true;
  }
  return false;
}

CacheRefresh cache_refresh(ObjectCache& cache, ObjectKind kind, const AnswerToken* root) {
  cache_drop_kind(cache, kind);
  if (!root) return {};
  for (const AnswerToken* element = root->child.get(); element; element = element->child.get()) {
    const ElementIdentity identity = identify(*element);
    if (!identity.name || !identity.id) {
      return CacheRefresh{
          CacheRefresh::Outcome::MissingNameOrId,
          message_text("\nError: Name \"%s\" and/or Id \"%s\" not found in token list", "Name", "ID")};
    }
    if (identity.name->empty()) {
      const CacheEntry entry{kind, *identity.name, *identity.id};
      return CacheRefresh{CacheRefresh::Outcome::EmptyName, empty_name_report(entry)};
    }
    cache_add(cache, kind, *identity.name, *identity.id);
  }
  return {};
}

std::string_view list_scope(const RequestTarget& target, SystemId system, ObjectKind kind) {
  if (kind != ObjectKind::Systems) return system.value_or(std::string_view());
  return target.manager_address;
}

CacheRefresh cache_take_list(ObjectCache& cache, std::string_view scope, ObjectKind kind, ListInterface via,
                             const AnswerToken* root) {
  CacheRefresh refresh = cache_refresh(cache, kind, root);
  if (refresh.taken()) cache.mark_listed(kind, scope, via);
  return refresh;
}

bool cache_holds_list(const ObjectCache& cache, std::string_view scope, ObjectKind kind) {
  return cache.holds_list(kind, scope);
}

std::vector<std::string> lookup_names(const ObjectCache& cache, const NameScope& scope) {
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
    for (const std::string_view form : {offered_first(*entry), shortened, std::string_view(entry->name)}) {
      if (picks(form, entry)) {
        names.emplace_back(form);
        break;
      }
    }
  }
  return names;
}

NameMatches cache_match(const ObjectCache& cache, const NameScope& scope, std::string_view name,
                        bool family) {
  NameMatches found;
  if (name.empty()) return found;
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

const CacheEntry* cache_find(const ObjectCache& cache, ObjectKind kind, std::string_view name) {
  return cache_match(cache, kind, name, false).entry;
}

const CacheEntry* cache_find_family(const ObjectCache& cache, const NameScope& scope, std::string_view name) {
  return cache_match(cache, scope, name, true).entry;
}

Lookup picked_entry(ObjectKind kind, std::string_view name, const NameMatches& found, bool quiet) {
  Lookup lookup;
  lookup.entry = found.entry;
  if (found.entry) return lookup;
  if (found.ambiguous()) {
    lookup.message = ambiguous_message(name, found.matches);
  } else if (!quiet) {
    lookup.message = not_found_message(kind, name);
  }
  return lookup;
}

Lookup find_named(const ObjectCache& cache, ObjectKind kind, std::string_view name) {
  return picked_entry(kind, name, cache_match(cache, kind, name, false), false);
}

Lookup find_family_named(const ObjectCache& cache, const NameScope& scope, std::string_view name,
                         bool quiet) {
  return picked_entry(scope.kind, name, cache_match(cache, scope, name, true), quiet);
}

void cache_drop_changed(ObjectCache& cache, KindSet changed) {
  for (size_t index = 0; index < kObjectKindCount; ++index) {
    const auto kind = static_cast<ObjectKind>(index);
    if (!changed.has(kind)) continue;
    const auto dropped = [kind](ObjectKind cached) { return dropped_with(kind, cached); };
    cache.remove_kinds(dropped);
    cache.forget_set_aside(dropped);
  }
}

void cache_drop_changed_elsewhere(ObjectCache& cache, SystemId kept, KindSet changed) {
  for (size_t index = 0; index < kObjectKindCount; ++index) {
    const auto kind = static_cast<ObjectKind>(index);
    if (!changed.has(kind)) continue;
    cache.remove_kinds_elsewhere([kind](ObjectKind cached) { return dropped_with(kind, cached); },
                                 kept.value_or(std::string_view()));
  }
}

ListResult list_into_cache(const ListAccess& access, SystemId system, ObjectKind kind, ListLabel list_label) {
  return read_list_into_cache(access, system, kind, ListInterface::Object, std::move(list_label));
}

ListResult list_into_cache_bridge(const ListAccess& access, SystemId system, ObjectKind kind,
                                  ListLabel list_label) {
  return read_list_into_cache(access, system, kind, ListInterface::Bridge, std::move(list_label));
}

ListResult list_for_lookup(const ListAccess& access, SystemId system, ObjectKind kind, ListInterface via,
                           ListLabel list_label) {
  ObjectCache& cache = access.cache;
  const std::string_view scope = list_scope(access.server.target, system, kind);
  // A list that serves as it stands reads nothing, and the command's list label passes on as it was.
  ListResult reused;
  reused.list_label = list_label;
  if (cache.holds_run_list(kind, scope, via)) {
    reused.entries = entries_of(cache, kind);
    return reused;
  }
  // The virtual disk family comes in one list: a list of one of its kinds replaces the others, so its
  // lists are never set aside.
  if (!in_vdisk_family(kind)) {
    if (cache.take_back(kind, scope, via)) {
      reused.entries = entries_of(cache, kind);
      return reused;
    }
    cache.set_aside(kind);
  }
  return read_list_into_cache(access, system, kind, via, std::move(list_label));
}

namespace {

/// The lookup of `name` after a list: the list's failure, or what the name picks.
Lookup after_list(ListResult listed, Lookup picked) {
  if (!listed.ok()) {
    Lookup failed;
    failed.client_error = listed.client_error;
    failed.message = std::move(listed.message);
    failed.list_label = std::move(listed.list_label);
    return failed;
  }
  picked.list_label = std::move(listed.list_label);
  return picked;
}

}  // namespace

Lookup lookup_object(const ListAccess& access, SystemId system, const NameScope& scope, std::string_view name,
                     ListLabel list_label) {
  ListResult listed =
      list_for_lookup(access, system, scope.kind, ListInterface::Object, std::move(list_label));
  if (!listed.ok()) return after_list(std::move(listed), {});
  return after_list(std::move(listed),
                    picked_entry(scope.kind, name, cache_match(access.cache, scope, name, false), false));
}

Lookup lookup_object_bridge(const ListAccess& access, SystemId system, const NameScope& scope,
                            std::string_view name, bool quiet, ListLabel list_label) {
  ListResult listed =
      list_for_lookup(access, system, scope.kind, ListInterface::Bridge, std::move(list_label));
  if (!listed.ok()) return after_list(std::move(listed), {});
  return after_list(std::move(listed), find_family_named(access.cache, scope, name, quiet));
}

}  // namespace tolvix
