// Writes a libFuzzer dictionary of the command language: every keyword of the command grammar, with its
// "=" where it takes one, and the characters the matcher treats apart. The command targets reach far
// deeper into the grammar when mutations can insert whole keywords.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "language/grammar_node.h"
#include "shell/command_grammar.h"

using namespace tolvix;

namespace {

void write_entry(std::FILE* out, const std::string& text) {
  std::fputc('"', out);
  for (const char c : text) {
    if (c == '"' || c == '\\') std::fputc('\\', out);
    std::fputc(c, out);
  }
  std::fputs("\"\n", out);
}

}  // namespace

int main() {
  std::set<std::string> entries = {" ", "=", "?", "!", "\"", "\\", " \"a b\""};
  std::set<const GrammarNode*> seen;
  std::vector<const GrammarNode*> tables{command_grammar_root()};
  while (!tables.empty()) {
    const GrammarNode* table = tables.back();
    tables.pop_back();
    if (table == nullptr || !seen.insert(table).second) continue;
    for (const GrammarNode* node = table;; ++node) {
      if (!(node->node_flags & NODE_VALUE) && node->text != nullptr) {
        entries.insert(std::string(" ") + node->text);
        if (node->node_flags & NODE_EQUALS) entries.insert(std::string(" ") + node->text + "=");
      }
      tables.push_back(node->children);
      if (node->node_flags & NODE_LAST) break;
    }
  }
  for (const std::string& entry : entries)
    write_entry(stdout, entry);
  return 0;
}
