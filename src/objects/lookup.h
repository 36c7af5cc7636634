#pragma once
// The object cache: the names users type mapped to the ids the management server addresses objects by,
// per object kind, filled from the server's lists; and the list and lookup reads that keep it.

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "requests/composer.h"

struct CommandContext;

/// One object read from a server list.
struct CacheEntry {
  ObjectKind kind = ObjectKind::All;
  /// The name or full path as the server gave it; a duplicate within one list carries "{n}".
  std::string name;
  std::string id;
};

/// The session's cache, oldest entry first. Entries do not move, so a found entry stays valid until its
/// kind is dropped (a later list of the same kind, or of the virtual disk family). Every kind's names are
/// indexed, so numbering a duplicate looks its name up instead of walking the kind: a list of n objects
/// is cached in about n steps.
class ObjectCache {
 public:
  using const_iterator = std::list<CacheEntry>::const_iterator;
  /// Where an entry stands in the order of adding; 0 stands before every entry.
  using Position = uint64_t;

  ObjectCache() = default;
  // The index's names point into the entries: a copy would point into the original. Moving keeps the
  // list's nodes, so they stay valid.
  ObjectCache(const ObjectCache&) = delete;
  ObjectCache& operator=(const ObjectCache&) = delete;
  ObjectCache(ObjectCache&&) = default;
  ObjectCache& operator=(ObjectCache&&) = default;

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }

  /// Appends the entry with its name as it stands.
  void push_back(CacheEntry entry);
  void clear();
  /// Removes every entry whose kind `dropped` selects.
  template <typename KindFilter>
  void remove_kinds(KindFilter dropped);
  /// The position of the oldest entry of the kind named exactly `name` that stands after `after`, or 0.
  Position next_named(ObjectKind kind, std::string_view name, Position after) const;

 private:
  /// The ascending positions of the entries that carry one name. Most names are carried once, so the first
  /// position stands on its own and only later ones need a block of their own.
  struct NamePositions {
    Position first = 0;
    std::vector<Position> later;
  };
  /// Per name, where the kind's entries that carry it stand; the names are the entries' own.
  using NameIndex = std::unordered_map<std::string_view, NamePositions>;

  void index_newest();

  std::list<CacheEntry> entries_;
  std::array<NameIndex, kObjectKindCount> names_;
  Position newest_ = 0;
};

template <typename KindFilter>
void ObjectCache::remove_kinds(KindFilter dropped) {
  for (size_t kind = 0; kind < kObjectKindCount; ++kind) {
    if (dropped(static_cast<ObjectKind>(kind))) names_[kind].clear();
  }
  entries_.remove_if([&dropped](const CacheEntry& entry) { return dropped(entry.kind); });
}

/// Removes the entries of the kind; All removes every entry; Vdisks, container, snapshot and snapclone
/// are one family and go together.
void cache_drop_kind(CommandContext& ctx, ObjectKind kind);
/// Appends an entry; a name the kind already holds becomes "name{n}", counted per command. An empty name
/// is an inconsistent server answer and ends the run.
void cache_add(CommandContext& ctx, ObjectKind kind, std::string_view name, std::string_view id);
/// True when an entry of exactly this kind exists.
bool cache_has_kind(const CommandContext& ctx, ObjectKind kind);
/// Rebuilds the kind's entries from the answer tokens' list of elements. 0, or 1 after the
/// missing-name-or-id message and the token list.
int cache_refresh(CommandContext& ctx, ObjectKind kind);

/// The first entry of the kind whose name is `name`, or ends in it at backslash boundaries (not for LUNs,
/// which are found by their full path only). Null when none matches; prints nothing.
const CacheEntry* cache_find(const CommandContext& ctx, ObjectKind kind, std::string_view name);
/// cache_find where Vdisks also finds containers, snapshots and snapclones.
const CacheEntry* cache_find_family(const CommandContext& ctx, ObjectKind kind, std::string_view name);
/// cache_find, printing the not-found message when none matches.
const CacheEntry* find_or_report(CommandContext& ctx, ObjectKind kind, std::string_view name);
/// cache_find_family, printing the not-found message unless `quiet`.
const CacheEntry* find_family_or_report(CommandContext& ctx, ObjectKind kind, std::string_view name,
                                        bool quiet);

/// Lists the kind through the object interface into the cache; the answer tokens are released. 0 or 1.
int list_objects(CommandContext& ctx, ObjectKind kind);
/// Lists the kind through the bridge interface into the cache; the answer tokens are released. 0 or 1.
int list_objects_bridge(CommandContext& ctx, ObjectKind kind);
/// list_objects, then find_or_report: the entry, or null after a message.
const CacheEntry* lookup_object(CommandContext& ctx, ObjectKind kind, std::string_view name);
/// list_objects_bridge, then find_family_or_report: the entry, or null (after a message unless `quiet`).
const CacheEntry* lookup_object_bridge(CommandContext& ctx, ObjectKind kind, std::string_view name,
                                       bool quiet);
