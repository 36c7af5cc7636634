// The folder actions on the values their lines leave, against a scripted management server: every request
// they send, whole, and everything they print. ADD FOLDER has an action of its own; SET, DELETE, LS and
// SHOW FOLDER are the generic actions for folders.

#include "commands/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/action_test_support.h"
#include "commands/object_commands.h"

namespace tolvix {

namespace {

using namespace action_test;

const std::vector<NamedObject> kFolders = {
    {"\\Hosts\\", "f-hosts"}, {"\\Hosts\\Lab\\", "f-lab"}, {"\\Virtual Disks\\", "f-vd"}};

using FolderAction = ActionTest;

/// ADD FOLDER's values: the parent's path, the new folder's name, and its properties in line order.
struct NewFolder {
  const char* parent;
  const char* name;
  Properties properties;
};

TEST_F(FolderAction, AddFolderFindsItsParentAndSendsItsId) {
  struct Case {
    NewFolder folder;
    Properties sent;
  };
  const Case cases[] = {
      {{"\\Virtual Disks\\", "Lab2", {{"comments", "Scratch space"}, {"Name", "Lab2"}}},
       {{"ID", "f-vd"}, {"comments", "Scratch space"}, {"Name", "Lab2"}}},
      // The parent is found by a trailing part of its path as well.
      {{"Hosts\\Lab\\", "Web", {{"Name", "Web"}}}, {{"ID", "f-lab"}, {"Name", "Web"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.parent);
    sent_.clear();
    next_command();
    area().folder_path = c.folder.parent;
    area().object_name = c.folder.name;
    pend(c.folder.properties);
    replies_ = {object_list(kFolders), kOperationCompleted};
    EXPECT_FALSE(act(add_folder));
    EXPECT_EQ(
        (std::vector<std::string>{list_request("Folder"),
                                  object_request("Create", "Folder", {{"ElementID", kSystemId}}, c.sent)}),
        sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(FolderAction, AFolderWithoutParentIsARootFolderAndRefusedEvenWithoutAManager) {
  deselect_manager();
  for (const char* name : {static_cast<const char*>(nullptr), "Lab"}) {
    SCOPED_TRACE(name ? name : "no name");
    next_command();
    if (name) {
      area().object_name = name;
      pend({{"Name", name}});
    }
    EXPECT_TRUE(act(add_folder));
    EXPECT_EQ("\nError: Root folders cannot be created", out_.take());
  }
  EXPECT_TRUE(sent_.empty());
}

TEST_F(FolderAction, AddFolderFailures) {
  struct Case {
    const char* title;
    bool system_selected;
    const char* parent;
    std::deque<std::string> replies;
    size_t sent;
    std::string output;
  };
  const Case cases[] = {
      {"no system", false, "\\Virtual Disks\\", {}, 0, kNoSystem},
      // The parent not found is named with its backslash, and nothing is created.
      {"unknown parent",
       true,
       "\\Virtual Disks\\Nope\\",
       {object_list(kFolders)},
       1,
       "\nError: \\Virtual Disks\\Nope\\ not found"},
      {"refused",
       true,
       "\\Hosts\\",
       {object_list(kFolders), failure("Duplicate name \\Hosts\\Lab\\", "600006")},
       2,
       "\nError: Duplicate name \\Hosts\\Lab\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    sent_.clear();
    next_command();
    session_.system_id = kSystemId;
    if (!c.system_selected) deselect_system();
    area().folder_path = c.parent;
    area().object_name = "Lab";
    pend({{"Name", "Lab"}});
    replies_ = c.replies;
    EXPECT_TRUE(act(add_folder));
    EXPECT_EQ(c.sent, sent_.size());
    EXPECT_EQ(c.output, out_.take());
  }
}

TEST_F(FolderAction, SetSendsTheCommentOrTheNewName) {
  for (const Property& property : Properties{{"comments", "Lab hosts"}, {"Name", "Test"}}) {
    SCOPED_TRACE(property.first);
    sent_.clear();
    next_command();
    area().object_name = "Hosts\\Lab\\";
    pend({property});
    replies_ = {bridge_list_with_status(kFolders), kOperationCompleted};
    EXPECT_FALSE(act(for_kind<set_object, ObjectKind::Folders>));
    EXPECT_EQ((std::vector<std::string>{
                  bridge_list_request("folder"),
                  object_request("Set", "Folder", {{"ID", "f-lab"}, {"ElementID", kSystemId}}, {property})}),
              sent_);
  }
  EXPECT_EQ("", out_.text());
}

TEST_F(FolderAction, DeleteSendsTheFoldersIdOrOnlyTheListWhenItIsUnknown) {
  area().object_name = "\\Hosts\\Lab\\";
  replies_ = {bridge_list_with_status(kFolders), kOperationCompleted};
  EXPECT_FALSE(act(for_kind<delete_object, ObjectKind::Folders>));
  EXPECT_EQ((std::vector<std::string>{
                bridge_list_request("folder"),
                object_request("Delete", "Folder", {{"ID", "f-lab"}, {"ElementID", kSystemId}})}),
            sent_);
  EXPECT_EQ("", out_.take());

  sent_.clear();
  next_command();
  area().object_name = "Labs";
  replies_ = {bridge_list_with_status(kFolders)};
  EXPECT_TRUE(act(for_kind<delete_object, ObjectKind::Folders>));
  EXPECT_EQ(std::vector<std::string>{bridge_list_request("folder")}, sent_);
  EXPECT_EQ("\nError: Labs not found", out_.take());
}

TEST_F(FolderAction, ListAndShowReadTheFolders) {
  const std::string names =
      "\nFolders available on this Cell:\n  \\Hosts\\\n  \\Hosts\\Lab\\\n  \\Virtual Disks\\";
  replies_ = {bridge_list_with_status(kFolders), object_list(kFolders)};
  EXPECT_FALSE(act(for_kind<ls_objects, ObjectKind::Folders>));
  next_command();
  EXPECT_FALSE(act(for_kind<show_objects, ObjectKind::Folders>));
  EXPECT_EQ((std::vector<std::string>{bridge_list_request("folder"), list_request("Folder")}), sent_);
  EXPECT_EQ(names + names, out_.text());
}

}  // namespace

}  // namespace tolvix
