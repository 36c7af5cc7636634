/*
 * Builds, copies, searches and prints the elements of an XML tree. A node holds only text views
 * and slot ranges; what they refer to lies in an arena, which storage() makes for a standalone
 * node when it first needs one. Lookups walk a node's range and give children out as handles that
 * share ownership of the arena. Copying a node shares its children and holds the source's arena,
 * while appendCopyOf duplicates the whole subtree. The printing functions recurse through the
 * children and append to a single string.
 */
#include "xml/xnode.h"

#include <string>

#include "xml/chars.h"

namespace tolvix {

namespace {

// The assertion messages name the place of each check; scripts that watch standard error know them.
constexpr unsigned kNameCheckLine = 38;
constexpr unsigned kCopySourceCheckLine = 69;
constexpr unsigned kAttributeNameCheckLine = 112;
constexpr unsigned kAttributeValueCheckLine = 113;

void report_assertion(std::ostream& errors, unsigned line, std::string_view expression) {
  errors << "xnode(" << line << "): ASSERT failed: (" << expression << ")\n";
}

void append_blanks(std::string& output, size_t count) {
  output.append(count, ' ');
}

// "&" goes first so that the references written for "<" and ">" are not escaped again.
void append_escaped(std::string& output, std::string_view text) {
  // A single pass over the input: references go to the output and are not read back, so the order
  // of the cases has no effect.
  for (char c : text) {
    switch (c) {
      case '&':
        output += "&amp;";
        break;
      case '<':
        output += "&lt;";
        break;
      case '>':
        output += "&gt;";
        break;
      default:
        output += c;
    }
  }
}

}  // namespace

// Leaves the arena null. Both blocks have count 0, so loops over the ranges end before they would
// read through it.
xnode::xnode() = default;

xnode::xnode(std::string_view name, std::ostream& errors) {
  m_sName = storage().store_text(name);
  check_name(errors);
}

void xnode::check_name(std::ostream& errors) const {
  if (!isValidTagName(m_sName)) report_assertion(errors, kNameCheckLine, "isValidTagName(m_sName)");
}

// The arena pointers are not copied: they start null, and take_contents gives the copy an arena of
// its own if the source has one.
xnode::xnode(const xnode& other) {
  take_contents(other);
}

xnode& xnode::operator=(const xnode& other) {
  if (this != &other) take_contents(other);
  return *this;
}

// The texts stay where they are, in the other node's arena, which this node's arena keeps alive with the
// children they share.
void xnode::take_contents(const xnode& other) {
  m_sName = other.m_sName;
  m_sValue = other.m_sValue;
  // A source without an arena was never given a name, value or entry, so emptying the blocks
  // completes the copy.
  if (other.m_arena == nullptr) {
    m_attributes = EntryBlock();
    m_children = EntryBlock();
    return;
  }
  NodeArena& arena = storage();
  arena.copy_attributes(m_attributes, *other.m_arena, other.m_attributes);
  arena.copy_children(m_children, *other.m_arena, other.m_children);
  // Skipped within one arena, because an arena holding a share of itself would never be freed.
  if (other.m_arena != &arena) arena.keep(other.m_arena->shared_from_this());
}

// Only a standalone node owns its arena. A node living inside one has just the plain pointer,
// since owning it would form a cycle.
NodeArena& xnode::storage() {
  if (m_arena == nullptr) {
    m_ownArena = std::make_shared<NodeArena>();
    m_arena = m_ownArena.get();
  }
  return *m_arena;
}

NodeHandle xnode::handle(const xnode* node) const {
  // The handle shares the arena's reference count but points at the node. The arena must exist by
  // now: callers have either found a child in it or called storage().
  return NodeHandle(m_arena->shared_from_this(), const_cast<xnode*>(node));
}

void xnode::setAttribute(std::string_view name, std::string_view val, std::ostream& errors) {
  if (!isValidTagName(name)) report_assertion(errors, kAttributeNameCheckLine, "isValidTagName(name)");
  if (!isValidAttributeValue(val)) {
    report_assertion(errors, kAttributeValueCheckLine, "isValidAttributeValue(val)");
  }
  NodeArena& arena = storage();
  // A failed check only reports; the insertion still happens. Both texts are copied before the
  // name is looked up, so a repeated name uses arena space although the first value stays.
  arena.insert_attribute(m_attributes, {arena.store_text(name), arena.store_text(val)});
}

void xnode::setAttribute(std::string_view name, long number, std::ostream& errors) {
  setAttribute(name, std::to_string(number), errors);
}

// A missing attribute and one with an empty value give the same result.
std::string xnode::getAttribute(std::string_view name) const {
  for (const NodeAttribute& attribute : attributes()) {
    if (attribute.name == name) return std::string(attribute.value);
  }
  return std::string();
}

void xnode::setValue(std::string_view text) {
  // The previous text stays in the arena until the tree goes, so `text` may be a view of the
  // current value, and repeated calls add to memory.
  m_sValue = storage().store_text(text);
}

void xnode::appendValue(std::string_view text) {
  if (text.empty()) return;
  if (m_sValue.empty()) {
    setValue(text);
    return;
  }
  // Stored texts cannot grow in place, so the joined text is stored anew: "ab" followed by "cd"
  // leaves both "ab" and "abcd" in the arena.
  std::string joined(m_sValue);
  joined.append(text);
  setValue(joined);
}

NodeHandle xnode::addChild(NodeHandle node) {
  if (!node) return nullptr;
  NodeArena& arena = storage();
  // A node of another tree stays alive with this one; a node of this tree already does.
  if (!arena.owns(node)) arena.keep(node);
  // The entry is a bare pointer; the hold taken just before keeps a node of another tree valid.
  arena.append_child(m_children, node.get());
  return node;
}

NodeHandle xnode::addChild(std::string_view name) {
  if (!isValidTagName(name)) return nullptr;
  NodeArena& arena = storage();
  // The node keeps the view it is given, so the name is copied first. It has already passed the
  // check, hence no error stream.
  xnode& child = arena.make_node(arena.store_text(name), nullptr);
  arena.append_child(m_children, &child);
  return handle(&child);
}

NodeHandle xnode::addChild(std::string_view name, long number, bool typed) {
  NodeHandle child = addChild(name);
  if (!child) return nullptr;
  child->setValue(std::to_string(number));
  if (typed) child->setAttribute("type", "integer");
  return child;
}

NodeHandle xnode::addChild(std::string_view name, std::string_view text, bool typed) {
  NodeHandle child = addChild(name);
  if (!child) return nullptr;
  child->setValue(text);
  if (typed) child->setAttribute("type", "string");
  return child;
}

xnode& xnode::copy_into(NodeArena& arena) const {
  xnode& copy = arena.make_node(arena.store_text(m_sName), nullptr);
  copy.m_sValue = arena.store_text(m_sValue);
  // The source may live in the same arena: ranges read by slot, so they survive the stores growing
  // during the loops.
  for (const NodeAttribute& attribute : attributes())
    arena.insert_attribute(copy.m_attributes,
                           {arena.store_text(attribute.name), arena.store_text(attribute.value)});
  for (const xnode& child : children())
    arena.append_child(copy.m_children, &child.copy_into(arena));
  return copy;
}

void xnode::appendCopyOf(const xnode* pSrcNode, std::ostream& errors) {
  if (pSrcNode == nullptr) {
    report_assertion(errors, kCopySourceCheckLine, "pSrcNode != NULL");
    return;
  }
  NodeArena& arena = storage();
  xnode& copy = pSrcNode->copy_into(arena);
  // Linked only once complete, so copying a node or its ancestor into itself does not make the
  // copy contain itself.
  arena.append_child(m_children, &copy);
}

NodeHandle xnode::childAt(size_t index) const {
  // The bound is tested before the index is narrowed to 32 bits. With first 10 and count 3, index
  // 2 reads slot 12 and index 3 gives null.
  return index < m_children.count ? handle(m_arena->child(m_children.first + static_cast<uint32_t>(index)))
                                  : nullptr;
}

NodeHandle xnode::findChild(std::string_view name) const {
  for (const xnode& child : children()) {
    if (xml_chars::equal_ignoring_case(child.name(), name)) return handle(&child);
  }
  return nullptr;
}

// Each step takes the first match and never goes back: if only the second of two "Body" children
// holds the next name, the result is null. Names containing a dot cannot be reached.
NodeHandle xnode::findPath(std::string_view path) const {
  const xnode* node = this;
  size_t dot;
  while ((dot = path.find('.')) != std::string_view::npos) {
    NodeHandle step = node->findChild(path.substr(0, dot));
    if (!step) return nullptr;
    node = step.get();  // still held by its parent's child list
    path.remove_prefix(dot + 1);
  }
  return node->findChild(path);
}

NodeHandle xnode::findChildWithAttribute(std::string_view name, std::string_view attribute,
                                         std::string_view value) const {
  for (const xnode& child : children()) {
    // An empty `value` also matches a child that lacks the attribute, as getAttribute returns an
    // empty text for it.
    if (xml_chars::equal_ignoring_case(child.name(), name) && child.getAttribute(attribute) == value) {
      return handle(&child);
    }
  }
  return nullptr;
}

bool xnode::isValidTagName(std::string_view text) {
  if (text.empty() || !xml_chars::has_class(text[0], xml_chars::kNameStart)) return false;
  for (char c : text.substr(1)) {
    if (!xml_chars::has_class(c, xml_chars::kNameChar)) return false;
  }
  return true;
}

bool xnode::isValidAttributeValue(std::string_view) {
  return true;
}

void xnode::render(std::string& output, size_t indentation) const {
  append_blanks(output, indentation);
  output += '<';
  output += m_sName;
  // The short form needs all three to be empty; an element with only attributes gets a separate
  // end tag.
  if (m_attributes.count == 0 && m_sValue.empty() && m_children.count == 0) {
    output += "/>\n";
    return;
  }
  for (const auto& [name, value] : attributes()) {
    output += ' ';
    output += name;
    output += "=\"";
    output += value;
    output += '"';
  }
  output += '>';
  append_escaped(output, m_sValue);
  // Line breaks are added only around children. A leaf's end tag follows its text directly, so no
  // blanks join the value.
  if (m_children.count != 0) {
    output += '\n';
    for (const xnode& child : children())
      child.render(output, indentation + 1);
    append_blanks(output, indentation);
  }
  output += "</";
  output += m_sName;
  output += ">\n";
}

void xnode::dump(std::ostream& output) const {
  constexpr size_t kDumpReserve = 5000;
  std::string text;
  text.reserve(kDumpReserve);
  render(text, 0);
  output << text;
}

namespace {

void format_aligned(std::string& output, const xnode& node, size_t level, uint32_t display_width) {
  append_blanks(output, 2 * level);
  output += node.name();
  // An element with children prints its name alone; its value and attributes are left out.
  if (!node.children().empty()) {
    output += '\n';
    for (const xnode& child : node.children()) {
      format_aligned(output, child, level + 1, display_width);
    }
    return;
  }
  // The dots carry the colon to the middle of the display, so the values of a listing line up.
  const long dots =
      static_cast<long>(display_width / 2) - static_cast<long>(2 * level + node.name().size()) - 1;
  output += ' ';
  // With width 80, level 1 and a four-letter name, 40 - 6 - 1 gives 33 dots, putting the colon
  // after 40 characters. The count is signed because a long name makes it negative; then no dots
  // are written.
  if (dots > 0) output.append(static_cast<size_t>(dots), '.');
  output += ": ";
  output += node.value();
  output += '\n';
}

// Unlike render, this omits attributes and writes an empty element as a start and an end tag.
void format_xml(std::string& output, const xnode& node, size_t level) {
  append_blanks(output, 2 * level);
  output += '<';
  output += node.name();
  output += '>';
  if (!node.children().empty()) {
    output += '\n';
    for (const xnode& child : node.children())
      format_xml(output, child, level + 1);
    append_blanks(output, 2 * level);
  } else {
    output += node.value();
  }
  output += "</";
  output += node.name();
  output += ">\n";
}

}  // namespace

void format_node(std::string& output, const xnode& node, size_t level, NodeLayout mode,
                 uint32_t display_width) {
  if (mode == NodeLayout::AlignedText) {
    format_aligned(output, node, level, display_width);
  } else {
    // Every mode but AlignedText ends up here, where the display width plays no part.
    format_xml(output, node, level);
  }
}

}  // namespace tolvix
