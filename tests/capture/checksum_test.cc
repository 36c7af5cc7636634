// The step file checksum: the fold, the trailer the capture ends every step file with, and CAPTURE
// VALIDATE on written files and on every kind of edit.

#include "capture/checksum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "capture/validation.h"
#include "session/session.h"
#include "test_support/captured_stream.h"
#include "test_support/scratch_folder.h"

namespace tolvix {

namespace {

using test_support::CapturedStream;

// The eleven lines above a step file's commands. The bytes from the second line on go into the
// checksum, followed by the body and the trailer's empty comment, so changing even the date or the
// build here calls for a new value in kTrailer, kEndLine and the edit cases that spell it out.
// Those cases also search for texts such as "! System:" in it.
const std::string kHeader =
    "! \n"
    "! Tolvix CAPTURE script checksum start\n"
    "! \n"
    "! CAPTURE CONFIGURATION Step1A on Mon Dec 21 10:40:18 2026\n"
    "! \n"
    "! Manager: 127.0.9.1:12301\n"
    "! System: lab01\n"
    "! \n"
    "! Tolvix Build 12 for Quenda Version 4.1\n"
    "! \n"
    "SET OPTIONS ON_ERROR=HALT_ON_ERROR\n";
const std::string kBody = "ADD SYSTEM \"lab01\" DEVICE_COUNT=8\n";
// Worked out by hand from the seed and the rotation: step files written by earlier builds carry it.
const std::string kTrailer = "! \n! Tolvix CAPTURE script checksum end: a5210fcc\n";

// The three verdicts of a file that can be read. Without a recognised start marker the answer is
// kNotCapture; with one, a missing end line or a checksum that does not match gives kModified.
// Only kUnmodified goes with a zero status from the command.
const std::string kUnmodified = "\nUnmodified CAPTURE script between checksum start and end";
const std::string kModified = "\nError: CAPTURE script has been modified";
const std::string kNotCapture = "\nError: Not a CAPTURE generated script";

class ChecksumTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.file(name); }

  /// Writes `content` as a step file's lines before the trailer, then the trailer; returns the file's text.
  std::string write_step_file(const std::string& name, const std::string& content) {
    // Opened for reading as well as writing, because the trailer reads the lines back through this
    // same stream to work out their checksum before it appends its own.
    std::FILE* file = std::fopen(path(name).c_str(), "w+");
    EXPECT_NE(nullptr, file);
    std::fputs(content.c_str(), file);
    CapturedStream messages;
    EXPECT_TRUE(write_checksum_trailer(file, messages.get()));
    EXPECT_EQ("", messages.text());
    // Closing flushes what stdio still buffers; read before that, the file could lack its trailer.
    std::fclose(file);
    return read_file(name);
  }
  std::string read_file(const std::string& name) const { return file_text(path(name)); }
  // Replaces any earlier content, which lets the edit cases reuse one name. The temporary stream
  // closes at the end of the statement, so the file is complete when the caller goes on, and
  // binary mode keeps CR LF as given.
  void write_file(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }

  /// The action of CAPTURE VALIDATE with the file name its line gives: the output, and whether it failed.
  std::pair<std::string, bool> validate_command(const std::string& file_path) {
    CapturedStream output;
    SessionState session;
    // Both streams of the session lead to the same capture, so the text is caught whichever of
    // them the action prints to.
    session.program.output_stream = output.get();
    session.program.standard_output = output.get();
    session.command_area.capture_file_name = file_path;
    CommandContext ctx;
    ctx.session = &session;
    const int status = validate_capture(ctx);
    return {output.text(), status != 0};
  }

  // Each test gets a fixture of its own and with it a new ScratchFolder object; path() places the
  // files in it, and one test passes the folder itself as the file to validate.
  ScratchFolder scratch_{"tolvix-checksum"};
};

