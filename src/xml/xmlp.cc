#include "xml/xmlp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "xml/chars.h"

namespace tolvix {

namespace {

// A reference that has no ";" by this length is not one of ours and stays in the text as it stands.
constexpr size_t kMaxReferenceLength = 6;
// Answers hold about one element for this many characters; the arena's first block of nodes is sized by
// it so that a whole answer rarely needs a second.
constexpr size_t kCharactersPerNode = 32;

using xml_chars::has_class;

// The scanning loops look at four characters a round. The NUL after the text belongs to no class but
// kTextStop, so every loop stops there by itself.

/// The first character from `p` on that is not of the class.
const char* skip_class(const char* p, xml_chars::CharClass wanted) {
  for (;;) {
    if (!has_class(p[0], wanted)) return p;
    if (!has_class(p[1], wanted)) return p + 1;
    if (!has_class(p[2], wanted)) return p + 2;
    if (!has_class(p[3], wanted)) return p + 3;
    p += 4;
  }
}

/// The first character from `p` on that is of the class.
const char* find_class(const char* p, xml_chars::CharClass wanted) {
  for (;;) {
    if (has_class(p[0], wanted)) return p;
    if (has_class(p[1], wanted)) return p + 1;
    if (has_class(p[2], wanted)) return p + 2;
    if (has_class(p[3], wanted)) return p + 3;
    p += 4;
  }
}

/// A name read by the reader holds name characters only: it is a valid tag name when it starts like one.
bool starts_like_tag_name(std::string_view name) {
  return !name.empty() && has_class(name[0], xml_chars::kNameStart);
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
  auto arena = std::make_shared<NodeArena>(text.size() / kCharactersPerNode);
  const std::string_view source = arena->adopt_source(text);
  m_arena = arena.get();
  m_cur = source.data();
  m_end = source.data() + source.size();
  m_depth = 0;
  m_too_deep = false;
  m_parsedRoot = nullptr;
  m_pending.clear();
  const bool parsed = parse_document();
  if (m_parsedRoot != nullptr) m_root = NodeHandle(std::move(arena), m_parsedRoot);
  m_cur = m_end = nullptr;
  m_arena = nullptr;
  m_parsedRoot = nullptr;
  return parsed;
}

void XMLP::dump(std::ostream& output) const {
  std::string text;
  if (m_root) m_root->render(text, 0);
  output << "XMLP dump: \n" << text;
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
  m_cur = skip_class(m_cur, xml_chars::kBlank);
}

// A run of name characters that reaches the end of the text is no name: the position is then at the end,
// which is how the callers tell.
std::string_view XMLP::read_name() {
  skip_blanks();
  const char* start = m_cur;
  m_cur = skip_class(m_cur, xml_chars::kNameChar);
  if (at_end()) fail("End of source");
  return std::string_view(start, static_cast<size_t>(m_cur - start));
}

// The end tag's name as read_name reads it, compared with the open element's name. Most end tags carry
// that name: compared in place, it needs no scan of its own.
bool XMLP::read_end_name(std::string_view open_name) {
  skip_blanks();
  if (static_cast<size_t>(m_end - m_cur) > open_name.size() &&
      std::memcmp(m_cur, open_name.data(), open_name.size()) == 0 &&
      !has_class(m_cur[open_name.size()], xml_chars::kNameChar)) {
    m_cur += open_name.size();
    return true;
  }
  const std::string_view end_name = read_name();
  if (at_end()) return false;
  if (end_name != open_name) {
    fail("Closing tag doesn't match");
    return false;
  }
  return true;
}

// Attribute values are taken as they stand: no references are decoded and no escaped quote is known.
bool XMLP::read_quoted_value(std::string_view& value) {
  skip_blanks();
  if (peek() != '"') {
    fail("Expected quoted string");
    return false;
  }
  ++m_cur;
  const auto* close = static_cast<const char*>(std::memchr(m_cur, '"', static_cast<size_t>(m_end - m_cur)));
  if (close == nullptr) {
    m_cur = m_end;
    fail("End of source");
    return false;
  }
  value = std::string_view(m_cur, static_cast<size_t>(close - m_cur));
  m_cur = close + 1;
  return true;
}

// Collects the text up to the next "<", which the position is left on. A text without references is a
// range of the copy of the answer; one with references is decoded into the tree's texts.
bool XMLP::read_text(xnode* value_of) {
  const char* start = m_cur;
  m_cur = find_class(m_cur, xml_chars::kTextStop);
  if (*m_cur == '<') {
    if (value_of != nullptr) value_of->m_sValue = std::string_view(start, static_cast<size_t>(m_cur - start));
    return true;
  }
  return read_decoded_text(start, value_of);
}

// The position is on the first "&" of the text, or at the end.
bool XMLP::read_decoded_text(const char* start, xnode* value_of) {
  m_decoded.assign(start, m_cur);
  while (!at_end() && read_reference()) {
    const char* run = m_cur;
    m_cur = find_class(m_cur, xml_chars::kTextStop);
    m_decoded.append(run, m_cur);
    if (*m_cur == '<') {
      if (value_of != nullptr) value_of->m_sValue = m_arena->store_text(m_decoded);
      return true;
    }
  }
  m_cur = start;
  fail("Out of source");
  return false;
}

// The position is on the "&". A reference is taken character by character up to its ";" or its sixth
// character, whatever those characters are; false when the text ends inside it.
bool XMLP::read_reference() {
  const char* start = m_cur;
  ++m_cur;
  while (!at_end()) {
    const char c = *m_cur++;
    const std::string_view reference(start, static_cast<size_t>(m_cur - start));
    if (c == ';') {
      if (reference == "&amp;") {
        m_decoded += '&';
      } else if (reference == "&lt;") {
        m_decoded += '<';
      } else if (reference == "&gt;") {
        m_decoded += '>';
      } else {
        m_decoded += reference;
      }
      return true;
    }
    if (reference.size() == kMaxReferenceLength) {
      m_decoded += reference;
      return true;
    }
  }
  return false;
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
  return parse_element(false);
}

// The position is just after the "<". The node is attached to its parent only once it is complete, so a
// child that fails leaves no trace in the tree (it stays unused in the arena until the tree goes).
bool XMLP::parse_element(bool has_parent) {
  if (peek() == '!') {
    if (looking_at("!--")) {
      m_cur += 3;
      return skip_past("-->");
    }
    if (looking_at_ignoring_case("!DOCTYP")) return skip_past(">");
  }
  if (m_depth == kMaxNestingDepth) {
    m_too_deep = true;
    fail("Nesting too deep");
    return false;
  }
  const std::string_view name = read_name();
  if (at_end()) return false;
  // Only a name that looks invalid is given the stream, where the node reports it.
  xnode& node = m_arena->make_node(name, starts_like_tag_name(name) ? nullptr : m_errors);
  if (!parse_attributes(node)) return false;
  skip_blanks();
  if (peek() == '/') {
    ++m_cur;
    skip_blanks();
    if (peek() != '>') {
      fail("Bad tag");
      return false;
    }
    ++m_cur;
  } else {
    if (at_end()) {
      fail("End of source");
      return false;
    }
    ++m_cur;
    ++m_depth;
    const size_t mark = m_pending.size();
    const bool complete = parse_content(node, mark);
    --m_depth;
    if (!complete) {
      m_pending.resize(mark);
      return false;
    }
  }
  if (has_parent) {
    m_pending.push_back(&node);
  } else {
    m_parsedRoot = &node;
  }
  return true;
}

bool XMLP::parse_attributes(xnode& node) {
  const char* list_start = m_cur;
  for (;;) {
    // Blanks may stand before the ">" even when no attribute follows the name.
    skip_blanks();
    if (at_end() || peek() == '>' || peek() == '/') return true;
    const std::string_view name = read_name();
    if (at_end()) return false;
    skip_blanks();
    if (peek() != '=') {
      fail("Invalid attribute");
      m_cur = list_start;
      return false;
    }
    ++m_cur;
    std::string_view value;
    if (!read_quoted_value(value)) {
      m_cur = list_start;
      return false;
    }
    if (starts_like_tag_name(name)) {
      m_arena->insert_attribute(node.m_attributes, {name, value});
    } else {
      node.setAttribute(name, value, *m_errors);  // reports the name, then inserts it all the same
    }
  }
}

// The position is just after the ">" of the start tag. Text counts only until the first child element:
// mixed content is not kept.
bool XMLP::parse_content(xnode& node, size_t mark) {
  // A value is the text before the first child only; it is cleared for every child tried.
  if (!read_text(&node)) return false;
  for (;;) {
    ++m_cur;  // the "<" that ended the text
    if (peek() == '/') {
      ++m_cur;
      if (!read_end_name(node.m_sName)) return false;
      skip_blanks();
      if (peek() != '>') {
        fail("Expected >");
        return false;
      }
      ++m_cur;
      m_arena->set_children(node.m_children, m_pending.data() + mark, m_pending.size() - mark);
      m_pending.resize(mark);
      return true;
    }
    node.m_sValue = {};
    // A child that fails is dropped and the scan goes on from wherever it stopped; only a document too
    // deep to read ends the whole parse.
    parse_element(true);
    if (m_too_deep) return false;
    if (!read_text(m_pending.size() == mark ? &node : nullptr)) return false;
  }
}

void XMLP::fail(std::string_view message) {
  m_lastError.assign("XMLP: ");
  m_lastError.append(message);
}

}  // namespace tolvix
