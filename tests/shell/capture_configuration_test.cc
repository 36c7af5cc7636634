// The CAPTURE CONFIGURATION driver against a small fake array that answers lists and reads by id in both
// interfaces: the step files in a temporary folder, their headers, bodies and trailers, the outcome
// messages and progress dots, the overwrite question, and the files that failed or unnecessary steps
// leave behind (none).

#include "capture/driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capture/checksum.h"
#include "session/fatal_exit.h"
#include "session/session.h"
#include "shell/capture_test_support.h"
#include "shell/command_grammar.h"
#include "shell/driver.h"
#include "test_support/scratch_folder.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

namespace fs = std::filesystem;
using capture_test::bridge_answer;
using capture_test::bridge_list_with_status;
using capture_test::bridge_object;
using capture_test::CapturedStream;
using capture_test::Fields;
using capture_test::object_list;
using capture_test::presentations;
using capture_test::soap_answer;

// The session's selected system and the fake array's Element object must share this id, or the
// first read, Get Element sys-1, finds nothing.
const std::string kSystemId = "sys-1";
const std::string kDate = "Mon Dec 21 10:40:18 2026";
const std::string kMayTakeAwhile =
    "\n    CAPTURE CONFIGURATION may take awhile.  Do not modify configuration\n    until command is "
    "complete.\n\n";

// Gives the text between the first open and the next close after it. Without open the result is
// empty, which the fake array takes as a request with no id, that is, a list. Without close the
// length is larger than what is left, so the rest of the text is returned.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t start = text.find(open);
  if (start == std::string::npos) return {};
  const size_t end = text.find(close, start + open.size());
  return text.substr(start + open.size(), end - start - open.size());
}

/// A management server holding the objects of one system: it lists them and reads them by id, through the
/// object interface ("Get") and the bridge ("getobjectlist", "getproperties").
class FakeArray {
 public:
  // Name and id are held beside the fields because lists need just these two, while a read by id
  // sends the fields.
  struct Object {
    std::string name;
    std::string id;
    Fields fields;
  };

  /// Adds an object of an object-interface type ("Element", "Folder", "StorageClient", "Power").
  void add_object(const std::string& type, const std::string& name, const std::string& id,
                  Fields fields = {}) {
    // Name and ID go in front, so the caller's fields keep their order behind them. A key may
    // occur more than once, as Port does for a host with two adapters.
    fields.insert(fields.begin(), {{"Name", name}, {"ID", id}});
    objects_[type].push_back({name, id, fields});
  }
  /// Adds an object of a bridge type ("diskgroup", "virtualdisk", "container", "drmgroup").
  void add_bridge(const std::string& type, const std::string& name, const std::string& id,
                  Fields fields = {}) {
    fields.insert(fields.begin(), {{"objectid", id}, {"objectname", name}});
    // Objects are listed in the order they were added; add_lisbon uses this to hand out a folder
    // before its parent.
    objects_[type].push_back({name, id, fields});
  }

  /// The answer to one request; 105 (no connection) for anything the array does not know.
  int answer(const std::string& request, std::string& answer) {
    // The SOAP action tells the interfaces apart: a request without it is read as a bridge
    // request, whose type and id stand in other tags.
    if (request.find("SOAP Action:\"Get\"") != std::string::npos) {
      const std::string type = between(request, "<Type xsd:type=\"string\">", "</Type>");
      const std::string id = between(request, "<ID xsd:type=\"string\">", "</ID>");
      // Each request is noted before it is answered, so the record also holds those that fail. A
      // list reads as Get Folder, a read by id as Get Folder f-1.
      asked_.push_back("Get " + type + (id.empty() ? "" : " " + id));
      return object_answer(type, id, answer);
    }
    const std::string type = between(request, "<objecttype>", "</objecttype>");
    if (request.find("<getobjectlist>") != std::string::npos) {
      asked_.push_back("getobjectlist " + type);
      std::vector<std::pair<std::string, std::string>> listed;
      // A type nothing was added for gives an empty list and 0, not an error, so a test can leave
      // out kinds such as snapshot or container. Code 105 is kept for an id that is not found.
      for (const Object& object : objects_[type])
        listed.push_back({object.name, object.id});
      answer = bridge_list_with_status(listed);
      return 0;
    }
    const std::string id = between(request, "<objectid>", "</objectid>");
    asked_.push_back("getproperties " + type + " " + id);
    for (const Object& object : objects_[type]) {
      if (object.id != id) continue;
      answer = bridge_answer({bridge_object(object.fields)});
      return 0;
    }
    return 105;
  }

  const std::vector<std::string>& asked() const { return asked_; }

 private:
  int object_answer(const std::string& type, const std::string& id, std::string& answer) {
    const std::vector<Object>& objects = objects_[type];
    // In the object interface a list and a read are the same action; the missing id is the sole
    // mark of a list.
    if (id.empty()) {
      std::vector<std::pair<std::string, std::string>> listed;
      for (const Object& object : objects)
        listed.push_back({object.name, object.id});
      answer = object_list(listed);
      return 0;
    }
    // A controller's answer holds both controllers.
    if (type == "Power") {
      // The id is not looked up here, so a read of either controller gets the fields of every
      // Power object added.
      std::vector<Fields> all;
      for (const Object& object : objects)
        all.push_back(object.fields);
      answer = soap_answer(all);
      return 0;
    }
    for (const Object& object : objects) {
      if (object.id == id) {
        answer = soap_answer({object.fields});
        return 0;
      }
    }
    return 105;
  }

