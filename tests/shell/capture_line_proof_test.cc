// The proof of captured lines against the command language itself: a line is proved only when the matcher
// reads every piece as the capture wrote it, and a line that fails names the piece the matcher reads
// otherwise.

#include "capture/line_proof.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/command_grammar.h"

namespace tolvix {
namespace {

/// A line composed with the line writer, its pieces noted as the emitters compose them.
struct ComposedLine {
  // Both members are initialised from the writer before it goes out of scope, so a composed line
  // stays usable after compose returns.
  std::string text;
  // The order of appending gives each piece its index: in an ADD HOST line the verb is 0, HOST is
  // 1, the quoted name is 2 and the first setting is 3.
  std::vector<LinePiece> pieces;
};

// Runs one build function against a fresh writer. The builders chain their appends with &&, so the
// first refused append ends the chain. The expectation is non-fatal: a refusal is reported as a
// test failure, yet the partial line is still returned and proved.
ComposedLine compose(const std::function<bool(CaptureLineWriter&)>& build) {
  CaptureLineWriter writer(nullptr, stderr);
  EXPECT_TRUE(build(writer));
  return {writer.line(), writer.pieces()};
}

TEST(LineProof, ProvesWhatTheMatcherReadsAsWrittenAndNamesThePieceItReadsOtherwise) {
  using W = CaptureLineWriter;
  // Declared ahead of the table because one case captures it by reference and is run later, in the
  // loop. It holds the folder prefix followed by 33 letters.
  const std::string long_name = "\\Hosts\\" + std::string(33, 'h');
  struct Case {
    std::string title;
    std::function<bool(W&)> build;
    bool proved;
    // Index into the line's pieces. It is empty for a proved line, but also for a bare ADD, which
    // fails without any one piece to blame, so an empty index alone does not mean success.
    std::optional<size_t> failing_piece;
  };
  const Case cases[] = {
      {"a host with its settings",
       [](W& w) {
         return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted("\\Hosts\\db01") &&
                w.append_setting("IP", "10.0.0.11") && w.append_setting("OPERATING_SYSTEM", "LINUX") &&
                w.append_setting("WORLD_WIDE_NAME", "5000-1FE1-0025-0A60") &&
                w.append_quoted_setting("COMMENT", "Db (main) server");
       },
       true, std::nullopt},
      {"a custom operating system: two keywords and the mask",
       [](W& w) {
         // The value brings its own '=', so a single setting piece holds a keyword, a second
         // keyword and the mask, and the proof has to accept all of it as one piece.
         return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted("\\Hosts\\aix01") &&
                w.append_setting("OPERATING_SYSTEM", "CUSTOM=00000000-0000000F");
       },
       true, std::nullopt},
      {"balanced parentheses stay inside the name",
       [](W& w) {
         return w.begin_line("ADD") && w.append_keyword("FOLDER") && w.append_quoted("\\Hosts\\lab(1)");
       },
       true, std::nullopt},
      {"a LUN with its number, disk and host",
       [](W& w) {
         return w.begin_line("ADD") && w.append_keyword("LUN") && w.append_keyword("6") &&
                w.append_quoted_setting("VDISK", "\\Virtual Disks\\a(b)\\ACTIVE") &&
                w.append_quoted_setting("HOST", "\\Hosts\\db01");
       },
       true, std::nullopt},
      {"the default group's new name",
       [](W& w) {
         return w.begin_line("SET") && w.append_keyword("DISK_GROUP") &&
                w.append_quoted("\\Disk Groups\\Default Disk Group") &&
                w.append_quoted_setting("NAME", "Main");
       },
       true, std::nullopt},
      {"the options line",
       [](W& w) {
         return w.begin_line("SET") && w.append_keyword("OPTIONS") &&
                w.append_setting("ON_ERROR", "HALT_ON_ERROR");
       },
       true, std::nullopt},
      {"a ')' closes the name early",
       [](W& w) {
         // The setting after the name is piece 3, but the failure is expected at 2, where the
         // reading first departs from what was written.
         return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted("\\Hosts\\db01)") &&
                w.append_setting("OPERATING_SYSTEM", "LINUX");
       },
       false, 2},
      {"a '(' left open takes the rest of the line",
       [](W& w) {
         // The inner '(' uses up the parenthesis meant to end the name, so the name never closes.
         // With lab(1) above, the count comes back to zero and the name survives.
         return w.begin_line("ADD") && w.append_keyword("FOLDER") && w.append_quoted("\\Virtual Disks\\x(y");
       },
       false, 2},
      {"the host of a LUN cut at a ')'",
       [](W& w) {
         // The VDISK setting, piece 3, reads correctly, so the blame must fall on the second
         // quoted setting and not on the first.
         return w.begin_line("ADD") && w.append_keyword("LUN") && w.append_keyword("6") &&
                w.append_quoted_setting("VDISK", "\\Virtual Disks\\a\\ACTIVE") &&
                w.append_quoted_setting("HOST", "\\Hosts\\db01)");
       },
       false, 4},
      {"the blanks that begin a name are skipped",
       [](W& w) { return w.begin_line("ADD") && w.append_keyword("SYSTEM") && w.append_quoted("  Lead"); },
       false, 2},
      {"a value with a blank leaves a word over",
       [](W& w) {
         // The address ends at the blank and the x is left over. The expected index is 3, the IP
         // piece that holds the blank, and not 4, the valid setting behind it.
         return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted("\\Hosts\\h") &&
                w.append_setting("IP", "10.0.0.1 x") && w.append_setting("OPERATING_SYSTEM", "LINUX");
       },
       false, 3},
      {"a value the language has no keyword for",
       [](W& w) {
         return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted("\\Hosts\\h") &&
                w.append_setting("OPERATING_SYSTEM", "OPENVMS");
       },
       false, 3},
      {"a number its recorder refuses",
       [](W& w) {
         // SIZE at index 3 is accepted, so the expected index 4 shows that the refusal of 40000 is
         // tied to its own setting.
         return w.begin_line("ADD") && w.append_keyword("VDISK") && w.append_quoted("\\Virtual Disks\\v") &&
                w.append_setting("SIZE", "10") && w.append_setting("OS_UNIT_ID", "40000");
       },
       false, 4},
      {"a size that is no number",
       [](W& w) {
         return w.begin_line("ADD") && w.append_keyword("VDISK") && w.append_quoted("\\Virtual Disks\\v") &&
                w.append_setting("SIZE", "10 GB");
       },
       false, 3},
      {"a name its recorder refuses",
       [&](W& w) { return w.begin_line("ADD") && w.append_keyword("HOST") && w.append_quoted(long_name); },
       false, 2},
      {"an abbreviation is not the keyword written",
       [](W& w) { return w.begin_line("ADD") && w.append_keyword("HO") && w.append_quoted("\\Hosts\\x"); },
       false, 1},
      {"an empty setting value",
       [](W& w) {
         // The writer accepts the empty value, since compose expects every append to succeed; it
         // is the proof that rejects it.
         return w.begin_line("SET") && w.append_keyword("DISK_GROUP") &&
                w.append_quoted("\\Disk Groups\\g") && w.append_setting("OCCUPANCY_ALARM", "");
       },
       false, 3},
      {"words that choose no command", [](W& w) { return w.begin_line("ADD"); }, false, std::nullopt},
  };
  const LineProver prover(command_grammar_root());
  for (const Case& c : cases) {
    const ComposedLine line = compose(c.build);
    const LineProof proof = prover.prove(line.text, line.pieces);
    // The title and text are streamed into the message because all cases share these two
    // expectations.
    EXPECT_EQ(c.proved, proof.proved) << c.title << ": " << line.text;
    EXPECT_EQ(c.failing_piece, proof.failing_piece) << c.title << ": " << line.text;
  }
}

TEST(LineProof, ANameIsProvedWhereItsCommandTakesIt) {
  const LineProver prover(command_grammar_root());
  // Trailing blanks belong to the name and are kept, unlike the leading blank of " Braga" below,
  // which is skipped and so changes the name.
  EXPECT_TRUE(prover.carries_name("ADD", "HOST", "\\Hosts\\   "));
  EXPECT_TRUE(prover.carries_name("ADD", "FOLDER", "\\Hosts\\a(b)c"));
  // The parentheses are equal in number but in the wrong order: the ')' comes first and ends the
  // name after the a.
  EXPECT_FALSE(prover.carries_name("ADD", "FOLDER", "\\Hosts\\a)(b"));
  EXPECT_FALSE(prover.carries_name("ADD", "HOST", "\\Hosts\\a:b"));
  EXPECT_FALSE(prover.carries_name("ADD", "SYSTEM", " Braga"));
  EXPECT_FALSE(prover.carries_name("ADD", "DISK_GROUP", "\\Disk Groups\\" + std::string(33, 'g')));
}

TEST(LinePieces, APieceTakenOutLeavesTheLineAsIfItHadNeverBeenAppended) {
  CaptureLineWriter writer(nullptr, stderr);
  ASSERT_TRUE(writer.begin_line("ADD") && writer.append_keyword("HOST") &&
              writer.append_quoted("\\Hosts\\h") &&
              writer.append_setting("IP", "10.0.0.1 x", Need::Optional) &&
              writer.append_quoted_setting("COMMENT", "Web", Need::Optional));
  EXPECT_EQ("IP", writer.piece_keyword(3));
  // The line carries the value in upper case, while the piece keeps it in given exactly as the
  // caller passed it.
  EXPECT_EQ("IP=10.0.0.1 X", writer.piece_text(3));
  EXPECT_EQ("10.0.0.1 x", writer.pieces()[3].given);
  EXPECT_EQ("Web", writer.pieces()[4].given);

  // COMMENT moves from index 4 to 3, and its offsets must move back by the length of the text
  // removed, or they would point past their own piece.
  writer.drop_piece(3);

  CaptureLineWriter fresh(nullptr, stderr);
  ASSERT_TRUE(fresh.begin_line("ADD") && fresh.append_keyword("HOST") && fresh.append_quoted("\\Hosts\\h") &&
              fresh.append_quoted_setting("COMMENT", "Web", Need::Optional));
  EXPECT_EQ(fresh.line(), writer.line());
  // Fatal on purpose, since the loop indexes both vectors by the size of the fresh one.
  ASSERT_EQ(fresh.pieces().size(), writer.pieces().size());
  for (size_t i = 0; i < fresh.pieces().size(); ++i) {
    EXPECT_EQ(fresh.pieces()[i].begin, writer.pieces()[i].begin) << i;
    EXPECT_EQ(fresh.pieces()[i].end, writer.pieces()[i].end) << i;
    EXPECT_EQ(fresh.pieces()[i].value_begin, writer.pieces()[i].value_begin) << i;
  }
  // The dropped IP value had a blank, which fails the proof in the table above, so this passes
  // only if the piece is gone from both the text and the piece list.
  EXPECT_TRUE(LineProver(command_grammar_root()).prove(writer.line(), writer.pieces()).proved);
}

}  // namespace
}  // namespace tolvix
