#include "session/object_cache.h"

#include <algorithm>
#include <utility>

namespace tolvix {

void ObjectCache::push_back(CacheEntry entry) {
  entries_.push_back(std::move(entry));
  index_newest();
}

void ObjectCache::clear() {
  for (NameIndex& names : names_)
    names.clear();
  for (std::optional<ListMark>& mark : listed_for_)
    mark.reset();
  counts_.fill(0);
  aside_.clear();
  entries_.clear();
}

void ObjectCache::mark_listed(ObjectKind kind, std::string_view scope, ListInterface via) {
  if (static_cast<size_t>(kind) < kObjectKindCount)
    listed_for_[static_cast<size_t>(kind)] = ListMark{std::string(scope), via, run_};
}

bool ObjectCache::holds_list(ObjectKind kind, std::string_view scope) const {
  if (static_cast<size_t>(kind) >= kObjectKindCount) return false;
  const std::optional<ListMark>& listed = listed_for_[static_cast<size_t>(kind)];
  return listed && listed->scope == scope;
}

bool ObjectCache::begin_script_run() {
  if (run_open_) return false;
  ++run_;
  run_open_ = true;
  return true;
}

void ObjectCache::end_script_run() {
  run_open_ = false;
  aside_.clear();
}

bool ObjectCache::holds_run_list(ObjectKind kind, std::string_view scope, ListInterface via) const {
  if (!run_open_ || static_cast<size_t>(kind) >= kObjectKindCount) return false;
  const std::optional<ListMark>& listed = listed_for_[static_cast<size_t>(kind)];
  return listed && listed->run == run_ && listed->via == via && listed->scope == scope;
}

void ObjectCache::set_aside(ObjectKind kind) {
  if (static_cast<size_t>(kind) >= kObjectKindCount) return;
  std::optional<ListMark>& listed = listed_for_[static_cast<size_t>(kind)];
  if (!run_open_ || !listed || listed->run != run_) return;
  const ListMark& mark = *listed;
  std::erase_if(aside_, [&](const AsideList& list) {
    return list.kind == kind && list.mark.via == mark.via && list.mark.scope == mark.scope;
  });
  AsideList& kept = aside_.emplace_back(AsideList{kind, mark, {}});
  remove_entries_of(kind, &kept.entries);
  names_[static_cast<size_t>(kind)].clear();
  listed.reset();
}

bool ObjectCache::take_back(ObjectKind kind, std::string_view scope, ListInterface via) {
  if (!run_open_) return false;
  const auto found = std::find_if(aside_.begin(), aside_.end(), [&](const AsideList& list) {
    return list.kind == kind && list.mark.via == via && list.mark.scope == scope && list.mark.run == run_;
  });
  if (found == aside_.end()) return false;
  AsideList list = std::move(*found);
  aside_.erase(found);
  set_aside(kind);
  remove_kinds([kind](ObjectKind cached) { return cached == kind; });
  for (CacheEntry& entry : list.entries)
    push_back(std::move(entry));
  listed_for_[static_cast<size_t>(kind)] = list.mark;
  return true;
}

void ObjectCache::remove_entries_of(ObjectKind kind, std::vector<CacheEntry>* kept) {
  size_t& count = counts_[static_cast<size_t>(kind)];
  for (auto entry = entries_.begin(); count != 0 && entry != entries_.end();) {
    if (entry->kind != kind) {
      ++entry;
      continue;
    }
    kept->push_back(std::move(*entry));
    entry = entries_.erase(entry);
    --count;
  }
}

uint32_t ObjectCache::next_duplicate_number(ObjectKind kind) {
  return ++duplicate_numbers_[static_cast<size_t>(kind) < kObjectKindCount ? static_cast<size_t>(kind) : 0];
}

ObjectCache::Position ObjectCache::next_named(ObjectKind kind, std::string_view name, Position after) const {
  return next_entry_named(kind, name, after).at;
}

ObjectCache::NamedEntry ObjectCache::next_entry_named(ObjectKind kind, std::string_view name,
                                                      Position after) const {
  if (static_cast<size_t>(kind) >= kObjectKindCount) return {};
  const NameIndex& names = names_[static_cast<size_t>(kind)];
  const auto found = names.find(name);
  if (found == names.end()) return {};
  const NamePositions& positions = found->second;
  if (positions.first.at > after) return positions.first;
  const auto next = std::upper_bound(positions.later.begin(), positions.later.end(), after,
                                     [](Position at, const NamedEntry& named) { return at < named.at; });
  return next == positions.later.end() ? NamedEntry{} : *next;
}

void ObjectCache::index_newest() {
  ++newest_;
  const CacheEntry& entry = entries_.back();
  if (static_cast<size_t>(entry.kind) >= kObjectKindCount) return;
  ++counts_[static_cast<size_t>(entry.kind)];
  NamePositions& positions = names_[static_cast<size_t>(entry.kind)][entry.name];
  const NamedEntry named{newest_, &entry};
  if (positions.first.at == 0) {
    positions.first = named;
  } else {
    positions.later.push_back(named);
  }
}

}  // namespace tolvix
