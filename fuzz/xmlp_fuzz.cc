// The XML reader over arbitrary answer texts: parse, then everything its callers do with the tree: walk
// it, render it as XML text and lay it out for the bridge-interface display. The tree must never be
// deeper than the reader allows, and a second parse with the same reader must start afresh.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fuzz_support.h"
#include "xml/xmlp.h"
#include "xml/xnode.h"

using namespace tolvix;

namespace {

/// Swallows the nodes' assertion messages and the dumps.
class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

constexpr uint32_t kDisplayWidth = 80;

/// The deepest element below `root`, walked without recursion.
size_t tree_depth(const xnode& root) {
  size_t deepest = 0;
  std::vector<std::pair<const xnode*, size_t>> waiting{{&root, 1}};
  while (!waiting.empty()) {
    const auto [node, depth] = waiting.back();
    waiting.pop_back();
    if (depth > deepest) deepest = depth;
    for (size_t i = 0; i < node->childCount(); ++i) {
      const NodeHandle child = node->childAt(i);
      if (!child) fuzz::report_fault("a null child in the tree");
      waiting.emplace_back(child.get(), depth + 1);
    }
  }
  return deepest;
}

void use_tree(const XMLP& parser, std::ostream& discard) {
  if (!parser.m_root) fuzz::report_fault("parse left no root");
  // The placeholder root and the elements below it.
  if (tree_depth(*parser.m_root) > XMLP::kMaxNestingDepth + 1) fuzz::report_fault("the tree is too deep");
  parser.dump(discard);
  std::string text;
  format_node(text, *parser.m_root, 0, NodeLayout::AlignedText, kDisplayWidth);
  format_node(text, *parser.m_root, 0, NodeLayout::IndentedXml, kDisplayWidth);
  parser.m_root->findPath("Body.NsaServerOperationResponse");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DiscardingBuffer buffer;
  std::ostream discard(&buffer);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  XMLP parser(discard);
  parser.parse(bytes);
  use_tree(parser, discard);

  // The NUL-terminated form the answers come in, on the same reader: the old tree must go.
  const std::string text(bytes);
  const bool second = parser.parse(text.c_str());
  use_tree(parser, discard);
  XMLP fresh(discard);
  if (fresh.parse(text.c_str()) != second) fuzz::report_fault("a reused reader judged the text differently");
  return 0;
}
