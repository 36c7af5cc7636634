#pragma once
// The element of the program's XML trees: what the XML reader builds from version 4.00 bridge answers,
// what the bridge answer conversion walks and what the XML display of objects prints.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

class xnode;

/// A shared hold on a node: the node goes when the last handle to it goes, and its children with it.
using NodeHandle = std::shared_ptr<xnode>;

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
  xnode(const xnode& other) = default;
  xnode& operator=(const xnode& other) = default;
  virtual ~xnode() = default;

  /// Adds an attribute; a name already present keeps its first value.
  void setAttribute(std::string_view name, std::string_view val, std::ostream& errors = std::cerr);
  /// Adds an attribute whose value is the number in signed decimal.
  void setAttribute(std::string_view name, long number, std::ostream& errors = std::cerr);
  /// The value stored for exactly this name, or an empty text.
  std::string getAttribute(std::string_view name) const;
  void removeAllAttributes() { m_attributes.clear(); }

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

  size_t childCount() const { return m_children.size(); }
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

  /// The child elements in document order.
  std::vector<NodeHandle> m_children;
  /// The element name; empty only for the placeholder.
  std::string m_sName;
  std::map<std::string, std::string, std::less<>> m_attributes;
  /// The element's text; empty for an element with child elements.
  std::string m_sValue;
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