  // Keyed by the type name the request carries; both interfaces share the map, as their type names
  // differ.
  std::map<std::string, std::vector<Object>> objects_;
  std::vector<std::string> asked_;
};

// A virtual disk presented as LUN 1 to \Hosts\db01. An empty drm_mode is a disk outside
// replication; tests pass source or destination to move it to other steps, and a write_cache value
// the capture cannot translate to make a step fail. The presentations must stay the last field,
// because one test replaces them through back().
Fields plain_vdisk(const std::string& drm_mode = "", const std::string& write_cache = "writeback") {
  return {{"objecthexuid", "6005-0000-0000-0000-0000-0000-0000-0001"},
          {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
          {"requestedcapacity", "10"},
          {"redundancy", "vraid1"},
          {"writecache", write_cache},
          {"mirrorcache", "mirrored"},
          {"readcache", "enable"},
          {"writeprotect", "disable"},
          {"osunitid", ""},
          {"preferredpath", "no_preference"},
          {"wwlunid", "6005-0000-0000-0000-0000-0000-0000-0042"},
          {"comments", ""},
          {"drmmode", drm_mode},
          {"", presentations({{"1", "\\Hosts\\db01"}})}};
}

/// System Lisbon: the default disk group, two folders below the roots (listed deepest first), a host with
/// two adapters, a virtual disk with a snapshot, and controllers A and B.
void add_lisbon(FakeArray& array) {
  // The disk total of 8 and the spare policy of this group appear on the ADD SYSTEM line as
  // DEVICE_COUNT=8 and SPARE_POLICY=SINGLE; its alarm level goes to a SET DISK_GROUP line of its
  // own.
  array.add_bridge("diskgroup", "\\Disk Groups\\Default Disk Group", "dg-1",
                   {{"totaldisks", "8"},
                    {"requestedsparepolicy", "single"},
                    {"diskdrivetype", "online"},
                    {"occupancyalarmlevel", "95"},
                    {"comments", ""}});
  array.add_object("Element", "Lisbon", kSystemId, {{"Console_LUN_ID", ""}, {"Comments", "lab"}});
  // The two root folders are read and counted by the progress dots, but no ADD FOLDER line is
  // expected for them.
  array.add_object("Folder", "\\Hosts\\", "f-1", {{"Comments", ""}});
  array.add_object("Folder", "\\Virtual Disks\\", "f-2", {{"Comments", ""}});
  // Deep is added ahead of its parent Lab on purpose: the step file must still create Lab first,
  // so the capture cannot simply keep the server's order.
  array.add_object("Folder", "\\Virtual Disks\\Lab\\Deep\\", "f-3", {{"Comments", ""}});
  array.add_object("Folder", "\\Virtual Disks\\Lab\\", "f-4", {{"Comments", "Scratch"}});
  // The dynamic address yields no IP option. Of the two ports the first belongs on the ADD HOST
  // line and the second on a SET HOST line.
  array.add_object("StorageClient", "\\Hosts\\db01", "h-1",
                   {{"IPAddress", "Dynamic IP Assignment"},
                    {"Operating_system", "LINUX"},
                    {"Port", "5000-1FE1-0015-0A60"},
                    {"Port", "5000-1FE1-0015-0A61"},
                    {"Comments", ""}});
  array.add_bridge("virtualdisk", "\\Virtual Disks\\db01\\ACTIVE", "v-1", plain_vdisk());
  // The snapshot is read like the active disk, and costs a dot, but it gives neither an ADD VDISK
  // nor an ADD LUN line.
  array.add_bridge("virtualdisk", "\\Virtual Disks\\db01\\snap1", "v-2", plain_vdisk());
  // Controllers without a comment leave nothing to write, though both are still visited.
  array.add_object("Power", "\\Hardware\\Controller Enclosure\\Controller A", "c-a", {{"Comments", ""}});
  array.add_object("Power", "\\Hardware\\Controller Enclosure\\Controller B", "c-b", {{"Comments", ""}});
}

// The comment block that opens a step. The checksum start line is there just for a file; the
// console form begins directly with the step's name and date.
std::string header(const std::string& step, bool to_file) {
  return std::string(to_file ? "! \n! Tolvix CAPTURE script checksum start\n" : "") +
         "! \n! CAPTURE CONFIGURATION " + step + " on " + kDate +
         "\n! \n! Manager: mgr.lab:12301\n! System: Lisbon\n! \n! Tolvix Build 12 for Quenda Version 4.1\n! "
         "\n"
         "SET OPTIONS ON_ERROR=HALT_ON_ERROR\n";
}

// The lines follow what depends on what when the script is run: the system before it is selected,
// a folder before the one inside it, and the host and the disk before the LUN that joins them.
const std::string kLisbonStep1aBody =
    "ADD SYSTEM \"Lisbon\" DEVICE_COUNT=8 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE COMMENT=\"lab\"\n"
    "SELECT SYSTEM \"Lisbon\"\n"
    "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" OCCUPANCY_ALARM=95\n"
    "ADD FOLDER \"\\Virtual Disks\\Lab\" COMMENT=\"Scratch\"\n"
    "ADD FOLDER \"\\Virtual Disks\\Lab\\Deep\"\n"
    "ADD HOST \"\\Hosts\\db01\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A60\n"
    "SET HOST \"\\Hosts\\db01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A61\n"
    "ADD VDISK \"\\Virtual Disks\\db01\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=10 "
    "REDUNDANCY=VRAID1 WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT NOPREFERRED_PATH "
    "WAIT_FOR_COMPLETION\n"
    "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n";

/// A step file's whole text as the capture must write it: frame, header, body and checksum trailer.
std::string step_file_text(const std::string& step, const std::string& body) {
  const std::string framed = header(step, true) + body + "! \n";
  ScriptChecksum checksum;
  // The sum starts after the first line and runs through the blank comment line that stands before
  // the checksum end line, so a change in header or body alters it.
  checksum.add(framed.substr(framed.find('\n') + 1));
  return framed + checksum_end_line(checksum.value());
}

std::string dots(size_t count) {
  return std::string(count, '.');
}

/// The driver in a session with a manager and system Lisbon selected, the fake array as its server, and a
/// temporary folder for the step files.
class CaptureDriverTest : public ::testing::Test {
 protected:
  CaptureDriverTest() {
    // Messages and progress share one stream, so the tests can compare the text in the order a
    // user sees it.
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.standard_input = input_.get();
    // With no retry time and a sleep that does nothing, a failing request cannot make a test wait.
    session_.program.retries_minutes = 0;
    session_.program.input_mode = INPUT_SCRIPT;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.client = &client_.link;
    // Each request goes to the fake array, which the tests fill before they start the capture; a
    // test may put another function here to act on a particular request.
    client_.send = [this](const char* request, std::string& answer) {
      return array_.answer(request, answer);
    };
    session_.flags = HALT_ON_ERROR;
    session_.manager_address = capture_test::kManager;
    session_.user_name = "admin";
    session_.password = "s3cret";
    session_.system_name = "Lisbon";
    session_.system_id = kSystemId;
    ctx_.session = &session_;
  }

  /// The capture with the fixed date, as the matched command line would have set its options, in a command
  /// area that ends the run through the session's fatal exit, as the driver's does.
  int capture(const std::string& file_name, uint32_t start = STEP_1A, uint32_t wwn_mode = WWN_NONE) {
    // A fresh area for each call, so that no option of an earlier command carries over.
    ctx_.area() = CommandArea();
    ctx_.area().list_label = std::string();
    ctx_.area().request.on_overflow = session_fatal_exit(session_);
    // An empty name leaves the option unset, which sends the steps to the console instead of to
    // files.
    if (!file_name.empty()) ctx_.area().capture_file_name = file_name;
    ctx_.area().capture_start_step = start;
    ctx_.area().capture_wwn_mode = wwn_mode;
    // Calls the driver directly, past the command line, because the date must be fixed for whole
    // files to be compared. It returns 0 on success and 1 when the capture failed or was refused.
    return capture_configuration_dated(ctx_, command_grammar_root(), kDate);
  }
  /// Runs one command line; true when it failed.
  bool run(const std::string& line) {
    // The flag is cleared first, as it would otherwise still tell of an earlier line's failure.
    // The date is the real one on this path, so tests that use it compare file bodies and messages
    // but not headers.
    session_.flags &= ~static_cast<uint32_t>(STOPPED_BY_ERROR);
    run_command(ctx_, line.c_str(), CommandPause::kNone);
    return (session_.flags & STOPPED_BY_ERROR) != 0;
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::set<std::string> files() const {
    std::set<std::string> names;
    // A folder is iterated in no fixed order; the set makes the names comparable.
    for (const auto& entry : fs::directory_iterator(folder_))
      names.insert(entry.path().filename().string());
    return names;
  }
  void write_file(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::string generating(const std::string& name) const { return "\nGenerating file " + path(name); }

  ScratchFolder scratch_{"capture_test"};
  // Must be declared after scratch_, since members are initialised in that order and this one
  // reads its path.
  fs::path folder_{scratch_.path()};
  FakeArray array_;
  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  CapturedStream out_;
  // The answer waiting for the overwrite question; a test that wants a refusal puts its own stream
  // in its place.
  CapturedStream input_{"Yes\n"};
};

const std::string kUnnecessaryTail =
    " complete and successful, but it was\n    determined that it was unnecessary.  File not generated.";

TEST_F(CaptureDriverTest, WritesStep1AWholeAndReportsTheOtherStepsUnnecessary) {
  add_lisbon(array_);

  EXPECT_EQ(0, capture(path("cfg.txt")));

  // The other four steps were run too, but nothing may remain of files found unnecessary.
  EXPECT_EQ((std::set<std::string>{"cfg_Step1A.txt"}), files());
  EXPECT_EQ(step_file_text("Step1A", kLisbonStep1aBody), file_text(path("cfg_Step1A.txt")));
  // Step1A visits the disk group, the system, four folders (two of them the roots), the host, two disks and
  // two controllers.
  EXPECT_EQ(kMayTakeAwhile + generating("cfg_Step1A.txt") + "\n" + dots(11) +
                "\n    CAPTURE CONFIGURATION Step1A complete and successful" + generating("cfg_Step1B.txt") +
                "\n" + dots(2) + "\n    CAPTURE CONFIGURATION Step1B" + kUnnecessaryTail +
                generating("cfg_Step1C.txt") + "\n" + dots(2) + "\n    CAPTURE CONFIGURATION Step1C" +
                kUnnecessaryTail + generating("cfg_Step2.txt") + "\n    CAPTURE CONFIGURATION Step2" +
                kUnnecessaryTail + generating("cfg_Step3.txt") + "\n" + dots(2) +
                "\n    CAPTURE CONFIGURATION Step3" + kUnnecessaryTail,
            out_.text());

  CapturedStream verdict;
  // The capture's own validator must accept the file, which checks the trailer independently of
  // the text built above.
  EXPECT_EQ(0, validate_capture_script(path("cfg_Step1A.txt"), verdict.get()));
}

TEST_F(CaptureDriverTest, ReadsEveryKindInStepOrder) {
  add_lisbon(array_);
  // Three more kinds than Lisbon has, so that the end of Step1A, after the controllers, has
  // objects to read as well.
  array_.add_bridge("diskshelf", "\\Hardware\\Rack 1\\Disk Enclosure 1", "s-1", {{"comments", ""}});
  array_.add_bridge("cabinet", "\\Hardware\\Rack 1", "k-1", {{"comments", ""}});
  array_.add_bridge("disk", "\\Disk Groups\\Default Disk Group\\Disk 001", "d-1", {{"comments", ""}});

  // Must stop here on failure, because the checks below index into the recorded requests and a
  // capture cut short would have too few.
  ASSERT_EQ(0, capture(path("cfg"), STEP_1A));

  // First whether the system can be captured, then the names of every kind that shares folders, decided
  // together; then each kind of Step1A as it is written.
  const std::vector<std::string> step_1a = {"Get Element sys-1",
                                            "getobjectlist diskgroup",
                                            "Get Folder",
                                            "Get StorageClient",
                                            "getobjectlist virtualdisk",
                                            "getobjectlist snapshot",
                                            "getobjectlist container",
                                            "getobjectlist drmgroup",
                                            "getobjectlist diskgroup",
                                            "getproperties diskgroup dg-1",
                                            "Get Element",
                                            "Get Element sys-1",
                                            "Get Folder",
                                            "Get Folder f-1",
                                            "Get Folder f-2",
                                            "Get Folder f-4",
                                            "Get Folder f-3",
                                            "Get StorageClient",
                                            "Get StorageClient h-1",
                                            "getobjectlist virtualdisk",
                                            "getproperties virtualdisk v-1",
                                            "getproperties virtualdisk v-2",
                                            "getobjectlist container",
                                            "Get Power",
                                            "Get Power c-a",
                                            "Get Power c-b",
                                            "getobjectlist diskshelf",
                                            "getproperties diskshelf s-1",
                                            "getobjectlist cabinet",
                                            "getproperties cabinet k-1",
                                            "getobjectlist disk",
                                            "getproperties disk d-1"};
  // Step1A accounts for the first 32 requests. Within them folder f-4 is read before f-3, although
  // the server lists them the other way round, because a parent comes before its child.
  const std::vector<std::string> asked(array_.asked().begin(), array_.asked().begin() + step_1a.size());
  EXPECT_EQ(step_1a, asked);
  // Index 32 + 6 = 38: after Step1A six requests of the following steps pass before the DR groups
  // are listed again.
  EXPECT_EQ("getobjectlist drmgroup", array_.asked()[step_1a.size() + 6]);
}

TEST(StepFileNames, SplitTheFileOwnNameAtItsFirstDot) {
  struct Case {
    std::string name;
    uint32_t step;
    std::string file;
  };
  // The step goes in at the first dot and not at the last, so lab.2026.cfg becomes
  // lab_Step2.2026.cfg. Without a dot it goes at the end, and in .hidden, whose first dot opens
  // the name, it comes out in front.
  const Case cases[] = {
      {"config.txt", STEP_1A, "config_Step1A.txt"},
      {"config.txt", STEP_3, "config_Step3.txt"},
      {"config", STEP_1B, "config_Step1B"},
      {"lab.2026.cfg", STEP_2, "lab_Step2.2026.cfg"},
      // The folders before the file's own name stay whole.
      {"dir/run.one/cfg", STEP_1C, "dir/run.one/cfg_Step1C"},
      {"./dot.txt", STEP_1A, "./dot_Step1A.txt"},
      {"a.b/x", STEP_1A, "a.b/x_Step1A"},
      {"../runs/lab.2026.cfg", STEP_3, "../runs/lab_Step3.2026.cfg"},
      {".hidden", STEP_1A, "_Step1A.hidden"},
      {"dir/.hidden", STEP_1A, "dir/_Step1A.hidden"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.file, step_file_name(c.name, c.step)) << c.name;
}

TEST(CaptureDate, FixedFormWithTheDayPaddedByABlank) {
  std::tm moment{};
  // Months count from zero, so 11 is December. The weekday is not set here; the expected Mon has
  // to be worked out from the moment itself.
  moment.tm_year = 2026 - 1900;
  moment.tm_mon = 11;
  moment.tm_mday = 7;
  moment.tm_hour = 9;
  moment.tm_min = 5;
  moment.tm_sec = 3;
  // Leaves daylight saving to the library, so that the local time comes back as 09:05:03 in
  // whatever zone the test runs.
  moment.tm_isdst = -1;
  EXPECT_EQ("Mon Dec  7 09:05:03 2026", capture_date_text(std::mktime(&moment)));
}

TEST_F(CaptureDriverTest, WithoutFileNameEveryStepGoesToTheConsoleWithoutChecksumLines) {
  add_lisbon(array_);

  EXPECT_EQ(0, capture(""));

  // On the console there are no progress dots and no file names, which would otherwise end up
  // among the script lines.
  std::string expected = kMayTakeAwhile + "\n\n\n" + header("Step1A", false) + kLisbonStep1aBody +
                         "\n    CAPTURE CONFIGURATION Step1A complete and successful";
  for (const std::string step : {"Step1B", "Step1C", "Step2", "Step3"}) {
    // A step with nothing to write still prints its header and counts as successful; the
    // unnecessary verdict belongs to files, which can be left out.
    expected +=
        "\n\n\n" + header(step, false) + "\n    CAPTURE CONFIGURATION " + step + " complete and successful";
  }
  EXPECT_EQ(expected, out_.text());
  EXPECT_TRUE(files().empty());
}

TEST_F(CaptureDriverTest, StartAtStep2ChecksOnlyItsOwnFilesAndRemovesAnOldOneItFindsUnnecessary) {
  add_lisbon(array_);
  // Step1A lies before the chosen start: it must not be named in the question and must survive
  // untouched. Step2 is to be named, and removed once the new Step2 proves unnecessary.
  write_file("cfg_Step1A.txt", "an earlier Step1A\n");
  write_file("cfg_Step2.txt", "an earlier Step2\n");

  EXPECT_FALSE(run("CAPTURE CONFIGURATION " + path("cfg.txt") + " START_AT=2"));

  // The question comes before the notice that the command may take a while, and the Yes waiting in
  // the fixture's input lets the run go on.
  EXPECT_EQ(
      "\nThe following file(s) already exist:\n   " + path("cfg_Step2.txt") +
          "\n\nThe above file(s) will be overwritten if you continue\n\nAre you sure you wish to execute "
          "this command?\nIf so, type \"Yes\" (Note: case sensitive) " +
          kMayTakeAwhile + generating("cfg_Step2.txt") + "\n    CAPTURE CONFIGURATION Step2" +
          kUnnecessaryTail + generating("cfg_Step3.txt") + "\n" + dots(2) +
          "\n    CAPTURE CONFIGURATION Step3" + kUnnecessaryTail,
      out_.text());
  EXPECT_EQ((std::set<std::string>{"cfg_Step1A.txt"}), files());
  EXPECT_EQ("an earlier Step1A\n", file_text(path("cfg_Step1A.txt")));
}

TEST_F(CaptureDriverTest, AnythingButYesLeavesEveryStepFileAlone) {
  add_lisbon(array_);
  write_file("cfg_Step1A.txt", "kept\n");
  write_file("cfg_Step3.txt", "kept too\n");
  // Differs from the accepted answer by case alone, which the prompt says matters.
  CapturedStream refusal("yes\n");
  session_.program.standard_input = refusal.get();

  // A refusal returns 1 like a failure, though the text ends with the abort message and has no
  // error line.
  EXPECT_EQ(1, capture(path("cfg.txt")));

  EXPECT_EQ(
      "\nThe following file(s) already exist:\n   " + path("cfg_Step1A.txt") + "\n   " +
          path("cfg_Step3.txt") +
          "\n\nThe above file(s) will be overwritten if you continue\n\nAre you sure you wish to execute "
          "this command?\nIf so, type \"Yes\" (Note: case sensitive) \nCommand aborted\n",
      out_.text());
  EXPECT_EQ("kept\n", file_text(path("cfg_Step1A.txt")));
  EXPECT_EQ("kept too\n", file_text(path("cfg_Step3.txt")));
  // Only whether the system can be captured was asked of the server.
  EXPECT_EQ(std::vector<std::string>{"Get Element sys-1"}, array_.asked());
}

TEST_F(CaptureDriverTest, UninitializedSystemIsRefusedBeforeAnythingIsAskedWrittenOrRemoved) {
  // Both the array's object and the session's name say uninitialized; the session's form has an
  // address in brackets behind it.
  array_.add_object("Element", "Uninitialized Storage System", kSystemId, {{"Comments", ""}});
  session_.system_name = "Uninitialized Storage System [5000-1FE1-5110-0A00]";
  write_file("cfg_Step1A.txt", "kept\n");

  EXPECT_TRUE(run("CAPTURE CONFIGURATION " + path("cfg.txt")));

  EXPECT_EQ("\nError: Cannot capture an uninitialized storage system", out_.text());
  EXPECT_EQ(std::set<std::string>{"cfg_Step1A.txt"}, files());
  EXPECT_EQ("kept\n", file_text(path("cfg_Step1A.txt")));
  EXPECT_EQ(std::vector<std::string>{"Get Element sys-1"}, array_.asked());
  // The read position is still at the start, so the overwrite question was never put, even though
  // a step file exists.
  EXPECT_EQ(0, std::ftell(input_.get())) << "nothing was asked";
}

TEST_F(CaptureDriverTest, FailedStepLeavesNoFileAndStopsTheCapture) {
  add_lisbon(array_);
  // The word off is neither writeback nor writethrough, so translating this disk fails in Step1A,
  // after lines for other objects have been produced.
  array_.add_bridge("virtualdisk", "\\Virtual Disks\\odd\\ACTIVE", "v-3", plain_vdisk("", "off"));
  write_file("cfg_Step1A.txt", "an earlier Step1A\n");
  write_file("cfg_Step1C.txt", "an earlier Step1C\n");
  write_file("cfg_Step2.txt", "an earlier Step2\n");

  EXPECT_EQ(1, capture(path("cfg.txt")));

  // The steps after the failed one did not run: their files of the earlier capture are named.
  EXPECT_EQ((std::set<std::string>{"cfg_Step1C.txt", "cfg_Step2.txt"}), files());
  const std::string text = out_.text();
  // Compared from the error onwards, as the progress dots printed before it are not the point
  // here.
  EXPECT_EQ(
      "\nError: Cannot translate token \"off\".  Choices are the following:\nwriteback\nwritethrough"
      "\n    CAPTURE CONFIGURATION Step1A failed\n    Step files of an earlier capture remain: " +
          path("cfg_Step1C.txt") + ", " + path("cfg_Step2.txt"),
      text.substr(text.find("\nError")));
  EXPECT_EQ(std::string::npos, text.find("Step1B"));
}

TEST_F(CaptureDriverTest, StepFileThatCannotBeCreatedStopsTheCapture) {
  add_lisbon(array_);

  EXPECT_EQ(1, capture(path("missing/cfg.txt")));

  EXPECT_EQ(kMayTakeAwhile + generating("missing/cfg_Step1A.txt") + "\nError: Open of " +
                path("missing/cfg_Step1A.txt") + " failed, No such file or directory",
            out_.text());
  // The file is opened before any list is requested, so a bad path costs one request and not a
  // reading of the whole system.
  EXPECT_EQ(std::vector<std::string>{"Get Element sys-1"}, array_.asked());
}

TEST_F(CaptureDriverTest, WithoutSystemNothingIsWrittenOrSent) {
  add_lisbon(array_);
  // Both the name and the id are cleared, as a session has them before a system is selected.
  session_.system_name.reset();
  session_.system_id.reset();

  EXPECT_EQ(1, capture(path("cfg.txt")));

  EXPECT_EQ(kMayTakeAwhile + "\nError: Command not valid until a system is selected (SELECT SYSTEM)",
            out_.text());
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(array_.asked().empty());
}

TEST_F(CaptureDriverTest, EverySixtiethDotStartsANewLine) {
  // Just the system and 70 hosts, without folders, disks or controllers, so the number of dots is
  // easy to work out: 71, shown as 60 and 11.
  array_.add_object("Element", "Lisbon", kSystemId, {{"Comments", ""}});
  for (int host = 0; host < 70; ++host) {
    const std::string name = "\\Hosts\\h" + std::to_string(100 + host);
    array_.add_object("StorageClient", name, "h-" + std::to_string(host), {{"Operating_system", "LINUX"}});
  }

  ASSERT_EQ(0, capture(path("cfg.txt"), STEP_1A));

  const std::string text = out_.text();
  const std::string first = generating("cfg_Step1A.txt");
  // Cuts out the part from the Step1A file name up to the Step1B one, so the later steps play no
  // part in the comparison.
  EXPECT_EQ(first + "\n" + dots(60) + "\n" + dots(11) +
                "\n    CAPTURE CONFIGURATION Step1A complete and successful",
            text.substr(text.find(first), text.find(generating("cfg_Step1B.txt")) - text.find(first)));
}

/// Lisbon as the source of a DR group, and holding the copy of a disk replicated from elsewhere.
void add_replication(FakeArray& array) {
  // Both replicated disks keep the LUN 1 presentation that plain_vdisk gives them, which is what
  // produces the ADD LUN lines of Step1C and Step3.
  array.add_bridge("virtualdisk", "\\Virtual Disks\\db02\\ACTIVE", "v-4", plain_vdisk("source"));
  array.add_bridge("virtualdisk", "\\Virtual Disks\\from_porto\\ACTIVE", "v-5", plain_vdisk("destination"));
  array.add_bridge("drmgroup", "\\Data Replication\\drg1", "g-1",
                   {{"scellid", "sys-2"},
                    {"scellname", "Porto"},
                    {"drmmode", "source"},
                    {"",
                     "<membervirtualdisks><member><objectname>\\Virtual Disks\\db02\\ACTIVE</objectname>"
                     "<objectid>v-4</objectid></member></membervirtualdisks>"},
                    {"accessmode", "readonly"},
                    {"writemode", "synchronous"},
                    {"suspendstate", "resume"},
                    {"failsafe", "disable"}});
  // Lisbon is the receiving side of this group, so no line for it may appear in Step2.
  array.add_bridge("drmgroup", "\\Data Replication\\drg_in", "g-2", {{"drmmode", "destination"}});
}

// Cuts away the header up to the SET OPTIONS line and the trailer from the blank comment line on.
// It needs a complete step file, as both marks are taken to be there.
std::string body_of(const std::string& step_file) {
  const std::string options = "SET OPTIONS ON_ERROR=HALT_ON_ERROR\n";
  const size_t start = step_file.find(options) + options.size();
  return step_file.substr(start, step_file.rfind("! \n! Tolvix CAPTURE script checksum end") - start);
}

TEST_F(CaptureDriverTest, DisksGoToTheStepsOfTheirReplicationRoles) {
  add_lisbon(array_);
  add_replication(array_);

  // Goes through the command line so that the keyword for the LUN names is parsed too. The warning
  // in Step2 does not count as an error, hence false.
  EXPECT_FALSE(run("CAPTURE CONFIGURATION " + path("cfg.txt") + " SAVE_ALL_WORLD_WIDE_LUN_NAME"));

  EXPECT_EQ((std::set<std::string>{"cfg_Step1A.txt", "cfg_Step1B.txt", "cfg_Step1C.txt", "cfg_Step2.txt",
                                   "cfg_Step3.txt"}),
            files());
  const std::string step_1a = body_of(file_text(path("cfg_Step1A.txt")));
  EXPECT_NE(std::string::npos, step_1a.find("ADD VDISK \"\\Virtual Disks\\db01\""));
  // Neither disk with a replication role may be mentioned in Step1A, not even in a LUN line.
  EXPECT_EQ(std::string::npos, step_1a.find("db02"));
  EXPECT_EQ(std::string::npos, step_1a.find("from_porto"));
  // The source disk is created in Step1B, and the option adds a second line that keeps its world
  // wide LUN name.
  EXPECT_EQ(
      "ADD VDISK \"\\Virtual Disks\\db02\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=10 "
      "REDUNDANCY=VRAID1 WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT "
      "NOPREFERRED_PATH "
      "WAIT_FOR_COMPLETION\n"
      "SET VDISK \"\\Virtual Disks\\db02\" WORLD_WIDE_LUN_NAME=6005-0000-0000-0000-0000-0000-0000-0042\n",
      body_of(file_text(path("cfg_Step1B.txt"))));
  EXPECT_EQ("ADD LUN 1 VDISK=\"\\Virtual Disks\\db02\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n",
            body_of(file_text(path("cfg_Step1C.txt"))));
  // The member has no remote information here: its line goes without it, after the note.
  const std::string note =
      "member virtual disk \"\\Virtual Disks\\db02\" of DR group \"\\Data Replication\\drg1\": "
      "DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY not captured: a DR error hides "
      "its "
      "destination virtual disk (remote vdisk id)";
  // The same note serves twice: as a comment line ahead of the command in the file, and below as a
  // warning on the output. The state resume becomes NOSUSPEND, and a disabled failsafe NOFAILSAFE.
  EXPECT_EQ("! " + note +
                "\nADD DR_GROUP \"\\Data Replication\\drg1\" DESTINATION_SYSTEM=\"Porto\" "
                "VDISK=\"\\Virtual Disks\\db02\\ACTIVE\"\n"
                "SET DR_GROUP \"\\Data Replication\\drg1\" ACCESSMODE=READONLY\n"
                "SET DR_GROUP \"\\Data Replication\\drg1\" WRITEMODE=SYNCHRONOUS\n"
                "SET DR_GROUP \"\\Data Replication\\drg1\" NOSUSPEND\n"
                "SET DR_GROUP \"\\Data Replication\\drg1\" NOFAILSAFE\n",
            body_of(file_text(path("cfg_Step2.txt"))));
  // The destination disk gets no ADD VDISK line anywhere. Its LUN waits for the last step, since
  // the copy comes into being with the DR group that replicates to it.
  EXPECT_EQ("ADD LUN 1 VDISK=\"\\Virtual Disks\\from_porto\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n",
            body_of(file_text(path("cfg_Step3.txt"))));
  EXPECT_NE(std::string::npos,
            out_.text().find("\nWarning: " + note + "\n    CAPTURE CONFIGURATION Step2 complete"));
}

TEST_F(CaptureDriverTest, LaterStartListsTheHostsItsLunsNameSoAHostLeftOutTakesItsLuns) {
  add_lisbon(array_);
  array_.add_object("StorageClient", "\\Hosts\\db,01", "h-2",
                    {{"IPAddress", "Dynamic IP Assignment"}, {"Operating_system", "LINUX"}});
  Fields source = plain_vdisk("source");
  // Takes the place of the presentations, the last field. The two host names differ by a comma
  // alone, and LUN 2 belongs to the one that will be left out.
  source.back() = {"", presentations({{"2", "\\Hosts\\db,01"}, {"1", "\\Hosts\\db01"}})};
  array_.add_bridge("virtualdisk", "\\Virtual Disks\\rep01\\ACTIVE", "v-3", source);

  // Steps 1A and 1B are skipped, yet the decision about the host names must come out as it would
  // in a full run.
  ASSERT_EQ(0, capture(path("cfg.txt"), STEP_1C));

  // "\Hosts\db,01" would come out as the name of "\Hosts\db01": its LUN would present the disk to another.
  const std::string note =
      "LUN 2 of virtual disk \"\\Virtual Disks\\rep01\" left out with its host \"\\Hosts\\db,01\"";
  EXPECT_EQ("! " + note + "\nADD LUN 1 VDISK=\"\\Virtual Disks\\rep01\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n",
            body_of(file_text(path("cfg_Step1C.txt"))));
  // Three dots for the three virtual disks, then the warning: a LUN left out is told but does not
  // fail the step.
  EXPECT_NE(std::string::npos,
            out_.text().find(generating("cfg_Step1C.txt") + "\n" + dots(3) + "\nWarning: " + note +
                             "\n    CAPTURE CONFIGURATION Step1C complete and successful"))
      << out_.text();
  const std::vector<std::string> first = {"Get Element sys-1", "getobjectlist diskgroup", "Get Folder",
                                          "Get StorageClient", "getobjectlist virtualdisk"};
  // The requests begin as they do in a full capture, with the system check and then the lists of
  // names.
  EXPECT_EQ(first, std::vector<std::string>(array_.asked().begin(), array_.asked().begin() + 5));
}

TEST_F(CaptureDriverTest, DrGroupWithoutRoleFailsStep2) {
  add_lisbon(array_);
  // The group has neither the source nor the destination role, so the capture cannot tell whether
  // to write it and must fail instead of passing over it.
  array_.add_bridge("drmgroup", "\\Data Replication\\odd", "g-3", {{"drmmode", ""}});

  EXPECT_EQ(1, capture(path("cfg.txt")));

  const std::string text = out_.text();
  EXPECT_EQ("\nError: Required token \"drmmode\" zero-length string\n    CAPTURE CONFIGURATION Step2 failed",
            text.substr(text.find("\nError")));
  // Step1A was finished before the failure and stays; the failed step itself leaves nothing.
  EXPECT_EQ((std::set<std::string>{"cfg_Step1A.txt"}), files());
}

TEST_F(CaptureDriverTest, ThirdControllerEndsTheRunWithoutLeavingAFileOfTheStep) {
  add_lisbon(array_);
  // One controller more than the capture has room for, which ends the program instead of just the
  // step.
  array_.add_object("Power", "\\Hardware\\Controller Enclosure\\Controller C", "c-c");

  // The run takes place in a child process, so pointing its messages at standard error, the stream
  // the death test reads, does not alter the fixture here. The folder is shared, so the parent can
  // check what the child left behind.
  EXPECT_EXIT(
      {
        session_.program.output_stream = stderr;
        capture(path("cfg.txt"));
      },
      ::testing::ExitedWithCode(1),
      "\nError: Number of expected controllers exceeded\n\nPress return to exit$");
  EXPECT_EQ(std::set<std::string>(), files());

  // After an earlier capture: its Step1A goes when the new one starts, its Step3 is named.
  write_file("cfg_Step1A.txt", "an earlier Step1A\n");
  write_file("cfg_Step3.txt", "an earlier Step3\n");
  // The old Step1A is overwritten and then removed with the failed step. Step3 was never reached,
  // so it stays and is named in the message before the program waits for the return key.
  EXPECT_EXIT(
      {
        session_.program.output_stream = stderr;
        capture(path("cfg.txt"));
      },
      ::testing::ExitedWithCode(1),
      "\nError: Number of expected controllers exceeded\n    Step files of an earlier capture remain: " +
          path("cfg_Step3.txt") + "\n\nPress return to exit$");
  EXPECT_EQ(std::set<std::string>{"cfg_Step3.txt"}, files());
}

TEST_F(CaptureDriverTest, InterruptOrTerminationInAStepRemovesItsFiles) {
  add_lisbon(array_);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // Written anew for each signal, as the child of the previous round removed it.
    write_file("cfg_Step1A.txt", "an earlier Step1A\n");
    write_file("cfg_Step2.txt", "an earlier Step2\n");
    // The signal comes while the step waits for the server: as the first controller is read.
    client_.send = [this, signal](const char* request, std::string& answer) {
      // The controllers are read near the end of Step1A, so the step's file already exists when
      // the signal arrives and there is something to clean up.
      if (std::strstr(request, "c-a") != nullptr) raise(signal);
      return array_.answer(request, answer);
    };
    // The process must still die of the signal itself, so that whoever started it sees an
    // interrupt or termination and not an ordinary exit code.
    EXPECT_EXIT(capture(path("cfg.txt")), ::testing::KilledBySignal(signal), "");
    // Step1A is gone, both the old text and the unfinished new one, while Step2, which the run
    // never reached, is left alone.
    EXPECT_EQ(std::set<std::string>{"cfg_Step2.txt"}, files());
  }
}

}  // namespace

}  // namespace tolvix
