// The program's own XML reader against pugixml, on the texts it is built for: where both accept a text
// that holds no references other than "&amp;", "&lt;" and "&gt;", no CDATA section and no element with both
// text and child elements, and the program's reader met no problem in it, both must read the same tree
// (element names, nesting, and the texts of the elements without children). A root element with content is
// accepted only when its own end tag closes it.

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_support.h"
#include "xml/xmlp.h"
#include "xml/xnode.h"

using namespace tolvix;

namespace {

// Line ends as they stand, and the blanks of an element whose only content they are, as the reader keeps
// them; comments as nodes, so that a leaf holding one is known.
constexpr unsigned kPugiOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_comments) & ~pugi::parse_eol;

/// True when every '&' starts one of the three references the reader knows, and no CDATA section begins.
bool plain_references(std::string_view text) {
  if (text.find("<![CDATA[") != text.npos) return false;
  for (size_t at = text.find('&'); at != text.npos; at = text.find('&', at + 1)) {
    const std::string_view rest = text.substr(at);
    if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;")) return false;
  }
  return true;
}

/// False when a leading declaration is followed by anything but blanks and a "<": by the reader's rules the
/// one character after the declaration and its blanks is taken to be the root's "<", whatever it is.
bool root_follows_declaration(std::string_view text) {
  const size_t start = text.find('<');
  if (start == text.npos || text.substr(start + 1, 1) != "?") return true;
  const size_t end = text.find("?>", start + 2);
  if (end == text.npos) return true;
  const size_t next = text.find_first_not_of(" \t\r\n", end + 2);
  return next == text.npos || text[next] == '<';
}

/// How many elements a pugixml node holds, and whether it also holds text that is not only blanks.
struct Content {
  size_t elements = 0;
  bool text = false;
  bool comment = false;
};

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == text.npos;
}

Content content_of(const pugi::xml_node& node) {
  Content content;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) ++content.elements;
    if (child.type() == pugi::node_pcdata && !blank(child.value())) content.text = true;
    if (child.type() == pugi::node_comment) content.comment = true;
  }
  return content;
}

/// Compares without recursion; false when the trees hold mixed content and cannot be compared.
bool same_tree(const xnode& root, const pugi::xml_node& expected, std::string& difference) {
  std::vector<std::pair<const xnode*, pugi::xml_node>> waiting{{&root, expected}};
  while (!waiting.empty()) {
    const auto [node, element] = waiting.back();
    waiting.pop_back();
    const Content content = content_of(element);
    if (content.elements > 0 && content.text) return true;
    if (node->name() != element.name()) {
      difference = "name " + std::string(node->name()) + " against " + element.name();
      return false;
    }
    if (node->childCount() != content.elements) {
      difference = "children of " + std::string(element.name());
      return false;
    }
    if (content.elements == 0) {
      // A comment in a leaf is read as a child that creates nothing, and by the reader's rules a child
      // empties the text before it: a leaf with a comment is mixed content, which the reader does not keep.
      if (content.comment) continue;
      // A leaf's text: the only kind of content it may have, whether blank or not.
      std::string text;
      for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata) text += child.value();
      }
      if (node->value() != text) {
        difference = "text of " + std::string(element.name()) + ": " + std::string(node->value());
        return false;
      }
      continue;
    }
    size_t index = 0;
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      const NodeHandle mine = node->childAt(index++);
      if (!mine) fuzz::report_fault("a null child in the tree");
      waiting.emplace_back(mine.get(), child);
    }
  }
  return true;
}

/// True when the text holds "</", the name and ">", with blanks allowed around the name.
bool closed_by_own_end_tag(std::string_view text, std::string_view name) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  for (size_t at = text.find("</"); at != text.npos; at = text.find("</", at + 1)) {
    size_t next = text.find_first_not_of(kBlanks, at + 2);
    if (next == text.npos || text.substr(next, name.size()) != name) continue;
    next = text.find_first_not_of(kBlanks, next + name.size());
    if (next != text.npos && text[next] == '>') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both read up to the first NUL, as the answers come.
  text = text.substr(0, text.find('\0'));
  if (!plain_references(text)) return 0;
  if (!root_follows_declaration(text)) return 0;

  XMLP reader;
  const bool read = reader.parse(text);
  pugi::xml_document document;
  const std::string copy(text);
  const pugi::xml_parse_result expected = document.load_buffer(copy.data(), copy.size(), kPugiOptions);
  const xnode* root = reader.m_root.get();
  // By the reader's rules a comment or DOCTYPE where the root should stand is read as the answer, and
  // nothing after the first element is: such texts read as no element at all.
  if (root->name().empty()) return 0;
  // An element that fails inside the root is dropped by the reader's rules, but the root itself must end: a
  // root accepted with children or text was closed by its own end tag.
  if (read && (root->childCount() > 0 || !root->value().empty()) &&
      !closed_by_own_end_tag(text, root->name()))
    fuzz::report_fault("a root element without its end tag was accepted", copy);
  // By the reader's rules a child element that fails (a name or an attribute it cannot read) is dropped and
  // the reading goes on: the trees are compared where the reader met no problem at all.
  if (!read || !expected || !reader.m_lastError.empty()) return 0;

  if (content_of(document).elements != 1) return 0;
  std::string difference;
  if (!same_tree(*root, document.document_element(), difference))
    fuzz::report_fault("the readers disagree", difference);
  return 0;
}
