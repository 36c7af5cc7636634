// The FOLDER commands as typed, against a scripted management server: every request they send, whole, and
// everything they print.

#include "commands/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_test_support.h"

namespace tolvix {

namespace {

using namespace command_test;

const Objects kFolders = {
    {"\\Hosts\\", "f-hosts"}, {"\\Hosts\\Lab\\", "f-lab"}, {"\\Virtual Disks\\", "f-vd"}};

/// The manager mgr.lab, the user admin and the system lab1 (id sys-1) selected, halting on errors; each
/// request is answered with the next scripted reply, and a request beyond the script fails the test.
class FolderCommandTest : public ScriptedCommandTest {
 protected:
  FolderCommandTest() : ScriptedCommandTest(kLab1, Unscripted::kFailsTheTest) {}
};

TEST_F(FolderCommandTest, AddFolderBelowItsParent) {
  replies_ = {object_list(kFolders), kOperationCompleted};
  EXPECT_FALSE(run("ADD FOLDER \"\\Virtual Disks\\Lab2\" COMMENT=\"Scratch space\""));
  EXPECT_EQ((std::vector<std::string>{
                list_request("Folder", kLab1.id),
                object_request("Create", "Folder", {{"ElementID", "sys-1"}},
                               {{"ID", "f-vd"}, {"comments", "Scratch space"}, {"Name", "Lab2"}})}),
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(FolderCommandTest, ParentFoundByATrailingPartOfItsPath) {
  replies_ = {object_list(kFolders), kOperationCompleted};
  EXPECT_FALSE(run("ADD FOLDER Hosts\\Lab\\Web"));
  ASSERT_EQ(2u, sent_.size());
  EXPECT_EQ(object_request("Create", "Folder", {{"ElementID", "sys-1"}}, {{"ID", "f-lab"}, {"Name", "Web"}}),
            sent_[1]);
}

TEST_F(FolderCommandTest, RootFoldersCannotBeCreatedEvenWithoutAManager) {
  session_.manager_address.reset();
  session_.system_id.reset();
  session_.system_name.reset();
  // The action is chosen at FOLDER, so a missing name is a folder without a parent as well.
  for (const char* line :
       {"ADD FOLDER", "ADD FOLDER Lab", "ADD FOLDER \\Lab", "ADD FOLDER \"Lab 2\" COMMENT=\"x\""}) {
    SCOPED_TRACE(line);
    const size_t before = output().size();
    EXPECT_TRUE(run(line));
    EXPECT_EQ("\nError: Root folders cannot be created", output().substr(before));
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(FolderCommandTest, UnknownParentIsNamedWithItsBackslash) {
  replies_ = {object_list(kFolders)};
  EXPECT_TRUE(run("ADD FOLDER \"\\Virtual Disks\\Nope\\Lab2\""));
  EXPECT_EQ(std::vector<std::string>{list_request("Folder", kLab1.id)}, sent_);
  EXPECT_EQ("\nError: \\Virtual Disks\\Nope\\ not found", output());
}

TEST_F(FolderCommandTest, AddFolderNeedsASystem) {
  session_.system_id.reset();
  session_.system_name.reset();
  EXPECT_TRUE(run("ADD FOLDER \"\\Virtual Disks\\Lab2\""));
  EXPECT_EQ(kNoSystem, output());
  EXPECT_TRUE(sent_.empty());
}

TEST_F(FolderCommandTest, ServerRefusalIsPrintedAndFailsTheCommand) {
  replies_ = {object_list(kFolders), failure("Duplicate name \\Hosts\\Lab\\", "600006")};
  EXPECT_TRUE(run("ADD FOLDER \\Hosts\\Lab"));
  EXPECT_EQ("\nError: Duplicate name \\Hosts\\Lab\\", output());
}

TEST_F(FolderCommandTest, SetFolderSendsTheCommentOrTheNewName) {
  const std::vector<std::pair<std::string, Properties>> cases = {
      {"COMMENT=\"Lab hosts\"", {{"comments", "Lab hosts"}}},
      {"NAME=Test", {{"Name", "Test"}}},
  };
  for (const auto& [option, property] : cases) {
    SCOPED_TRACE(option);
    sent_.clear();
    replies_ = {bridge_list_with_status(kFolders), kOperationCompleted};
    EXPECT_FALSE(run("SET FOLDER Hosts\\Lab\\ " + option));
    EXPECT_EQ((std::vector<std::string>{
                  bridge_list_request("folder", kLab1.id),
                  object_request("Set", "Folder", {{"ID", "f-lab"}, {"ElementID", "sys-1"}}, property)}),
              sent_);
  }
  EXPECT_EQ("", output());
}

TEST_F(FolderCommandTest, DeleteFolder) {
  replies_ = {bridge_list_with_status(kFolders), kOperationCompleted};
  EXPECT_FALSE(run("DELETE FOLDER \\Hosts\\Lab\\"));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("folder", kLab1.id),
                object_request("Delete", "Folder", {{"ID", "f-lab"}, {"ElementID", "sys-1"}})}),
            sent_);
  EXPECT_EQ("", output());
}

TEST_F(FolderCommandTest, DeleteOfAnUnknownFolderSendsOnlyTheList) {
  replies_ = {bridge_list_with_status(kFolders)};
  EXPECT_TRUE(run("DELETE FOLDER Labs"));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("folder", kLab1.id)}, sent_);
  EXPECT_EQ("\nError: Labs not found", output());
}

TEST_F(FolderCommandTest, ListAndShowReadTheFolders) {
  const std::string names =
      "\nFolders available on this Cell:\n  \\Hosts\\\n  \\Hosts\\Lab\\\n  \\Virtual Disks\\";
  replies_ = {bridge_list_with_status(kFolders), object_list(kFolders)};
  EXPECT_FALSE(run("LS FOLDER"));
  EXPECT_FALSE(run("SHOW FOLDER"));
  EXPECT_EQ(
      (std::vector<std::string>{bridge_list_request("folder", kLab1.id), list_request("Folder", kLab1.id)}),
      sent_);
  EXPECT_EQ(names + names, output());
}

}  // namespace

}  // namespace tolvix
