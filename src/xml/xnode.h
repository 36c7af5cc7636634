#pragma once
// The element of the program's XML trees: what the XML reader builds from version 4.00 bridge answers,
// what the bridge answer conversion walks and what the XML display of objects prints.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "xml/node_arena.h"

namespace tolvix {

class xnode;

/// A shared hold on a node. A node read by the XML reader, or made by addChild, lives in the arena of its
/// tree: its handle holds that whole arena, so one handle on any node keeps the entire tree it came from
/// alive (every node, text and entry of that parse), not just the node and its children. A node made on
/// its own (std::make_shared<xnode>) is held as usual.
using NodeHandle = std::shared_ptr<xnode>;

/// The entries of one node's block, read through its arena by position: adding entries anywhere in the
/// tree moves the arena's stores, never what a range reads.
template <class Entry, const Entry& (*read)(const NodeArena&, uint32_t)>
class EntryRange {
 public:
  class iterator {
   public:
    iterator(const NodeArena* arena, uint32_t slot) : m_arena(arena), m_slot(slot) {}
    const Entry& operator*() const { return read(*m_arena, m_slot); }
    const Entry* operator->() const { return &read(*m_arena, m_slot); }
    iterator& operator++() {
      ++m_slot;
      return *this;
    }
    bool operator==(const iterator& other) const { return m_slot == other.m_slot; }

   private:
    const NodeArena* m_arena;
    uint32_t m_slot;
  };

  EntryRange(const NodeArena* arena, EntryBlock block) : m_arena(arena), m_block(block) {}
  iterator begin() const { return {m_arena, m_block.first}; }
  iterator end() const { return {m_arena, m_block.first + m_block.count}; }
  size_t size() const { return m_block.count; }
  bool empty() const { return m_block.count == 0; }
  /// The entry at `index`, which must be below size().
  const Entry& operator[](size_t index) const {
    return read(*m_arena, m_block.first + static_cast<uint32_t>(index));
  }

 private:
  const NodeArena* m_arena;
  EntryBlock m_block;
};

inline const xnode& read_child(const NodeArena& arena, uint32_t slot) {
  return *arena.child(slot);
}
inline const NodeAttribute& read_attribute(const NodeArena& arena, uint32_t slot) {
  return arena.attribute(slot);
}

/// The children of a node in document order, as references; valid while the node's tree lives.
using ChildRange = EntryRange<xnode, read_child>;
/// The attributes of a node in ascending byte order of their names.
using AttributeRange = EntryRange<NodeAttribute, read_attribute>;

/// One XML element: a name, attributes in byte order of their names, a text value and ordered children.
///
/// Invalid tag names are reported as assertion messages on the error stream the operation is given
/// (standard error unless a test passes its own); the operation then carries on as if the check had passed.
class xnode {
 public:
  /// The nameless placeholder that stands for "no element read yet".
  xnode();
  /// A node named `name`; an invalid name is reported but kept.
  explicit xnode(std::string_view name, std::ostream& errors = std::cerr);
  /// Copies share the children: only the name, the value and the attributes are duplicated.
  xnode(const xnode& other);
  xnode& operator=(const xnode& other);
  virtual ~xnode() = default;
  /// A node made by its tree's arena; `errors`, when given, receives the report of an invalid name.
  xnode(ArenaKey, NodeArena& arena, std::string_view name, std::ostream* errors)
      : m_arena(&arena), m_sName(name) {
    if (errors != nullptr) check_name(*errors);
  }

  /// The element name; empty only for the placeholder.
  std::string_view name() const { return m_sName; }
  /// The element's text; empty for an element with child elements.
  std::string_view value() const { return m_sValue; }
  /// The attributes in ascending byte order of their names.
  AttributeRange attributes() const { return {m_arena, m_attributes}; }
  /// The child elements in document order.
  ChildRange children() const { return {m_arena, m_children}; }

  /// Adds an attribute; a name already present keeps its first value.
  void setAttribute(std::string_view name, std::string_view val, std::ostream& errors = std::cerr);
  /// Adds an attribute whose value is the number in signed decimal.
  void setAttribute(std::string_view name, long number, std::ostream& errors = std::cerr);
  /// The value stored for exactly this name, or an empty text.
  std::string getAttribute(std::string_view name) const;
  void removeAllAttributes() { m_attributes.count = 0; }

  void setValue(std::string_view text);
  void appendValue(std::string_view text);

  /// Appends the node as the last child and returns it; a null handle is not appended.
  NodeHandle addChild(NodeHandle node);
  /// Appends a new child named `name`, or returns null when the name is not a valid tag name.
  NodeHandle addChild(std::string_view name);
  /// A new child holding the number in decimal; `typed` marks it with "type" = "integer".
  NodeHandle addChild(std::string_view name, long number, bool typed = false);
  /// A new child holding the text; `typed` marks it with "type" = "string".
  NodeHandle addChild(std::string_view name, std::string_view text, bool typed = false);
  /// Appends a deep copy of the source (its whole subtree duplicated); a null source is reported.
  void appendCopyOf(const xnode* pSrcNode, std::ostream& errors = std::cerr);

  size_t childCount() const { return m_children.count; }
  /// The child at `index`, or null past the last child.
  NodeHandle childAt(size_t index) const;
  /// The first child whose name equals `name` without regard to case, or null.
  NodeHandle findChild(std::string_view name) const;
  /// Follows a dotted path of child names ("Body.NsaServerOperationResponse"), each step as findChild.
  NodeHandle findPath(std::string_view path) const;
  /// The first child named `name` (without regard to case) whose attribute `attribute` is exactly `value`.
  NodeHandle findChildWithAttribute(std::string_view name, std::string_view attribute,
                                    std::string_view value) const;

  /// A letter or "_", then letters, digits, "-", ".", ":" or "_".
  static bool isValidTagName(std::string_view text);
  /// Every text is accepted as an attribute value.
  static bool isValidAttributeValue(std::string_view text);

  /// Appends the node as XML text, indented by `indentation` blanks and one more per level below.
  void render(std::string& output, size_t indentation = 0) const;
  /// Writes the node's XML text to the stream.
  void dump(std::ostream& output) const;

 private:
  friend class XMLP;

  /// The arena for this node's texts and entries; a node made on its own gets one of its own at first need.
  NodeArena& storage();
  /// A handle on a node held by this node's arena.
  NodeHandle handle(const xnode* node) const;
  /// What copying and assigning do: the other node's name, value and attributes, and its children shared.
  void take_contents(const xnode& other);
  /// Reports the name when it is no valid tag name.
  void check_name(std::ostream& errors) const;
  /// A deep copy of this node and its subtree made in `arena`, with copies of every text.
  xnode& copy_into(NodeArena& arena) const;

  /// Where the texts and the entries of this node live; null while a node made on its own holds nothing.
  NodeArena* m_arena = nullptr;
  /// The arena of a node made on its own (on the stack or by std::make_shared); null for a node that
  /// lives in an arena.
  std::shared_ptr<NodeArena> m_ownArena;
  std::string_view m_sName;
  std::string_view m_sValue;
  EntryBlock m_children;
  EntryBlock m_attributes;
};

/// The two layouts of an object element in the bridge-interface display.
enum class NodeLayout {
  AlignedText = 1,  ///< name, dots up to the middle of the display, ": " and the value
  IndentedXml = 2,  ///< the element as XML, two blanks per level, nothing escaped
};

/// Appends `node` and its subtree laid out for the display; `display_width` places the colons of
/// AlignedText in its middle column.
void format_node(std::string& output, const xnode& node, size_t level, NodeLayout mode,
                 uint32_t display_width);

}  // namespace tolvix
