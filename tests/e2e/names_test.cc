// How a typed name picks an object, as an administrator meets it on the demo state's system Lisbon: the
// real program against helmgate-sim, compared by its whole output and by the requests the server logged
// (nothing sent, or sent to the object meant).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/lisbon_session.h"

namespace {

using namespace e2e;

constexpr const char* kLisbonId = "4508100000000000000000000000000000000001";
constexpr const char* kPortoId = "4508100000000000000000000000000000000027";
constexpr const char* kDb01Id = "5608100000000000000000000000000000000053";
constexpr const char* kWeb01Id = "5608100000000000000000000000000000000054";
constexpr const char* kTest01Id = "5608100000000000000000000000000000000055";
constexpr const char* kEsx01Id = "4808100000000000000000000000000000000051";
constexpr const char* kHostsFolderId = "4608100000000000000000000000000000000024";
constexpr const char* kLabFolderId = "460810000000000000000000000000000000004D";
constexpr const char* kDrGroupId = "4408100000000000000000000000000000000060";
constexpr const char* kDisk001Id = "4B08100000000000000000000000000000000005";

// The ids helmgate-sim gives the objects these runs create: it numbers new objects and world wide names
// from the state's next sequence number on, so each run gives the same ids.
constexpr const char* kFirstNewFolderId = "4608100000000000000000000000000000001072";
constexpr const char* kFirstNewHostId = "4808100000000000000000000000000000001072";
constexpr const char* kNewSnapshotId = "5308100000000000000000000000000000001073";
constexpr const char* kNewContainerId = "5608100000000000000000000000000000001072";
constexpr const char* kNewLabC1Id = "5608100000000000000000000000000000001076";

const std::string kVdiskList = logged_bridge_list(kLisbonId, "virtualdisk");
const std::string kHostList = logged_list(kLisbonId, "StorageClient");
const std::string kFolderList = logged_list(kLisbonId, "Folder");
const std::string kNotPresentedCheck(const std::string& id) {
  return logged("getproperties", "virtualdisk",
                {{"scellid", kLisbonId}, {"objectid", id}, {"objecttype", "virtualdisk"}});
}

class NameLookup : public LisbonSession {};

// A root, a folder or any other name that stands only inside an object's path names nothing: no change is
// sent.
TEST_F(NameLookup, NamesThatStandOnlyInsideAPathPickNothing) {
  start_server();
  expect_steps({
      {"DELETE VDISK \"Virtual Disks\"", "\nError: Virtual Disks not found"},
      {"DELETE VDISK Lab", "\nError: Lab not found"},
      {"SET HOST Hosts COMMENT=\"x\"", "\nError: Hosts not found"},
      {"RESTART Hardware", "\nError: Hardware not found"},
      {"SHUTDOWN \"Controller Enclosure\"", "\nError: Controller Enclosure not found"},
  });
  EXPECT_EQ((std::vector<std::string>{"getobjectlist storagecell", "getobjectlist virtualdisk",
                                      "getobjectlist virtualdisk", "getobjectlist host",
                                      "getobjectlist controller", "getobjectlist controller"}),
            logged_requests());
}

// A disk's name stands inside the path of its snapshot: it names the disk, and the snapshot goes by its own
// name. Each slot looks among what it can name: a snapshot is presented, but no snapshot is taken of it.
TEST_F(NameLookup, ADiskIsNotTheSnapshotInsideItsPath) {
  start_server();
  const std::string snapshot_id = kNewSnapshotId;
  expect_steps({
      {"ADD SNAPSHOT 2024_06_01 VDISK=test01", ""},
      {"SET VDISK test01 COMMENT=\"x\"", ""},
      {"ADD LUN 9 HOST=esx01 VDISK=test01", ""},
      {"DELETE VDISK test01",
       "\nError: Cannot delete Vdisks when LUNs are still present.\n       Delete all LUNS associated with "
       "this "
       "STORAGE first"},
      {"SET VDISK 2024_06_01 COMMENT=\"snap\"", ""},
      {"ADD LUN 10 HOST=esx01 VDISK=2024_06_01", ""},
      {"ADD SNAPSHOT s2 VDISK=2024_06_01", "\nError: 2024_06_01 not found"},
  });
  const std::string disk_list = logged_list(kLisbonId, "Storage");
  EXPECT_EQ(
      (std::vector<std::string>{
          kSystemList,
          disk_list,
          logged("Copy", "Snapshot",
                 {{"StorageID", kTest01Id},
                  {"ElementID", kLisbonId},
                  {"Type", "Snapshot"},
                  {"Name", "2024_06_01"}}),
          kVdiskList,
          logged("Set", "Storage",
                 {{"ID", kTest01Id}, {"ElementID", kLisbonId}, {"Type", "Storage"}, {"comments", "x"}}),
          kHostList,
          kVdiskList,
          logged("Create", "PresentedUnit",
                 {{"ElementID", kLisbonId},
                  {"Type", "PresentedUnit"},
                  {"StorageID", kTest01Id},
                  {"StorageClientID", kEsx01Id},
                  {"LUN", "9"}}),
          kVdiskList,
          kNotPresentedCheck(kTest01Id),
          kVdiskList,
          logged("Set", "Storage",
                 {{"ID", snapshot_id}, {"ElementID", kLisbonId}, {"Type", "Storage"}, {"comments", "snap"}}),
          kHostList,
          kVdiskList,
          logged("Create", "PresentedUnit",
                 {{"ElementID", kLisbonId},
                  {"Type", "PresentedUnit"},
                  {"StorageID", snapshot_id},
                  {"StorageClientID", kEsx01Id},
                  {"LUN", "10"}}),
          disk_list,
      }),
      sent_requests());
}

// Beside a container c1 stands a disk Lab\c1: CONTAINER= names the container, a LUN's VDISK= the disk, and
// SET VDISK, which may name either, names neither.
TEST_F(NameLookup, AContainerIsNotTheDiskOfItsName) {
  start_server();
  expect_steps({
      {"ADD CONTAINER c1 SIZE=20", ""},
      {"ADD VDISK \"Lab\\c1\" SIZE=1", ""},
      {"SET VDISK c1 COMMENT=\"x\"",
       "\nError: c1 matches more than one object:\n  \\Virtual Disks\\Lab\\c1\\ACTIVE\n  \\Virtual "
       "Disks\\c1"},
      {"ADD LUN 9 HOST=esx01 VDISK=c1", ""},
      {"ADD COPY cp CONTAINER=c1 VDISK=web01", ""},
      {"LS VDISK",
       "\nVdisks available on this Cell:\n  \\Virtual Disks\\Lab\\c1\\ACTIVE\n"
       "  \\Virtual Disks\\Lab\\test01\\ACTIVE\n  \\Virtual Disks\\cp\\ACTIVE\n"
       "  \\Virtual Disks\\db01\\ACTIVE\n  \\Virtual Disks\\spare01\n"
       "  \\Virtual Disks\\web01\\ACTIVE\n  \\Virtual Disks\\web01\\snap01"},
  });
  const std::vector<std::string> sent = sent_requests();
  ASSERT_EQ(13u, sent.size());
  // SET VDISK c1 reads the list and sends nothing.
  EXPECT_EQ(kVdiskList, sent[5]);
  EXPECT_EQ(kHostList, sent[6]);
  EXPECT_EQ(logged("Create", "PresentedUnit",
                   {{"ElementID", kLisbonId},
                    {"Type", "PresentedUnit"},
                    {"StorageID", kNewLabC1Id},
                    {"StorageClientID", kEsx01Id},
                    {"LUN", "9"}}),
            sent[8]);
  EXPECT_EQ(logged("Copy", "Clone",
                   {{"StorageID", kWeb01Id},
                    {"ElementID", kLisbonId},
                    {"Type", "Clone"},
                    {"attachcontainerid", kNewContainerId},
                    {"Name", "cp"},
                    {"creationmode", "asynchronous"}}),
            sent[11]);
}

// A folder path of a creating command is looked for below that command's root only; a full path below
// another root is refused before anything is sent. ADD FOLDER's parent may stand below any root.
TEST_F(NameLookup, AFolderPathStaysBelowItsCommandsRoot) {
  start_server();
  const std::string hosts_lab_id = kFirstNewFolderId;
  expect_steps({
      {"ADD FOLDER \"\\Hosts\\Lab\"", ""},
      {"ADD VDISK \"Lab\\v1\" SIZE=1", ""},
      {"ADD HOST \"Lab\\h1\"", ""},
      {"ADD VDISK \"\\Hosts\\Lab\\v2\" SIZE=1", "\nError: \\Hosts\\Lab\\ is not below \\Virtual Disks\\"},
      {"ADD DR_GROUP \"\\Virtual Disks\\Lab\\d1\" VDISK=db01 DESTINATION_SYSTEM=Porto",
       "\nError: \\Virtual Disks\\Lab\\ is not below \\Data Replication\\"},
      {"ADD FOLDER \"Lab\\Sub\"",
       "\nError: Lab\\ matches more than one object:\n  \\Hosts\\Lab\\\n  \\Virtual Disks\\Lab\\"},
  });
  EXPECT_EQ(
      (std::vector<std::string>{
          kSystemList,
          kFolderList,
          logged("Create", "Folder",
                 {{"ElementID", kLisbonId}, {"Type", "Folder"}, {"ID", kHostsFolderId}, {"Name", "Lab"}}),
          kFolderList,
          logged("Create", "Storage",
                 {{"ElementID", kLisbonId},
                  {"Type", "Storage"},
                  {"FolderID", kLabFolderId},
                  {"Size", "1"},
                  {"Name", "v1"},
                  {"creationmode", "synchronous"}}),
          kFolderList,
          logged("Create", "StorageClient",
                 {{"ElementID", kLisbonId},
                  {"Type", "StorageClient"},
                  {"FolderID", hosts_lab_id},
                  {"Name", "h1"},
                  {"StorageClientMode", "0"}}),
          kFolderList,
      }),
      sent_requests());
}

// Two hosts web01: the name alone picks neither and the command fails as any failed command does; the
// full path or a longer trailing part picks one.
TEST_F(NameLookup, ANameOfMoreThanOneObjectIsRefusedWithTheirPaths) {
  start_server();
  const std::string two_hosts =
      "\nError: web01 matches more than one object:\n  \\Hosts\\Web\\web01\n  \\Hosts\\web01";
  expect_steps(
      {
          {"ADD HOST web01", ""},
          {"SET HOST web01 COMMENT=\"x\"", two_hosts},
          {"SET HOST \\Hosts\\web01 COMMENT=\"new\"", ""},
          {"SET HOST Web\\web01 COMMENT=\"old\"", ""},
          {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", ""},
          {"DELETE HOST web01", two_hosts},
      },
      1);
  const std::string host_list = logged_bridge_list(kLisbonId, "host");
  EXPECT_EQ((std::vector<std::string>{
                kSystemList,
                logged("Create", "StorageClient",
                       {{"ElementID", kLisbonId},
                        {"Type", "StorageClient"},
                        {"Name", "web01"},
                        {"StorageClientMode", "0"}}),
                host_list,
                host_list,
                logged("Set", "StorageClient",
                       {{"ID", kFirstNewHostId},
                        {"ElementID", kLisbonId},
                        {"Type", "StorageClient"},
                        {"comments", "new"}}),
                host_list,
                logged("Set", "StorageClient",
                       {{"ID", "4808100000000000000000000000000000000050"},
                        {"ElementID", kLisbonId},
                        {"Type", "StorageClient"},
                        {"comments", "old"}}),
                host_list,
            }),
            sent_requests());
}

// The disk list of EXERCISE_DISK names disks by their whole full names: the start of a name, a short name
// or an empty piece of the list names none, and no start is sent.
TEST_F(NameLookup, ExerciseDiskNamesDisksByTheirWholeFullNames) {
  start_server();
  const std::string not_found =
      "\nError: One or more disks cannot be found. Disk names need to be fully qualified for this command.";
  expect_steps({
      {"EXERCISE_DISK START \"\\Disk Groups\\Default Disk Group\\Disk 00\"", not_found},
      {"EXERCISE_DISK START \"\\Disk Groups\\Default Disk Group\\Disk 002,,\\Disk Groups\\Default Disk "
       "Group\\Disk 001\"",
       not_found},
      {"EXERCISE_DISK START \"Disk 001\"", not_found},
      {"EXERCISE_DISK START \"\\Disk Groups\\Default Disk Group\\Disk 001\"", ""},
  });
  const std::string disk_list =
      logged("getobjectlist", "disk", {{"scellid", kLisbonId}, {"objecttype", "disk"}});
  EXPECT_EQ((std::vector<std::string>{
                kSystemList, disk_list, disk_list, disk_list, disk_list,
                logged("startdiskexercise", "", {{"scellid", kLisbonId}, {"diskid", kDisk001Id}})}),
            sent_requests());
}

// A DR group's member is the disk its name picks, by id: a disk whose name differs from a member's only in
// letter case is no member; the short name of a member does. A member keyword needs a name.
TEST_F(NameLookup, DrMembersAreTheDisksTheGroupListsById) {
  start_server();
  expect_steps({
      {"ADD VDISK DB01 SIZE=1", ""},
      {"SET DR_GROUP drg_db01 DETACH_VDISK=\"\\Virtual Disks\\DB01\\ACTIVE\"",
       "\nError: \\Virtual Disks\\DB01\\ACTIVE not a member of drg_db01"},
      {"SET DR_GROUP drg_db01 DETACH_VDISK=DB01", "\nError: DB01 not a member of drg_db01"},
      {"SET DR_GROUP drg_db01 DELETE_VDISK=", "\nError: DELETE_VDISK requires a value"},
      {"SET HOST esx01 DELETE_WORLD_WIDE_NAME=", "\nError: DELETE_WORLD_WIDE_NAME requires a value"},
      {"SET DR_GROUP drg_db01 DETACH_VDISK=db01",
       "\nError: The last member of a DR group cannot be removed; delete the group instead"},
  });
  const std::string group_list = logged_list(kLisbonId, "drmgroup");
  const std::string group_read =
      logged("getproperties", "drmgroup",
             {{"scellid", kLisbonId}, {"objectid", kDrGroupId}, {"objecttype", "drmgroup"}});
  EXPECT_EQ((std::vector<std::string>{
                kSystemList,
                logged("Create", "Storage",
                       {{"ElementID", kLisbonId},
                        {"Type", "Storage"},
                        {"Size", "1"},
                        {"Name", "DB01"},
                        {"creationmode", "synchronous"}}),
                group_list,
                group_read,
                kVdiskList,
                group_list,
                group_read,
                kVdiskList,
                group_list,
                group_read,
                kVdiskList,
                logged("Set", "Storage",
                       {{"ID", kDb01Id},
                        {"ElementID", kLisbonId},
                        {"Type", "Storage"},
                        {"removefromdrgroup", "detach"},
                        {"scellid", kLisbonId}}),
            }),
            sent_requests());
}

// Two runs on one manager: while run A has Porto selected, run B renames Porto to Faro and Lisbon to Porto.
// A's rename of "Porto" renames the former Lisbon, which is not A's selection: A keeps its name and id, and
// its next virtual disk goes to the system it selected.
TEST_F(NameLookup, SetSystemFollowsTheSelectionById) {
  start_server();
  TolvixProcess a({});
  for (const std::string& line : preamble(false))
    a.write_input(line + "\n");
  a.write_input("SELECT SYSTEM Porto\n");
  a.read_until("\nPorto> ");
  const TolvixRun b = run_tolvix({kNoOptionWaits, select_manager(address_), "SELECT SYSTEM Porto",
                                  "SET SYSTEM Porto NAME=Faro", "SET SYSTEM Lisbon NAME=Porto"});
  EXPECT_EQ(std::string(kBanner) + preamble_echo(false) + echo("NoSystemSelected", "SELECT SYSTEM Porto") +
                echo("Porto", "SET SYSTEM Porto NAME=Faro") + echo("Faro", "SET SYSTEM Lisbon NAME=Porto"),
            b.output);
  a.write_input("SET SYSTEM Porto NAME=Evora\nADD VDISK v1 SIZE=1\nEXIT\n");
  const TolvixRun run = a.finish();
  EXPECT_EQ(std::string(kBanner) +
                "\nNoSystemSelected> \nNoSystemSelected> \nNoSystemSelected> \nPorto> \nPorto> \nPorto> ",
            run.output);
  EXPECT_EQ(0, run.exit_code);
  const std::vector<std::string> sent = sent_requests();
  ASSERT_LE(2u, sent.size());
  EXPECT_EQ(logged("Set", "Element", {{"ID", kLisbonId}, {"Type", "Element"}, {"Name", "Evora"}}),
            sent[sent.size() - 2]);
  EXPECT_EQ(logged("Create", "Storage",
                   {{"ElementID", kPortoId},
                    {"Type", "Storage"},
                    {"Size", "1"},
                    {"Name", "v1"},
                    {"creationmode", "synchronous"}}),
            sent.back());
}

}  // namespace
