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
  for (std::optional<std::string>& scope : listed_for_)
    scope.reset();
  entries_.clear();
}

void ObjectCache::mark_listed(ObjectKind kind, std::string_view scope) {
  if (static_cast<size_t>(kind) < kObjectKindCount)
    listed_for_[static_cast<size_t>(kind)] = std::string(scope);
}

bool ObjectCache::holds_list(ObjectKind kind, std::string_view scope) const {
  if (static_cast<size_t>(kind) >= kObjectKindCount) return false;
  const std::optional<std::string>& listed = listed_for_[static_cast<size_t>(kind)];
  return listed && *listed == scope;
}

uint32_t ObjectCache::next_duplicate_number(ObjectKind kind) {
  return ++duplicate_numbers_[static_cast<size_t>(kind) < kObjectKindCount ? static_cast<size_t>(kind) : 0];
}

ObjectCache::Position ObjectCache::next_named(ObjectKind kind, std::string_view name, Position after) const {
  if (static_cast<size_t>(kind) >= kObjectKindCount) return 0;
  const NameIndex& names = names_[static_cast<size_t>(kind)];
  const auto found = names.find(name);
  if (found == names.end()) return 0;
  const NamePositions& positions = found->second;
  if (positions.first > after) return positions.first;
  const auto next = std::upper_bound(positions.later.begin(), positions.later.end(), after);
  return next == positions.later.end() ? 0 : *next;
}

void ObjectCache::index_newest() {
  ++newest_;
  const CacheEntry& entry = entries_.back();
  if (static_cast<size_t>(entry.kind) >= kObjectKindCount) return;
  NamePositions& positions = names_[static_cast<size_t>(entry.kind)][entry.name];
  if (positions.first == 0) {
    positions.first = newest_;
  } else {
    positions.later.push_back(newest_);
  }
}

}  // namespace tolvix
