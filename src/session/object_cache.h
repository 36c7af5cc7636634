#pragma once
// The object cache: the names users type mapped to the ids the management server addresses objects by,
// per object kind. The session keeps it from command to command; objects/lookup fills and reads it.

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "requests/composer.h"

namespace tolvix {

/// One object read from a server list.
struct CacheEntry {
  ObjectKind kind = ObjectKind::All;
  /// The name or full path as the server gave it; a duplicate within one list carries "{n}".
  std::string name;
  std::string id;
};

/// Which members of the virtual disk family a name may pick; the objects of every other kind are all
/// open to it.
enum class VdiskMembers : uint8_t {
  /// Virtual disks, snapshots, snapclones and containers.
  Any,
  /// Active virtual disks, snapclones among them: what a snapshot, a copy or a DR group is made of.
  Active,
  /// What a host may be given as a LUN: active virtual disks, snapshots and snapclones.
  Presentable,
  /// Empty containers, which a copy fills.
  Containers,
};

/// The objects a name typed in one place may pick: those of one kind (for Vdisks, where a lookup takes the
/// family, the members given), and only those whose full path begins with `root` when one is given.
struct NameScope {
  ObjectKind kind = ObjectKind::All;
  VdiskMembers members = VdiskMembers::Any;
  std::string_view root;

  constexpr NameScope() = default;
  constexpr NameScope(ObjectKind of_kind, VdiskMembers taken = VdiskMembers::Any, std::string_view below = {})
      : kind(of_kind), members(taken), root(below) {}
  bool operator==(const NameScope&) const = default;
};

/// The containers a copy may fill: CONTAINER= of ADD COPY.
inline constexpr NameScope kEmptyContainers{ObjectKind::Vdisks, VdiskMembers::Containers};
/// The disks a snapshot, a copy or a DR group is made of: VDISK= of ADD SNAPSHOT, ADD COPY and ADD DR_GROUP.
inline constexpr NameScope kActiveVdisks{ObjectKind::Vdisks, VdiskMembers::Active};
/// The disks a LUN may present: VDISK= of ADD LUN.
inline constexpr NameScope kPresentableVdisks{ObjectKind::Vdisks, VdiskMembers::Presentable};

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

  /// The next number of a duplicate name of the kind ("name{n}"): numbers count per command, from 1.
  uint32_t next_duplicate_number(ObjectKind kind);
  /// A command begins: duplicate names are numbered from 1 again.
  void restart_duplicate_numbers() { duplicate_numbers_.fill(0); }

  /// Notes that the kind's entries are a whole list the server gave for `scope` (the manager for
  /// systems, the selected system's id for every other kind); an empty list counts as one.
  void mark_listed(ObjectKind kind, std::string_view scope);
  /// True when the kind's entries are a whole list for `scope`, not dropped since.
  bool holds_list(ObjectKind kind, std::string_view scope) const;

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
  /// Per kind, the scope its last whole list was read for; none when no list of the kind is held.
  std::array<std::optional<std::string>, kObjectKindCount> listed_for_;
  /// Per kind, the last number a duplicate name got in this command.
  std::array<uint32_t, kObjectKindCount> duplicate_numbers_{};
  Position newest_ = 0;
};

template <typename KindFilter>
void ObjectCache::remove_kinds(KindFilter dropped) {
  for (size_t kind = 0; kind < kObjectKindCount; ++kind) {
    if (dropped(static_cast<ObjectKind>(kind))) {
      names_[kind].clear();
      listed_for_[kind].reset();
    }
  }
  entries_.remove_if([&dropped](const CacheEntry& entry) { return dropped(entry.kind); });
}

}  // namespace tolvix
