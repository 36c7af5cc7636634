// Names and comments as the step files write them: what is removed from a name, when a name cannot be
// written at all, how the names of one kind are kept apart, and the words the notes say it in.

#include "capture/capture_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvix {
namespace {

TEST(WrittenPath, RemovesWhatANameCannotHoldFromEveryComponent) {
  struct Case {
    std::string server;
    std::string written;
    NameProblem problem;
  };
  const Case cases[] = {
      {"\\Hosts\\db01", "\\Hosts\\db01", NameProblem::None},
      {"\\Hosts\\o\"brien", "\\Hosts\\obrien", NameProblem::None},
      {"\\Hosts\\Te:am\\web\x01"
       "01",
       "\\Hosts\\Team\\web01", NameProblem::None},
      {"\\Hosts\\a?b/c<d>e|f&g+h,i%j", "\\Hosts\\abcdefghij", NameProblem::None},
      {"\\Hosts\\tab\there\x7f", "\\Hosts\\tabhere", NameProblem::None},
      {"\\Hosts\\caf\xc3\xa9", "\\Hosts\\caf", NameProblem::None},  // the name check takes no byte above 127
      {"\\Hosts\\with blank", "\\Hosts\\with blank", NameProblem::None},
      {"Sin:tra", "Sintra", NameProblem::None},
      {"\\Virtual Disks\\Lab\\", "\\Virtual Disks\\Lab\\", NameProblem::None},
      {"\\Virtual Disks\\%%\\", "\\Virtual Disks\\\\", NameProblem::Empty},
      {"\\Hosts\\::", "\\Hosts\\", NameProblem::Empty},
      {std::string("\\Hosts\\") + std::string(32, 'a'), std::string("\\Hosts\\") + std::string(32, 'a'),
       NameProblem::None},
      {std::string("\\Hosts\\") + std::string(33, 'a'), std::string("\\Hosts\\") + std::string(33, 'a'),
       NameProblem::TooLong},
      {std::string("\\Hosts\\") + std::string(32, 'a') + ":", std::string("\\Hosts\\") + std::string(32, 'a'),
       NameProblem::None},
      // Only the object's own component is judged; the folders above it are judged as folders.
      {std::string("\\Hosts\\") + std::string(40, 'f') + "\\h",
       std::string("\\Hosts\\") + std::string(40, 'f') + "\\h", NameProblem::None},
  };
  for (const Case& c : cases) {
    const WrittenName written = written_path(c.server);
    EXPECT_EQ(c.written, written.text) << c.server;
    EXPECT_EQ(c.problem, written.problem) << c.server;
  }
}

TEST(NameBook, ARenamedNameMeetingAnotherIsTakenWhateverTheOrder) {
  NameBook book;
  book.decide({"\\Hosts\\db,01", "\\Hosts\\db01", "\\Hosts\\web:1", "\\Hosts\\web;1", "\\Hosts\\web|1"});
  // The name kept as it is holds its own, even when the renamed one comes first.
  EXPECT_EQ(NameProblem::Taken, book.find("\\Hosts\\db,01").problem);
  EXPECT_EQ("\\Hosts\\db01", book.find("\\Hosts\\db,01").text);
  EXPECT_EQ(NameProblem::None, book.find("\\Hosts\\db01").problem);
  // Of two renamed to the same name, the first in the list keeps it.
  EXPECT_EQ(NameProblem::None, book.find("\\Hosts\\web:1").problem);
  EXPECT_EQ(NameProblem::None, book.find("\\Hosts\\web;1").problem);
  EXPECT_EQ(NameProblem::Taken, book.find("\\Hosts\\web|1").problem);
  // A name the list did not hold is judged alone.
  EXPECT_EQ("\\Hosts\\other", book.find("\\Hosts\\oth\"er").text);
  EXPECT_EQ(NameProblem::None, book.find("\\Hosts\\oth\"er").problem);
}

TEST(CaptureNames, AnObjectGoesWithTheFolderAboveItThatIsLeftOut) {
  CaptureNames names;
  names.folders.decide(
      {"\\Hosts\\", "\\Hosts\\Lab\\", "\\Hosts\\La:b\\", "\\Hosts\\Te:am\\", "\\Hosts\\%\\"});
  names.hosts.decide({"\\Hosts\\La:b\\h1", "\\Hosts\\Te:am\\Deep\\h2", "\\Hosts\\%\\h3", "\\Hosts\\Lab\\h4"});

  const WrittenName taken_folder = names.object_name(names.hosts, "\\Hosts\\La:b\\h1");
  EXPECT_EQ(NameProblem::InFolder, taken_folder.problem);
  EXPECT_EQ("\\Hosts\\La:b\\", taken_folder.folder);
  const WrittenName renamed_folder = names.object_name(names.hosts, "\\Hosts\\Te:am\\Deep\\h2");
  EXPECT_EQ(NameProblem::None, renamed_folder.problem);
  EXPECT_EQ("\\Hosts\\Team\\Deep\\h2", renamed_folder.text);
  EXPECT_EQ("\\Hosts\\%\\", names.object_name(names.hosts, "\\Hosts\\%\\h3").folder);
  EXPECT_EQ(NameProblem::None, names.object_name(names.hosts, "\\Hosts\\Lab\\h4").problem);
  // A folder goes with the folder above it as well; a folder too long to be written takes what it holds.
  EXPECT_EQ(NameProblem::InFolder, names.object_name(names.folders, "\\Hosts\\%\\Sub\\").problem);
  const std::string long_folder = "\\Hosts\\" + std::string(33, 'f') + "\\";
  EXPECT_EQ(long_folder, names.object_name(names.hosts, long_folder + "h5").folder);
}

TEST(CutComment, KeepsTheFirst128CharactersAndNeverSplitsOne) {
  EXPECT_EQ(std::string(128, 'c'), cut_comment(std::string(200, 'c')));
  EXPECT_EQ("short", cut_comment("short"));
  std::string accented;
  for (int i = 0; i < 130; ++i)
    accented += "\xc3\xa9";
  const std::string cut = cut_comment(accented);
  EXPECT_EQ(256u, cut.size());
  EXPECT_EQ(128u, character_count(cut));
  EXPECT_EQ(130u, character_count(accented));
}

TEST(NoteTexts, SayEachChangeWithQuotesAndNonPrintablesShownAsCodes) {
  const std::string host = note_subject("host", "\\Hosts\\o\"brien");
  EXPECT_EQ("host \"\\Hosts\\o\\x22brien\"", host);
  EXPECT_EQ(
      "host \"\\Hosts\\o\\x22brien\" written as \"\\Hosts\\obrien\": the command language cannot type its "
      "name",
      renamed_note(host, written_path("\\Hosts\\o\"brien")));
  EXPECT_EQ("COMMENT of host \"\\Hosts\\db01\" cut to 128 characters (the server holds 200)",
            cut_comment_note(note_subject("host", "\\Hosts\\db01"), 200));
  EXPECT_EQ("host \"\\Hosts\\x\\x01\\xC3\\xA9\"", note_subject("host", "\\Hosts\\x\x01\xc3\xa9"));

  NameBook hosts;
  hosts.decide({"\\Hosts\\db01", "\\Hosts\\db,01"});
  EXPECT_EQ(
      "host \"\\Hosts\\db,01\" left out: it would be written as \"\\Hosts\\db01\", the name of another host",
      left_out_note(note_subject("host", "\\Hosts\\db,01"), "host", hosts.find("\\Hosts\\db,01")));
  EXPECT_EQ(
      "host \"\\Hosts\\%\" left out: its name is empty without the characters the command language "
      "cannot type",
      left_out_note(note_subject("host", "\\Hosts\\%"), "host", written_path("\\Hosts\\%")));
  const std::string long_name = "\\Hosts\\" + std::string(33, 'h');
  EXPECT_EQ(note_subject("host", long_name) + " left out: its name is longer than 32 characters",
            left_out_note(note_subject("host", long_name), "host", written_path(long_name)));
  CaptureNames names;
  names.folders.decide({"\\Hosts\\%\\"});
  EXPECT_EQ("host \"\\Hosts\\%\\h\" left out with its folder \"\\Hosts\\%\\\"",
            left_out_note(note_subject("host", "\\Hosts\\%\\h"), "host",
                          names.object_name(names.hosts, "\\Hosts\\%\\h")));
  EXPECT_EQ("LUN 3 of virtual disk \"\\Virtual Disks\\db01\" left out with its host \"\\Hosts\\db,01\"",
            left_out_with_note("LUN 3 of " + note_subject("virtual disk", "\\Virtual Disks\\db01"),
                               note_subject("host", "\\Hosts\\db,01")));
}

}  // namespace
}  // namespace tolvix
