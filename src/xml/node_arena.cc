#include "xml/node_arena.h"

#include <algorithm>
#include <cstring>

#include "xml/xnode.h"

namespace tolvix {

namespace {

// Later blocks of nodes double; the first holds at least this many.
constexpr size_t kMinimumNodeBlock = 16;
// Texts written into a tree (decoded references, values set later) go into blocks of at least this size.
constexpr size_t kTextBlockSize = 4096;
// A block of entries that must move gets room for twice its entries, so that a node given many children
// one by one moves its block only a few times.
constexpr uint32_t kMinimumMovedBlock = 4;

/// Makes room for one more entry at the end of the block: in the room it has, by growing the store when
/// the block ends it, or else by moving the block to the end of the store.
template <class Entry>
void make_room(std::vector<Entry>& store, EntryBlock& block) {
  if (block.count < block.capacity) return;
  if (block.capacity == 0) block.first = static_cast<uint32_t>(store.size());
  if (block.first + block.count == store.size()) {
    store.emplace_back();
    ++block.capacity;
    return;
  }
  const size_t first = store.size();
  const uint32_t capacity = std::max(kMinimumMovedBlock, 2 * block.count);
  store.resize(first + capacity);
  std::copy_n(store.begin() + block.first, block.count, store.begin() + static_cast<std::ptrdiff_t>(first));
  block.first = static_cast<uint32_t>(first);
  block.capacity = capacity;
}

}  // namespace

NodeArena::NodeArena(size_t expected_nodes) : m_expectedNodes(std::max(expected_nodes, kMinimumNodeBlock)) {}

NodeArena::~NodeArena() = default;

std::string_view NodeArena::adopt_source(std::string_view text) {
  m_source.assign(text);
  return m_source;
}

xnode& NodeArena::make_node(std::string_view name, std::ostream* errors) {
  if (m_nodeBlocks.empty() || m_nodeBlocks.back().size() == m_nodeBlocks.back().capacity()) {
    const size_t size = m_nodeBlocks.empty() ? m_expectedNodes : 2 * m_nodeBlocks.back().capacity();
    m_nodeBlocks.emplace_back().reserve(size);
  }
  return m_nodeBlocks.back().emplace_back(ArenaKey(), *this, name, errors);
}

std::string_view NodeArena::store_text(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > m_textLeft) {
    const size_t size = std::max(kTextBlockSize, text.size());
    m_textBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    m_textFree = m_textBlocks.back().get();
    m_textLeft = size;
  }
  std::memcpy(m_textFree, text.data(), text.size());
  const std::string_view stored(m_textFree, text.size());
  m_textFree += text.size();
  m_textLeft -= text.size();
  return stored;
}

void NodeArena::set_children(EntryBlock& block, xnode* const* entries, size_t count) {
  block.first = static_cast<uint32_t>(m_childSlots.size());
  block.count = block.capacity = static_cast<uint32_t>(count);
  m_childSlots.insert(m_childSlots.end(), entries, entries + count);
}

void NodeArena::append_child(EntryBlock& block, xnode* child) {
  make_room(m_childSlots, block);
  m_childSlots[block.first + block.count++] = child;
}

void NodeArena::insert_attribute(EntryBlock& block, NodeAttribute attribute) {
  const auto block_begin = m_attributeSlots.begin() + block.first;
  const auto block_end = block_begin + block.count;
  const auto at =
      std::lower_bound(block_begin, block_end, attribute.name,
                       [](const NodeAttribute& entry, std::string_view name) { return entry.name < name; });
  if (at != block_end && at->name == attribute.name) return;
  const auto offset = at - block_begin;
  make_room(m_attributeSlots, block);
  const auto first = m_attributeSlots.begin() + block.first;
  std::copy_backward(first + offset, first + block.count, first + block.count + 1);
  first[offset] = attribute;
  ++block.count;
}

void NodeArena::copy_children(EntryBlock& block, const NodeArena& from, const EntryBlock& source) {
  block = EntryBlock();
  for (uint32_t i = 0; i < source.count; ++i)
    append_child(block, from.child(source.first + i));
}

void NodeArena::copy_attributes(EntryBlock& block, const NodeArena& from, const EntryBlock& source) {
  block = EntryBlock();
  for (uint32_t i = 0; i < source.count; ++i) {
    const NodeAttribute attribute = from.attribute(source.first + i);
    make_room(m_attributeSlots, block);
    m_attributeSlots[block.first + block.count++] = attribute;
  }
}

void NodeArena::keep(std::shared_ptr<const void> owner) {
  m_kept.push_back(std::move(owner));
}

bool NodeArena::owns(const std::shared_ptr<const void>& handle) const {
  const std::weak_ptr<const NodeArena> self = weak_from_this();
  return !handle.owner_before(self) && !self.owner_before(handle);
}

}  // namespace tolvix
