// The folder commands as an administrator meets them: the real program against helmgate-sim with the demo
// state (system Lisbon: the root folders, \Virtual Disks\Lab\ and \Hosts\Web\), compared by the whole
// output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/lisbon_session.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

// Drives the folder commands through pairs of a command line and the answer expected for it. A
// test calls start_server() first and then hands its pairs to expect_steps(), where later steps
// rely on the changes made by earlier ones. shown() builds a property as SHOW prints it and
// aligned() as LS does. Where it matters which commands reached the server, logged_requests() is
// compared too.
const std::string kBannerText(kBanner);

const std::string kFolderList =
    "\nFolders available on this Cell:\n  \\Data Replication\\\n  \\Disk Groups\\\n  \\Hosts\\\n  "
    "\\Hosts\\Web\\\n"
    "  \\Virtual Disks\\\n  \\Virtual Disks\\Lab\\";
const std::string kLabId = "460810000000000000000000000000000000004D";
const std::string kRootRefused = "\nError: Root folders cannot be created";

class FolderCommands : public LisbonSession {};

/// The listings run under each envelope form of the answers.
class FolderListing : public FolderCommands, public ::testing::WithParamInterface<EnvelopeForm> {
 protected:
  const EnvelopeForm& form() const override { return GetParam(); }
};

// A folder is found with or without its closing backslash, but "La" must not match "Lab": a
// leading part of a name is not enough.
TEST_P(FolderListing, ListAndShowFolders) {
  start_server();
  expect_steps({
      {"LS FOLDER", kFolderList},
      {"SHOW FOLDER", kFolderList},
      {"SHOW FOLDER Lab", "\n\\Virtual Disks\\Lab\\ information:" + shown("Name", "\\Virtual Disks\\Lab\\") +
                              shown("ID", kLabId) + shown("Comments", "Scratch space")},
      {"LS FOLDER Lab\\", "\n\\Virtual Disks\\Lab\\ information:\nobject\n" + aligned("objectid", kLabId) +
                              aligned("objectname", "\\Virtual Disks\\Lab\\") +
                              aligned("comments", "Scratch space")},
      {"SHOW FOLDER La", "\nError: La not found"},
  });
}

TEST_F(FolderCommands, AddChangeAndDeleteAFolder) {
  start_server();
  // The ID of the first object created after start_server(); a create placed before ADD FOLDER
  // would shift it. It stays the same when Deep becomes Deeper.
  const std::string deeper_id = "4608100000000000000000000000000000001072";
  expect_steps({
      {"ADD FOLDER \"\\Virtual Disks\\Lab\\Deep\" COMMENT=\"Nested\"", ""},
      {"SET FOLDER Deep\\ COMMENT=\"Renamed soon\"", ""},
      {"SET FOLDER Deep\\ NAME=Deeper", ""},
      {"SHOW FOLDER Deeper\\",
       "\n\\Virtual Disks\\Lab\\Deeper\\ information:" + shown("Name", "\\Virtual Disks\\Lab\\Deeper\\") +
           shown("ID", deeper_id) + shown("Comments", "Renamed soon")},
      {"DELETE FOLDER Lab\\", "\nError: The folder is not empty"},
      {"DELETE FOLDER Deeper\\", ""},
      {"DELETE FOLDER Deeper\\", "\nError: Deeper\\ not found"},
      {"LS FOLDER", kFolderList},
  });
}

TEST_F(FolderCommands, RefusedFoldersSendNoCreate) {
  start_server();
  expect_steps({
      {"ADD FOLDER", kRootRefused},
      {"ADD FOLDER Lab2", kRootRefused},
      {"ADD FOLDER \\Lab2 COMMENT=\"At the root\"", kRootRefused},
      {"ADD FOLDER \"\\Virtual Disks\\Nope\\Lab2\"", "\nError: \\Virtual Disks\\Nope\\ not found"},
      {"ADD FOLDER \"\\Virtual Disks\\Lab\"", "\nError: An object named \\Virtual Disks\\Lab already exists"},
  });
  // The list request comes from selecting the system. The three root refusals send nothing, the
  // unknown parent costs one Get Folder, and the duplicate name costs a Get Folder and the only
  // Create Folder, which the server then refuses.
  EXPECT_EQ(
      (std::vector<std::string>{"getobjectlist storagecell", "Get Folder", "Get Folder", "Create Folder"}),
      logged_requests());
}

// No server is started, so the refusal has to come from the program alone. An error leaves the
// exit code at 0 here.
TEST_F(FolderCommands, RootFolderRefusedBeforeAManagerIsSelected) {
  const TolvixRun run = run_tolvix({"ADD FOLDER Lab2"});
  EXPECT_EQ(kBannerText + echo("NoSystemSelected", "ADD FOLDER Lab2") + kRootRefused, run.output);
  EXPECT_EQ(0, run.exit_code);
}

TEST_F(FolderCommands, HostsGoIntoANewFolder) {
  start_server();
  expect_steps({
      {"ADD FOLDER \\Hosts\\Lab", ""},
      {"ADD HOST \\Hosts\\Lab\\h1 WORLD_WIDE_NAME=5000-1FE1-0015-0F01", ""},
      {"LS HOST",
       "\nHosts available on this Cell:\n  \\Hosts\\Lab\\h1\n  \\Hosts\\Web\\web01\n  \\Hosts\\aix01\n"
       "  \\Hosts\\db01\n  \\Hosts\\esx01"},
      {"DELETE FOLDER \\Hosts\\Lab\\", "\nError: The folder is not empty"},
  });
}

// The TEST_P body runs only through this line, once for each form.
INSTANTIATE_TEST_SUITE_P(EnvelopeForms, FolderListing, ::testing::ValuesIn(envelope_forms()),
                         EnvelopeFormName());

}  // namespace
