#pragma once
// The storage of one XML tree, released in one piece: its nodes, a copy of the answer they were read
// from (their names and most of their texts are ranges of it), the texts written into them later, and the
// stores from which the nodes take their child and attribute entries by range.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

class xnode;

/// One attribute of a node; both texts live in the arena of the node.
struct NodeAttribute {
  std::string_view name;
  std::string_view value;
};

/// The entries of one node in one of the arena's stores: `count` in use from `first`, room for `capacity`.
struct EntryBlock {
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

/// Only the arena makes nodes that live in it; the key lets it reach their constructor through the
/// containers that hold them.
class ArenaKey {
  friend class NodeArena;
  ArenaKey() = default;
};

/// Holds every node of a tree and every text and entry they refer to. Nothing in it moves or is
/// overwritten while it lives: a view or a node pointer taken from it stays valid as long as it. Always
/// made by std::make_shared: the handles on its nodes share its ownership.
class NodeArena : public std::enable_shared_from_this<NodeArena> {
 public:
  /// `expected_nodes` sizes the first block of nodes (more blocks follow as needed).
  explicit NodeArena(size_t expected_nodes = 0);
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena();

  /// Keeps a copy of `text` with a NUL after it, to be read in place; returns the copy.
  std::string_view adopt_source(std::string_view text);
  /// A new node that lives in the arena; `errors`, when given, receives the report of an invalid name.
  xnode& make_node(std::string_view name, std::ostream* errors);
  /// Copies `text` into the arena.
  std::string_view store_text(std::string_view text);

  /// Makes the node's child block the given entries.
  void set_children(EntryBlock& block, xnode* const* entries, size_t count);
  /// Appends one child entry to the block, moving the block to the end of the store when it is full.
  void append_child(EntryBlock& block, xnode* child);
  /// Inserts the attribute in name order; a name already present keeps its value.
  void insert_attribute(EntryBlock& block, NodeAttribute attribute);
  /// Gives the block copies of the other block's entries.
  void copy_children(EntryBlock& block, const NodeArena& from, const EntryBlock& source);
  void copy_attributes(EntryBlock& block, const NodeArena& from, const EntryBlock& source);

  xnode* child(uint32_t slot) const { return m_childSlots[slot]; }
  const NodeAttribute& attribute(uint32_t slot) const { return m_attributeSlots[slot]; }

  /// Keeps `owner` alive as long as the arena: a node here holds a child that lives elsewhere.
  void keep(std::shared_ptr<const void> owner);
  /// Whether `handle` shares its ownership with this arena (keeping it would keep the arena itself).
  bool owns(const std::shared_ptr<const void>& handle) const;

 private:
  size_t m_expectedNodes;
  // Blocks of nodes, each filled up to the room reserved for it, so that no node ever moves.
  std::vector<std::vector<xnode>> m_nodeBlocks;
  std::string m_source;
  // Blocks of written texts, each filled up to its size.
  std::vector<std::unique_ptr<char[]>> m_textBlocks;
  char* m_textFree = nullptr;
  size_t m_textLeft = 0;
  std::vector<xnode*> m_childSlots;
  std::vector<NodeAttribute> m_attributeSlots;
  std::vector<std::shared_ptr<const void>> m_kept;
};

}  // namespace tolvix