// The turn is by seven bits: 0x01 becomes 0x80, and 0xFF becomes 0x7F80. Bit 31 wraps round to bit
// 6, which gives 0x40. Equal values cancel in the XOR before the turn, so 0x41 with 0x41 leaves 0.
TEST(ChecksumFoldTest, XorsTheByteThenTurnsLeftWithWrapAround) {
  EXPECT_EQ(0x80u, fold_checksum_byte(0, 0x01));
  EXPECT_EQ(0x40u, fold_checksum_byte(0x80000000u, 0x00));
  EXPECT_EQ(0x00u, fold_checksum_byte(0x41, 0x41));
  EXPECT_EQ(0x7F80u, fold_checksum_byte(0, 0xFF));
}

TEST(ChecksumFoldTest, PiecesAndStoredLineEndsDoNotChangeTheResult) {
  // Feeds the pieces to one ScriptChecksum in order, as a reader with a limited buffer would.
  const auto checksum_of = [](const std::vector<std::string>& pieces) {
    ScriptChecksum checksum;
    for (const std::string& piece : pieces)
      checksum.add(piece);
    return checksum.value();
  };
  const uint32_t whole = checksum_of({"ADD HOST \"h1\"\n! note\n"});
  EXPECT_EQ(whole, checksum_of({"ADD HO", "ST \"h1\"\n", "! note\n"}));
  EXPECT_EQ(whole, checksum_of({"ADD HOST \"h1\"\r\n! note\r\n"}));
  // The CR and its LF arrive in different pieces here, so whether a CR counts cannot be settled
  // until the next byte is known.
  EXPECT_EQ(whole, checksum_of({"ADD HOST \"h1\"\r", "\n! note\r", "\n"}));
  // Only the one CR directly before an LF is dropped. The first of two CRs counts, and so does a
  // CR at the very end that no LF follows.
  EXPECT_NE(whole, checksum_of({"ADD HOST \"h1\"\r\r\n! note\n"}));
  EXPECT_NE(whole, checksum_of({"ADD HOST \"h1\"\n! note\n\r"}));
  EXPECT_EQ(kChecksumSeed, checksum_of({}));
}

TEST_F(ChecksumTest, TrailerEndsTheFileWithTheEmptyCommentAndTheChecksum) {
  EXPECT_EQ(kHeader + kBody + kTrailer, write_step_file("s_Step1A.txt", kHeader + kBody));
}

TEST_F(ChecksumTest, TrailerLeavesTheFirstLineOutOfTheChecksum) {
  std::string header = kHeader;
  // The first line grows from 2 characters to 17 and the expected checksum stays the same, so the
  // fold has to start after the first line end and not at a fixed offset.
  header.replace(0, 2, "! anything at all");
  EXPECT_EQ(header + kBody + kTrailer, write_step_file("s_Step1A.txt", header + kBody));
}

TEST_F(ChecksumTest, TrailerOfAFileWithItsFirstLineOnly) {
  // Only the empty comment the trailer adds is checked.
  EXPECT_EQ("! \n! \n! Tolvix CAPTURE script checksum end: cf228c8a\n", write_step_file("s.txt", "! \n"));
}

TEST_F(ChecksumTest, TrailerReportsAFileItCannotReadOrWrite) {
  write_file("s.txt", kHeader);
  {
    // Mode "w" empties the file and allows no reading, so the trailer already fails when it reads
    // the lines back.
    std::FILE* write_only = std::fopen(path("s.txt").c_str(), "w");
    CapturedStream messages;
    EXPECT_FALSE(write_checksum_trailer(write_only, messages.get()));
    EXPECT_EQ("\nError: Input stream error:\n   Bad file descriptor", messages.text());
    std::fclose(write_only);
  }
  {
    // The file is empty by now, but it can be read; this time the failure comes from writing the
    // trailer.
    std::FILE* read_only = std::fopen(path("s.txt").c_str(), "r");
    CapturedStream messages;
    EXPECT_FALSE(write_checksum_trailer(read_only, messages.get()));
    EXPECT_EQ("\nError: Cannot write ouput file.  Error detected:\n       Bad file descriptor",
              messages.text());
    std::fclose(read_only);
  }
}

/// An edit of a written step file, and what CAPTURE VALIDATE says about it.
struct EditCase {
  const char* name;
  // Receives the whole written file, trailer included, and returns the text to validate.
  std::function<std::string(std::string)> edit;
  // The exact output expected; the status expected from the command is derived from it too.
  std::string output;
};

