// Names and comments as the step files write them: what is removed from a name, when a name cannot be
// written at all, how the names of one folder are kept apart whatever their kinds, and the words the
// notes say it in.

#include "capture/written_names.h"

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

TEST(WrittenPath, ParenthesesThatOpenOrCloseNothingAndLeadingBlanksOfANameGo) {
  struct Case {
    std::string server;
    std::string written;
  };
  const Case cases[] = {
      {"\\Hosts\\lab)", "\\Hosts\\lab"},
      {"\\Hosts\\lab(1)", "\\Hosts\\lab(1)"},
      {"\\Hosts\\a(b(c)d", "\\Hosts\\ab(c)d"},
      {"\\Hosts\\a)(b", "\\Hosts\\ab"},
      {"\\Virtual Disks\\x(y", "\\Virtual Disks\\xy"},
      {"\\Hosts\\((x))", "\\Hosts\\((x))"},
      // Each component is paired on its own: a folder and what it holds are cleaned alike.
      {"\\Hosts\\a(b\\c)d", "\\Hosts\\ab\\cd"},
      // Blanks inside a path stay; a name without a folder path loses those it begins with.
      {"\\Hosts\\   ", "\\Hosts\\   "},
      {"\\Hosts\\ x", "\\Hosts\\ x"},
      {"  Lisbon", "Lisbon"},
  };
  for (const Case& c : cases) {
    const WrittenName written = written_path(c.server);
    EXPECT_EQ(c.written, written.text) << c.server;
    EXPECT_EQ(NameProblem::None, written.problem) << c.server;
  }
  EXPECT_EQ(NameProblem::Empty, written_path("\\Hosts\\(").problem);
  EXPECT_EQ(NameProblem::Empty, written_path("\\Hosts\\)(\\").problem);
}

/// The decision for one name of a census.
struct Decision {
  std::string written;
  NameProblem problem;
  std::string holder_kind = "";
};

void expect_decision(const CaptureNames& names, const NameBook& book, const std::string& server,
                     const Decision& expected) {
  const WrittenName decided = names.object_name(book, server);
  EXPECT_EQ(expected.written, decided.text) << server;
  EXPECT_EQ(expected.problem, decided.problem) << server;
  EXPECT_EQ(expected.holder_kind, decided.holder_kind) << server;
}

TEST(CaptureNames, ARenamedNameIsJudgedAgainstEveryObjectOfItsFolderWhateverItsKind) {
  NameCensus census;
  census.folders = {"\\Hosts\\", "\\Virtual Disks\\", "\\Hosts\\a:b\\", "\\Virtual Disks\\c:d\\",
                    "\\Virtual Disks\\Lab\\"};
  census.hosts = {"\\Hosts\\ab", "\\Hosts\\db,01", "\\Hosts\\db01", "\\Hosts\\web:1", "\\Hosts\\web|1"};
  census.vdisks = {"\\Virtual Disks\\cd", "\\Virtual Disks\\e+f", "\\Virtual Disks\\La:b",
                   "\\Virtual Disks\\sn:ap"};
  census.snapshots = {"\\Virtual Disks\\snap"};
  census.containers = {"\\Virtual Disks\\ef"};
  CaptureNames names;
  names.decide(census);

  // A folder meets a host of its folder, a disk another folder; the name kept as it is holds its own.
  expect_decision(names, names.folders, "\\Hosts\\a:b\\", {"\\Hosts\\ab\\", NameProblem::Taken, "host"});
  expect_decision(names, names.hosts, "\\Hosts\\ab", {"\\Hosts\\ab", NameProblem::None});
  expect_decision(names, names.folders, "\\Virtual Disks\\c:d\\",
                  {"\\Virtual Disks\\cd\\", NameProblem::Taken, "virtual disk"});
  expect_decision(names, names.vdisks, "\\Virtual Disks\\e+f",
                  {"\\Virtual Disks\\ef", NameProblem::Taken, "container"});
  expect_decision(names, names.vdisks, "\\Virtual Disks\\La:b",
                  {"\\Virtual Disks\\Lab", NameProblem::Taken, "folder"});
  // Snapshots are not written, but their names are taken all the same.
  expect_decision(names, names.vdisks, "\\Virtual Disks\\sn:ap",
                  {"\\Virtual Disks\\snap", NameProblem::Taken, "snapshot"});
  // Within one kind: the kept name wins even when the renamed one comes first; of two renamed alike, the
  // first in the list.
  expect_decision(names, names.hosts, "\\Hosts\\db,01", {"\\Hosts\\db01", NameProblem::Taken, "host"});
  expect_decision(names, names.hosts, "\\Hosts\\web:1", {"\\Hosts\\web1", NameProblem::None});
  expect_decision(names, names.hosts, "\\Hosts\\web|1", {"\\Hosts\\web1", NameProblem::Taken, "host"});
  // Names of different folders never meet.
  EXPECT_EQ(NameProblem::None, names.object_name(names.containers, "\\Virtual Disks\\ef").problem);
  // What the taken folder holds goes with it.
  EXPECT_EQ(NameProblem::InFolder, names.object_name(names.hosts, "\\Hosts\\a:b\\h").problem);
  // A name the census did not hold is judged alone.
  expect_decision(names, names.hosts, "\\Hosts\\oth\"er", {"\\Hosts\\other", NameProblem::None});
}

