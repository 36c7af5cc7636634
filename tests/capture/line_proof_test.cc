// The proof of captured lines on a small grammar of the capture tests' own: a line is proved only when the
// matcher reads every piece as the capture wrote it, and a line that fails names the piece the matcher
// reads otherwise. How the command language itself takes the capture's lines is tested with the shell.

#include "capture/line_proof.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"

namespace tolvix {

namespace {

constexpr size_t kLongestName = 12;
constexpr uint32_t kMostCopies = 100;

int no_action(CommandContext&) {
  return 0;
}
int choose_host(CommandContext& ctx) {
  ctx.area().action = no_action;
  return 0;
}
/// Refuses a name longer than kLongestName, as a name recorder refuses one.
int record_name(CommandContext& ctx) {
  return ctx.value().size() > kLongestName ? 1 : 0;
}
/// Refuses more than kMostCopies, as a number recorder refuses one out of range.
int record_copies(CommandContext& ctx) {
  return ctx.number > kMostCopies ? 1 : 0;
}

extern const GrammarNode kHostOptions[];

const GrammarNode kAddressSlot[] = {{NODE_VALUE | NODE_LAST, nullptr, kHostOptions, "IP address"}};
const GrammarNode kSystems[] = {
    {0, nullptr, kHostOptions, "LINUX"},
    {NODE_LAST, nullptr, kHostOptions, "WINDOWS"},
};
//   ADD HOST name [COMMENT="..." COPIES=n IP=address OPERATING_SYSTEM=LINUX|WINDOWS READ_ONLY]...
const GrammarNode kHostOptions[] = {
    {NODE_EQUALS | NODE_QUOTED, nullptr, kHostOptions, "COMMENT"},
    {NODE_EQUALS | NODE_DECIMAL, record_copies, kHostOptions, "COPIES"},
    {NODE_EQUALS, nullptr, kAddressSlot, "IP"},
    {NODE_EQUALS, nullptr, kSystems, "OPERATING_SYSTEM"},
    {NODE_LAST, nullptr, kHostOptions, "READ_ONLY"},
};
const GrammarNode kHostName[] = {{NODE_VALUE | NODE_LAST, record_name, kHostOptions, "Name of host"}};
const GrammarNode kAddTable[] = {{NODE_LAST, choose_host, kHostName, "HOST"}};
const GrammarNode kLanguage[] = {{NODE_LAST, nullptr, kAddTable, "ADD"}};

/// A line composed with the line writer, its pieces noted as the emitters compose them.
struct ComposedLine {
  std::string text;
  std::vector<LinePiece> pieces;
};

ComposedLine compose(const std::function<bool(CaptureLineWriter&)>& build) {
  CaptureLineWriter writer(nullptr, stderr);
  EXPECT_TRUE(build(writer));
  return {writer.line(), writer.pieces()};
}

TEST(LineProof, ProvesWhatTheMatcherReadsAsWrittenAndNamesThePieceItReadsOtherwise) {
  using W = CaptureLineWriter;
  const auto host = [](W& w, const std::string& name) {
    return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted(name);
  };
  struct Case {
    std::string title;
    std::function<bool(W&)> build;
    bool proved;
    std::optional<size_t> failing_piece;
  };
  const Case cases[] = {
      {"every form of piece",
       [&](W& w) {
         return host(w, "db01") && w.append_setting("IP", "10.0.0.11") &&
                w.append_setting("OPERATING_SYSTEM", "LINUX") && w.append_setting("COPIES", "5") &&
                w.append_keyword("READ_ONLY") && w.append_quoted_setting("COMMENT", "Db (main) server");
       },
       true, std::nullopt},
      {"balanced parentheses stay inside the name", [&](W& w) { return host(w, "lab(1)"); }, true,
       std::nullopt},
      {"a ')' closes the name early",
       [&](W& w) { return host(w, "db01)") && w.append_setting("OPERATING_SYSTEM", "LINUX"); }, false, 2},
      {"a '(' left open takes the rest of the line", [&](W& w) { return host(w, "x(y"); }, false, 2},
      {"the blanks that begin a name are skipped", [&](W& w) { return host(w, "  Lead"); }, false, 2},
      {"a value with a blank leaves a word over",
       [&](W& w) {
         return host(w, "h") && w.append_setting("IP", "10.0.0.1 x") &&
                w.append_setting("OPERATING_SYSTEM", "LINUX");
       },
       false, 3},
      {"a value the language has no keyword for",
       [&](W& w) { return host(w, "h") && w.append_setting("OPERATING_SYSTEM", "OPENVMS"); }, false, 3},
      {"a number its recorder refuses",
       [&](W& w) {
         return host(w, "h") && w.append_setting("IP", "10.0.0.1") && w.append_setting("COPIES", "400");
       },
       false, 4},
      {"a number that is no number",
       [&](W& w) { return host(w, "h") && w.append_setting("COPIES", "10 GB"); }, false, 3},
      {"a name its recorder refuses", [&](W& w) { return host(w, std::string(kLongestName + 1, 'h')); },
       false, 2},
      {"an abbreviation is not the keyword written",
       [](W& w) { return w.begin_line("ADD") && w.append_keyword("HO") && w.append_quoted("h"); }, false, 1},
      {"words that choose no command", [](W& w) { return w.begin_line("ADD"); }, false, std::nullopt},
  };
  const LineProver prover(kLanguage);
  for (const Case& c : cases) {
    const ComposedLine line = compose(c.build);
    const LineProof proof = prover.prove(line.text, line.pieces);
    EXPECT_EQ(c.proved, proof.proved) << c.title << ": " << line.text;
    EXPECT_EQ(c.failing_piece, proof.failing_piece) << c.title << ": " << line.text;
  }
}

TEST(LineProof, ANameIsProvedWhereItsCommandTakesIt) {
  const LineProver prover(kLanguage);
  EXPECT_TRUE(prover.carries_name("ADD", "HOST", "a(b)c"));
  EXPECT_TRUE(prover.carries_name("ADD", "HOST", std::string(kLongestName, 'h')));
  EXPECT_FALSE(prover.carries_name("ADD", "HOST", "a)(b"));
  EXPECT_FALSE(prover.carries_name("ADD", "HOST", std::string(kLongestName + 1, 'h')));
  EXPECT_FALSE(prover.carries_name("ADD", "FOLDER", "f"));
}

}  // namespace

}  // namespace tolvix