// Replaces the first occurrence only. That matters for "! \n! Tolvix", which a written file holds
// three times: before the start marker, before the build line and before the end line. A text that
// is not found fails the test instead of passing as an unedited file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
std::string with_crlf(const std::string& text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// The trailer without its empty comment, so that cases can remove or move the end line and that
// comment separately. It must carry the same checksum as kTrailer.
const std::string kEndLine = "! Tolvix CAPTURE script checksum end: a5210fcc\n";

TEST_F(ChecksumTest, ValidationOfEditedFiles) {
  // What lies before the start marker or after the end line is not checked. The stored checksum is
  // compared as a hexadecimal number, so upper case, leading zeros and text after it make no
  // difference. 1a5210fcc has the right value in its low 32 bits and must still fail, which rules
  // out cutting the number to 32 bits.
  const std::vector<EditCase> cases = {
      {"unchanged", [](std::string text) { return text; }, kUnmodified},
      {"a character of a command changed",
       [](std::string text) { return replaced(text, "COUNT=8", "COUNT=9"); }, kModified},
      {"a blank added to a comment",
       [](std::string text) { return replaced(text, "! System:", "!  System:"); }, kModified},
      {"the start marker line changed",
       [](std::string text) {
         // The blank goes after the marker, so the line is still recognised as the start. The
         // verdict is kModified because the marker line itself is part of the checksum.
         return replaced(text, "! Tolvix CAPTURE script checksum start",
                         "! Tolvix CAPTURE script checksum start ");
       },
       kModified},
      {"the empty comment before the end line removed",
       [](std::string text) { return replaced(text, "! \n" + kEndLine, kEndLine); }, kModified},
      {"a command line added", [](std::string text) { return replaced(text, kBody, kBody + "EXIT\n"); },
       kModified},
      {"the empty comment before the start marker edited",
       [](std::string text) { return replaced(text, "! \n! Tolvix", "! edited by hand\n! Tolvix"); },
       kUnmodified},
      {"lines added before the start marker", [](std::string text) { return "ADD HOST \"h1\"\n" + text; },
       kUnmodified},
      {"text after the end line", [](std::string text) { return text + "DELETE SYSTEM \"lab01\"\n"; },
       kUnmodified},
      {"the checksum in upper case", [](std::string text) { return replaced(text, "a5210fcc", "A5210FCC"); },
       kUnmodified},
      {"the checksum with leading zeros",
       [](std::string text) { return replaced(text, "a5210fcc", "00a5210fcc"); }, kUnmodified},
      {"the checksum followed by other text",
       [](std::string text) { return replaced(text, "a5210fcc", "a5210fcc (kept)"); }, kUnmodified},
      {"a wrong checksum", [](std::string text) { return replaced(text, "a5210fcc", "a5210fcd"); },
       kModified},
      {"the checksum beyond 32 bits",
       [](std::string text) { return replaced(text, "a5210fcc", "1a5210fcc"); }, kModified},
      {"no checksum after the end marker", [](std::string text) { return replaced(text, "a5210fcc", ""); },
       kModified},
      {"the checksum removed together with the marker's blank",
       [](std::string text) { return replaced(text, "end: a5210fcc", "end:"); }, kModified},
      {"every line end stored as CR LF", [](std::string text) { return with_crlf(text); }, kUnmodified},
      {"the end line removed", [](std::string text) { return replaced(text, kEndLine, ""); }, kModified},
      {"the end line moved out of the comment column",
       [](std::string text) { return replaced(text, kEndLine, " " + kEndLine); }, kModified},
      {"the start marker removed",
       [](std::string text) { return replaced(text, "! Tolvix CAPTURE script checksum start\n", "! \n"); },
       kNotCapture},
      {"the start marker moved to another column",
       [](std::string text) {
         // One more blank moves the marker from the third column to the fourth, where it is not
         // recognised. The next case puts other characters into the first two columns and keeps
         // the third: that line does count as a start, and the fold begins too early.
         return replaced(text, "! Tolvix CAPTURE script checksum start",
                         "!  Tolvix CAPTURE script checksum start");
       },
       kNotCapture},
      {"another start marker before the written one",
       [](std::string text) { return "#-Tolvix CAPTURE script checksum start\n" + text; }, kModified},
      {"a second start marker later in the body",
       [](std::string text) {
         // The added line changes the checksum like any other. This case would fail validation
         // even if the fold started anew at the second marker;
         // StartMarkerInsideTheBodyIsFoldedLikeAnyLine is the test that tells the two apart.
         return replaced(text, kBody, kBody + "! Tolvix CAPTURE script checksum start\n");
       },
       kModified},
      {"an empty file", [](std::string) { return std::string(); }, kNotCapture},
  };
  const std::string written = write_step_file("written.txt", kHeader + kBody);
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("edited.txt", c.edit(written));
    // Each edit is validated twice, by calling the check directly and through the command's
    // action, and both must print the same text.
    EXPECT_EQ(c.output, [&] {
      CapturedStream out;
      validate_capture_script(path("edited.txt"), out.get());
      return out.text();
    }());
    const auto [output, failed] = validate_command(path("edited.txt"));
    EXPECT_EQ(c.output, output);
    EXPECT_EQ(c.output != kUnmodified, failed);
  }
}