TEST(CaptureNames, GroupsInFoldersBelowTheirRootAreWrittenAtTheRootAndJudgedThere) {
  NameCensus census;
  census.folders = {"\\Disk Groups\\", "\\Disk Groups\\sub\\", "\\Disk Groups\\old\\", "\\Data Replication\\",
                    "\\Data Replication\\far\\"};
  census.disk_groups = {"\\Disk Groups\\Default Disk Group", "\\Disk Groups\\sub\\g",
                        "\\Disk Groups\\sub\\Default Disk Group", "\\Disk Groups\\sub\\old"};
  census.dr_groups = {"\\Data Replication\\far\\d:r"};
  CaptureNames names;
  names.decide(census);

  const WrittenName moved = names.object_name(names.disk_groups, "\\Disk Groups\\sub\\g");
  EXPECT_EQ("\\Disk Groups\\g", moved.text);
  EXPECT_EQ(NameProblem::None, moved.problem);
  EXPECT_EQ("\\Disk Groups\\sub\\", moved.moved_from);
  EXPECT_EQ(
      "disk group \"\\Disk Groups\\sub\\g\" written as \"\\Disk Groups\\g\": the command language cannot "
      "create its "
      "folder \"\\Disk Groups\\sub\\\"",
      renamed_note(note_subject("disk group", "\\Disk Groups\\sub\\g"), moved));
  expect_decision(names, names.disk_groups, "\\Disk Groups\\sub\\Default Disk Group",
                  {"\\Disk Groups\\Default Disk Group", NameProblem::Taken, "disk group"});
  // The folders no command creates keep their names, and a group moved to the root meets them.
  expect_decision(names, names.disk_groups, "\\Disk Groups\\sub\\old",
                  {"\\Disk Groups\\old", NameProblem::Taken, "folder"});
  expect_decision(names, names.folders, "\\Disk Groups\\sub\\", {"\\Disk Groups\\sub\\", NameProblem::None});
  expect_decision(names, names.dr_groups, "\\Data Replication\\far\\d:r",
                  {"\\Data Replication\\dr", NameProblem::None});
}

