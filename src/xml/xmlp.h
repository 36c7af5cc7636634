#pragma once
// The program's own small XML reader for the answers of the version 4.00 bridge interface.

#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xnode.h"

namespace tolvix {

/// Reads one answer text into a tree of xnodes, leniently: elements, attributes in double quotes, text with
/// the references "&amp;", "&lt;" and "&gt;", comments and a leading declaration. An element with child
/// elements keeps no text. The last problem met is kept in `m_lastError`; nothing is printed except the
/// assertion messages of the nodes (on the error stream given at construction).
///
/// Usage: XMLP parser; if (parser.parse(answer)) walk parser.m_root.
class XMLP {
 public:
  /// `errors` receives the nodes' assertion messages and must outlive the parser.
  explicit XMLP(std::ostream& errors = std::cerr);
  XMLP(const XMLP&) = delete;
  XMLP& operator=(const XMLP&) = delete;
  virtual ~XMLP() = default;

  /// Parses a NUL-terminated text; a null text fails with "No source".
  bool parse(const char* text);
  /// Parses the text up to its first NUL byte, if any, or its end.
  bool parse(std::string_view text);
  /// Writes "XMLP dump: ", a line feed and the root as XML text.
  void dump(std::ostream& output) const;

  /// Answers nest a handful of levels; a deeper document is refused before it can exhaust the stack of the
  /// reader or of anyone who walks the tree.
  static constexpr size_t kMaxNestingDepth = 1000;

  /// The document's root element, or the nameless placeholder when none was read.
  NodeHandle m_root;
  /// "XMLP: " and the last problem's message; empty until one occurs, not cleared by a new parse.
  std::string m_lastError;

 private:
  bool parse_document();
  /// Reads one element; a complete one becomes the last child of the open element, or the root.
  bool parse_element(bool has_parent);
  bool parse_attributes(xnode& node);
  /// `mark` is where the node's children begin among the pending ones.
  bool parse_content(xnode& node, size_t mark);

  bool at_end() const { return m_cur == m_end; }
  /// The character at the position, or NUL at the end of the text.
  char peek() const { return *m_cur; }
  bool looking_at(std::string_view marker) const;
  bool looking_at_ignoring_case(std::string_view marker) const;
  /// Moves past the next `marker`, or to the end of the text; true when any text follows it.
  bool skip_past(std::string_view marker);
  void skip_blanks();
  // Names, attribute values and texts are views into the tree's copy of the answer; a text with
  // references is decoded into the tree's own texts.
  /// Skips blanks and takes the longest run of name characters; at the end of the text it records
  /// "End of source" and leaves the position there.
  std::string_view read_name();
  /// Reads an end tag's name, which must be `open_name`.
  bool read_end_name(std::string_view open_name);
  bool read_quoted_value(std::string_view& value);
  /// Reads the text up to the next "<" and makes it the value of `value_of` unless that is null; false,
  /// with "Out of source", when the text ends first.
  bool read_text(xnode* value_of);
  bool read_decoded_text(const char* start, xnode* value_of);
  bool read_reference();
  void fail(std::string_view message);

  /// Scan position and end of the text being parsed (the tree's copy of it, which a NUL ends); both
  /// null outside `parse`.
  const char* m_cur = nullptr;
  const char* m_end = nullptr;
  std::ostream* m_errors;
  /// The arena of the tree being read; null outside `parse`.
  NodeArena* m_arena = nullptr;
  /// The completed children of the open elements, innermost last: a node takes its own when its end tag
  /// is read, so that a child that fails leaves no trace.
  std::vector<xnode*> m_pending;
  /// The element read as the document's root, if any.
  xnode* m_parsedRoot = nullptr;
  /// A text with references, while it is decoded.
  std::string m_decoded;
  /// Elements open around the position.
  size_t m_depth = 0;
  bool m_too_deep = false;
};

}  // namespace tolvix