TEST_F(ChecksumTest, StartMarkerInsideTheBodyIsFoldedLikeAnyLine) {
  // A body that quotes the start marker was checksummed from the real start, and validates from it.
  const std::string body = kBody + "! Tolvix CAPTURE script checksum start\n";
  // The quoted marker is in the file before the trailer is written, so it is in the stored
  // checksum. Validation that started again at this line would leave out the lines above it and
  // report a modification.
  write_step_file("s.txt", kHeader + body);
  EXPECT_EQ(kUnmodified, validate_command(path("s.txt")).first);
}

TEST_F(ChecksumTest, LongLinesAreCheckedWholeWhateverTheirPieces) {
  // A comment of 5000 characters is read in three pieces; the second piece of the second line starts with
  // the end marker, which is no end line: the line began 2048 characters earlier.
  const std::string long_comment = "! " + std::string(4998, 'x') + "\n";
  // The two characters and the 2046 after them fill exactly one piece of 2048, which puts the end
  // marker in the third column of the next piece, where it would stand in a real end line.
  const std::string hidden_end =
      "! " + std::string(2046, 'y') + "! " + std::string(kChecksumEndMarker) + "0\n";
  write_step_file("s.txt", kHeader + long_comment + hidden_end + kBody);
  EXPECT_EQ(kUnmodified, validate_command(path("s.txt")).first);

  std::string edited = read_file("s.txt");
  // Offset 3000 falls in the second piece of the long comment, which covers 2048 to 4095, so a
  // check that folded only the first piece of a line would miss this edit.
  edited[kHeader.size() + 3000] = 'z';
  write_file("edited.txt", edited);
  EXPECT_EQ(kModified, validate_command(path("edited.txt")).first);
}

TEST_F(ChecksumTest, FilesThatCannotBeRead) {
  const std::string missing = path("missing.txt");
  EXPECT_EQ(std::make_pair("\nError: Open of " + missing + " failed, No such file or directory", true),
            validate_command(missing));
  // A folder can be opened for reading on Linux and fails only at the first read, so it gets the
  // stream error and not the message for a failed open.
  EXPECT_EQ(std::make_pair(std::string("\nError: Input stream error:\n       Is a directory"), true),
            validate_command(scratch_.path()));
}

TEST_F(ChecksumTest, ConsoleCaptureWithoutMarkersCannotBeValidated) {
  // Without a file name the capture prints lines 3 to 11 and the body, with no checksum lines.
  write_file("console.txt", kHeader.substr(kHeader.find("! \n! CAPTURE")) + kBody);
  // The lines are what a capture prints, yet the verdict is kNotCapture and not kModified, because
  // there is no start marker to begin from.
  EXPECT_EQ(std::make_pair(kNotCapture, true), validate_command(path("console.txt")));
}

}  // namespace

}  // namespace tolvix