TEST(CaptureNames, ANameItsCommandWouldNotReadAsWrittenIsLeftOutWithWhatItHolds) {
  NameCensus census;
  census.folders = {"\\Hosts\\", "\\Hosts\\odd\\"};
  census.hosts = {"\\Hosts\\odd\\h1", "\\Hosts\\fine"};
  std::vector<std::string> asked;
  CaptureNames names;
  names.decide(census, [&](std::string_view kind, std::string_view name) {
    asked.push_back(std::string(kind) + " " + std::string(name));
    return name != "\\Hosts\\odd";
  });

  // Each name written is proved once, by the command that creates its object (ADD FOLDER takes a folder
  // without its final backslash); the root folder is not created.
  EXPECT_EQ((std::vector<std::string>{"FOLDER \\Hosts\\odd", "HOST \\Hosts\\odd\\h1", "HOST \\Hosts\\fine"}),
            asked);
  EXPECT_EQ(NameProblem::NotCarried, names.object_name(names.folders, "\\Hosts\\odd\\").problem);
  EXPECT_EQ(NameProblem::InFolder, names.object_name(names.hosts, "\\Hosts\\odd\\h1").problem);
  EXPECT_EQ(NameProblem::None, names.object_name(names.hosts, "\\Hosts\\fine").problem);
  EXPECT_EQ(
      "folder \"\\Hosts\\odd\\\" left out: the command language cannot carry its name \"\\Hosts\\odd\\\"",
      left_out_note(note_subject("folder", "\\Hosts\\odd\\"), "folder",
                    names.object_name(names.folders, "\\Hosts\\odd\\")));

  // A line refused later leaves its object out for every line after it.
  names.hosts.leave_out("\\Hosts\\fine");
  EXPECT_EQ(NameProblem::NotCarried, names.object_name(names.hosts, "\\Hosts\\fine").problem);
}

TEST(CaptureNames, AnObjectGoesWithTheFolderAboveItThatIsLeftOut) {
  NameCensus census;
  census.folders = {"\\Hosts\\", "\\Hosts\\Lab\\", "\\Hosts\\La:b\\", "\\Hosts\\Te:am\\", "\\Hosts\\%\\"};
  census.hosts = {"\\Hosts\\La:b\\h1", "\\Hosts\\Te:am\\Deep\\h2", "\\Hosts\\%\\h3", "\\Hosts\\Lab\\h4"};
  CaptureNames names;
  names.decide(census);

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

  NameCensus census;
  census.folders = {"\\Hosts\\", "\\Hosts\\ab\\", "\\Hosts\\%\\"};
  census.hosts = {"\\Hosts\\db01", "\\Hosts\\db,01", "\\Hosts\\a:b"};
  CaptureNames names;
  names.decide(census);
  EXPECT_EQ(
      "host \"\\Hosts\\db,01\" left out: it would be written as \"\\Hosts\\db01\", the name of another host",
      left_out_note(note_subject("host", "\\Hosts\\db,01"), "host", names.hosts.find("\\Hosts\\db,01")));
  EXPECT_EQ("host \"\\Hosts\\a:b\" left out: it would be written as \"\\Hosts\\ab\", the name of a folder",
            left_out_note(note_subject("host", "\\Hosts\\a:b"), "host", names.hosts.find("\\Hosts\\a:b")));
  EXPECT_EQ(
      "host \"\\Hosts\\%\" left out: its name is empty without the characters the command language "
      "cannot type",
      left_out_note(note_subject("host", "\\Hosts\\%"), "host", written_path("\\Hosts\\%")));
  const std::string long_name = "\\Hosts\\" + std::string(33, 'h');
  EXPECT_EQ(note_subject("host", long_name) + " left out: its name is longer than 32 characters",
            left_out_note(note_subject("host", long_name), "host", written_path(long_name)));
  EXPECT_EQ("host \"\\Hosts\\%\\h\" left out with its folder \"\\Hosts\\%\\\"",
            left_out_note(note_subject("host", "\\Hosts\\%\\h"), "host",
                          names.object_name(names.hosts, "\\Hosts\\%\\h")));
  EXPECT_EQ("LUN 3 of virtual disk \"\\Virtual Disks\\db01\" left out with its host \"\\Hosts\\db,01\"",
            left_out_with_note("LUN 3 of " + note_subject("virtual disk", "\\Virtual Disks\\db01"),
                               note_subject("host", "\\Hosts\\db,01")));
}

}  // namespace
}  // namespace tolvix
