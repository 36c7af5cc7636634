#include "xml/xmlp.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "xml/xml_chars.h"

namespace tolvix {

namespace {

// A reference that has no ";" by this length is not one of ours and stays in the text as it stands.
constexpr size_t kMaxReferenceLength = 6;

void attach(NodeHandle node, xnode* parent, NodeHandle& root) {
  if (parent != nullptr) {
    parent->addChild(std::move(node));
  } else {
    root = std::move(node);
  }
}

}  // namespace

XMLP::XMLP(std::ostream& errors) : m_root(std::make_shared<xnode>()), m_errors(&errors) {}

bool XMLP::parse(const char* text) {
  return text == nullptr ? parse(std::string_view()) : parse(std::string_view(text));
}

bool XMLP::parse(std::string_view text) {
  m_root = std::make_shared<xnode>();
  // The answer is a C text: whatever stands after a NUL byte is not part of it.
  text = text.substr(0, text.find('\0'));
  if (text.empty()) {
    fail("No source");
    return false;
  }
  m_cur = text.data();
  m_end = text.data() + text.size();
  m_depth = 0;
  m_too_deep = false;
  const bool parsed = parse_document();
  m_cur = m_end = nullptr;
  return parsed;
}

void XMLP::dump(std::ostream& output) const {
  std::string text;
  if (m_root) m_root->render(text, 0);
  output << "XMLP dump: \n" << text;
}

bool XMLP::parse_document() {
  m_cur = std::find(m_cur, m_end, '<');
  if (at_end()) {
    fail("No tag");
    return false;
  }
  ++m_cur;
  if (peek() == '?') {
    // The declaration says nothing we use; the first character after it and its blanks is taken to be the
    // "<" of the root element. The "?>" is looked for from the "?" on, so "<?>" is a whole declaration.
    if (!skip_past("?>")) return false;
    skip_blanks();
    if (at_end()) return false;
    ++m_cur;
  }
  // Only the first element is read: whatever follows its end tag is not part of the answer.
  return parse_element(nullptr);
}

// The position is just after the "<". The node is attached to its parent only once it is complete, so a
// child that fails leaves no trace in the tree.
bool XMLP::parse_element(xnode* parent) {
  if (looking_at("!--")) {
    m_cur += 3;
    return skip_past("-->");
  }
  if (looking_at_ignoring_case("!DOCTYP")) return skip_past(">");
  if (m_depth == kMaxNestingDepth) {
    m_too_deep = true;
    fail("Nesting too deep");
    return false;
  }
  std::string_view name;
  if (!read_name(name)) return false;
  auto node = std::make_shared<xnode>(name, *m_errors);
  if (!parse_attributes(*node)) return false;
  skip_blanks();
  if (peek() == '/') {
    ++m_cur;
    skip_blanks();
    if (peek() != '>') {
      fail("Bad tag");
      return false;
    }
    ++m_cur;
    attach(std::move(node), parent, m_root);
    return true;
  }
  if (at_end()) {
    fail("End of source");
    return false;
  }
  ++m_cur;
  ++m_depth;
  const bool complete = parse_content(*node);
  --m_depth;
  if (!complete) return false;
  attach(std::move(node), parent, m_root);
  return true;
}

bool XMLP::parse_attributes(xnode& node) {
  const char* list_start = m_cur;
  for (;;) {
    // Blanks may stand before the ">" even when no attribute follows the name.
    skip_blanks();
    if (at_end() || peek() == '>' || peek() == '/') return true;
    std::string_view name;
    if (!read_name(name)) return false;
    skip_blanks();
    if (peek() != '=') {
      fail("Invalid attribute");
      m_cur = list_start;
      return false;
    }
    ++m_cur;
    std::string value;
    if (!read_quoted_value(value)) {
      m_cur = list_start;
      return false;
    }
    node.setAttribute(name, value, *m_errors);
  }
}

// The position is just after the ">" of the start tag. Text counts only until the first child element:
// mixed content is not kept.
bool XMLP::parse_content(xnode& node) {
  std::string text;
  if (!read_text(text)) return false;
  for (;;) {
    if (node.m_children.empty()) {
      if (node.m_sValue.empty()) {
        node.m_sValue.swap(text);  // a leaf's one text: taken over rather than copied
      } else {
        node.appendValue(text);
      }
    }
    ++m_cur;  // the "<" that ended the text
    if (peek() == '/') {
      ++m_cur;
      std::string_view end_name;
      if (!read_name(end_name)) return false;
      if (end_name != node.m_sName) {
        fail("Closing tag doesn't match");
        return false;
      }
      skip_blanks();
      if (peek() != '>') {
        fail("Expected >");
        return false;
      }
      ++m_cur;
      return true;
    }
    node.m_sValue.clear();
    // A child that fails is dropped and the scan goes on from wherever it stopped; only a document too
    // deep to read ends the whole parse.
    parse_element(&node);
    if (m_too_deep) return false;
    if (!read_text(text)) return false;
  }
}

bool XMLP::looking_at(std::string_view marker) const {
  return static_cast<size_t>(m_end - m_cur) >= marker.size() &&
         std::string_view(m_cur, marker.size()) == marker;
}

bool XMLP::looking_at_ignoring_case(std::string_view marker) const {
  return static_cast<size_t>(m_end - m_cur) >= marker.size() &&
         xml_chars::equal_ignoring_case(std::string_view(m_cur, marker.size()), marker);
}

bool XMLP::skip_past(std::string_view marker) {
  const std::string_view rest(m_cur, static_cast<size_t>(m_end - m_cur));
  const size_t found = rest.find(marker);
  m_cur = found == std::string_view::npos ? m_end : m_cur + found + marker.size();
  return !at_end();
}

void XMLP::skip_blanks() {
  while (!at_end() && xml_chars::is_blank(*m_cur))
    ++m_cur;
}

bool XMLP::read_name(std::string_view& name) {
  skip_blanks();
  const char* start = m_cur;
  while (!at_end() && xml_chars::is_name_char(*m_cur))
    ++m_cur;
  if (at_end()) {
    fail("End of source");
    return false;
  }
  name = std::string_view(start, static_cast<size_t>(m_cur - start));
  return true;
}

// Attribute values are taken as they stand: no references are decoded and no escaped quote is known.
bool XMLP::read_quoted_value(std::string& value) {
  skip_blanks();
  if (peek() != '"') {
    fail("Expected quoted string");
    return false;
  }
  ++m_cur;
  const char* close = std::find(m_cur, m_end, '"');
  if (close == m_end) {
    m_cur = m_end;
    fail("End of source");
    return false;
  }
  value.assign(m_cur, close);
  m_cur = close + 1;
  return true;
}

// Collects the text up to the next "<", which the position is left on.
bool XMLP::read_text(std::string& text) {
  const char* start = m_cur;
  text.clear();
  for (;;) {
    const char* stop = std::find_if(m_cur, m_end, [](char c) { return c == '<' || c == '&'; });
    text.append(m_cur, stop);
    m_cur = stop;
    if (at_end() || (*m_cur == '&' && !read_reference(text))) break;
    if (peek() == '<') return true;
  }
  m_cur = start;
  fail("Out of source");
  return false;
}

// The position is on the "&". A reference is taken character by character up to its ";" or its sixth
// character, whatever those characters are; false when the text ends inside it.
bool XMLP::read_reference(std::string& text) {
  const char* start = m_cur;
  ++m_cur;
  while (!at_end()) {
    const char c = *m_cur++;
    const std::string_view reference(start, static_cast<size_t>(m_cur - start));
    if (c == ';') {
      if (reference == "&amp;") {
        text += '&';
      } else if (reference == "&lt;") {
        text += '<';
      } else if (reference == "&gt;") {
        text += '>';
      } else {
        text += reference;
      }
      return true;
    }
    if (reference.size() == kMaxReferenceLength) {
      text += reference;
      return true;
    }
  }
  return false;
}

void XMLP::fail(std::string_view message) {
  m_lastError.assign("XMLP: ");
  m_lastError.append(message);
}

}  // namespace tolvix
