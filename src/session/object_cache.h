#pragma once
// The object cache: the names users type mapped to the ids the management server addresses objects by,
// per object kind. The session keeps it from command to command; objects/lookup fills and reads it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "requests/object_kind.h"

namespace tolvix {

/// The interface a list was read through: the two name uninitialized systems differently.
enum class ListInterface { Object, Bridge };

/// A set of object kinds; All in it stands for every kind.
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<ObjectKind> kinds) {
    for (ObjectKind kind : kinds)
      add(kind);
  }
  constexpr void add(ObjectKind kind) { bits_ |= bit(kind); }
  constexpr bool has(ObjectKind kind) const { return (bits_ & bit(kind)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool operator==(const KindSet&) const = default;

 private:
  static constexpr uint32_t bit(ObjectKind kind) { return uint32_t{1} << static_cast<uint32_t>(kind); }
  uint32_t bits_ = 0;
};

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
  /// An entry found by its name, and where it stands.
  struct NamedEntry {
    Position at = 0;
    const CacheEntry* entry = nullptr;
  };
  /// The position of the oldest entry of the kind named exactly `name` that stands after `after`, or 0.
  Position next_named(ObjectKind kind, std::string_view name, Position after) const;
  /// The oldest entry of the kind named exactly `name` that stands after `after`; null (at 0) when there is
  /// none. A lookup of the exact name is then one step, whatever the size of the cache.
  NamedEntry next_entry_named(ObjectKind kind, std::string_view name, Position after) const;

  /// The next number of a duplicate name of the kind ("name{n}"): numbers count per command, from 1.
  uint32_t next_duplicate_number(ObjectKind kind);
  /// A command begins: duplicate names are numbered from 1 again.
  void restart_duplicate_numbers() { duplicate_numbers_.fill(0); }

  /// Notes that the kind's entries are a whole list the server gave for `scope` (the manager for
  /// systems, the selected system's id for every other kind) through `via`; an empty list counts as one.
  void mark_listed(ObjectKind kind, std::string_view scope, ListInterface via);
  /// True when the kind's entries are a whole list for `scope`, not dropped since.
  bool holds_list(ObjectKind kind, std::string_view scope) const;

  /// Begins the lists of a script run: until end_script_run, holds_run_list tells which lists were read
  /// since. False, changing nothing, while a run is open (a script run by a script).
  bool begin_script_run();
  /// Ends the run; the lists set aside in it are released.
  void end_script_run();
  /// True while a script run is open and the kind's entries are a whole list read in it for `scope`
  /// through `via`.
  bool holds_run_list(ObjectKind kind, std::string_view scope, ListInterface via) const;
  /// When the kind's entries are a list of the open run, takes them out of the cache and keeps them
  /// aside for take_back; otherwise changes nothing.
  void set_aside(ObjectKind kind);
  /// Makes the list of the kind that the run set aside for `scope` and `via` the kind's entries again,
  /// setting aside those held now. False, changing nothing, when none was set aside.
  bool take_back(ObjectKind kind, std::string_view scope, ListInterface via);
  /// Releases the lists set aside of the kinds `dropped` selects.
  template <typename KindFilter>
  void forget_set_aside(KindFilter dropped);
  /// Removes the entries of the kinds `dropped` selects unless they are a whole list read for `kept`, and
  /// releases the lists of those kinds set aside for any other scope: what a change on the other systems
  /// may have made stale.
  template <typename KindFilter>
  void remove_kinds_elsewhere(KindFilter dropped, std::string_view kept);

 private:
  /// The ascending positions of the entries that carry one name. Most names are carried once, so the first
  /// position stands on its own and only later ones need a block of their own.
  struct NamePositions {
    NamedEntry first;
    std::vector<NamedEntry> later;
  };
  /// Per name, where the kind's entries that carry it stand; the names are the entries' own.
  using NameIndex = std::unordered_map<std::string_view, NamePositions>;

  /// What a whole list of a kind was read for, through which interface, in which script run.
  struct ListMark {
    std::string scope;
    ListInterface via = ListInterface::Object;
    uint64_t run = 0;
  };
  /// A list of a kind read in the open run for another scope, or through another interface, than the
  /// one held now.
  struct AsideList {
    ObjectKind kind = ObjectKind::All;
    ListMark mark;
    std::vector<CacheEntry> entries;
  };

  void index_newest();
  void remove_entries_of(ObjectKind kind, std::vector<CacheEntry>* kept);

  std::list<CacheEntry> entries_;
  std::array<NameIndex, kObjectKindCount> names_;
  /// Per kind, what its last whole list was read for; none when no list of the kind is held.
  std::array<std::optional<ListMark>, kObjectKindCount> listed_for_;
  /// Per kind, how many entries it has, so that a kind without any is dropped without a walk.
  std::array<size_t, kObjectKindCount> counts_{};
  std::vector<AsideList> aside_;
  /// The script run open now, or the last one; runs are numbered from 1.
  uint64_t run_ = 0;
  bool run_open_ = false;
  /// Per kind, the last number a duplicate name got in this command.
  std::array<uint32_t, kObjectKindCount> duplicate_numbers_{};
  Position newest_ = 0;
};

template <typename KindFilter>
void ObjectCache::remove_kinds(KindFilter dropped) {
  size_t removed = 0;
  for (size_t kind = 0; kind < kObjectKindCount; ++kind) {
    if (dropped(static_cast<ObjectKind>(kind))) {
      names_[kind].clear();
      listed_for_[kind].reset();
      removed += counts_[kind];
      counts_[kind] = 0;
    }
  }
  // Most drops find their kinds empty: a script's changes drop the same kinds line after line.
  if (removed != 0) entries_.remove_if([&dropped](const CacheEntry& entry) { return dropped(entry.kind); });
}

template <typename KindFilter>
void ObjectCache::forget_set_aside(KindFilter dropped) {
  std::erase_if(aside_, [&dropped](const AsideList& list) { return dropped(list.kind); });
}

template <typename KindFilter>
void ObjectCache::remove_kinds_elsewhere(KindFilter dropped, std::string_view kept) {
  std::array<bool, kObjectKindCount> elsewhere{};
  for (size_t kind = 0; kind < kObjectKindCount; ++kind) {
    const std::optional<ListMark>& listed = listed_for_[kind];
    elsewhere[kind] = dropped(static_cast<ObjectKind>(kind)) && (!listed || listed->scope != kept);
  }
  remove_kinds([&elsewhere](ObjectKind kind) {
    return static_cast<size_t>(kind) < kObjectKindCount && elsewhere[static_cast<size_t>(kind)];
  });
  std::erase_if(aside_, [&](const AsideList& list) { return dropped(list.kind) && list.mark.scope != kept; });
}

/// While it lives, the lists read since it began are reused by lookups: the outermost script of a run
/// holds one; a script it runs finds the run begun and begins none.
class ScriptRunLists {
 public:
  explicit ScriptRunLists(ObjectCache& cache) : cache_(cache), began_(cache.begin_script_run()) {}
  ~ScriptRunLists() {
    if (began_) cache_.end_script_run();
  }
  ScriptRunLists(const ScriptRunLists&) = delete;
  ScriptRunLists& operator=(const ScriptRunLists&) = delete;

 private:
  ObjectCache& cache_;
  bool began_;
};

}  // namespace tolvix
