// The capture's line writer: letter case and quoting of each piece, the line length limit, write errors,
// the breaking of long comments, and the cleaning of comment values.

#include "capture/line_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/captured_stream.h"

namespace tolvix {

namespace {

using test_support::CapturedStream;

// The script text and the error text go to two streams, so a test can compare each one exactly.
// Members are constructed in the order they are declared, so both streams must stay above writer_,
// whose initializer takes their handles.
class LineWriterTest : public ::testing::Test {
 protected:
  CapturedStream lines_;
  CapturedStream messages_;
  CaptureLineWriter writer_{lines_.get(), messages_.get()};
};

TEST_F(LineWriterTest, KeywordsAndPlainValuesInUpperCaseQuotedPiecesUnchanged) {
  ASSERT_TRUE(writer_.begin_line("add"));
  ASSERT_TRUE(writer_.append_keyword("vdisk"));
  ASSERT_TRUE(writer_.append_quoted("\\Virtual Disks\\db01"));
  ASSERT_TRUE(writer_.append_setting("SIZE", "10"));
  // The value is given in lower case and expected as WRITEBACK, while the quoted pieces keep the
  // case they were given in.
  ASSERT_TRUE(writer_.append_setting("WRITECACHE", "writeback"));
  ASSERT_TRUE(writer_.append_quoted_setting("COMMENT", "Mixed Case kept"));
  ASSERT_TRUE(writer_.write_line());

  EXPECT_EQ("ADD VDISK \"\\Virtual Disks\\db01\" SIZE=10 WRITECACHE=WRITEBACK COMMENT=\"Mixed Case kept\"\n",
            lines_.text());
  EXPECT_EQ("", messages_.text());
}

TEST_F(LineWriterTest, BeginLineStartsAFreshLine) {
  // This line is never written. The begin_line that follows must drop it, or SET OPTIONS would run
  // into the SELECT command.
  ASSERT_TRUE(writer_.begin_line("SET") && writer_.append_keyword("OPTIONS"));
  ASSERT_TRUE(writer_.begin_line("SELECT") && writer_.append_keyword("SYSTEM") && writer_.write_line());

  EXPECT_EQ("SELECT SYSTEM\n", lines_.text());
}

TEST_F(LineWriterTest, LineOf2047CharactersIsWrittenOneMoreIsRefused) {
  // 2040 letters, one separating blank and 6 letters make 2047, the longest line the writer
  // accepts.
  ASSERT_TRUE(writer_.begin_line(std::string(2040, 'A')));
  ASSERT_TRUE(writer_.append_keyword("BBBBBB"));  // 2047 characters now
  EXPECT_EQ(2047u, writer_.line().size());

  EXPECT_FALSE(writer_.append_keyword(""));
  EXPECT_EQ("\nError: Command becomes too long when adding  .  Command so far:\n       " +
                std::string(2040, 'A') + " BBBBBB",
            messages_.text());
  // A refused append leaves the line as it was, so it can still be written. The stream then holds
  // the 2047 characters and the line end, 2048 in all.
  ASSERT_TRUE(writer_.write_line());
  EXPECT_EQ(2048u, lines_.text().size());
}

TEST_F(LineWriterTest, TooLongMessageNamesThePieceAsAppended) {
  ASSERT_TRUE(writer_.begin_line(std::string(2030, 'X')));

  // The piece is 37 characters and its blank makes 38, so the line would grow from 2030 to 2068.
  // The message shows the piece with its keyword, equals sign and quotes, and the line without it.
  EXPECT_FALSE(writer_.append_quoted_setting("COMMENT", "a comment that does not fit"));
  EXPECT_EQ(
      "\nError: Command becomes too long when adding  COMMENT=\"a comment that does not fit\".  Command so "
      "far:\n       " +
          std::string(2030, 'X'),
      messages_.text());
}

TEST_F(LineWriterTest, LineEndsFromTheServerNeverSplitALine) {
  // A value with a line end in it would otherwise add a command of its own to the replayed script.
  ASSERT_TRUE(writer_.begin_line("ADD") && writer_.append_keyword("HOST"));
  // The line end and the carriage return are dropped with nothing put in their place, so "x" and
  // "DELETE" are joined. The quotes inside the value stay.
  ASSERT_TRUE(writer_.append_quoted("\\Hosts\\x\nDELETE SYSTEM \"Lisbon\"\r"));
  ASSERT_TRUE(writer_.write_line());
  // Comment text goes by the same rule: without it, the words after the line end would stand on a
  // line with no "! " before them and be read as a command.
  ASSERT_TRUE(writer_.write_comment("\\Hardware\\Controller A\nDELETE SYSTEM x"));

  EXPECT_EQ(
      "ADD HOST \"\\Hosts\\xDELETE SYSTEM \"Lisbon\"\"\n"
      "! \\Hardware\\Controller ADELETE SYSTEM x\n",
      lines_.text());
}

TEST_F(LineWriterTest, CommentLinesAndTheEmptyComment) {
  ASSERT_TRUE(writer_.write_comment(""));
  ASSERT_TRUE(writer_.write_comment("System: Lisbon"));

  EXPECT_EQ("! \n! System: Lisbon\n", lines_.text());
}

// A comment line holds 2045 characters of text because "! " takes 2 of the 2047. The text here has
// 2142 and two blanks within reach, at 2000 and 2041. The later one is used, and it is dropped at
// the break.
TEST_F(LineWriterTest, LongCommentBreaksAtTheLastBlankThatKeepsEachLineReplayable) {
  const std::string first(2000, 'a');
  const std::string second(40, 'b');
  const std::string third(100, 'c');
  // The blank after `second` stands at 2041, within the 2045 characters a comment line can hold.
  ASSERT_TRUE(writer_.write_comment(first + " " + second + " " + third));

  EXPECT_EQ("! " + first + " " + second + "\n! " + third + "\n", lines_.text());
}

TEST_F(LineWriterTest, CommentBreaksAtABlankRightAtTheLimitAndDropsIt) {
  // The blank follows directly after 2045 characters, so the first line is filled completely and
  // the second begins with "rest", not with a blank.
  const std::string first(2045, 'a');
  ASSERT_TRUE(writer_.write_comment(first + " rest"));

  EXPECT_EQ("! " + first + "\n! rest\n", lines_.text());
}

TEST_F(LineWriterTest, CommentOfExactlyTheLimitStaysOneLine) {
  // 2044 letters and the blank make exactly 2045. Text that fits is not broken at its last blank,
  // nor is that blank trimmed.
  const std::string text(2044, 'a');
  ASSERT_TRUE(writer_.write_comment(text + " "));

  EXPECT_EQ("! " + text + " \n", lines_.text());
}

TEST_F(LineWriterTest, CommentWithoutBlanksIsCutAtTheLimit) {
  // With no blank to break at, the text is cut by length: 2045 + 2045 + 910 = 5000, so no
  // character is lost.
  ASSERT_TRUE(writer_.write_comment(std::string(5000, 'z')));

  EXPECT_EQ(
      "! " + std::string(2045, 'z') + "\n! " + std::string(2045, 'z') + "\n! " + std::string(910, 'z') + "\n",
      lines_.text());
}

TEST(LineWriterErrors, FailedWriteNamesTheSystemError) {
  // Writing to this stream must fail, and the system's own words for the failure end the expected
  // message.
  CapturedStream read_only("x");
  CapturedStream messages;
  CaptureLineWriter writer(read_only.get(), messages.get());

  ASSERT_TRUE(writer.begin_line("SET"));
  EXPECT_FALSE(writer.write_line());
  EXPECT_EQ("\nError: Cannot write ouput file.  Error detected:\n       Bad file descriptor",
            messages.text());

  // A second message stream keeps the first error out of the comparison. write_comment reports a
  // failed write itself, with the same text as write_line.
  CapturedStream more_messages;
  CaptureLineWriter comment_writer(read_only.get(), more_messages.get());
  EXPECT_FALSE(comment_writer.write_comment("System: Lisbon"));
  EXPECT_EQ("\nError: Cannot write ouput file.  Error detected:\n       Bad file descriptor",
            more_messages.text());
}

// Refused characters are removed, not replaced, so the text around them closes up: "see: a/b"
// becomes "see ab". Blanks stay, but tabs, line ends and the byte 0x7f go. A character of several
// bytes goes whole, as the two bytes after "caf" show.
TEST(CleanComment, RemovesWhatTheCommentCheckRefuses) {
  struct Case {
    std::string raw;
    std::string cleaned;
  };
  const Case cases[] = {
      {"Database volume", "Database volume"},
      {"50% full, see: a/b", "50 full see ab"},
      {"?\"/\\<>|:&+,%", ""},
      {"tab\there\nnew\x7f", "tabherenew"},
      {"caf\xc3\xa9", "caf"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.cleaned, clean_comment(c.raw)) << c.raw;
}

}  // namespace

}  // namespace tolvix
