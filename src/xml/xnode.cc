#include "xml/xnode.h"

#include <string>

#include "xml/xml_chars.h"

namespace tolvix {

namespace {

// The assertion messages name the place of each check; scripts that watch standard error know them.
constexpr unsigned kNameCheckLine = 38;
constexpr unsigned kCopySourceCheckLine = 69;
constexpr unsigned kAttributeNameCheckLine = 112;
constexpr unsigned kAttributeValueCheckLine = 113;

// Room for this many children is made with the first one: an object element of an answer has about this
// many properties, and leaves, most of a tree, need no room at all.
constexpr size_t kReservedChildren = 20;

void report_assertion(std::ostream& errors, unsigned line, std::string_view expression) {
  errors << "xnode(" << line << "): ASSERT failed: (" << expression << ")\n";
}

void append_blanks(std::string& output, size_t count) {
  output.append(count, ' ');
}

// "&" goes first so that the references written for "<" and ">" are not escaped again.
void append_escaped(std::string& output, std::string_view text) {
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

NodeHandle deep_copy(const xnode& source) {
  auto copy = std::make_shared<xnode>();
  copy->m_sName = source.m_sName;
  copy->m_attributes = source.m_attributes;
  copy->m_sValue = source.m_sValue;
  for (const NodeHandle& child : source.m_children)
    copy->addChild(deep_copy(*child));
  return copy;
}

}  // namespace

xnode::xnode() = default;

xnode::xnode(std::string_view name, std::ostream& errors) : m_sName(name) {
  if (!isValidTagName(m_sName)) report_assertion(errors, kNameCheckLine, "isValidTagName(m_sName)");
}

void xnode::setAttribute(std::string_view name, std::string_view val, std::ostream& errors) {
  if (!isValidTagName(name)) report_assertion(errors, kAttributeNameCheckLine, "isValidTagName(name)");
  if (!isValidAttributeValue(val)) {
    report_assertion(errors, kAttributeValueCheckLine, "isValidAttributeValue(val)");
  }
  m_attributes.emplace(std::string(name), std::string(val));
}

void xnode::setAttribute(std::string_view name, long number, std::ostream& errors) {
  setAttribute(name, std::to_string(number), errors);
}

std::string xnode::getAttribute(std::string_view name) const {
  auto found = m_attributes.find(name);
  return found == m_attributes.end() ? std::string() : found->second;
}

// Out of line: inlined into callers, g++ 12 at -O3 warns falsely about overlapping copies in assign.
void xnode::setValue(std::string_view text) {
  m_sValue.assign(text);
}

void xnode::appendValue(std::string_view text) {
  m_sValue.append(text);
}

NodeHandle xnode::addChild(NodeHandle node) {
  if (!node) return nullptr;
  if (m_children.capacity() == 0) m_children.reserve(kReservedChildren);
  m_children.push_back(node);
  return node;
}

NodeHandle xnode::addChild(std::string_view name) {
  if (!isValidTagName(name)) return nullptr;
  return addChild(std::make_shared<xnode>(name));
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

void xnode::appendCopyOf(const xnode* pSrcNode, std::ostream& errors) {
  if (pSrcNode == nullptr) {
    report_assertion(errors, kCopySourceCheckLine, "pSrcNode != NULL");
    return;
  }
  addChild(deep_copy(*pSrcNode));
}

NodeHandle xnode::childAt(size_t index) const {
  return index < m_children.size() ? m_children[index] : nullptr;
}

NodeHandle xnode::findChild(std::string_view name) const {
  for (const NodeHandle& child : m_children) {
    if (xml_chars::equal_ignoring_case(child->m_sName, name)) return child;
  }
  return nullptr;
}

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
  for (const NodeHandle& child : m_children) {
    if (xml_chars::equal_ignoring_case(child->m_sName, name) && child->getAttribute(attribute) == value) {
      return child;
    }
  }
  return nullptr;
}

bool xnode::isValidTagName(std::string_view text) {
  if (text.empty() || !(xml_chars::is_letter(text[0]) || text[0] == '_')) return false;
  for (char c : text.substr(1)) {
    if (!xml_chars::is_name_char(c)) return false;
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
  if (m_attributes.empty() && m_sValue.empty() && m_children.empty()) {
    output += "/>\n";
    return;
  }
  for (const auto& [name, value] : m_attributes) {
    output += ' ';
    output += name;
    output += "=\"";
    output += value;
    output += '"';
  }
  output += '>';
  append_escaped(output, m_sValue);
  if (!m_children.empty()) {
    output += '\n';
    for (const NodeHandle& child : m_children)
      child->render(output, indentation + 1);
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
  output += node.m_sName;
  if (!node.m_children.empty()) {
    output += '\n';
    for (const NodeHandle& child : node.m_children) {
      format_aligned(output, *child, level + 1, display_width);
    }
    return;
  }
  // The dots carry the colon to the middle of the display, so the values of a listing line up.
  const long dots =
      static_cast<long>(display_width / 2) - static_cast<long>(2 * level + node.m_sName.size()) - 1;
  output += ' ';
  if (dots > 0) output.append(static_cast<size_t>(dots), '.');
  output += ": ";
  output += node.m_sValue;
  output += '\n';
}

void format_xml(std::string& output, const xnode& node, size_t level) {
  append_blanks(output, 2 * level);
  output += '<';
  output += node.m_sName;
  output += '>';
  if (!node.m_children.empty()) {
    output += '\n';
    for (const NodeHandle& child : node.m_children)
      format_xml(output, *child, level + 1);
    append_blanks(output, 2 * level);
  } else {
    output += node.m_sValue;
  }
  output += "</";
  output += node.m_sName;
  output += ">\n";
}

}  // namespace

void format_node(std::string& output, const xnode& node, size_t level, NodeLayout mode,
                 uint32_t display_width) {
  if (mode == NodeLayout::AlignedText) {
    format_aligned(output, node, level, display_width);
  } else {
    format_xml(output, node, level);
  }
}

}  // namespace tolvix
