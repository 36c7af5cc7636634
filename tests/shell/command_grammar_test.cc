/*
 * Pushes command lines through the real command grammar and checks what matching alone leaves in
 * the session: the chosen action, the pending request properties, the stored texts and flags, or
 * the status and message of a refusal. Tables of lines go to expect_forms or expect_refusals,
 * which run them through one GrammarHarness. Its match starts each line with a fresh command area
 * and emptied output, while flags, credentials and options of the session carry over from line to
 * line. Actions are compared as function pointers and, apart from help_command, not called. The
 * GrammarTables tests walk the tables from the root and check rules of their structure.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/driver.h"
#include "capture/validation.h"
#include "client/emclientapi.h"
#include "commands/debug_commands.h"
#include "commands/disk_groups.h"
#include "commands/dr_groups.h"
#include "commands/folders.h"
#include "commands/hosts_and_luns.h"
#include "commands/maintenance.h"
#include "commands/object_commands.h"
#include "commands/storage_systems.h"
#include "commands/virtual_disks.h"
#include "language/matcher.h"
#include "language/syntax_help.h"
#include "shell/builtin_commands.h"
#include "shell/command_grammar.h"
#include "shell/regression.h"
#include "test_support/captured_stream.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using A = CommandArea;
using K = ObjectKind;
using Properties = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::pair<OptionalText A::*, std::string>>;

/// Every text of the command area that a callback may store, with its name for the failure report.
const std::vector<std::pair<const char*, OptionalText A::*>> kAreaTexts = {
    {"object_name", &A::object_name},
    {"new_name", &A::new_name},
    {"host_name", &A::host_name},
    {"vdisk_name", &A::vdisk_name},
    {"destination_disk_group", &A::destination_disk_group},
    {"folder_path", &A::folder_path},
    {"destination_system", &A::destination_system},
    {"disk_name", &A::disk_name},
    {"source_vdisk", &A::source_vdisk},
    {"disk_group_name", &A::disk_group_name},
    {"capture_file_name", &A::capture_file_name},
    {"container_name", &A::container_name},
    {"log_source_disk_group", &A::log_source_disk_group},
    {"log_destination_disk_group", &A::log_destination_disk_group},
};

using test_support::CapturedFile;
using test_support::CapturedStream;

/// One session that runs lines through the real grammar as the driver does, with its output captured.
struct GrammarHarness {
  // Wires the session to the harness's own members. The session and the context hold plain
  // pointers to sibling members, so a harness has to stay where it was built: a copy would still
  // write to the streams of the first one.
  GrammarHarness() {
    session.program.output_stream = output.get();
    session.program.standard_output = console.get();
    session.program.client = &client.link;
    ctx.session = &session;
  }

  /// The trace level of the run's client library.
  int trace_level() { return client.library.Log().TraceLevel(); }

  /// A fresh command area, then the match of `line` from the root.
  int match(const std::string& line) {
    // Drops the action, properties, texts and flags of the line before. An action of nullptr
    // afterwards therefore means that this line chose none, not that an old one was left. What the
    // matcher writes to the session itself, such as flags, user name and password, is not reset
    // here; a test that needs it clean resets it or builds a new harness.
    session.command_area = CommandArea{};
    // The returned text is thrown away: taking it empties both captures, so that a later take()
    // yields just what this line printed.
    output.take();
    console.take();
    // The context borrows the caller's text and does not copy it. Cursor and remaining length
    // belong together and are both set anew for each line, since matching moves them on.
    ctx.cursor = line.data();
    ctx.remaining = static_cast<uint32_t>(line.size());
    return match_command(command_grammar_root(), ctx);
  }

  // Copies the pending properties into a plain list that can be compared with an expected one. A
  // list, not a map, because both the order and repeated names count: two WORLD_WIDE_LUN_NAME
  // options leave two "lunwwn" entries.
  Properties pending() const {
    Properties list;
    for (const PendingProperty& property : session.command_area.request.pending_properties) {
      list.emplace_back(property.name, property.value);
    }
    return list;
  }

  // The streams and the client are declared before the session and the context that point to them.
  // Members are destroyed in reverse order, so the pointers stay valid for as long as the session
  // exists.
  CapturedStream output;
  CapturedStream console;
  test_support::ScriptedClient client;
  SessionState session;
  CommandContext ctx;
};

/// One command form: the line, the action it chooses, the pending properties front to back, the texts
/// it stores (every other text must stay unset) and the other values it records.
struct Form {
  std::string line;
  // Compared but not called. nullptr stands for a line that matches and still chooses nothing,
  // such as ADD or FILE alone, which is an incomplete command and not a syntax error.
  CommandOperation action;
  // The expected order is part of the check. Options are put at the front, so the option typed
  // last is listed first, and values seeded by the command word or the name stand behind them.
  Properties properties = {};
  Texts texts = {};
  uint32_t command_flags = 0;
  // SIZE is recorded twice, as text in the request and as a number here. A form with SIZE=10 has
  // to expect both the property value "10" and the number 10; with the number left out the default
  // of 0 would fail it.
  uint32_t size_value = 0;
  // Set by the ADD_VDISK keyword of SET DR_GROUP. That keyword adds no property of its own, so
  // this flag is what tells it from a line that merely stored a vdisk name.
  bool add_vdisk = false;
  // Stays 0 when no START_AT was given. A repeated START_AT overwrites it, so the form expects the
  // step of the last one.
  uint32_t capture_start_step = 0;
  uint32_t capture_wwn_mode = 0;
};

// Matches each form and compares everything the command area is expected to hold, unset fields
// included. One harness serves the whole list, so session state that a line changes outside the
// command area is seen by the lines after it.
void expect_forms(const std::vector<Form>& forms) {
  GrammarHarness harness;
  for (const Form& form : forms) {
    SCOPED_TRACE("line: [" + form.line + "]");
    // An ASSERT, because the area of a line that did not match says nothing. It leaves this
    // function, so the remaining forms of the list are skipped, while the calling test goes on
    // with its next statement.
    ASSERT_EQ(MATCH_OK, harness.match(form.line));
    const CommandArea& area = harness.session.command_area;
    // A line that is accepted prints nothing on the output stream while it is matched; a warning
    // or message here would fail the form.
    EXPECT_EQ("", harness.output.take());
    EXPECT_EQ(form.action, area.action);
    EXPECT_EQ(form.properties, harness.pending());
    // Goes through every known text and not just those named in the form. A callback that stores a
    // value in the wrong field thus fails twice: the right field is unset and the wrong one is
    // set.
    for (const auto& [name, field] : kAreaTexts) {
      // Starts unset, which differs from an empty string. A text the form does not list has to be
      // unset; one stored as "" would fail.
      OptionalText expected;
      for (const auto& [stored, value] : form.texts) {
        if (stored == field) expected = value;
      }
      EXPECT_EQ(expected, area.*field) << name;
    }
    EXPECT_EQ(form.command_flags, area.command_flags);
    EXPECT_EQ(form.size_value, area.size_value);
    EXPECT_EQ(form.add_vdisk, area.add_vdisk);
    EXPECT_EQ(form.capture_start_step, area.capture_start_step);
    EXPECT_EQ(form.capture_wwn_mode, area.capture_wwn_mode);
  }
}

/// A line the grammar refuses: the status and everything printed on the output stream.
struct Refusal {
  std::string line;
  int status;
  // The default stands for a refusal that prints nothing on the output stream. The
  // MATCH_SYNTAX_ERROR and MATCH_AMBIGUOUS rows in these tests leave it so, whereas a callback
  // that refuses a value prints its own message during the match.
  std::string output = "";
};

// Compares the status and the printed text of each line and goes on after a mismatch, since the
// next line starts afresh anyway. What the command area holds after a refusal is not looked at
// here, nor is the console stream; tests that care about these use a harness of their own.
void expect_refusals(const std::vector<Refusal>& refusals) {
  GrammarHarness harness;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE("line: [" + refusal.line + "]");
    EXPECT_EQ(refusal.status, harness.match(refusal.line));
    EXPECT_EQ(refusal.output, harness.output.take());
  }
}

/// The caret line under column `column` of the line echoed behind the prompt "NoSystemSelected> ".
std::string caret_under(const std::string& line, char offending) {
  // The prompt is 18 characters long and find() counts from 0, so the blanks end right before the
  // offending character. For "SET HOST h IP=10&1" the '&' is at index 16: 18 + 16 = 34 blanks,
  // then the caret. find() takes the first occurrence, so the character must be in the line and
  // must not appear earlier than the one that is refused.
  return std::string(std::strlen("NoSystemSelected> ") + line.find(offending), ' ') + "^";
}

/// The pending properties of ADD VDISK v after `front`, which the options put ahead of the name.
Properties vdisk_request(Properties front) {
  // `front` has to list the option typed last first. Name and mode are fixed to "v" and
  // synchronous, the default of ADD VDISK, so a form with another name, or one that ends with
  // NOWAIT_FOR_COMPLETION, writes out its whole list instead.
  front.emplace_back("Name", "v");
  front.emplace_back("creationmode", "synchronous");
  return front;
}

// The same for ADD COPY c, with the opposite default: a copy is made asynchronously unless
// WAIT_FOR_COMPLETION is given, while ADD VDISK waits unless told not to. Forms that end with
// WAIT_FOR_COMPLETION therefore spell out their list.
Properties copy_request(Properties front) {
  front.emplace_back("Name", "c");
  front.emplace_back("creationmode", "asynchronous");
  return front;
}

// The same for ADD HOST h. The mode is seeded together with the name, and OPERATING_SYSTEM
// replaces its value where it stands, so it remains the last entry even when other options were
// put in front.
Properties host_request(Properties front, const std::string& mode = "0") {
  front.emplace_back("Name", "h");
  front.emplace_back("StorageClientMode", mode);
  return front;
}

/// The create request of ADD DR_GROUP d as seeded, with `filled` replacing seeded values where they stand
/// and `behind` appended after them.
Properties add_dr_group_request(Properties filled = {}, Properties behind = {}) {
  // The order of this list is compared along with its values, so a change to the order in which
  // the command seeds its request shows up in each ADD DR_GROUP form. Only "objectname" comes from
  // the line, which is why the helper fits just the group name "d".
  Properties seeded = {
      {"scellid", ""},
      {"objectid", "0808080808080808080808080808080808080808"},
      {"objecttype", "drmgroup"},
      {"objectname", "d"},
      {"destscellid", ""},
      {"virtualdiskid", ""},
      {"remotevirtualdiskname", ""},
      {"destdiskgroupid", "0000000000000000000000000000000000000000"},
      {"drmmode", "source"},
      {"drcomments", ""},
  };
  // Replaces by name and keeps the position. A name that is not in the seed is passed over without
  // a word, so settings outside the seed, such as "writemode", have to be given in `behind`
  // instead.
  for (const auto& [name, value] : filled) {
    for (auto& property : seeded) {
      if (property.first == name) property.second = value;
    }
  }
  seeded.insert(seeded.end(), behind.begin(), behind.end());
  return seeded;
}

// What SET DR_GROUP seeds before its setting is read. There is no "objectname" entry here, unlike
// in ADD DR_GROUP, so NAME=e is appended as a new property and does not fill an existing one.
const Properties kSetDrGroupSeed = {{"scellid", ""}, {"objectid", ""}, {"objecttype", "drmgroup"}};

// For settings that keep the seed and are appended to it. The member keywords ADD_VDISK,
// DELETE_VDISK and DETACH_VDISK empty the request first, so their forms must not use this helper.
Properties set_dr_group_request(Properties behind) {
  Properties list = kSetDrGroupSeed;
  list.insert(list.end(), behind.begin(), behind.end());
  return list;
}

const std::string kNameTooLong = "\nError: Name too long, limit 32 characters";
// 26 letters and 7 digits make 33 characters, one more than the limit, so a check that is off by
// one would let it through.
const std::string kName33 = "abcdefghijklmnopqrstuvwxyz0123456";

// ---- ADD ----------------------------------------------------------------------------------------------

TEST(AddVdisk, CommandWordNameAndEachOption) {
  // Traces how the request grows. The first line seeds Name and creationmode; SIZE=10 puts Size in
  // front of them, then REDUNDANCY=VRAID5 puts RedundType in front of Size. DISK_GROUP adds no
  // property: the name is stored as a text of the area. An option given twice keeps one entry with
  // the later value, except for the world wide LUN names, which pile up.
  expect_forms({
      {.line = "ADD VDISK db01 SIZE=10 REDUNDANCY=VRAID5 DISK_GROUP=g1",
       .action = add_vdisk,
       .properties =
           {{"RedundType", "PARITY"}, {"Size", "10"}, {"Name", "db01"}, {"creationmode", "synchronous"}},
       .texts = {{&A::object_name, "db01"}, {&A::disk_group_name, "g1"}},
       .size_value = 10},
      {.line = "ADD VDISK v",
       .action = add_vdisk,
       .properties = vdisk_request({}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v COMMENT=\"first (and = best)\"",
       .action = add_vdisk,
       .properties = vdisk_request({{"comments", "first (and = best)"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v GROUP=g2",
       .action = add_vdisk,
       .properties = vdisk_request({}),
       .texts = {{&A::object_name, "v"}, {&A::disk_group_name, "g2"}}},
      {.line = "ADD VDISK v MIRRORED_WRITEBACK",
       .action = add_vdisk,
       .properties = vdisk_request({{"mirrorcache", "mirrored"}, {"writecache", "writeback"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v NOMIRRORED_WRITEBACK",
       .action = add_vdisk,
       .properties = vdisk_request({{"mirrorcache", "notmirrored"}, {"writecache", "writeback"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v MIRRORCACHE=MIRRORED MIRRORCACHE=NOTMIRRORED",
       .action = add_vdisk,
       .properties = vdisk_request({{"mirrorcache", "notmirrored"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v WRITECACHE=WRITEBACK",
       .action = add_vdisk,
       .properties = vdisk_request({{"writecache", "writeback"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v WRITECACHE=WRITETHROUGH",
       .action = add_vdisk,
       .properties = vdisk_request({{"writecache", "writethrough"}}),
       .texts = {{&A::object_name, "v"}}},
      // The later value replaces the earlier one where it stands.
      {.line = "ADD VDISK v MIRRORED_WRITEBACK WRITECACHE=WRITETHROUGH",
       .action = add_vdisk,
       .properties = vdisk_request({{"mirrorcache", "mirrored"}, {"writecache", "writethrough"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v OS_UNIT_ID=32767",
       .action = add_vdisk,
       .properties = vdisk_request({{"MirID", "32767"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v PREFERRED_PATH=PATH_A_FAILOVER",
       .action = add_vdisk,
       .properties = vdisk_request({{"PrefPath", "A_FAILOVER"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v PREFERRED_PATH=PATH_A_BOTH",
       .action = add_vdisk,
       .properties = vdisk_request({{"PrefPath", "A_BOTH"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v PREFERRED_PATH=PATH_B_FAILOVER",
       .action = add_vdisk,
       .properties = vdisk_request({{"PrefPath", "B_FAILOVER"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v PREFERRED_PATH=PATH_B_BOTH",
       .action = add_vdisk,
       .properties = vdisk_request({{"PrefPath", "B_BOTH"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v NOPREFERRED_PATH",
       .action = add_vdisk,
       .properties = vdisk_request({{"PrefPath", "NO_PREFERENCE"}}),
       .texts = {{&A::object_name, "v"}}},
      // The later of two paths replaces the earlier where it stands.
      {.line = "ADD VDISK v PREFERRED_PATH=PATH_A_FAILOVER NOPREFERRED_PATH",
       .action = add_vdisk,
       .properties = vdisk_request({{"PrefPath", "NO_PREFERENCE"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v READ_CACHE",
       .action = add_vdisk,
       .properties = vdisk_request({{"ReadCache", "On"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v NOREAD_CACHE",
       .action = add_vdisk,
       .properties = vdisk_request({{"ReadCache", "Off"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v REDUNDANCY=VRAID0",
       .action = add_vdisk,
       .properties = vdisk_request({{"RedundType", "NONE"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v REDUNDANCY=VRAID1",
       .action = add_vdisk,
       .properties = vdisk_request({{"RedundType", "MIRROR"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v SIZE=1",
       .action = add_vdisk,
       .properties = vdisk_request({{"Size", "1"}}),
       .texts = {{&A::object_name, "v"}},
       .size_value = 1},
      {.line = "ADD VDISK v SIZE=65535",
       .action = add_vdisk,
       .properties = vdisk_request({{"Size", "65535"}}),
       .texts = {{&A::object_name, "v"}},
       .size_value = 65535},
      {.line = "ADD VDISK v NOWAIT_FOR_COMPLETION",
       .action = add_vdisk,
       .properties = {{"Name", "v"}, {"creationmode", "asynchronous"}},
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v NOWAIT_FOR_COMPLETION WAIT_FOR_COMPLETION",
       .action = add_vdisk,
       .properties = vdisk_request({}),
       .texts = {{&A::object_name, "v"}}},
      // Every world wide LUN name given is sent, the later one first.
      {.line = "ADD VDISK v WORLD_WIDE_LUN_NAME=6000-1111 WORLD_WIDE_LUN_NAME=6000-2222",
       .action = add_vdisk,
       .properties = vdisk_request({{"lunwwn", "6000-2222"}, {"lunwwn", "6000-1111"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v WRITE_PROTECT",
       .action = add_vdisk,
       .properties = vdisk_request({{"WriteProtect", "YES"}}),
       .texts = {{&A::object_name, "v"}}},
      {.line = "ADD VDISK v NOWRITE_PROTECT",
       .action = add_vdisk,
       .properties = vdisk_request({{"WriteProtect", "NO"}}),
       .texts = {{&A::object_name, "v"}}},
  });
}

// A path is split at its last backslash: "\Virtual Disks\Lab\vd1" stores the folder path with its
// closing backslash and sends just "vd1" as the name. With "\vd1" nothing but the leading
// backslash stands before the name, and the folder path stays unset. Keywords and their choices
// match in either case and in abbreviated form, blanks may surround '=', and the quotes around a
// value are not part of it.
TEST(AddVdisk, SynonymsAbbreviationsAndObjectPaths) {
  expect_forms({
      {.line = "add storage \"\\Virtual Disks\\Lab\\vd1\" size=5 group=g2 nowait_for_completion",
       .action = add_vdisk,
       .properties = {{"Size", "5"}, {"Name", "vd1"}, {"creationmode", "asynchronous"}},
       .texts = {{&A::folder_path, "\\Virtual Disks\\Lab\\"},
                 {&A::object_name, "vd1"},
                 {&A::disk_group_name, "g2"}},
       .size_value = 5},
      {.line = "A VD \\vd1 SI=2 RED=VRAID0 WRITEC=WRITEB",
       .action = add_vdisk,
       .properties = {{"writecache", "writeback"},
                      {"RedundType", "NONE"},
                      {"Size", "2"},
                      {"Name", "vd1"},
                      {"creationmode", "synchronous"}},
       .texts = {{&A::object_name, "vd1"}},
       .size_value = 2},
      {.line = "ADD VDISK \"Lab disk\" COMMENT = \"x\"",
       .action = add_vdisk,
       .properties = {{"comments", "x"}, {"Name", "Lab disk"}, {"creationmode", "synchronous"}},
       .texts = {{&A::object_name, "Lab disk"}}},
  });
}

// The source vdisk, container and disk group are stored as texts, while the other options become
// properties ahead of the name. Options are taken in either order, as the two lines with VDISK=src
// and WAIT_FOR_COMPLETION show: both leave the same request. A snapshot has no creationmode entry,
// so its request ends with the name.
TEST(AddCopyAndSnapshot, CommandWordNameAndEachOption) {
  expect_forms({
      {.line = "ADD COPY c",
       .action = add_copy,
       .properties = copy_request({}),
       .texts = {{&A::object_name, "c"}}},
      {.line = "ADD COPY c CONTAINER=k DISK_GROUP=g",
       .action = add_copy,
       .properties = copy_request({}),
       .texts = {{&A::object_name, "c"}, {&A::container_name, "k"}, {&A::disk_group_name, "g"}}},
      {.line = "ADD COPY c GROUP=g STORAGE=src",
       .action = add_copy,
       .properties = copy_request({}),
       .texts = {{&A::object_name, "c"}, {&A::disk_group_name, "g"}, {&A::source_vdisk, "src"}}},
      {.line = "ADD COPY c OS_UNIT_ID=0 REDUNDANCY=VRAID1",
       .action = add_copy,
       .properties = copy_request({{"RedundType", "MIRROR"}, {"MirID", "0"}}),
       .texts = {{&A::object_name, "c"}}},
      {.line = "ADD COPY c REDUNDANCY=VRAID0",
       .action = add_copy,
       .properties = copy_request({{"RedundType", "NONE"}}),
       .texts = {{&A::object_name, "c"}}},
      // A redundancy returns to the options.
      {.line = "ADD COPY c REDUNDANCY=VRAID0 OS_UNIT_ID=0",
       .action = add_copy,
       .properties = copy_request({{"MirID", "0"}, {"RedundType", "NONE"}}),
       .texts = {{&A::object_name, "c"}}},
      {.line = "ADD COPY c REDUNDANCY=VRAID5",
       .action = add_copy,
       .properties = copy_request({{"RedundType", "PARITY"}}),
       .texts = {{&A::object_name, "c"}}},
      {.line = "ADD COPY c WAIT_FOR_COMPLETION VDISK=src",
       .action = add_copy,
       .properties = {{"Name", "c"}, {"creationmode", "synchronous"}},
       .texts = {{&A::object_name, "c"}, {&A::source_vdisk, "src"}}},
      {.line = "ADD COPY c VDISK=src WAIT_FOR_COMPLETION",
       .action = add_copy,
       .properties = {{"Name", "c"}, {"creationmode", "synchronous"}},
       .texts = {{&A::object_name, "c"}, {&A::source_vdisk, "src"}}},
      {.line = "ADD COPY c WAIT_FOR_COMPLETION NOWAIT_FOR_COMPLETION",
       .action = add_copy,
       .properties = copy_request({}),
       .texts = {{&A::object_name, "c"}}},
      {.line = "ADD COPY (\\Virtual Disks\\c) WORLD_WIDE_LUN_NAME=6000-1",
       .action = add_copy,
       .properties = copy_request({{"lunwwn", "6000-1"}}),
       .texts = {{&A::folder_path, "\\Virtual Disks\\"}, {&A::object_name, "c"}}},
      {.line = "ADD SNAPSHOT s",
       .action = add_snapshot,
       .properties = {{"Name", "s"}},
       .texts = {{&A::object_name, "s"}}},
      {.line = "ADD SNAPSHOT s ALLOCATION_POLICY=DEMAND VDISK=src",
       .action = add_snapshot,
       .properties = {{"spaceefficiency", "0"}, {"Name", "s"}},
       .texts = {{&A::object_name, "s"}, {&A::source_vdisk, "src"}}},
      {.line = "ADD SNAPSHOT s ALLOCATION_POLICY=FULLY STORAGE=src",
       .action = add_snapshot,
       .properties = {{"spaceefficiency", "1"}, {"Name", "s"}},
       .texts = {{&A::object_name, "s"}, {&A::source_vdisk, "src"}}},
      {.line = "ADD SNAPSHOT s OS_UNIT_ID=7 REDUNDANCY=VRAID5 WORLD_WIDE_LUN_NAME=6000-2",
       .action = add_snapshot,
       .properties = {{"lunwwn", "6000-2"}, {"RedundType", "PARITY"}, {"MirID", "7"}, {"Name", "s"}},
       .texts = {{&A::object_name, "s"}}},
      {.line = "ADD SNAPSHOT s REDUNDANCY=VRAID0 REDUNDANCY=VRAID1",
       .action = add_snapshot,
       .properties = {{"RedundType", "MIRROR"}, {"Name", "s"}},
       .texts = {{&A::object_name, "s"}}},
  });
}

// Containers use property names of their own: "objectname" in place of "Name", "containercapacity"
// in place of "Size", and "targetredundancy" with the lower-case keyword, where vdisks send
// "RedundType" with NONE, MIRROR or PARITY. A change to the vdisk options is therefore not
// automatically right for containers.
TEST(AddContainer, CommandWordNameAndEachOption) {
  expect_forms({
      {.line = "ADD CONTAINER k",
       .action = add_container,
       .properties = {{"objectname", "k"}},
       .texts = {{&A::object_name, "k"}}},
      {.line = "ADD CONTAINER \"\\Virtual Disks\\k\" SIZE=100 DISK_GROUP=g",
       .action = add_container,
       .properties = {{"containercapacity", "100"}, {"objectname", "k"}},
       .texts = {{&A::folder_path, "\\Virtual Disks\\"}, {&A::object_name, "k"}, {&A::disk_group_name, "g"}},
       .size_value = 100},
      {.line = "ADD CONTAINER k GROUP=g REDUNDANCY=VRAID0",
       .action = add_container,
       .properties = {{"targetredundancy", "vraid0"}, {"objectname", "k"}},
       .texts = {{&A::object_name, "k"}, {&A::disk_group_name, "g"}}},
      {.line = "ADD CONTAINER k REDUNDANCY=VRAID1",
       .action = add_container,
       .properties = {{"targetredundancy", "vraid1"}, {"objectname", "k"}},
       .texts = {{&A::object_name, "k"}}},
      {.line = "ADD CONTAINER k REDUNDANCY=VRAID5 SIZE=65535",
       .action = add_container,
       .properties = {{"containercapacity", "65535"}, {"targetredundancy", "vraid5"}, {"objectname", "k"}},
       .texts = {{&A::object_name, "k"}},
       .size_value = 65535},
  });
}

// Numbers read as decimals are written back from their value, so DEVICE_COUNT=08 is sent as "8".
// The disk type goes under a different name for a group ("diskgrpdisktype") than for a system
// ("scdisktype"), though the keyword is the same. ADD SYSTEM stores no object name in the area;
// its name exists just as a property.
TEST(AddDiskGroupAndSystem, CommandWordNameAndEachOption) {
  expect_forms({
      {.line = "ADD DISK_GROUP g",
       .action = add_disk_group,
       .properties = {{"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD GROUP \"\\Disk Groups\\g\" COMMENT=\"fast\" DEVICE_COUNT=08",
       .action = add_disk_group,
       .properties = {{"DeviceCount", "8"}, {"comments", "fast"}, {"Name", "g"}},
       .texts = {{&A::folder_path, "\\Disk Groups\\"}, {&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g OCCUPANCY_ALARM=1",
       .action = add_disk_group,
       .properties = {{"occupancyalarmlevel", "1"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g OCCUPANCY_ALARM=100",
       .action = add_disk_group,
       .properties = {{"occupancyalarmlevel", "100"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g DISKGROUP_DISKTYPE=NEARONLINE",
       .action = add_disk_group,
       .properties = {{"diskgrpdisktype", "Near-Online"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g DISKGROUP_DISKTYPE=ONLINE",
       .action = add_disk_group,
       .properties = {{"diskgrpdisktype", "Online"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g SPARE_POLICY=DOUBLE",
       .action = add_disk_group,
       .properties = {{"SparePolicy", "Double"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g SPARE_POLICY=NONE",
       .action = add_disk_group,
       .properties = {{"SparePolicy", "None"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "ADD DISK_GROUP g SPARE_POLICY=SINGLE",
       .action = add_disk_group,
       .properties = {{"SparePolicy", "Single"}, {"Name", "g"}},
       .texts = {{&A::object_name, "g"}}},
      // A system name is the name itself: no folder path is split off.
      {.line = "ADD SYSTEM \"Lab Array\"", .action = add_system, .properties = {{"Name", "Lab Array"}}},
      {.line = "ADD CELL s COMMENT=\"x\" CONSOLE_LUN_ID=32767 DEVICE_COUNT=12",
       .action = add_system,
       .properties = {{"DeviceCount", "12"}, {"MirID", "32767"}, {"comments", "x"}, {"Name", "s"}}},
      {.line = "ADD SYSTEM s DISKGROUP_DISKTYPE=NEARONLINE SPARE_POLICY=DOUBLE",
       .action = add_system,
       .properties = {{"SparePolicy", "Double"}, {"scdisktype", "Near-Online"}, {"Name", "s"}}},
      {.line = "ADD SYSTEM s DISKGROUP_DISKTYPE=ONLINE SPARE_POLICY=NONE SPARE_POLICY=SINGLE",
       .action = add_system,
       .properties = {{"SparePolicy", "Single"}, {"scdisktype", "Online"}, {"Name", "s"}}},
  });
}

// The request is seeded in full as soon as the group is named. COMMENT and DESTINATION_VDISK_NAME
// then fill their seeded entries in place. Disk groups, the source vdisk and the destination
// system are kept as texts, so their id entries still show the seeded values after the match.
TEST(AddDrGroup, SeededRequestFilledInPlace) {
  expect_forms({
      {.line = "ADD DR_GROUP d",
       .action = add_dr_group,
       .properties = add_dr_group_request(),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP \"\\Data Replication\\d\" VDISK=v DESTINATION_SYSTEM=remote",
       .action = add_dr_group,
       .properties = add_dr_group_request(),
       .texts = {{&A::folder_path, "\\Data Replication\\"},
                 {&A::object_name, "d"},
                 {&A::vdisk_name, "v"},
                 {&A::destination_system, "remote"}}},
      {.line = "ADD DR_GROUP d COMMENT=\"nightly\" DESTINATION_VDISK_NAME=rv",
       .action = add_dr_group,
       .properties = add_dr_group_request({{"drcomments", "nightly"}, {"remotevirtualdiskname", "rv"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line =
           "ADD DR_GROUP d DESTINATION_DISK_GROUP=dg LOG_SOURCE_DISK_GROUP=ls LOG_DESTINATION_DISK_GROUP=ld",
       .action = add_dr_group,
       .properties = add_dr_group_request(),
       .texts = {{&A::object_name, "d"},
                 {&A::destination_disk_group, "dg"},
                 {&A::log_source_disk_group, "ls"},
                 {&A::log_destination_disk_group, "ld"}}},
      // Settings outside the seeded request come behind it in the order given; targetredundancy goes first.
      {.line = "ADD DR_GROUP d WRITEMODE=SYNCHRONOUS ACCESSMODE=PRESENTONLY TARGETREDUNDANCY=VRAID1",
       .action = add_dr_group,
       .properties =
           [] {
             // Built by hand because the helper can replace seeded entries or append behind them,
             // but cannot put one in front, which is where this setting goes.
             Properties list = {{"targetredundancy", "vraid1"}};
             // The list returned by the helper is a temporary; the range-based for keeps it alive
             // until the loop ends.
             for (auto& p :
                  add_dr_group_request({}, {{"writemode", "synchronous"}, {"accessmode", "presentonly"}})) {
               list.push_back(p);
             }
             return list;
           }(),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d ACCESSMODE=READONLY ACCESSMODE=DISABLE WRITEMODE=ASYNCHRONOUS",
       .action = add_dr_group,
       .properties = add_dr_group_request({}, {{"accessmode", "disable"}, {"writemode", "asynchronous"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d LINK_DOWN_AUTOSUSPEND=ENABLE",
       .action = add_dr_group,
       .properties = add_dr_group_request({}, {{"linkdownautosuspend", "enable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d LINK_DOWN_AUTOSUSPEND=DISABLE",
       .action = add_dr_group,
       .properties = add_dr_group_request({}, {{"linkdownautosuspend", "disable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d TARGETREDUNDANCY=VRAID0",
       .action = add_dr_group,
       .properties =
           [] {
             // With no other setting given, the untouched seed follows the redundancy. The value
             // is the keyword in lower case, as it is for containers.
             Properties list = {{"targetredundancy", "vraid0"}};
             for (auto& p : add_dr_group_request())
               list.push_back(p);
             return list;
           }(),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d TARGETREDUNDANCY=VRAID5",
       .action = add_dr_group,
       .properties =
           [] {
             Properties list = {{"targetredundancy", "vraid5"}};
             for (auto& p : add_dr_group_request())
               list.push_back(p);
             return list;
           }(),
       .texts = {{&A::object_name, "d"}}},
  });
}

// The value is sent as the text that was typed, leading zeros included, so "000000000000278528"
// passes and keeps its zeros. Zero is accepted although it lies below the range. The upper bound
// 4294967296 is one more than the largest unsigned 32-bit number, so the check cannot work on a
// 32-bit value.
TEST(AddDrGroup, MaxLogSizeTakesZeroOrTheLogRangeInDigits) {
  expect_forms({
      {.line = "ADD DR_GROUP d MAX_LOG_SIZE=0",
       .action = add_dr_group,
       .properties = add_dr_group_request({}, {{"drmlogsize", "0"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d MAX_LOG_SIZE=278528",
       .action = add_dr_group,
       .properties = add_dr_group_request({}, {{"drmlogsize", "278528"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "ADD DR_GROUP d MAX_LOG_SIZE=4294967296",
       .action = add_dr_group,
       .properties = add_dr_group_request({}, {{"drmlogsize", "4294967296"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d MAX_LOG_SIZE=000000000000278528",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"drmlogsize", "000000000000278528"}}),
       .texts = {{&A::object_name, "d"}}},
  });
  // The two bounds are numbers of 512-byte units, as the sizes in the message show: 278528 * 512
  // is 136 MB and 4294967296 * 512 is 2 TB.
  const std::string refused =
      "\nError: Invalid Max Log Size value, possible values between 278528 (136MB) and 4294967296 (2TB)";
  // The first lines sit just outside the bounds or between 0 and the lower one. The 23-digit
  // number would overflow a 64-bit integer and must be refused, not wrapped into the range. The
  // rest hold something other than digits: a point, a sign, or a blank that the quotes keep in the
  // value.
  expect_refusals({
      {"ADD DR_GROUP d MAX_LOG_SIZE=1", MATCH_CALLBACK_FAILED, refused},
      {"ADD DR_GROUP d MAX_LOG_SIZE=278527", MATCH_CALLBACK_FAILED, refused},
      {"ADD DR_GROUP d MAX_LOG_SIZE=4294967297", MATCH_CALLBACK_FAILED, refused},
      {"ADD DR_GROUP d MAX_LOG_SIZE=99999999999999999999999", MATCH_CALLBACK_FAILED, refused},
      {"ADD DR_GROUP d MAX_LOG_SIZE=300000.5", MATCH_CALLBACK_FAILED, refused},
      {"ADD DR_GROUP d MAX_LOG_SIZE=+300000", MATCH_CALLBACK_FAILED, refused},
      {"SET DR_GROUP d MAX_LOG_SIZE=-1", MATCH_CALLBACK_FAILED, refused},
      {"SET DR_GROUP d MAX_LOG_SIZE=\"300000 \"", MATCH_CALLBACK_FAILED, refused},
  });
}

// Adapter names given more than once are each sent, the later one first, under the same property
// name. A LUN number is handled as text: "007" stays "007" both in the request and as the object
// name, unlike DEVICE_COUNT, which is rewritten as a number. HOST and VDISK of a LUN are stored as
// texts and add no property.
TEST(AddFolderHostAndLun, CommandWordNameAndEachOption) {
  expect_forms({
      {.line = "ADD FOLDER \"\\Virtual Disks\\Lab\"",
       .action = add_folder,
       .properties = {{"Name", "Lab"}},
       .texts = {{&A::folder_path, "\\Virtual Disks\\"}, {&A::object_name, "Lab"}}},
      {.line = "ADD FOLDER \\Hosts\\Lab COMMENT=\"lab hosts\"",
       .action = add_folder,
       .properties = {{"comments", "lab hosts"}, {"Name", "Lab"}},
       .texts = {{&A::folder_path, "\\Hosts\\"}, {&A::object_name, "Lab"}}},
      // The host mode defaults to 0, which lets the server choose, until OPERATING_SYSTEM replaces it.
      {.line = "ADD HOST h",
       .action = add_host,
       .properties = host_request({}),
       .texts = {{&A::object_name, "h"}}},
      {.line = "ADD HOST \\Hosts\\Lab\\h COMMENT=\"db\" IP=10.0.0.1",
       .action = add_host,
       .properties = host_request({{"StorageClientIP", "10.0.0.1"}, {"comments", "db"}}),
       .texts = {{&A::folder_path, "\\Hosts\\Lab\\"}, {&A::object_name, "h"}}},
      {.line = "ADD HOST h WORLD_WIDE_NAME=1000-0000-0000-0001 WORLD_WIDE_NAME=1000-0000-0000-0002",
       .action = add_host,
       .properties = host_request({{"StorageClientAdapterID", "1000-0000-0000-0002"},
                                   {"StorageClientAdapterID", "1000-0000-0000-0001"}}),
       .texts = {{&A::object_name, "h"}}},
      {.line = "ADD LUN 5 HOST=h VDISK=v",
       .action = add_lun,
       .properties = {{"LUN", "5"}},
       .texts = {{&A::object_name, "5"}, {&A::host_name, "h"}, {&A::vdisk_name, "v"}}},
      {.line = "ADD LUN 007 STORAGE=v",
       .action = add_lun,
       .properties = {{"LUN", "007"}},
       .texts = {{&A::object_name, "007"}, {&A::vdisk_name, "v"}}},
  });
}

// Runs each mode through both commands that take it. The pairs hold what is typed and what must be
// sent: keywords are sent in the upper case of the table however they were typed, while the mask
// after CUSTOM= keeps its own spelling.
TEST(HostModes, EachOperatingSystemAndTheCustomMask) {
  const std::vector<std::pair<std::string, std::string>> modes = {
      {"VELTOS", "VELTOS"},
      {"IBMAIX", "IBMAIX"},
      {"LINUX", "LINUX"},
      {"MIRADOR", "MIRADOR"},
      {"SOLARIS", "SOLARIS"},
      {"KASTRA", "KASTRA"},
      {"UNKNOWN", "UNKNOWN"},
      {"VMWARE", "VMWARE"},
      {"WINDOWS", "WINDOWS"},
      {"CUSTOM=00000000-0000000F", "CUSTOM=00000000-0000000F"},
      {"CUSTOM=ffffffffffffffff", "CUSTOM=ffffffffffffffff"},
      {"CUSTOM=0000FFFF-FFFF-FFFF-FFFF", "CUSTOM=0000FFFF-FFFF-FFFF-FFFF"},
      // Keywords match in any case; a mask goes as typed: dashes, case and leading zeros kept.
      {"windows", "WINDOWS"},
      {"CUSTOM=ffff-ffff-ffff-ffff", "CUSTOM=ffff-ffff-ffff-ffff"},
      {"CUSTOM=0000123456789abcdef0", "CUSTOM=0000123456789abcdef0"},
  };
  std::vector<Form> forms;
  for (const auto& [keyword, sent] : modes) {
    // In ADD HOST the mode replaces the seeded "0" behind the name, so the request still has
    // exactly two entries.
    forms.push_back({.line = "ADD HOST h OPERATING_SYSTEM=" + keyword,
                     .action = add_host,
                     .properties = host_request({}, sent),
                     .texts = {{&A::object_name, "h"}}});
    // SET HOST seeds nothing, so the mode is the only property, and the host is identified by the
    // stored object name alone.
    forms.push_back({.line = "SET HOST h OPERATING_SYSTEM=" + keyword,
                     .action = for_kind<set_object, K::Hosts>,
                     .properties = {{"StorageClientMode", sent}},
                     .texts = {{&A::object_name, "h"}}});
  }
  // ADD HOST's options go on after the operating system, SET HOST's command ends with it.
  for (const char* keyword : {"LINUX", "CUSTOM=0F"}) {
    // One plain keyword and one with a value, since the two reach the following options by
    // different ways through the tables. The address is put in front of the name while the mode
    // stays behind it. The first letter of the keyword picks the expected mode: 'L' for LINUX,
    // otherwise the custom mask.
    forms.push_back({.line = std::string("ADD HOST h OPERATING_SYSTEM=") + keyword + " IP=10.0.0.1",
                     .action = add_host,
                     .properties = host_request({{"StorageClientIP", "10.0.0.1"}},
                                                keyword[0] == 'L' ? "LINUX" : "CUSTOM=0F"),
                     .texts = {{&A::object_name, "h"}}});
  }
  expect_forms(forms);
  // Illegal masks are refused by their recorder (tests/commands/hosts_and_luns_test.cc).
  expect_refusals({
      {"SET HOST h OPERATING_SYSTEM=LINUX IP=10.0.0.1", MATCH_SYNTAX_ERROR},
      {"SET HOST h OPERATING_SYSTEM=CUSTOM=0F IP=10.0.0.1", MATCH_SYNTAX_ERROR},
  });
}

// ---- CAPTURE, DEBUG, DELETE ---------------------------------------------------------------------------

TEST(Capture, FileNameStartStepAndWorldWideNameMode) {
  // CONFIGURATION chooses its action by itself and the file name merely adds a text, whereas
  // VALIDATE gets its action with the file name. Start step and name mode are independent values
  // of the area: each is overwritten by a later option of its own sort, and options may be mixed,
  // as in START_AT=3, then SAVE_ALL, then START_AT=1A, which leaves step 1A with the save-all
  // mode.
  expect_forms({
      {.line = "CAPTURE CONFIGURATION", .action = capture_in_command_language},
      {.line = "CAPTURE CONFIGURATION cfg.txt",
       .action = capture_in_command_language,
       .texts = {{&A::capture_file_name, "cfg.txt"}}},
      {.line = "CAPTURE CONFIGURATION cfg.txt START_AT=1B",
       .action = capture_in_command_language,
       .texts = {{&A::capture_file_name, "cfg.txt"}},
       .capture_start_step = STEP_1B},
      {.line = "CAPTURE CONFIGURATION cfg.txt START_AT=1C",
       .action = capture_in_command_language,
       .texts = {{&A::capture_file_name, "cfg.txt"}},
       .capture_start_step = STEP_1C},
      {.line = "CAPTURE CONFIGURATION cfg.txt START_AT=2",
       .action = capture_in_command_language,
       .texts = {{&A::capture_file_name, "cfg.txt"}},
       .capture_start_step = STEP_2},
      // The last option given counts.
      {.line = "CAPTURE CONFIGURATION cfg.txt START_AT=3 SAVE_ALL_WORLD_WIDE_LUN_NAME START_AT=1A",
       .action = capture_in_command_language,
       .texts = {{&A::capture_file_name, "cfg.txt"}},
       .capture_start_step = STEP_1A,
       .capture_wwn_mode = WWN_SAVE_ALL},
      {.line =
           "CAPTURE CONFIGURATION cfg.txt SAVE_ALL_WORLD_WIDE_LUN_NAME SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME "
           "START_AT=3",
       .action = capture_in_command_language,
       .texts = {{&A::capture_file_name, "cfg.txt"}},
       .capture_start_step = STEP_3,
       .capture_wwn_mode = WWN_SAVE_DIFFERENT},
      {.line = "CAPTURE VALIDATE cfg_Step1A.txt",
       .action = validate_capture,
       .texts = {{&A::capture_file_name, "cfg_Step1A.txt"}}},
      // Without a file name VALIDATE chooses nothing: the command is incomplete.
      {.line = "CAPTURE VALIDATE", .action = nullptr},
  });
  // "1" begins 1A, 1B and 1C and "SAVE" begins both name modes, so these are ambiguous; "4" begins
  // no step and is a syntax error. START_AT choices are keywords, not numbers, although some
  // consist of a digit alone.
  expect_refusals({
      {"CAPTURE CONFIGURATION cfg.txt START_AT=1", MATCH_AMBIGUOUS},
      {"CAPTURE CONFIGURATION cfg.txt START_AT=4", MATCH_SYNTAX_ERROR},
      {"CAPTURE CONFIGURATION cfg.txt SAVE", MATCH_AMBIGUOUS},
  });
}

/// A DEBUG line: the action it leaves, the session flags and vexa_flags afterwards, and what it printed.
struct DebugCase {
  std::string line;
  CommandOperation action;
  // Flags of the session, not of the command area. DEBUG keywords change them while the line is
  // matched, without any action being run.
  uint32_t flags;
  std::string vexa_flags = "";
  std::string output = "";
};

/// The library's own version line as DEBUG INFORMATION must print it.
std::string library_version_line() {
  // The buffer holds two texts, the version at its start and the build date at a fixed offset, and
  // each is read up to its terminating zero. Zeroing it first makes sure that both reads find an
  // end.
  char buffer[kVersionBufferSize] = {};
  // When the library gives no version, the expected line is the fallback text, so the test
  // compares like with like in either case and does not depend on the library that is installed.
  if (EMClientAPITNGGetVersion(buffer) != EMClientAPIError::EMCLIENTAPI_SUCCESS) {
    return "EMClientAPI version unknown\n";
  }
  return std::string(buffer) + ", Build date: " + std::string(buffer + kVersionBuildDateOffset) + "\n";
}

// Each keyword leads back to the others, so they can be chained and act from left to right:
// RETRYINFO RETRYNOINFO DUMP sets the retry flag, clears it again and ends with the dump flag
// alone. A second DEBUG changes the action from debug_command to debug_check, and a third one
// leaves it there.
TEST(Debug, KeywordsActAtOnceAndRepeat) {
  const std::vector<DebugCase> cases = {
      {"DEBUG", debug_command, 0},
      {"debug dump retryinfo", debug_command, DUMP_TRAFFIC | RETRY_INFO},
      {"DEBUG DUMP NODUMP", debug_command, 0},
      {"DEBUG RETRYINFO RETRYNOINFO DUMP", debug_command, DUMP_TRAFFIC},
      {"DEBUG DUMP DEBUG", debug_check, DUMP_TRAFFIC},
      {"DEBUG DEBUG DEBUG", debug_check, 0},
      {"DEBUG VEXA_FLAGS=111", debug_command, 0, "111"},
      {"DEBUG VEXA_FLAGS=1 DUMP", debug_command, DUMP_TRAFFIC, "1"},
      {"DEBUG INFORMATION", debug_command, 0, "",
       "\n\nTolvix for Morvane Vantrel Helmgate Quenda 4.1 on Aug  9 2005 at 11:31:16 [v4.1.12]\n"
       "DR support enabled\n" +
           library_version_line()},
  };
  GrammarHarness harness;
  for (const DebugCase& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    // match() renews the command area only. Without these two resets the flags and the text set by
    // one case would still be there in the next.
    harness.session.flags = 0;
    harness.session.vexa_flags.clear();
    ASSERT_EQ(MATCH_OK, harness.match(c.line));
    EXPECT_EQ(c.action, harness.session.command_area.action);
    EXPECT_EQ(c.flags, harness.session.flags);
    EXPECT_EQ(c.vexa_flags, harness.session.vexa_flags);
    EXPECT_EQ(c.output, harness.output.take());
  }
}

// The number is handed to the client library while the line is matched. The middle step lowers the
// level from 2 to 1, so that the last one proves that the quoted "111" is applied too and that the
// 2 is not just left over from the first line.
TEST(Debug, VexaFlagsSetTheLibraryTraceLevel) {
  GrammarHarness harness;
  ASSERT_EQ(MATCH_OK, harness.match("DEBUG VEXA_FLAGS=111"));
  EXPECT_EQ(2, harness.trace_level());
  ASSERT_EQ(MATCH_OK, harness.match("DEBUG VEXA_FLAGS=1"));
  EXPECT_EQ(1, harness.trace_level());
  ASSERT_EQ(MATCH_OK, harness.match("DEBUG VEXA_FLAGS=\"111\""));
  EXPECT_EQ(2, harness.trace_level());
}

// The question is put, answered and reported during the match, and the match succeeds whatever the
// answer is. The captured output is therefore the question followed by the outcome in one piece.
TEST(Debug, AreYouSureAsksAtOnceAndAlwaysSucceeds) {
  const std::string question =
      "\nThis is a test of the \"Are you sure\" capability of Tolvix"
      "\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ";
  // Blanks inside the answer are ignored, so "Y e s" counts as "Yes", but the case has to fit:
  // "yes" aborts. An empty input, where reading meets the end at once, also aborts and does not
  // wait or ask again.
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"Yes\n", question + "\nA SUCCESS was returned"},
      {"Y e s\n", question + "\nA SUCCESS was returned"},
      {"yes\n", question + "\nCommand aborted\n\nA FAILURE was returned"},
      {"", question + "\nCommand aborted\n\nA FAILURE was returned"},
  };
  for (const auto& [typed, printed] : answers) {
    SCOPED_TRACE("answer: [" + typed + "]");
    GrammarHarness harness;
    CapturedFile in;
    in.give(typed);
    // Has to be set before the match, because the answer is read while the matcher is still
    // running.
    harness.session.program.standard_input = in.get();
    EXPECT_EQ(MATCH_OK, harness.match("DEBUG ARE_YOU_SURE"));
    EXPECT_EQ(debug_command, harness.session.command_area.action);
    EXPECT_EQ(printed, harness.output.take());
  }
}

// Each of these lines would be a fair abbreviation of a DEBUG keyword. "DEB" is refused at the
// root as well, since DELETE does not begin with it either; "DE" still means DELETE.
TEST(Debug, EveryKeywordMustBeTypedInFull) {
  expect_refusals({
      {"DEB", MATCH_SYNTAX_ERROR},
      {"DEBUG DUM", MATCH_SYNTAX_ERROR},
      {"DEBUG D", MATCH_SYNTAX_ERROR},
      {"DEBUG INFO", MATCH_SYNTAX_ERROR},
      {"DEBUG ARE", MATCH_SYNTAX_ERROR},
      {"DEBUG VEXA=1", MATCH_SYNTAX_ERROR},
      {"DEBUG RETRY", MATCH_SYNTAX_ERROR},
  });
}

// The name is stored exactly as typed, path and closing backslash included; unlike in the ADD
// commands no folder path is split off. Only the vdisk form sends a property. It deletes
// asynchronously unless WAIT_FOR_COMPLETION is given, the opposite of what ADD VDISK does, and the
// later of two modes replaces the earlier one.
TEST(Delete, EachKindAndTheVdiskDeletionMode) {
  expect_forms({
      {.line = "DELETE SYSTEM s", .action = delete_system, .texts = {{&A::object_name, "s"}}},
      {.line = "DELETE CELL s", .action = delete_system, .texts = {{&A::object_name, "s"}}},
      {.line = "DELETE DISK_GROUP g",
       .action = for_kind<delete_object, K::DiskGroups>,
       .texts = {{&A::object_name, "g"}}},
      {.line = "DELETE GROUP g",
       .action = for_kind<delete_object, K::DiskGroups>,
       .texts = {{&A::object_name, "g"}}},
      {.line = "DELETE DR_GROUP d",
       .action = for_kind<delete_object, K::DrGroups>,
       .texts = {{&A::object_name, "d"}}},
      {.line = "DELETE FOLDER \\Hosts\\Lab\\",
       .action = for_kind<delete_object, K::Folders>,
       .texts = {{&A::object_name, "\\Hosts\\Lab\\"}}},
      {.line = "DELETE HOST h",
       .action = for_kind<delete_object, K::Hosts>,
       .texts = {{&A::object_name, "h"}}},
      {.line = "DELETE LUN \"\\Virtual Disks\\v\\ACTIVE\\5\"",
       .action = for_kind<delete_object, K::Luns>,
       .texts = {{&A::object_name, "\\Virtual Disks\\v\\ACTIVE\\5"}}},
      {.line = "DELETE VDISK v",
       .action = for_kind<delete_object, K::Vdisks>,
       .properties = {{"deletionmode", "asynchronous"}},
       .texts = {{&A::object_name, "v"}}},
      {.line = "DELETE STORAGE v WAIT_FOR_COMPLETION",
       .action = for_kind<delete_object, K::Vdisks>,
       .properties = {{"deletionmode", "synchronous"}},
       .texts = {{&A::object_name, "v"}}},
      {.line = "DELETE VDISK v WAIT_FOR_COMPLETION NOWAIT_FOR_COMPLETION",
       .action = for_kind<delete_object, K::Vdisks>,
       .properties = {{"deletionmode", "asynchronous"}},
       .texts = {{&A::object_name, "v"}}},
      // DEBUG stands first at the root but is never abbreviated: D and DE mean DELETE.
      {.line = "D VDISK v",
       .action = for_kind<delete_object, K::Vdisks>,
       .properties = {{"deletionmode", "asynchronous"}},
       .texts = {{&A::object_name, "v"}}},
      {.line = "DE HOST h", .action = for_kind<delete_object, K::Hosts>, .texts = {{&A::object_name, "h"}}},
  });
}

// ---- EMVERSION to PAUSE -------------------------------------------------------------------------------

TEST(FlowAndMaintenance, CommandsWithoutOptions) {
  // Besides the action these forms expect all the compared fields to stay at their defaults. This
  // also covers FILE, PAUSE and the listed disks: their argument is accepted by the match but
  // appears neither as a property nor as one of the compared texts. ALL is looked up before the
  // value slot beside it, so quotes do not turn it into a disk name.
  expect_forms({
      {.line = "EMVERSION", .action = show_em_version},
      {.line = "EXERCISE_DISK START ALL", .action = start_disk_exercise_all},
      {.line = "EXERCISE_DISK START all", .action = start_disk_exercise_all},
      // ALL typed as a name is still the keyword.
      {.line = "EXERCISE_DISK START \"ALL\"", .action = start_disk_exercise_all},
      {.line = "EXERCISE_DISK START \"\\Disk Groups\\Default Disk Group\\Disk 001\"",
       .action = start_disk_exercise_listed},
      {.line = "EXERCISE_DISK START \"d1, d2\"", .action = start_disk_exercise_listed},
      {.line = "EXERCISE_DISK START", .action = nullptr},
      {.line = "EXERCISE_DISK STOP", .action = stop_disk_exercise},
      {.line = "EXERCISE_DISK SUMMARY", .action = disk_exercise_summary},
      {.line = "EXIT", .action = exit_command},
      {.line = "FILE script.txt", .action = run_script_file},
      {.line = "HELP", .action = help_command},
      {.line = "PAUSE 5", .action = pause_command},
      {.line = "REDISCOVER", .action = rediscover_systems},
      {.line = "REFRESH", .action = refresh_system},
      {.line = "ADD", .action = nullptr},
      {.line = "FILE", .action = nullptr},
  });
}

// The search value is sent as typed, with its dashes, under a property name that depends on the
// kind searched. XML after it just sets a flag and leaves the request alone. The kind itself is
// part of the action, because each for_kind<...> instance is a function of its own.
TEST(Find, EachKindWithItsSearchParameterAndXml) {
  expect_forms({
      {.line = "FIND HOST ADAPTER_WWN=1000-0000-c920-0001",
       .action = for_kind<show_found_objects, K::Hosts>,
       .properties = {{"findfcadapterportwwn", "1000-0000-c920-0001"}}},
      {.line = "FIND HOST ADAPTER_WWN=1000-0000-c920-0001 XML",
       .action = for_kind<show_found_objects, K::Hosts>,
       .properties = {{"findfcadapterportwwn", "1000-0000-c920-0001"}},
       .command_flags = CMD_XML},
      {.line = "FIND VDISK LUNWWID=6005-08b4-0001-0002-0003-0004-0005-0006",
       .action = for_kind<show_found_objects, K::Vdisks>,
       .properties = {{"findlunwwid", "6005-08b4-0001-0002-0003-0004-0005-0006"}}},
      {.line = "FIND VDISK LUNWWID=6005 XML",
       .action = for_kind<show_found_objects, K::Vdisks>,
       .properties = {{"findlunwwid", "6005"}},
       .command_flags = CMD_XML},
      {.line = "FIND SYSTEM SYSTEM_WWN=5000-1fe1-5000-a1b0",
       .action = for_kind<show_found_objects, K::Systems>,
       .properties = {{"findnodewwname", "5000-1fe1-5000-a1b0"}}},
      {.line = "FIND S SYSTEM_WWN=5000 X",
       .action = for_kind<show_found_objects, K::Systems>,
       .properties = {{"findnodewwname", "5000"}},
       .command_flags = CMD_XML},
  });
}

// OFF records nothing: after the match it cannot be told from a line without ON or OFF. The action
// sees just whether CMD_ON is set, so leaving the keyword out turns the light off.
TEST(Locate, DiskLightOnOrOff) {
  expect_forms({
      {.line = "LOCATE DISK d",
       .action = for_kind<locate_by_name, K::Disks>,
       .texts = {{&A::object_name, "d"}}},
      {.line = "LOCATE DISK d ON",
       .action = for_kind<locate_by_name, K::Disks>,
       .texts = {{&A::object_name, "d"}},
       .command_flags = CMD_ON},
      {.line = "LOCATE DISK d OFF",
       .action = for_kind<locate_by_name, K::Disks>,
       .texts = {{&A::object_name, "d"}}},
  });
}

// ---- LS and SHOW --------------------------------------------------------------------------------------

TEST(ListAndShow, EveryKeywordChoosesItsAction) {
  // Pairs each keyword with its action, synonyms included: CELL and SYSTEM, GROUP and DISK_GROUP,
  // STORAGE and VDISK give the same function. For events, monitors, power and world wide names LS
  // uses show_objects just as SHOW does; for the other kinds the two commands use different
  // actions. Each line has no selector, so no name or flag may be recorded.
  const std::vector<std::pair<std::string, CommandOperation>> listed = {
      {"LS CELL", for_kind<ls_objects, K::Systems>},
      {"LS CABINET", for_kind<ls_objects, K::Cabinet>},
      {"LS CONTAINER", for_kind<ls_objects, K::Container>},
      {"LS CONTROLLER", for_kind<ls_objects, K::Controller>},
      {"LS DISK", for_kind<ls_objects, K::Disks>},
      {"LS DISK_EVENT", for_kind<show_objects, K::DiskEvents>},
      {"LS DISK_GROUP", for_kind<ls_objects, K::DiskGroups>},
      {"LS DISKSHELF", for_kind<ls_objects, K::DiskShelf>},
      {"LS DR_GROUP", for_kind<ls_objects, K::DrGroups>},
      {"LS FOLDER", for_kind<ls_objects, K::Folders>},
      {"LS GROUP", for_kind<ls_objects, K::DiskGroups>},
      {"LS HOST", for_kind<ls_objects, K::Hosts>},
      {"LS LUN", for_kind<ls_objects, K::Luns>},
      {"LS MANAGEMENT_EVENT", for_kind<show_objects, K::ManagementEvents>},
      {"LS MANAGER", show_manager},
      {"LS MONITOR", for_kind<show_objects, K::Monitors>},
      {"LS OPTIONS", show_options},
      {"LS POWER", for_kind<show_objects, K::Power>},
      {"LS SNAPSHOT", for_kind<ls_objects, K::Snapshot>},
      {"LS STORAGE", for_kind<ls_objects, K::Vdisks>},
      {"LS SYSTEM", for_kind<ls_objects, K::Systems>},
      {"LS TIME", show_time},
      {"LS VDISK", for_kind<ls_objects, K::Vdisks>},
      {"LS WORLD_WIDE_NAME", for_kind<show_objects, K::WorldWideNames>},
      {"SHOW CELL", for_kind<show_objects, K::Systems>},
      {"SHOW DISK", for_kind<show_objects, K::Disks>},
      {"SHOW DISK_EVENT", for_kind<show_objects, K::DiskEvents>},
      {"SHOW DISK_GROUP", for_kind<show_objects, K::DiskGroups>},
      {"SHOW DR_GROUP", for_kind<show_objects, K::DrGroups>},
      {"SHOW FOLDER", for_kind<show_objects, K::Folders>},
      {"SHOW GROUP", for_kind<show_objects, K::DiskGroups>},
      {"SHOW HOST", for_kind<show_objects, K::Hosts>},
      {"SHOW LUN", for_kind<show_objects, K::Luns>},
      {"SHOW MANAGEMENT_EVENT", for_kind<show_objects, K::ManagementEvents>},
      {"SHOW MANAGER", show_manager},
      {"SHOW MONITOR", for_kind<show_objects, K::Monitors>},
      {"SHOW OPTIONS", show_options},
      {"SHOW POWER", for_kind<show_objects, K::Power>},
      {"SHOW STORAGE", for_kind<show_objects, K::Vdisks>},
      {"SHOW SYSTEM", for_kind<show_objects, K::Systems>},
      {"SHOW TIME", show_time},
      {"SHOW VDISK", for_kind<show_objects, K::Vdisks>},
      {"SHOW WORLD_WIDE_NAME", for_kind<show_objects, K::WorldWideNames>},
  };
  std::vector<Form> forms;
  for (const auto& [line, action] : listed)
    forms.push_back({.line = line, .action = action});
  expect_forms(forms);
}

// NOFULL sets no flag, so it equals giving no selector, but it still allows XML to follow. Hidden
// keywords that must be typed in full do not take part in abbreviations: "LS DISK_" means
// DISK_GROUP although DISK_EVENT begins the same way, and adding the E does not reach DISK_EVENT
// but is refused.
TEST(ListAndShow, SelectorsFullNoFullNameAndXml) {
  expect_forms({
      {.line = "ls vdisk", .action = for_kind<ls_objects, K::Vdisks>},
      {.line = "LS VD", .action = for_kind<ls_objects, K::Vdisks>},
      {.line = "LS VDISK FULL", .action = for_kind<ls_objects, K::Vdisks>, .command_flags = CMD_FULL},
      {.line = "LS VDISK FULL XML",
       .action = for_kind<ls_objects, K::Vdisks>,
       .command_flags = CMD_FULL | CMD_XML},
      {.line = "LS VDISK NOFULL XML", .action = for_kind<ls_objects, K::Vdisks>, .command_flags = CMD_XML},
      {.line = "LS VDISK vd1 XML",
       .action = for_kind<ls_objects, K::Vdisks>,
       .texts = {{&A::object_name, "vd1"}},
       .command_flags = CMD_XML},
      // A name that abbreviates a keyword of the selector is the keyword.
      {.line = "LS VDISK F", .action = for_kind<ls_objects, K::Vdisks>, .command_flags = CMD_FULL},
      {.line = "LS DR_GROUP d XML",
       .action = for_kind<ls_objects, K::DrGroups>,
       .texts = {{&A::object_name, "d"}},
       .command_flags = CMD_XML},
      {.line = "LS MANAGER FULL", .action = show_manager, .command_flags = CMD_FULL},
      {.line = "LS POWER p", .action = for_kind<show_objects, K::Power>, .texts = {{&A::object_name, "p"}}},
      {.line = "SHOW VDISK vd1",
       .action = for_kind<show_objects, K::Vdisks>,
       .texts = {{&A::object_name, "vd1"}}},
      {.line = "SHOW DR_GROUP FULL",
       .action = for_kind<show_objects, K::DrGroups>,
       .command_flags = CMD_FULL},
      {.line = "SHOW MONITOR NOFULL", .action = for_kind<show_objects, K::Monitors>},
      {.line = "LS T", .action = show_time},
      {.line = "LS DISK_", .action = for_kind<ls_objects, K::DiskGroups>},
  });
  // Hidden keywords that may be shortened do count for ambiguity: "SH" fits SHOW and SHUTDOWN even
  // though help lists only the latter. "L" fits LOCATE and LS. The syntax errors show where a
  // selector ends: SHOW takes no XML after a name, MANAGER none after FULL, and OPTIONS and
  // MANAGEMENT_EVENT take no selector. "T" is enough for TIME after LS but not after SHOW.
  expect_refusals({
      {"L VD", MATCH_AMBIGUOUS},
      {"SH VDISK", MATCH_AMBIGUOUS},
      {"LS C", MATCH_AMBIGUOUS},
      {"LS DISK_E", MATCH_SYNTAX_ERROR},
      {"SHOW T", MATCH_SYNTAX_ERROR},
      {"SHOW VDISK vd1 XML", MATCH_SYNTAX_ERROR},
      {"LS MANAGER FULL XML", MATCH_SYNTAX_ERROR},
      {"LS OPTIONS FULL", MATCH_SYNTAX_ERROR},
      {"LS MANAGEMENT_EVENT FULL", MATCH_SYNTAX_ERROR},
  });
}

// ---- REGRESSION, RESTART, SELECT ----------------------------------------------------------------------

TEST(Regression, CaptureExitAndTest) {
  // EXIT stands as a keyword beside the file-name slot and is tried first, so it ends a capture
  // and is not taken as a file called EXIT. The three forms differ in their action alone; the file
  // name is not among the texts that the area keeps.
  expect_forms({
      {.line = "REGRESSION CAPTURE EXIT", .action = end_regression_capture},
      {.line = "REGRESSION CAPTURE reference.txt", .action = start_regression_capture},
      {.line = "REGRESSION TEST reference.txt", .action = run_regression_test},
  });
}

// Either form of regression blocks the start of both, so all four combinations are tried. The
// refusal comes from the file-name slot while the line is matched, before an action is chosen.
TEST(Regression, FileSlotsRefuseWhileARegressionRuns) {
  for (const uint32_t running : {REGRESSION_CAPTURE, REGRESSION_TEST}) {
    GrammarHarness harness;
    harness.session.flags = running;
    for (const std::string line : {"REGRESSION CAPTURE reference.txt", "REGRESSION TEST reference.txt"}) {
      SCOPED_TRACE("line: [" + line + "]");
      EXPECT_EQ(MATCH_CALLBACK_FAILED, harness.match(line));
      // This message goes to the console, not to the output stream, which has to stay empty.
      // expect_refusals does not look at the console, so the test compares both by itself.
      EXPECT_EQ("\nError: Regression in some form is already running", harness.console.take());
      EXPECT_EQ("", harness.output.take());
      EXPECT_EQ(nullptr, harness.session.command_area.action);
    }
    // Ending must still match while something runs, or a running capture could never be closed.
    EXPECT_EQ(MATCH_OK, harness.match("REGRESSION CAPTURE EXIT"));
    EXPECT_EQ(end_regression_capture, harness.session.command_area.action);
  }
}

// Both commands are one action, set_object on Power, and differ just in the value of "Restart":
// YES for RESTART, NO for SHUTDOWN. The peers option is put in front of it as "Coupled" and is
// left out when not given. RESTART without a controller still has its action and its property, so
// the missing name is not noticed by the match.
TEST(RestartAndShutdown, ControllerAndPeers) {
  expect_forms({
      {.line = "RESTART c",
       .action = for_kind<set_object, K::Power>,
       .properties = {{"Restart", "YES"}},
       .texts = {{&A::object_name, "c"}}},
      {.line = "RESTART c ALL_PEERS",
       .action = for_kind<set_object, K::Power>,
       .properties = {{"Coupled", "YES"}, {"Restart", "YES"}},
       .texts = {{&A::object_name, "c"}}},
      {.line = "RESTART c NOALL_PEERS",
       .action = for_kind<set_object, K::Power>,
       .properties = {{"Coupled", "NO"}, {"Restart", "YES"}},
       .texts = {{&A::object_name, "c"}}},
      {.line = "SHUTDOWN \"\\Hardware\\Controller Enclosure\\c\" ALL_PEERS",
       .action = for_kind<set_object, K::Power>,
       .properties = {{"Coupled", "YES"}, {"Restart", "NO"}},
       .texts = {{&A::object_name, "\\Hardware\\Controller Enclosure\\c"}}},
      {.line = "SHUTDOWN c NOALL_PEERS",
       .action = for_kind<set_object, K::Power>,
       .properties = {{"Coupled", "NO"}, {"Restart", "NO"}},
       .texts = {{&A::object_name, "c"}}},
      {.line = "SHU c",
       .action = for_kind<set_object, K::Power>,
       .properties = {{"Restart", "NO"}},
       .texts = {{&A::object_name, "c"}}},
      {.line = "RESTART", .action = for_kind<set_object, K::Power>, .properties = {{"Restart", "YES"}}},
  });
}

// A system or manager name is stored as typed and sent as no property. SYSTEM alone leaves no
// action, since the name is what chooses it. The credentials are checked apart from the forms,
// because they go to the session, which expect_forms does not compare.
TEST(Select, SystemAndManagerWithCredentials) {
  expect_forms({
      {.line = "SELECT SYSTEM s", .action = select_system, .texts = {{&A::object_name, "s"}}},
      {.line = "SELECT CELL \"Lab Array\"",
       .action = select_system,
       .texts = {{&A::object_name, "Lab Array"}}},
      {.line = "SELECT MANAGER 10.0.0.1", .action = select_manager, .texts = {{&A::object_name, "10.0.0.1"}}},
      {.line = "SELECT SYSTEM", .action = nullptr},
  });

  GrammarHarness harness;
  // The port stays part of the manager's name. Options may be repeated, and the later PASSWORD
  // replaces the first.
  ASSERT_EQ(MATCH_OK,
            harness.match("SELECT MANAGER 10.0.0.1:2301 USERNAME=admin PASSWORD=first PASSWORD=secret"));
  EXPECT_EQ(select_manager, harness.session.command_area.action);
  EXPECT_EQ("10.0.0.1:2301", harness.session.command_area.object_name);
  EXPECT_EQ("admin", harness.session.user_name);
  EXPECT_EQ("secret", harness.session.password);
  // The credentials are kept at match time, whatever the action makes of them later.
  ASSERT_EQ(MATCH_OK, harness.match("SELECT MANAGER other PASSWORD=again USERNAME=operator"));
  // The second line gives the two options in the other order and both still replace the values
  // left by the line before, so neither depends on the other.
  EXPECT_EQ("operator", harness.session.user_name);
  EXPECT_EQ("again", harness.session.password);
}

// Eight asterisks stand for "keep what is there" and not for a password. With no password set the
// mask leaves it unset, and with "secret" set it stays "secret", also when the mask is quoted or
// when a user name is changed in the same line. Seven asterisks are an ordinary password and are
// stored.
TEST(Select, PasswordMaskKeepsTheCurrentPassword) {
  GrammarHarness harness;
  ASSERT_EQ(MATCH_OK, harness.match("SELECT MANAGER m PASSWORD=********"));
  EXPECT_FALSE(harness.session.password.has_value());
  harness.session.password = "secret";
  ASSERT_EQ(MATCH_OK, harness.match("SELECT MANAGER m USERNAME=admin PASSWORD=********"));
  EXPECT_EQ("secret", harness.session.password);
  EXPECT_EQ("admin", harness.session.user_name);
  ASSERT_EQ(MATCH_OK, harness.match("SELECT MANAGER m PASSWORD=\"********\""));
  EXPECT_EQ("secret", harness.session.password);
  ASSERT_EQ(MATCH_OK, harness.match("SELECT MANAGER m PASSWORD=*******"));
  EXPECT_EQ("*******", harness.session.password);
}

// ---- SET ----------------------------------------------------------------------------------------------

TEST(SetHardwareAndFolders, CommentOrName) {
  // These kinds share one pair of settings, so each is run through the same two forms and differs
  // only in the instance of set_object it chooses.
  const std::vector<std::pair<std::string, CommandOperation>> kinds = {
      {"CABINET", for_kind<set_object, K::Cabinet>},
      {"CONTROLLER", for_kind<set_object, K::Controller>},
      {"DISK", for_kind<set_object, K::Disks>},
      {"FOLDER", for_kind<set_object, K::Folders>}};
  std::vector<Form> forms;
  for (const auto& [kind, action] : kinds) {
    forms.push_back({.line = "SET " + kind + " x COMMENT=\"rack 4\"",
                     .action = action,
                     .properties = {{"comments", "rack 4"}},
                     .texts = {{&A::object_name, "x"}}});
    // A new name is recorded twice, as the property to send and in new_name, while object_name
    // still holds the old one that the object is looked up by.
    forms.push_back({.line = "SET " + kind + " x NAME=y",
                     .action = action,
                     .properties = {{"Name", "y"}},
                     .texts = {{&A::object_name, "x"}, {&A::new_name, "y"}}});
  }
  // A disk shelf can be given a comment but no name, so it is kept out of the loop above; the
  // refusal below checks that NAME is not accepted for it.
  forms.push_back({.line = "SET DISKSHELF x COMMENT=\"top\"",
                   .action = for_kind<set_object, K::DiskShelf>,
                   .properties = {{"comments", "top"}},
                   .texts = {{&A::object_name, "x"}}});
  expect_forms(forms);
  // A SET line of these kinds ends after one setting: a second one is a syntax error, even where
  // each of the two would be accepted alone.
  expect_refusals({
      {"SET DISKSHELF x NAME=y", MATCH_SYNTAX_ERROR},
      {"SET CABINET x COMMENT=\"a\" NAME=y", MATCH_SYNTAX_ERROR},
  });
}

// DELETE= on a disk group adds no property: the disk's whole path is kept in disk_name, while ADD=
// sends a count. NAME is stored both as a property and in new_name. MANAGE takes no value and
// always sends "true". An unnamed setting cannot be told from the area alone, since the action is
// the same for each line of a kind.
TEST(SetDiskGroupAndSystem, OnePropertyEach) {
  expect_forms({
      {.line = "SET DISK_GROUP g ADD=4",
       .action = set_disk_group,
       .properties = {{"AddDiskCount", "4"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "SET GROUP g COMMENT=\"x\"",
       .action = set_disk_group,
       .properties = {{"comments", "x"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "SET DISK_GROUP g DELETE=\"\\Disk Groups\\g\\Disk 003\"",
       .action = set_disk_group,
       .texts = {{&A::object_name, "g"}, {&A::disk_name, "\\Disk Groups\\g\\Disk 003"}}},
      {.line = "SET DISK_GROUP g NAME=h",
       .action = set_disk_group,
       .properties = {{"Name", "h"}},
       .texts = {{&A::object_name, "g"}, {&A::new_name, "h"}}},
      {.line = "SET DISK_GROUP g OCCUPANCY_ALARM=95",
       .action = set_disk_group,
       .properties = {{"occupancyalarmlevel", "95"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "SET DISK_GROUP g SPARE_POLICY=DOUBLE",
       .action = set_disk_group,
       .properties = {{"SparePolicy", "Double"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "SET DISK_GROUP g SPARE_POLICY=NONE",
       .action = set_disk_group,
       .properties = {{"SparePolicy", "None"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "SET DISK_GROUP g SPARE_POLICY=SINGLE",
       .action = set_disk_group,
       .properties = {{"SparePolicy", "Single"}},
       .texts = {{&A::object_name, "g"}}},
      {.line = "SET SYSTEM s COMMENT=\"x\"",
       .action = set_system,
       .properties = {{"comments", "x"}},
       .texts = {{&A::object_name, "s"}}},
      {.line = "SET CELL s CONSOLE_LUN_ID=0",
       .action = set_system,
       .properties = {{"MirID", "0"}},
       .texts = {{&A::object_name, "s"}}},
      {.line = "SET SYSTEM s MANAGE",
       .action = set_system,
       .properties = {{"assumemanagement", "true"}},
       .texts = {{&A::object_name, "s"}}},
      {.line = "SET SYSTEM s NAME=t",
       .action = set_system,
       .properties = {{"Name", "t"}},
       .texts = {{&A::object_name, "s"}, {&A::new_name, "t"}}},
  });
}

// Each setting leaves the seed as it is and adds one property at the end. FAILOVER and
// FAILOVER_RESUME send the same request, so the short form resumes. FORCEFULLCOPY has an empty
// value: the presence of the property is the whole message. The comment goes under "drcomments",
// not under "comments" as for the other kinds.
TEST(SetDrGroup, SettingsAfterTheSeed) {
  expect_forms({
      {.line = "SET DR_GROUP d ACCESSMODE=PRESENTONLY",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"accessmode", "presentonly"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d ACCESSMODE=READONLY",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"accessmode", "readonly"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d ACCESSMODE=DISABLE",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"accessmode", "disable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d COMMENT=\"weekly\"",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"drcomments", "weekly"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d FAILOVER",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"sitefailover", "resume"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d FAILOVER_RESUME",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"sitefailover", "resume"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d FAILOVER_SUSPEND",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"sitefailover", "suspend"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d FAILSAFE",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"failsafe", "enable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d NOFAILSAFE",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"failsafe", "disable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d FORCEFULLCOPY",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"forcefullcopy", ""}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d LINK_DOWN_AUTOSUSPEND=ENABLE",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"linkdownautosuspend", "enable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d LINK_DOWN_AUTOSUSPEND=DISABLE",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"linkdownautosuspend", "disable"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d MAX_LOG_SIZE=0",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"drmlogsize", "0"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d NAME=e",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"objectname", "e"}}),
       .texts = {{&A::object_name, "d"}, {&A::new_name, "e"}}},
      {.line = "SET DR_GROUP d SUSPEND",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"suspend", "suspend"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d NOSUSPEND",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"suspend", "resume"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d WRITEMODE=ASYNCHRONOUS",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"writemode", "asynchronous"}}),
       .texts = {{&A::object_name, "d"}}},
      {.line = "SET DR_GROUP d WRITEMODE=SYNCHRONOUS",
       .action = set_dr_group,
       .properties = set_dr_group_request({{"writemode", "synchronous"}}),
       .texts = {{&A::object_name, "d"}}},
  });
  // "FAIL" fits the failover keywords and FAILSAFE, and "FAILOVER_" fits both longer failover
  // forms. FAILOVER typed in full is not ambiguous, because it is a keyword itself. The last line
  // shows that one setting ends the command.
  expect_refusals({
      {"SET DR_GROUP d FAIL", MATCH_AMBIGUOUS},
      {"SET DR_GROUP d FAILOVER_", MATCH_AMBIGUOUS},
      {"SET DR_GROUP d SUSPEND NOSUSPEND", MATCH_SYNTAX_ERROR},
  });
}

// The member keywords empty the seeded request, so none of the seed entries may show up here.
// ADD_VDISK then leaves nothing but its flag and the vdisk's name, and the options after it go to
// the front: the redundancy, typed last, is listed ahead of the remote name. DELETE_VDISK and
// DETACH_VDISK differ just in the value of "removefromdrgroup".
TEST(SetDrGroup, MemberKeywordsStartARequestOfTheirOwn) {
  expect_forms({
      {.line = "SET DR_GROUP d ADD_VDISK=v",
       .action = set_dr_group,
       .texts = {{&A::object_name, "d"}, {&A::vdisk_name, "v"}},
       .add_vdisk = true},
      {.line = "SET DR_GROUP d ADD_VDISK=v DESTINATION_DISK_GROUP=dg DESTINATION_VDISK_NAME=rv "
               "TARGETREDUNDANCY=VRAID5",
       .action = set_dr_group,
       .properties = {{"targetredundancy", "vraid5"}, {"remotevirtualdiskname", "rv"}},
       .texts = {{&A::object_name, "d"}, {&A::vdisk_name, "v"}, {&A::destination_disk_group, "dg"}},
       .add_vdisk = true},
      {.line = "SET DR_GROUP d ADD_VDISK=v TARGETREDUNDANCY=VRAID0 TARGETREDUNDANCY=VRAID1",
       .action = set_dr_group,
       .properties = {{"targetredundancy", "vraid1"}},
       .texts = {{&A::object_name, "d"}, {&A::vdisk_name, "v"}},
       .add_vdisk = true},
      {.line = "SET DR_GROUP d DELETE_VDISK=v",
       .action = set_dr_group,
       .properties = {{"removefromdrgroup", "delete"}},
       .texts = {{&A::object_name, "d"}, {&A::vdisk_name, "v"}}},
      {.line = "SET DR_GROUP d DETACH_VDISK=v",
       .action = set_dr_group,
       .properties = {{"removefromdrgroup", "detach"}},
       .texts = {{&A::object_name, "d"}, {&A::vdisk_name, "v"}}},
  });
  // Both keywords store their vdisk in the same field, so one line can name just one member to
  // remove.
  expect_refusals({
      {"SET DR_GROUP d DELETE_VDISK=v DETACH_VDISK=w", MATCH_SYNTAX_ERROR},
  });
}

// Adding and deleting an adapter send the same adapter property and differ in the "Operation"
// entry behind it. An adapter in ADD HOST has no such entry. The other settings are one property
// each, and the host to change is known from object_name.
TEST(SetHost, OnePropertyEach) {
  expect_forms({
      {.line = "SET HOST h ADD_WORLD_WIDE_NAME=1000-0000-0000-0003",
       .action = for_kind<set_object, K::Hosts>,
       .properties = {{"StorageClientAdapterID", "1000-0000-0000-0003"}, {"Operation", "addAdapterID"}},
       .texts = {{&A::object_name, "h"}}},
      {.line = "SET HOST h DELETE_WORLD_WIDE_NAME=1000-0000-0000-0003",
       .action = for_kind<set_object, K::Hosts>,
       .properties = {{"StorageClientAdapterID", "1000-0000-0000-0003"}, {"Operation", "deleteAdapterID"}},
       .texts = {{&A::object_name, "h"}}},
      {.line = "SET HOST h COMMENT=\"x\"",
       .action = for_kind<set_object, K::Hosts>,
       .properties = {{"comments", "x"}},
       .texts = {{&A::object_name, "h"}}},
      {.line = "SET HOST h IP=10.1.1.1",
       .action = for_kind<set_object, K::Hosts>,
       .properties = {{"StorageClientIP", "10.1.1.1"}},
       .texts = {{&A::object_name, "h"}}},
      {.line = "SET HOST h NAME=k",
       .action = for_kind<set_object, K::Hosts>,
       .properties = {{"Name", "k"}},
       .texts = {{&A::object_name, "h"}, {&A::new_name, "k"}}},
  });
}

// The settings that store nothing but properties are run from one table. MIRRORED_WRITEBACK and
// its opposite are one keyword but send two properties, a mirror mode and a write mode, so
// MIRRORCACHE and WRITECACHE can later replace either of them.
TEST(SetVdisk, OnePropertyEach) {
  const std::vector<std::pair<std::string, Properties>> settings = {
      {"COMMENT=\"x\"", {{"comments", "x"}}},
      {"CHANGE_INTO_CONTAINER", {{"changeintocontainer", "true"}}},
      {"MIRRORED_WRITEBACK", {{"mirrorcache", "mirrored"}, {"writecache", "writeback"}}},
      {"NOMIRRORED_WRITEBACK", {{"mirrorcache", "notmirrored"}, {"writecache", "writeback"}}},
      {"MIRRORCACHE=MIRRORED", {{"mirrorcache", "mirrored"}}},
      {"MIRRORCACHE=NOTMIRRORED", {{"mirrorcache", "notmirrored"}}},
      {"WRITECACHE=WRITEBACK", {{"writecache", "writeback"}}},
      {"WRITECACHE=WRITETHROUGH", {{"writecache", "writethrough"}}},
      {"OS_UNIT_ID=12", {{"MirID", "12"}}},
      {"PREFERRED_PATH=PATH_A_FAILOVER", {{"PrefPath", "A_FAILOVER"}}},
      {"PREFERRED_PATH=PATH_A_BOTH", {{"PrefPath", "A_BOTH"}}},
      {"PREFERRED_PATH=PATH_B_FAILOVER", {{"PrefPath", "B_FAILOVER"}}},
      {"PREFERRED_PATH=PATH_B_BOTH", {{"PrefPath", "B_BOTH"}}},
      {"NOPREFERRED_PATH", {{"PrefPath", "NO_PREFERENCE"}}},
      {"READ_CACHE", {{"ReadCache", "On"}}},
      {"NOREAD_CACHE", {{"ReadCache", "Off"}}},
      {"WORLD_WIDE_LUN_NAME=6000-1", {{"lunwwn", "6000-1"}}},
      {"WRITE_PROTECT", {{"WriteProtect", "YES"}}},
      {"NOWRITE_PROTECT", {{"WriteProtect", "NO"}}},
  };
  std::vector<Form> forms;
  for (const auto& [setting, properties] : settings) {
    forms.push_back({.line = "SET VDISK v " + setting,
                     .action = set_vdisk,
                     .properties = properties,
                     .texts = {{&A::object_name, "v"}}});
  }
  // Kept out of the table because a new name also fills new_name, which the loop would report as
  // an unexpected text. SIZE below is apart for the same reason: it fills size_value.
  forms.push_back({.line = "SET STORAGE v NAME=w",
                   .action = set_vdisk,
                   .properties = {{"Name", "w"}},
                   .texts = {{&A::object_name, "v"}, {&A::new_name, "w"}}});
  forms.push_back({.line = "SET VDISK v SIZE=20",
                   .action = set_vdisk,
                   .properties = {{"Size", "20"}},
                   .texts = {{&A::object_name, "v"}},
                   .size_value = 20});
  // A vdisk without a setting matches and has its action, with an empty request. Unlike SET
  // OPTIONS alone it does not count as incomplete at this point.
  forms.push_back({.line = "SET VDISK v", .action = set_vdisk, .texts = {{&A::object_name, "v"}}});
  expect_forms(forms);
  // One setting per line, as for the other SET commands. "C" fits COMMENT and
  // CHANGE_INTO_CONTAINER, and "WRITE" fits WRITECACHE as well as WRITE_PROTECT.
  expect_refusals({
      {"SET VDISK v COMMENT=\"x\" READ_CACHE", MATCH_SYNTAX_ERROR},
      {"SET VDISK v C", MATCH_AMBIGUOUS},
      {"SET VDISK v WRITE", MATCH_AMBIGUOUS},
  });
}

/// The staged options after a SET OPTIONS line, from the start values 80, 4, 10, on and CONTINUE.
struct OptionsCase {
  // Each case lists all five staged values and not just the one its line changes. Applying copies
  // the whole set, so an option that was not given must hold the session's current value and not
  // zero.
  std::string line;
  uint32_t staged_flags;
  uint32_t staged_display_width;
  uint32_t staged_retries;
  uint32_t staged_command_delay;
  bool staged_safe_delete;
};

// EXIT_ON_ERROR is staged together with HALT_ON_ERROR, and each ON_ERROR choice replaces both
// bits: after EXIT_ON_ERROR, HALT_ON_ERROR leaves the halt bit alone and CONTINUE clears the two.
// NORETRIES stages 0, a value that RETRIES= itself refuses, while COMMAND_DELAY=0 and
// NOCOMMAND_DELAY come to the same.
TEST(SetOptions, EachOptionStagesItsValueAndChoosesApply) {
  const std::vector<OptionsCase> cases = {
      {"SET OPTIONS COMMAND_DELAY=0", 0, 80, 4, 0, true},
      {"SET OPTIONS COMMAND_DELAY=300", 0, 80, 4, 300, true},
      {"SET OPTIONS NOCOMMAND_DELAY", 0, 80, 4, 0, true},
      {"SET OPTIONS DISPLAY_WIDTH=70", 0, 70, 4, 10, true},
      {"SET OPTIONS DISPLAY_WIDTH=500", 0, 500, 4, 10, true},
      {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", HALT_ON_ERROR, 80, 4, 10, true},
      {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", HALT_ON_ERROR | EXIT_ON_ERROR, 80, 4, 10, true},
      {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR ON_ERROR=CONTINUE", 0, 80, 4, 10, true},
      {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR ON_ERROR=HALT_ON_ERROR", HALT_ON_ERROR, 80, 4, 10, true},
      {"SET OPTIONS RETRIES=1", 0, 80, 1, 10, true},
      {"SET OPTIONS RETRIES=120", 0, 80, 120, 10, true},
      {"SET OPTIONS NORETRIES", 0, 80, 0, 10, true},
      {"SET OPTIONS NOSAFE_DELETE", 0, 80, 4, 10, false},
      {"SET OPTIONS NOSAFE_DELETE SAFE_DELETE", 0, 80, 4, 10, true},
      {"SET OPTIONS DISPLAY_WIDTH=100 RETRIES=5 COMMAND_DELAY=1 NOSAFE_DELETE", 0, 100, 5, 1, false},
  };
  // One harness for all the cases also proves that matching leaves the live options alone: each
  // line has to start again from 80, 4, 10 and on, although the line before staged something else.
  GrammarHarness harness;
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    ASSERT_EQ(MATCH_OK, harness.match(c.line));
    const CommandArea& area = harness.session.command_area;
    EXPECT_EQ(apply_options, area.action);
    EXPECT_EQ(c.staged_flags, area.staged_flags);
    EXPECT_EQ(c.staged_display_width, area.staged_display_width);
    EXPECT_EQ(c.staged_retries, area.staged_retries);
    EXPECT_EQ(c.staged_command_delay, area.staged_command_delay);
    EXPECT_EQ(c.staged_safe_delete, area.staged_safe_delete);
  }
  // OPTIONS alone stages but chooses nothing, so the command is incomplete.
  ASSERT_EQ(MATCH_OK, harness.match("SET OPTIONS"));
  EXPECT_EQ(nullptr, harness.session.command_area.action);
  // Other session flags travel with the staged copy.
  harness.session.flags = DUMP_TRAFFIC | HALT_ON_ERROR;
  // CONTINUE clears the halt bit in the staged copy but must keep the dump bit. If the staged
  // flags held the error bits alone, applying them would switch the dump off.
  ASSERT_EQ(MATCH_OK, harness.match("SET OPTIONS ON_ERROR=CONTINUE"));
  EXPECT_EQ(static_cast<uint32_t>(DUMP_TRAFFIC), harness.session.command_area.staged_flags);
}

// ---- Value rules and the checks on request elements ---------------------------------------------------

TEST(ValueRules, RefusedValuesStopTheMatchWithTheirMessage) {
  // The messages are compared letter by letter, spelling included. Each begins with a line break
  // and ends without one.
  const std::string too_small = "\nError: Minumum size in GB is 1";
  const std::string too_large = "\nError: Maximum size in GB is 65535";
  const std::string alarm = "\nError: Occupancy alarm level must be 1 to 100 inclusive";
  const std::string os_id = "\nError: Maximum OS ID is 32767";
  const std::string directory = "\nError: Cannot specify directory or \\ACTIVE on the new name";
  // Values are taken from just outside each range, as 0 and 65536 for a size of 1 to 65535, and
  // 4294967295 is the largest number that 32 bits hold. A bad value refuses the line even when
  // valid options stand before it, as in DISPLAY_WIDTH=100 RETRIES=0. A new name may not carry a
  // path, since a rename does not move the object.
  expect_refusals({
      {"ADD VDISK v SIZE=0", MATCH_CALLBACK_FAILED, too_small},
      {"ADD VDISK v SIZE=65536", MATCH_CALLBACK_FAILED, too_large},
      {"SET VDISK v SIZE=0", MATCH_CALLBACK_FAILED, too_small},
      {"SET VDISK v SIZE=4294967295", MATCH_CALLBACK_FAILED, too_large},
      {"ADD CONTAINER k SIZE=0", MATCH_CALLBACK_FAILED, too_small},
      {"ADD CONTAINER k SIZE=65536", MATCH_CALLBACK_FAILED, too_large},
      {"ADD DISK_GROUP g OCCUPANCY_ALARM=0", MATCH_CALLBACK_FAILED, alarm},
      {"ADD DISK_GROUP g OCCUPANCY_ALARM=101", MATCH_CALLBACK_FAILED, alarm},
      {"SET DISK_GROUP g OCCUPANCY_ALARM=101", MATCH_CALLBACK_FAILED, alarm},
      {"ADD VDISK v OS_UNIT_ID=32768", MATCH_CALLBACK_FAILED, os_id},
      {"SET SYSTEM s CONSOLE_LUN_ID=32768", MATCH_CALLBACK_FAILED, os_id},
      {"ADD VDISK " + kName33, MATCH_CALLBACK_FAILED, kNameTooLong},
      {"ADD SYSTEM " + kName33, MATCH_CALLBACK_FAILED, kNameTooLong},
      {"ADD DR_GROUP \\DataReplication\\" + kName33, MATCH_CALLBACK_FAILED, kNameTooLong},
      {"SET VDISK v NAME=\\Lab\\w", MATCH_CALLBACK_FAILED, directory},
      {"SET DR_GROUP d NAME=\\Lab\\e", MATCH_CALLBACK_FAILED, directory},
      {"ADD DR_GROUP d COMMENT=\"" + std::string(129, 'c') + "\"", MATCH_CALLBACK_FAILED,
       "\nError: Comment too long, limit 128 characters"},
      {"SET OPTIONS COMMAND_DELAY=301", MATCH_CALLBACK_FAILED, "\nError: COMMAND_DELAY must be 0 to 300"},
      {"SET OPTIONS DISPLAY_WIDTH=69", MATCH_CALLBACK_FAILED, "\nError: DISPLAY_WIDTH must be 70 to 500"},
      {"SET OPTIONS DISPLAY_WIDTH=501", MATCH_CALLBACK_FAILED, "\nError: DISPLAY_WIDTH must be 70 to 500"},
      {"SET OPTIONS DISPLAY_WIDTH=100 RETRIES=0", MATCH_CALLBACK_FAILED,
       "\nError: RETRIES must be 1 to 120 (total minutes to retry the command)"},
      {"SET OPTIONS RETRIES=121", MATCH_CALLBACK_FAILED,
       "\nError: RETRIES must be 1 to 120 (total minutes to retry the command)"},
  });
  // A DR group comment of 128 characters passes; its characters are checked as comments.
  expect_forms({{.line = "ADD DR_GROUP d COMMENT=\"" + std::string(128, 'c') + "\"",
                 .action = add_dr_group,
                 .properties = add_dr_group_request({{"drcomments", std::string(128, 'c')}}),
                 .texts = {{&A::object_name, "d"}}}});
  // The caret of the comment check stands one column further right than that of caret_under, so
  // the blanks are counted here. The '%' is at index 25 and the prompt has 18 characters, which
  // gives 18 + 25 + 1 = 44 blanks. The helper would give 43.
  const std::string bad_comment = "ADD DR_GROUP d COMMENT=\"a%b\"";
  expect_refusals({{bad_comment, MATCH_CALLBACK_FAILED,
                    std::string(std::strlen("NoSystemSelected> ") + bad_comment.find('%') + 1, ' ') +
                        "^\nError: Invalid character \"%\" in comments at or near here"}});
}

// A keyword that names something refuses an empty value, '=' at the end of the line or "", with the keyword
// in full, before any callback records anything; '?' after it still asks for help.
TEST(ValueRules, KeywordsThatNameSomethingNeedAName) {
  // Pairs each line with the keyword that the message must name. An abbreviation is reported in
  // full, so VD= gives VDISK, but a synonym keeps its own name: STORAGE is not turned into VDISK.
  // Nothing after '=', blanks only, "" and "( )" all count as empty. Options that stand before the
  // empty one do not change the result.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"ADD SNAPSHOT s VDISK=", "VDISK"},
      {"ADD SNAPSHOT s STORAGE=\"\"", "STORAGE"},
      {"ADD COPY c VD=", "VDISK"},
      {"ADD COPY c VDISK=v CONTAINER=", "CONTAINER"},
      {"ADD COPY c GROUP=", "GROUP"},
      {"ADD VDISK v SIZE=1 DISK_GROUP=\"\"", "DISK_GROUP"},
      {"ADD CONTAINER k DISK_GROUP=", "DISK_GROUP"},
      {"ADD LUN 9 HOST=", "HOST"},
      {"ADD LUN 9 HOST=h VDISK=( )", "VDISK"},
      {"ADD DR_GROUP d DESTINATION_SYSTEM=", "DESTINATION_SYSTEM"},
      {"ADD DR_GROUP d DESTINATION_DISK_GROUP=", "DESTINATION_DISK_GROUP"},
      {"ADD DR_GROUP d LOG_SOURCE_DISK_GROUP=", "LOG_SOURCE_DISK_GROUP"},
      {"ADD DR_GROUP d LOG_DESTINATION_DISK_GROUP=", "LOG_DESTINATION_DISK_GROUP"},
      {"ADD DR_GROUP d DESTINATION_VDISK_NAME=", "DESTINATION_VDISK_NAME"},
      {"ADD HOST h WORLD_WIDE_NAME=", "WORLD_WIDE_NAME"},
      {"SET DR_GROUP d ADD_VDISK=", "ADD_VDISK"},
      {"SET DR_GROUP d ADD_VDISK=v DESTINATION_DISK_GROUP=", "DESTINATION_DISK_GROUP"},
      {"SET DR_GROUP d ADD_VDISK=v DESTINATION_VDISK_NAME=\"\"", "DESTINATION_VDISK_NAME"},
      {"SET DR_GROUP d DELETE_VDISK=", "DELETE_VDISK"},
      {"SET DR_GROUP d DETACH_VDISK=\"\"", "DETACH_VDISK"},
      {"SET DR_GROUP d NAME=", "NAME"},
      {"SET HOST h ADD_WORLD_WIDE_NAME=", "ADD_WORLD_WIDE_NAME"},
      {"SET HOST h DELETE_WORLD_WIDE_NAME=  ", "DELETE_WORLD_WIDE_NAME"},
      {"SET HOST h NAME=", "NAME"},
      {"SET DISK_GROUP g ADD=", "ADD"},
      {"SET DISK_GROUP g ADD=\"\"", "ADD"},
      {"SET DISK_GROUP g DELETE=", "DELETE"},
      {"SET DISK_GROUP g NAME=", "NAME"},
      {"SET VDISK v NAME=", "NAME"},
      {"SET SYSTEM s NAME=", "NAME"},
      {"SET FOLDER f NAME=", "NAME"},
      {"SET CONTROLLER c NAME=\"\"", "NAME"},
  };
  std::vector<Refusal> refusals;
  for (const auto& [line, keyword] : lines)
    refusals.push_back({line, MATCH_CALLBACK_FAILED, "\nError: " + keyword + " requires a value"});
  expect_refusals(refusals);
  GrammarHarness harness;
  // DELETE_VDISK shows the order best, because its callback would leave a trace: it empties the
  // seeded request and adds an entry of its own.
  EXPECT_EQ(MATCH_CALLBACK_FAILED, harness.match("SET DR_GROUP d DELETE_VDISK="));
  // The member keyword's own callback, which empties the request, never ran.
  EXPECT_EQ(kSetDrGroupSeed, harness.pending());
  // The same slot for comparison: with '?' it shows help and with a name it matches, so only the
  // empty value is refused.
  EXPECT_EQ(MATCH_HELP_SHOWN, harness.match("ADD LUN 9 VDISK=?"));
  EXPECT_EQ(MATCH_OK, harness.match("ADD LUN 9 VDISK=v"));
}

// '<', '>' and '&' have a meaning in XML, so in a value they could end an element or start another
// one. They are refused and not escaped, which holds for a ready-made entity such as "&amp;" too.
// The second part of each pair is the first such character in the line, because the caret points
// to that one.
TEST(ValueRules, MarkupInUncheckedRequestValuesIsRefused) {
  const std::vector<std::pair<std::string, char>> lines = {
      {"ADD VDISK v WORLD_WIDE_LUN_NAME=6000<1", '<'},
      {"ADD SNAPSHOT s WORLD_WIDE_LUN_NAME=6000>1", '>'},
      {"ADD COPY c WORLD_WIDE_LUN_NAME=6000&1", '&'},
      {"SET VDISK v WORLD_WIDE_LUN_NAME=6000<1", '<'},
      {"ADD HOST h IP=10.0.0.1</StorageClientIP>", '<'},
      {"SET HOST h IP=10&1", '&'},
      {"ADD HOST h WORLD_WIDE_NAME=1000>", '>'},
      {"SET HOST h ADD_WORLD_WIDE_NAME=<x", '<'},
      {"SET HOST h DELETE_WORLD_WIDE_NAME=1000&amp;", '&'},
      {"FIND HOST ADAPTER_WWN=1000<", '<'},
      {"FIND VDISK LUNWWID=6005&", '&'},
      {"FIND SYSTEM SYSTEM_WWN=5000>", '>'},
      {"ADD DR_GROUP d DESTINATION_VDISK_NAME=r<v", '<'},
      {"SET DR_GROUP d ADD_VDISK=v DESTINATION_VDISK_NAME=r&v", '&'},
  };
  std::vector<Refusal> refusals;
  for (const auto& [line, offending] : lines) {
    // The caret line comes first, with no line break before it, since it belongs under the line
    // the user has just typed; the message follows on the next line.
    refusals.push_back({line, MATCH_CALLBACK_FAILED,
                        caret_under(line, offending) + "\nError: Invalid character \"" +
                            std::string(1, offending) + "\" in value at or near here"});
  }
  expect_refusals(refusals);
}

// ---- What a command may change ------------------------------------------------------------------------

/// The kinds in `kinds` by their display names, for a readable comparison.
std::string kind_names(const KindSet& kinds) {
  // Lists the members in the order of the enumeration, so two equal sets give the same text in
  // whatever order they were written. Each name is followed by a blank, and an empty set gives an
  // empty string.
  std::string names;
  for (size_t index = 0; index < kObjectKindCount; ++index) {
    const auto kind = static_cast<ObjectKind>(index);
    // Index 0 is the kind that stands for all of them; its name is written here and not asked from
    // kind_display_name.
    if (kinds.has(kind)) names += std::string(index == 0 ? "All" : kind_display_name(kind)) + " ";
  }
  return names;
}

// `elsewhere` is empty unless a case names it. It is compared for each line, so a command that
// wrongly records kinds for other systems fails as well.
struct ChangeCase {
  std::string line;
  KindSet changed;
  /// Those it may change on systems other than the selected one only.
  KindSet elsewhere = {};
};

// The kinds whose lists a command drops: those whose names or ids it may change, everywhere or (a DR
// group's copies on its destination) on the other systems. Settings, comments, adapters and reads change
// none.
TEST(ListChanges, EachCommandRecordsTheKindsWhoseNamesOrIdsItMayChange) {
  const KindSet vdisks = {K::Vdisks, K::Luns};
  // A folder is part of the path of what lies in it, so adding, renaming or deleting one touches
  // each kind that can be named by a path.
  const KindSet paths = {K::Folders, K::Hosts, K::Vdisks, K::Luns, K::DiskGroups, K::Disks, K::DrGroups};
  const KindSet disk_groups = {K::DiskGroups, K::Disks};
  const KindSet dr_groups = {K::DrGroups, K::Vdisks};
  const KindSet dr_copies = {K::Vdisks, K::Luns};
  // Lines of one command are listed with different settings, because the record depends on the
  // keyword and not on the command word: SET VDISK v NAME=w changes vdisks and LUNs, SET VDISK v
  // COMMENT="x" changes nothing. ADD_VDISK records the group here and the copies elsewhere,
  // whereas DELETE_VDISK records groups and vdisks here.
  const std::vector<ChangeCase> cases = {
      {"ADD SYSTEM s DEVICE_COUNT=8", {K::All}},
      {"ADD VDISK v SIZE=1", vdisks},
      {"ADD SNAPSHOT s VDISK=v", vdisks},
      {"ADD COPY c VDISK=v", vdisks},
      {"ADD CONTAINER c SIZE=1", vdisks},
      {"ADD DISK_GROUP g DEVICE_COUNT=8", disk_groups},
      {"ADD DR_GROUP d VDISK=v DESTINATION_SYSTEM=s", {K::DrGroups}, dr_copies},
      {"ADD FOLDER \\Hosts\\f", paths},
      {"ADD HOST h WORLD_WIDE_NAME=5000-1FE1-0015-0B10", {K::Hosts}},
      {"ADD LUN 1 VDISK=v HOST=h", {K::Luns}},
      {"DELETE SYSTEM s", {K::All}},
      {"DELETE VDISK v", vdisks},
      {"DELETE DISK_GROUP g", disk_groups},
      {"DELETE DR_GROUP d", dr_groups},
      {"DELETE FOLDER f", paths},
      {"DELETE HOST h", {K::Hosts, K::Luns}},
      {"DELETE LUN \\Hosts\\h\\1", {K::Luns}},
      {"SET VDISK v NAME=w", vdisks},
      {"SET VDISK v CHANGE_INTO_CONTAINER", vdisks},
      {"SET HOST h NAME=i", {K::Hosts, K::Luns}},
      {"SET FOLDER f NAME=g", paths},
      {"SET DISK_GROUP g NAME=h", disk_groups},
      {"SET DISK_GROUP g ADD=2", {K::Disks}},
      {"SET DISK_GROUP g DELETE=d", {K::Disks}},
      {"SET SYSTEM s NAME=t", {K::Systems}},
      {"SET DISK d NAME=e", {K::Disks}},
      {"SET CONTROLLER c NAME=d", {K::Controller}},
      {"SET CABINET c NAME=d", {K::Cabinet}},
      {"SET DR_GROUP d NAME=e", dr_groups},
      {"SET DR_GROUP d ADD_VDISK=v", {K::DrGroups}, dr_copies},
      {"SET DR_GROUP d DELETE_VDISK=v", dr_groups},
      {"SET DR_GROUP d DETACH_VDISK=v", dr_groups},
      {"SET DR_GROUP d FAILOVER", dr_groups},
      {"SET DR_GROUP d FAILOVER_SUSPEND", dr_groups},
      {"SELECT MANAGER 10.0.0.1", {K::All}},
      {"SELECT SYSTEM s", {K::All}},
      {"REDISCOVER", {K::Systems}},
      {"REFRESH", {K::All}},
      {"SET VDISK v COMMENT=\"x\"", {}},
      {"SET VDISK v SIZE=2", {}},
      {"SET HOST h ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0B11", {}},
      {"SET HOST h OPERATING_SYSTEM=LINUX", {}},
      {"SET DISK_GROUP g OCCUPANCY_ALARM=90", {}},
      {"SET DR_GROUP d ACCESSMODE=READONLY", {}},
      {"SET DR_GROUP d SUSPEND", {}},
      {"SET SYSTEM s COMMENT=\"x\"", {}},
      {"SET FOLDER f COMMENT=\"x\"", {}},
      {"SET OPTIONS NOCOMMAND_DELAY", {}},
      {"LS VDISK", {}},
      {"CAPTURE CONFIGURATION c.txt", {}},
      {"RESTART c", {}},
  };
  // The changed kinds are part of the command area, which match() renews, so the sets of one line
  // cannot add to those of the next.
  GrammarHarness harness;
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE("line: [" + c.line + "]");
    ASSERT_EQ(MATCH_OK, harness.match(c.line));
    // Compared as text, so that a failure shows the names of the kinds.
    EXPECT_EQ(kind_names(c.changed), kind_names(harness.session.command_area.changed_kinds));
    EXPECT_EQ(kind_names(c.elsewhere), kind_names(harness.session.command_area.changed_elsewhere));
  }
}

// ---- Syntax help --------------------------------------------------------------------------------------

std::string listing(const std::vector<std::string>& entries) {
  // One entry gets a heading of its own: listing({"XML"}) gives "\n  The only option is:\n
  // XML". Any other number, zero included, gets the plural heading; the bare heading expected for
  // "DEBUG ?" is that same text with no entries under it.
  std::string text = entries.size() == 1 ? "\n  The only option is:" : "\n  The options are:";
  for (const std::string& entry : entries)
    text += "\n    " + entry;
  return text;
}

// Entries are expected in the order of the tables, with a slot's help text behind the keywords
// beside it. Synonyms such as CELL, GROUP and STORAGE match but are not listed. After DEBUG each
// keyword is hidden and just the heading is left. A missing '=' and a value to type are shown on
// the heading's own line, so these cases are written out and do not use listing().
TEST(GrammarHelp, ListingsLeaveOutHiddenKeywords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"?",
       listing({"ADD", "CAPTURE", "DELETE", "EMVERSION", "EXERCISE_DISK", "EXIT", "FILE", "FIND", "HELP",
                "LOCATE", "LS", "PAUSE", "REDISCOVER", "REFRESH", "RESTART", "SELECT", "SET", "SHUTDOWN"})},
      {"ADD VDISK Vomrisk ?",
       listing({"COMMENT", "DISK_GROUP", "MIRRORCACHE", "WRITECACHE", "OS_UNIT_ID", "PREFERRED_PATH",
                "NOPREFERRED_PATH", "READ_CACHE", "NOREAD_CACHE", "REDUNDANCY", "SIZE", "WAIT_FOR_COMPLETION",
                "NOWAIT_FOR_COMPLETION", "WORLD_WIDE_LUN_NAME", "WRITE_PROTECT", "NOWRITE_PROTECT"})},
      {"ADD ?", listing({"CONTAINER", "COPY", "DISK_GROUP", "DR_GROUP", "FOLDER", "HOST", "LUN", "SNAPSHOT",
                         "SYSTEM", "VDISK"})},
      {"LS ?", listing({"CABINET", "CONTAINER", "CONTROLLER", "DISK", "DISK_GROUP", "DISKSHELF", "DR_GROUP",
                        "FOLDER", "HOST", "LUN", "MANAGER", "OPTIONS", "SNAPSHOT", "SYSTEM", "TIME", "VDISK",
                        "WORLD_WIDE_NAME"})},
      {"SHOW ?", listing({"DISK", "DISK_GROUP", "DR_GROUP", "FOLDER", "HOST", "LUN", "MANAGER", "MONITOR",
                          "OPTIONS", "POWER", "SYSTEM", "VDISK", "WORLD_WIDE_NAME"})},
      {"DEBUG ?", "\n  The options are:"},
      {"FILE ?", listing({"Script filename containing Tolvix commands"})},
      {"LS VDISK ?", listing({"FULL", "NOFULL", "Name of object to show"})},
      {"LS VDISK FULL ?", listing({"XML"})},
      {"SET DR_GROUP d ?",
       listing({"ACCESSMODE", "ADD_VDISK", "COMMENT", "DELETE_VDISK", "DETACH_VDISK", "FAILOVER_RESUME",
                "FAILOVER_SUSPEND", "FAILSAFE", "FORCEFULLCOPY", "LINK_DOWN_AUTOSUSPEND", "MAX_LOG_SIZE",
                "NOFAILSAFE", "NAME", "SUSPEND", "NOSUSPEND", "WRITEMODE"})},
      {"ADD VDISK Vomrisk REDUNDANCY ?", "\n  The only option is: = [get help at a lower level]"},
      {"ADD VDISK Vomrisk SIZE=?", "\n  The only option is: (decimal value)"},
      {"ADD HOST h OPERATING_SYSTEM=?", listing({"CUSTOM", "VELTOS", "IBMAIX", "LINUX", "MIRADOR", "SOLARIS",
                                                 "KASTRA", "UNKNOWN", "VMWARE", "WINDOWS"})},
      {"EXIT ?", "\n  This command has no additional keywords or parameters"},
      {"SET OPTIONS ON_ERROR=?", listing({"CONTINUE", "EXIT_ON_ERROR", "HALT_ON_ERROR"})},
  };
  GrammarHarness harness;
  for (const auto& [line, printed] : cases) {
    SCOPED_TRACE("line: [" + line + "]");
    EXPECT_EQ(MATCH_HELP_SHOWN, harness.match(line));
    EXPECT_EQ(printed, harness.output.take());
  }
}

// The help text contains a worked example of this very question. The test compares it with what
// the grammar prints today, so a change to the redundancy choices or to the format of listings has
// to be made in the help text too.
TEST(GrammarHelp, RedundancyChoicesMatchTheHelpTextExample) {
  GrammarHarness harness;
  ASSERT_EQ(MATCH_OK, harness.match("HELP"));
  // match() only chooses the action, so the help text has to be printed by calling it here. It is
  // taken from the output before the next match, which would empty it.
  ASSERT_EQ(0, help_command(harness.ctx));
  const std::string help_text = harness.output.take();
  const std::string example = "Tarnel> ADD VDISK Dolbrin REDUNDANCY=?\n";
  const size_t at = help_text.find(example);
  // An ASSERT, because without the example `at` is npos; adding the length to that would wrap
  // round to a small number and compare some other piece of the text.
  ASSERT_NE(std::string::npos, at);

  ASSERT_EQ(MATCH_HELP_SHOWN, harness.match("ADD VDISK Dolbrin REDUNDANCY=?"));
  // substr() without a length takes everything up to the end, so the example has to be the last
  // thing in the help text. The matcher prints no line break at the end while the help text has
  // one, hence the added "\n".
  EXPECT_EQ(help_text.substr(at + example.size()), harness.output.take() + "\n");
}

// ---- Structure of the tables --------------------------------------------------------------------------

/// Every table reachable from the root, each once.
std::vector<const GrammarNode*> reachable_tables() {
  // Walks the tables with a list of those still to visit instead of recursion. Options lead back
  // to their own table so that they can be repeated, so the tables form cycles, and `seen` is what
  // makes the walk end.
  std::vector<const GrammarNode*> tables;
  std::set<const GrammarNode*> seen;
  std::vector<const GrammarNode*> pending = {command_grammar_root()};
  constexpr size_t kMaxTableSize = 64;
  while (!pending.empty()) {
    const GrammarNode* table = pending.back();
    pending.pop_back();
    // A table can be queued several times before it is first visited; insert() reports whether it
    // is new, and a known one is dropped here.
    if (!seen.insert(table).second) continue;
    tables.push_back(table);
    // The size limit keeps the walk from running on through memory when a table lacks its
    // NODE_LAST mark; EveryTableIsWellFormed reports such a table.
    for (size_t i = 0; i < kMaxTableSize; ++i) {
      if (table[i].children != nullptr) pending.push_back(table[i].children);
      // Checked after the children were queued, since the marked node is itself part of the table
      // and may lead to another one.
      if (table[i].node_flags & NODE_LAST) break;
    }
  }
  return tables;
}

// The cast to unsigned char is needed because toupper() is undefined for a negative char, which a
// letter outside ASCII can be.
std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

TEST(GrammarTables, EveryTableIsWellFormed) {
  constexpr size_t kMaxTableSize = 64;
  const std::vector<const GrammarNode*> tables = reachable_tables();
  for (const GrammarNode* table : tables) {
    // Read before the check for a missing text, so a null pointer has to be caught here: building
    // a string from one is undefined.
    const std::string first = table[0].text ? table[0].text : "(none)";
    SCOPED_TRACE("table starting with " + first);
    std::set<std::string> keywords;
    bool ended = false;
    for (size_t i = 0; i < kMaxTableSize && !ended; ++i) {
      const GrammarNode& node = table[i];
      // The mark ends the loop after this node and not before it, so the last node is checked like
      // the others. `ended` is also used to test that a value slot comes last.
      ended = node.node_flags & NODE_LAST;
      // An ASSERT, since the lines below read the text; a null pointer would crash the run instead
      // of failing the test.
      ASSERT_NE(nullptr, node.text);
      EXPECT_NE('\0', node.text[0]);
      // A node with neither callback nor children would be matched and then have no effect at all.
      EXPECT_TRUE(node.callback != nullptr || node.children != nullptr) << node.text;
      if (node.node_flags & NODE_VALUE) {
        // Nodes after a value slot could never be matched.
        EXPECT_TRUE(ended) << node.text;
        // The text of a value slot is help for the reader, such as "Name of Vdisk", and not a
        // keyword, so the rules on upper case and duplicates do not apply to it.
        continue;
      }
      // Typed words match in any case, but completion and help print the text of the table, so the
      // tables have to be in upper case throughout.
      EXPECT_EQ(upper(node.text), node.text);
      EXPECT_TRUE(keywords.insert(node.text).second) << "duplicate " << node.text;
      // After '=' something must be scanned: a value of the node or a table to choose from.
      if (node.node_flags & NODE_EQUALS) {
        EXPECT_TRUE((node.node_flags & (NODE_DECIMAL | NODE_QUOTED)) || node.children != nullptr)
            << node.text;
      }
    }
    // Fails when the loop ran into the size limit, that is when no node among the first 64 was
    // marked as the last.
    EXPECT_TRUE(ended) << "no NODE_LAST within " << kMaxTableSize << " nodes";
  }
}

// An echo hides the value after any word of at least "PAS" and '=', wherever the matcher stops: that word
// can only be PASSWORD.
TEST(GrammarTables, NoKeywordButPasswordStartsWithPas) {
  std::set<std::string> starting_with_pas;
  for (const GrammarNode* table : reachable_tables()) {
    for (const GrammarNode* node = table;; ++node) {
      // Value slots are left out because their text is help and not something that is typed:
      // "Password for SAN access" would otherwise be found as a keyword that starts with PAS.
      if (!(node->node_flags & NODE_VALUE) && upper(node->text).starts_with("PAS"))
        starting_with_pas.insert(node->text);
      // This walk has no size limit and relies on the end mark alone, after the last node has been
      // looked at.
      if (node->node_flags & NODE_LAST) break;
    }
  }
  // Compares the whole set, so the test fails as well when PASSWORD itself is renamed or dropped
  // and the echo would no longer hide anything.
  EXPECT_EQ(std::set<std::string>{"PASSWORD"}, starting_with_pas);
}

// Finds DEBUG at the root and follows its tables down. A keyword added there without both flags
// would show up in help and completion, or could be reached by an abbreviation.
TEST(GrammarTables, DebugKeywordsAreHiddenAndExact) {
  const GrammarNode* root = command_grammar_root();
  const GrammarNode* debug = nullptr;
  for (const GrammarNode* node = root;; ++node) {
    if (std::string_view(node->text) == "DEBUG") debug = node;
    if (node->node_flags & NODE_LAST) break;
  }
  // Stops here when DEBUG is not at the root, because the next lines read the node.
  ASSERT_NE(nullptr, debug);
  EXPECT_EQ(NODE_HIDDEN | NODE_EXACT, debug->node_flags & (NODE_HIDDEN | NODE_EXACT));
  std::vector<const GrammarNode*> pending = {debug->children};
  std::set<const GrammarNode*> seen;
  while (!pending.empty()) {
    const GrammarNode* table = pending.back();
    pending.pop_back();
    // DEBUG keywords can be repeated, so their tables lead back to themselves; without this test
    // the walk would not end.
    if (!seen.insert(table).second) continue;
    for (const GrammarNode* node = table;; ++node) {
      SCOPED_TRACE(node->text);
      // Value slots are included here, unlike in the keyword checks above: a hidden slot is what
      // keeps its help text out of completion.
      EXPECT_EQ(NODE_HIDDEN | NODE_EXACT, node->node_flags & (NODE_HIDDEN | NODE_EXACT));
      if (node->children != nullptr) pending.push_back(node->children);
      if (node->node_flags & NODE_LAST) break;
    }
  }
}

}  // namespace

}  // namespace tolvix
