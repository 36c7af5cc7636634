// The object emitters over token lists read from small server answers: the lines each writes, the
// translation tables, required and optional properties, the default-group candidate, and the DR group
// with the reads of its members and their remote disks.

#include "capture/emitters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "session/command_values.h"
#include "session/fatal_exit.h"
#include "session/session.h"
#include "shell/capture_test_support.h"
#include "shell/command_grammar.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace {

using capture_test::bridge_answer;
using capture_test::bridge_object;
using capture_test::CapturedStream;
using capture_test::Fields;
using capture_test::presentations;
using capture_test::soap_answer;
using capture_test::vdisk_properties_request;

// The id of the selected system. Reads of DR group members are expected to carry it, while reads
// of their remote disks carry "sys-porto", so the request lists below show which system each read
// went to. The DR tests also compare the session's id with it afterwards to prove that reading a
// remote disk left the selection alone.
const std::string kSystemId = "sys-lisbon";
// A disk group is known by its full path, folder included. This path decides which group stands
// for the one ADD SYSTEM creates: a group of this name wins at any size, and only when none has it
// does the disk count decide.
const std::string kDefaultGroup = "\\Disk Groups\\Default Disk Group";

/// What the emitters wrote: the step's creations, then the lines they held back for the later parts of the
/// step.
std::string written_by(CaptureLineWriter& writer, CapturedStream& lines) {
  // The held lines have to be written before the text is read. Otherwise the result would lack the
  // SET and LUN lines that wait for the later parts of a step. A failed write is recorded as a
  // test failure, but the text so far is still returned, so the comparison that follows shows what
  // is absent.
  EXPECT_TRUE(writer.write_held());
  return lines.text();
}

/// A session with manager, credentials and system Lisbon selected; emitters write to `lines_`, messages
/// go to `messages_`, and the server answers from `replies_`.
class EmitterTest : public ::testing::Test {
 protected:
  // The body runs once all members exist, so it can wire them together although they are declared
  // further down. The session is filled first and the two halves of `source_.lists` last, because
  // `source_` was built from an empty access and empty display options before the session held any
  // values.
  EmitterTest() {
    session_.program.output_stream = messages_.get();
    session_.program.standard_output = messages_.get();
    // With no retry time and a sleep that does nothing, a failing request comes back at once.
    // MemberReadThatFailsFailsTheGroup relies on this when it expects exactly one request in
    // `sent_`.
    session_.program.retries_minutes = 0;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.client = &client_.link;
    // The scripted server. Every request is recorded first, even one that finds no reply, so
    // `sent_` counts failed reads too. Replies go out strictly in queue order whatever was asked,
    // so a test must queue them in the order the emitter reads. An empty queue gives 105, which
    // the emitters report as a failed socket connection.
    client_.send = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      if (replies_.empty()) return 105;
      // The reply is copied out before the pop, since `front()` refers to the element that
      // `pop_front()` destroys.
      answer = replies_.front();
      replies_.pop_front();
      return 0;
    };
    session_.manager_address = capture_test::kManager;
    session_.user_name = "admin";
    session_.password = "s3cret";
    session_.system_name = "Lisbon";
    session_.system_id = kSystemId;
    session_.command_area.request.on_overflow = session_fatal_exit(session_);
    ctx_.session = &session_;
    // These two replace the empty values from the member initialiser. They come after the manager,
    // credentials and system are set, so that they are made from the finished session.
    source_.lists.server = server_access(session_);
    source_.lists.display = display_options(session_);
  }

  /// The capture's source as the capture command makes it: the session's lists, messages on `messages`.
  CaptureSource source_for(std::FILE* messages) {
    // Tests that loop over cases take a new source, writer and state for each case, so that lines,
    // notes and remembered names of one case cannot reach the next. The message stream is a
    // parameter because some cases compare the messages of their own run and therefore bring their
    // own stream.
    return CaptureSource{
        ListAccess{server_access(session_), session_.object_cache, display_options(session_)}, messages,
        std::string()};
  }

  /// The tokens of a version 4.00 answer with one object of these fields.
  const AnswerToken& bridge(const Fields& fields) {
    // Each tree is allocated on its own and owned by `roots_`, so the returned reference stays
    // valid until the fixture ends, even when later calls make the vector grow. Tests depend on
    // that when they keep one disk's tokens and build another's. A failed conversion is recorded,
    // and the tree is returned as it stands.
    roots_.push_back(std::make_unique<AnswerToken>());
    EXPECT_EQ(0, convert_bridge_answer(bridge_answer({bridge_object(fields)}), *roots_.back()));
    return *roots_.back();
  }
  /// The tokens of an object-interface answer with these objects.
  const AnswerToken& soap(const std::vector<Fields>& objects) {
    // Ownership is the same as in `bridge`. One answer may hold several objects, which the
    // controller tests need: they pass both controllers in one answer and choose between them by
    // index.
    roots_.push_back(std::make_unique<AnswerToken>());
    std::string message;
    EXPECT_EQ(0, parse_soap_answer(soap_answer(objects), ctx_.area().list_label, *roots_.back(), message));
    return *roots_.back();
  }

  // Declared before `session_`, which keeps a pointer to `client_.link`. Members are destroyed in
  // reverse order, so the client outlives the session that points at it.
  test_support::ScriptedClient client_;

  // Flushes the held lines as a side effect, so a test calls it at the point where the step is
  // meant to end. An emitter called afterwards starts collecting anew.
  std::string written() { return written_by(writer_, lines_); }

  SessionState session_;
  CommandContext ctx_;
  CapturedStream lines_;
  CapturedStream messages_;
  // Members are initialised in declaration order, so both streams have to stand above the writer
  // that takes their handles. For the same reason `source_`, `writer_` and `prover_` stand above
  // `state_`, which is built from all three.
  CaptureLineWriter writer_{lines_.get(), messages_.get()};
  LineProver prover_{command_grammar_root()};
  // A first value only: the session is still empty at this point, so the server access and display
  // options are filled in at the end of the constructor.
  CaptureSource source_{ListAccess{ServerAccess{}, session_.object_cache, DisplayOptions{}}, messages_.get(),
                        std::string()};
  EmitterState state_{source_, writer_, prover_};
  // Keeps every token tree made by `bridge` and `soap` alive for the length of the test.
  std::vector<std::unique_ptr<AnswerToken>> roots_;
  // Answers still to be given, first one next. Tests with a loop assign the whole queue for each
  // case, which also drops replies that the case before did not use.
  std::deque<std::string> replies_;
  // The requests in the order they were sent, including those that got no reply.
  std::vector<std::string> sent_;
};

// ---- token lookup and translation ---------------------------------------------------------------------

TEST(FindTokenNth, DocumentOrderIsTheNextChainBeforeTheChildIgnoringCase) {
  // root -> a(1) -> b ; root.child = element -> A(2) ; a.child = nested -> a(3)
  AnswerToken root;
  // The root has no name, and neither do the two tokens that begin a child chain. The named tokens
  // hang on their `next`, so a search has to walk through unnamed tokens to reach the matches.
  root.next = std::make_unique<AnswerToken>();
  AnswerToken& first = *root.next;
  first.name = "a";
  first.value = "1";
  first.next = std::make_unique<AnswerToken>();
  first.next->name = "b";
  first.next->value = "x";
  first.child = std::make_unique<AnswerToken>();
  first.child->next = std::make_unique<AnswerToken>();
  first.child->next->name = "A";
  first.child->next->value = "3";
  root.child = std::make_unique<AnswerToken>();
  root.child->next = std::make_unique<AnswerToken>();
  root.child->next->name = "A";
  root.child->next->value = "2";

  // The walk goes from the root along `next` to a(1) and b, then into the child of a(1), where it
  // meets a(3), and only then into the root's own child with A(2). So the matches come as "1",
  // "3", "2", not in the order of their values. The count starts at 1; a fourth match, an unknown
  // name and a null root all give null.
  ASSERT_NE(nullptr, find_token_nth(&root, "a", 1));
  EXPECT_EQ("1", *find_token_nth(&root, "a", 1));
  EXPECT_EQ("3", *find_token_nth(&root, "a", 2));
  EXPECT_EQ("2", *find_token_nth(&root, "A", 3));
  EXPECT_EQ(nullptr, find_token_nth(&root, "a", 4));
  EXPECT_EQ(nullptr, find_token_nth(&root, "c", 1));
  EXPECT_EQ(nullptr, find_token_nth(nullptr, "a", 1));
}

// A token that is absent and one that is present but empty both count as missing, each with its
// own message. `optional_token` treats the empty one the same way but reports nothing, which is
// why the expected text holds two messages for three failed lookups. The last lookup finds the
// object's name under "name" although the answer calls the field "objectname".
TEST_F(EmitterTest, RequiredTokenMissingOrEmptyFailsWithItsMessage) {
  const AnswerToken& object = bridge({{"objectname", "x"}, {"comments", ""}});

  EXPECT_EQ(nullptr, required_token(messages_.get(), object, "totaldisks"));
  EXPECT_EQ(nullptr, required_token(messages_.get(), object, "comments"));
  EXPECT_EQ(nullptr, optional_token(object, "comments"));
  ASSERT_NE(nullptr, required_token(messages_.get(), object, "name"));
  EXPECT_EQ(
      "\nError: Required token \"totaldisks\" not found\nError: Required token \"comments\" zero-length "
      "string",
      messages_.text());
}

// Several server values can share a keyword: "none", "disable", "n/a" and "unknown" all become
// ACCESSMODE's DISABLE. The meaning of "unknown" depends on the table. It turns the read cache on
// but leaves write protection, failsafe, suspension and link-down autosuspend off, so the tables
// cannot share one fallback.
TEST_F(EmitterTest, TranslationTablesMapWholeValuesInAnyLetterCase) {
  struct Case {
    TranslationTable table;
    std::string value;
    std::string keyword;
  };
  const Case cases[] = {
      {kWriteCacheTable, "writeback", "WRITEBACK"},
      {kWriteCacheTable, "WriteBack", "WRITEBACK"},
      {kWriteCacheTable, "writethrough", "WRITETHROUGH"},
      {kMirrorCacheTable, "mirrored", "MIRRORED"},
      {kMirrorCacheTable, "notmirrored", "NOTMIRRORED"},
      {kReadCacheTable, "enable", "READ_CACHE"},
      {kReadCacheTable, "disable", "NOREAD_CACHE"},
      {kReadCacheTable, "unknown", "READ_CACHE"},
      {kWriteProtectTable, "disable", "NOWRITE_PROTECT"},
      {kWriteProtectTable, "enable", "WRITE_PROTECT"},
      {kWriteProtectTable, "unknown", "NOWRITE_PROTECT"},
      {kPreferredPathTable, "a_failover", "PATH_A_FAILOVER"},
      {kPreferredPathTable, "a_failover_failback", "PATH_A_BOTH"},
      {kPreferredPathTable, "b_failover", "PATH_B_FAILOVER"},
      {kPreferredPathTable, "B_Failover_Failback", "PATH_B_BOTH"},
      {kAccessModeTable, "none", "DISABLE"},
      {kAccessModeTable, "readonly", "READONLY"},
      {kAccessModeTable, "presentonly", "PRESENTONLY"},
      {kAccessModeTable, "disable", "DISABLE"},
      {kAccessModeTable, "n/a", "DISABLE"},
      {kAccessModeTable, "unknown", "DISABLE"},
      {kSuspendStateTable, "suspend", "SUSPEND"},
      {kSuspendStateTable, "resume", "NOSUSPEND"},
      {kSuspendStateTable, "n/a", "NOSUSPEND"},
      {kSuspendStateTable, "unknown", "NOSUSPEND"},
      {kFailsafeTable, "enable", "FAILSAFE"},
      {kFailsafeTable, "disable", "NOFAILSAFE"},
      {kFailsafeTable, "unknown", "NOFAILSAFE"},
      {kLinkDownAutosuspendTable, "enable", "ENABLE"},
      {kLinkDownAutosuspendTable, "disable", "DISABLE"},
      {kLinkDownAutosuspendTable, "unknown", "DISABLE"},
  };
  for (const Case& c : cases) {
    // The result is a pointer so that null can say "no such value". It is checked before it is
    // read, and the loop stops there, because the next line would dereference it.
    const std::string_view* keyword = translate(messages_.get(), c.table, c.value);
    ASSERT_NE(nullptr, keyword) << c.value;
    EXPECT_EQ(c.keyword, *keyword) << c.value;
  }
  // A successful translation writes nothing, so after all the cases the stream must still be
  // empty.
  EXPECT_EQ("", messages_.text());
}

// Matching takes the whole value: "enabled" does not match "enable", and "write" does not match
// "writeback" or "writethrough". The message quotes the value as it came and lists the server's
// words, not the command keywords, in table order. Messages start with a line break and end
// without one, so two in a row join as shown.
TEST_F(EmitterTest, UntranslatableValueListsTheServerValuesOfTheTable) {
  EXPECT_EQ(nullptr, translate(messages_.get(), kReadCacheTable, "enabled"));
  EXPECT_EQ(nullptr, translate(messages_.get(), kWriteCacheTable, "write"));

  EXPECT_EQ(
      "\nError: Cannot translate token \"enabled\".  Choices are the following:\nenable\ndisable\nunknown"
      "\nError: Cannot translate token \"write\".  Choices are the following:\nwriteback\nwritethrough",
      messages_.text());
}

// ---- disk groups, the system and the default group -----------------------------------------------------

Fields disk_group(const std::string& name, const std::string& disks, const std::string& spare,
                  const std::string& type, const std::string& occupancy, const std::string& comment = "") {
  // The id is made from the disk count, so two groups of equal size get the same id, such as
  // "dg-20" for both Main and Solid below. Only their names tell them apart.
  Fields fields = {{"objectid", "dg-" + disks},
                   {"objectname", name},
                   {"totaldisks", disks},
                   {"requestedsparepolicy", spare}};
  // An empty type leaves the field out altogether, while an empty comment or spare policy is sent
  // as an empty field. This lets the tests cover both an absent token and a zero-length one.
  if (!type.empty()) fields.push_back({"diskdrivetype", type});
  fields.push_back({"occupancyalarmlevel", occupancy});
  fields.push_back({"comments", comment});
  return fields;
}

// Works on its own copy, so the fields passed in stay as they were and calls can be nested. Every
// field of that name is changed; a name that does not occur changes nothing and gives no sign of
// it. The name "" reaches the field that holds nested markup, such as a disk's presentations.
Fields with(Fields fields, const std::string& name, const std::string& value) {
  for (auto& field : fields) {
    if (field.first == name) field.second = value;
  }
  return fields;
}

// System answers use the object interface's field names, which differ from the lower-case ones of
// the disk groups. The total of 40 disks is there to be ignored: DEVICE_COUNT in the tests below
// comes from the candidate group, for example 8 or 20.
Fields lisbon(const std::string& console_lun_id = "", const std::string& comments = "") {
  return {{"Name", "Lisbon"},
          {"ID", kSystemId},
          {"Console_LUN_ID", console_lun_id},
          {"Comments", comments},
          {"Total_disks", "40"}};
}

// Fast has 16 disks and is read first, yet the group with the default name gives ADD SYSTEM its
// count of 8. Both groups are remembered when read and written only after the system, since ADD
// DISK_GROUP needs the selected system. The default group then needs only its alarm level, because
// ADD SYSTEM has already made it.
TEST_F(EmitterTest, DefaultGroupIsTheCandidateEvenWhenALargerGroupComesFirst) {
  ASSERT_EQ(0, emit_disk_group(state_, bridge(disk_group("\\Disk Groups\\Fast", "16", "double", "online",
                                                         "90 %", "Fast disks: 15k"))));
  ASSERT_EQ(0, emit_disk_group(state_, bridge(disk_group(kDefaultGroup, "8", "single", "online", "95"))));
  ASSERT_EQ(0, emit_system(state_, soap({lisbon("5", "lab array, rack 4")})));
  ASSERT_EQ(0, emit_default_group_lines(state_));

  // Values are reduced to what a command can carry: "90 %" becomes 90, the comma leaves the
  // system's comment, and the colon leaves "Fast disks: 15k".
  EXPECT_EQ(
      "ADD SYSTEM \"Lisbon\" DEVICE_COUNT=8 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE CONSOLE_LUN_ID=5 "
      "COMMENT=\"lab array rack 4\"\n"
      "SELECT SYSTEM \"Lisbon\"\n"
      "ADD DISK_GROUP \"\\Disk Groups\\Fast\" DEVICE_COUNT=16 SPARE_POLICY=DOUBLE DISKGROUP_DISKTYPE=ONLINE "
      "OCCUPANCY_ALARM=90 COMMENT=\"Fast disks 15k\"\n"
      "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" OCCUPANCY_ALARM=95\n",
      written());
  // The list of remembered groups is emptied once its lines are out, so a group cannot be written
  // twice from the same state.
  EXPECT_TRUE(state_.written);
  EXPECT_TRUE(state_.remembered_groups.empty());
  EXPECT_EQ("", messages_.text());
}

// No group has the default name, so the largest is taken as the renamed default. Bulk with 12
// disks is replaced by Main with 20, and Solid, also with 20, does not replace Main. Main has no
// drive type in its answer, and ADD SYSTEM then says ONLINE.
TEST_F(EmitterTest, RenamedDefaultGroupIsTheLargestGroupAndGetsItsNameBack) {
  ASSERT_EQ(0, emit_disk_group(state_,
                               bridge(disk_group("\\Disk Groups\\Bulk", "12", "none", "nearonline", "80"))));
  ASSERT_EQ(0, emit_disk_group(
                   state_, bridge(disk_group("\\Disk Groups\\Main", "20", "single", "", "95", "Main pool"))));
  // As large as the candidate: the first of equal groups stays.
  ASSERT_EQ(0,
            emit_disk_group(state_, bridge(disk_group("\\Disk Groups\\Solid", "20", "double", "ssd", "70"))));
  ASSERT_EQ(0, emit_system(state_, soap({lisbon()})));
  ASSERT_EQ(0, emit_default_group_lines(state_));

  // The replayed system starts with a group of the default name, so the NAME line has to come
  // before the other settings, which already address the group as Main. NAME takes the bare name,
  // without the folder. Solid keeps its ADD line although "ssd" cannot be carried: only that one
  // setting is dropped, with a note ahead of the line. Solid also stands before Bulk, though it
  // was read after it.
  EXPECT_EQ(
      "ADD SYSTEM \"Lisbon\" DEVICE_COUNT=20 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE\n"
      "SELECT SYSTEM \"Lisbon\"\n"
      "! disk group \"\\Disk Groups\\Solid\": DISKGROUP_DISKTYPE not captured: the command language cannot "
      "carry "
      "its value \"ssd\"\n"
      "ADD DISK_GROUP \"\\Disk Groups\\Solid\" DEVICE_COUNT=20 SPARE_POLICY=DOUBLE OCCUPANCY_ALARM=70\n"
      "ADD DISK_GROUP \"\\Disk Groups\\Bulk\" DEVICE_COUNT=12 SPARE_POLICY=NONE "
      "DISKGROUP_DISKTYPE=NEARONLINE "
      "OCCUPANCY_ALARM=80\n"
      "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" NAME=\"Main\"\n"
      "SET DISK_GROUP \"\\Disk Groups\\Main\" OCCUPANCY_ALARM=95\n"
      "SET DISK_GROUP \"\\Disk Groups\\Main\" COMMENT=\"Main pool\"\n",
      written());
}

// The candidate's disk type goes straight into ADD SYSTEM, as its group gets no ADD DISK_GROUP
// line where the type could stand. The alarm level of 85 does not show up here, since it is
// `emit_default_group_lines` that writes it and this test stops before that call.
TEST_F(EmitterTest, NearonlineCandidateCarriesItsDiskTypeIntoAddSystem) {
  ASSERT_EQ(0, emit_disk_group(
                   state_, bridge(disk_group("\\Disk Groups\\Archive", "24", "double", "nearonline", "85"))));
  ASSERT_EQ(0, emit_system(state_, soap({lisbon()})));

  EXPECT_EQ(
      "ADD SYSTEM \"Lisbon\" DEVICE_COUNT=24 SPARE_POLICY=DOUBLE DISKGROUP_DISKTYPE=NEARONLINE\n"
      "SELECT SYSTEM \"Lisbon\"\n",
      written());
}

// Without a candidate, ADD SYSTEM carries no count, spare policy or disk type, and
// `emit_default_group_lines` succeeds without writing a line. The comment "?" has no character
// left that can be typed, so the COMMENT setting is dropped instead of being written empty.
TEST_F(EmitterTest, SystemWithoutDiskGroupsLeavesTheInitialGroupToTheServer) {
  ASSERT_EQ(0, emit_system(state_, soap({lisbon("", "?")})));
  ASSERT_EQ(0, emit_default_group_lines(state_));

  EXPECT_EQ("ADD SYSTEM \"Lisbon\"\nSELECT SYSTEM \"Lisbon\"\n", written());
  EXPECT_EQ("Lisbon", state_.current_object_name);
}

// The count is needed to compare groups by size, so a value without digits fails the group with 1
// instead of counting as zero. Compare the alarm level "90 %" above, where the leading digits are
// enough.
TEST_F(EmitterTest, DiskCountWithoutDigitsFailsTheGroup) {
  EXPECT_EQ(1, emit_disk_group(state_, bridge(disk_group("\\Disk Groups\\Odd", "many", "none", "", "90"))));

  EXPECT_EQ("\nError: Cannot convert many to a number", messages_.text());
}

// The empty spare policy is sent as a field, so the message speaks of a zero-length string, not of
// a token that was not found. The group fails before it is remembered, so no half-read group can
// become the candidate later.
TEST_F(EmitterTest, DiskGroupWithoutSparePolicyFails) {
  Fields fields = disk_group("\\Disk Groups\\Odd", "8", "", "", "90");

  EXPECT_EQ(1, emit_disk_group(state_, bridge(fields)));
  EXPECT_EQ("\nError: Required token \"requestedsparepolicy\" zero-length string", messages_.text());
  EXPECT_TRUE(state_.remembered_groups.empty());
}

// ---- folders and hosts ---------------------------------------------------------------------------------

// ---- names the command language cannot type -------------------------------------------------------------

TEST_F(EmitterTest, SystemIsRenamedWithANoteOrFailsTheStepWhenItsNameCannotBeWritten) {
  // Dropping the colon leaves a usable name, so the system is written as "Lisbon" and the step
  // goes on. The note appears twice: in the file as a "! " line ahead of the command, and in
  // `notes()` as the bare sentence.
  Fields renamed = with(lisbon(), "Name", "Lis:bon");
  ASSERT_EQ(0, emit_system(state_, soap({renamed})));
  EXPECT_EQ(
      "! system \"Lis:bon\" written as \"Lisbon\": the command language cannot type its name\n"
      "ADD SYSTEM \"Lisbon\"\nSELECT SYSTEM \"Lisbon\"\n",
      written());
  EXPECT_EQ(std::vector<std::string>{"system \"Lis:bon\" written as \"Lisbon\": the command language cannot "
                                     "type its name"},
            writer_.notes());

  // The limit is 32 characters, so 33 is the shortest name that is too long, and "%%" has nothing
  // left once its characters are dropped. Either way the step fails, since every later line needs
  // the system. An ordinary disk group with such a name is only left out.
  const std::string too_long(33, 's');
  const std::pair<std::string, std::string> failures[] = {
      {"%%",
       "\nError: Cannot capture system \"%%\": its name is empty without the characters the command "
       "language cannot type"},
      {too_long,
       "\nError: Cannot capture system \"" + too_long + "\": its name is longer than 32 characters"},
  };
  // Each failure gets its own streams, and the session's output is pointed at them, so that the
  // message compared is exactly the one of this case. No line may have been written by then, not
  // even a note.
  for (const auto& [name, message] : failures) {
    CapturedStream lines;
    CapturedStream messages;
    session_.program.output_stream = messages.get();
    CaptureLineWriter writer(lines.get(), messages.get());
    CaptureSource source = source_for(messages.get());
    EmitterState state(source, writer, prover_);
    EXPECT_EQ(1, emit_system(state, soap({with(lisbon(), "Name", name)}))) << name;
    EXPECT_EQ("", written_by(writer, lines)) << name;
    EXPECT_EQ(message, messages.text()) << name;
  }
}

// Ma:in with 20 disks is the candidate and is written as Main. The other group's 33-letter name is
// one over the limit, so that group is left out with a note. The comment of 130 characters is cut
// to 128. Notes name objects as the server does, with the colon, while the commands use the
// cleaned name.
TEST_F(EmitterTest, GroupTheSystemCreatesIsRenamedWithANoteOrFailsTheStep) {
  ASSERT_EQ(0, emit_disk_group(state_, bridge(disk_group("\\Disk Groups\\Ma:in", "20", "single", "online",
                                                         "95", std::string(130, 'c')))));
  ASSERT_EQ(0, emit_disk_group(state_, bridge(disk_group("\\Disk Groups\\" + std::string(33, 'b'), "8",
                                                         "none", "", "80"))));
  ASSERT_EQ(0, emit_system(state_, soap({lisbon()})));
  ASSERT_EQ(0, emit_default_group_lines(state_));
  EXPECT_EQ(
      "ADD SYSTEM \"Lisbon\" DEVICE_COUNT=20 SPARE_POLICY=SINGLE DISKGROUP_DISKTYPE=ONLINE\n"
      "SELECT SYSTEM \"Lisbon\"\n"
      "! disk group \"\\Disk Groups\\" +
          std::string(33, 'b') +
          "\" left out: its name is longer than 32 characters\n"
          "! disk group \"\\Disk Groups\\Ma:in\" written as \"\\Disk Groups\\Main\": the command language "
          "cannot "
          "type its name\n"
          "SET DISK_GROUP \"\\Disk Groups\\Default Disk Group\" NAME=\"Main\"\n"
          "SET DISK_GROUP \"\\Disk Groups\\Main\" OCCUPANCY_ALARM=95\n"
          "! COMMENT of disk group \"\\Disk Groups\\Ma:in\" cut to 128 characters (the server holds 130)\n"
          "SET DISK_GROUP \"\\Disk Groups\\Main\" COMMENT=\"" +
          std::string(128, 'c') + "\"\n",
      written());

  // The largest group is the one the replayed ADD SYSTEM creates: without a name it cannot be made.
  CapturedStream lines;
  // A second run with its own writer and state, so that Main from the first run does not compete
  // for the role of candidate.
  CaptureLineWriter writer(lines.get(), messages_.get());
  CaptureSource source = source_for(messages_.get());
  EmitterState state(source, writer, prover_);
  // Reading the group succeeds although its name cannot be written, because at this point it is
  // not settled which group ends up as the candidate. The failure comes from
  // `emit_default_group_lines`, once the choice is final.
  ASSERT_EQ(0,
            emit_disk_group(state, bridge(disk_group("\\Disk Groups\\%", "20", "single", "online", "95"))));
  EXPECT_EQ(1, emit_default_group_lines(state));
  EXPECT_EQ(
      "\nError: Cannot capture disk group \"\\Disk Groups\\%\": its name is empty without the characters "
      "the command language cannot type",
      messages_.text());
}

// The server's folder names end in a backslash, which ADD FOLDER drops. Every case returns 0,
// including those that yield only a note or nothing at all. `written` becomes true for a command
// line only, so a state with notes alone still counts as having written nothing.
TEST_F(EmitterTest, FoldersBelowTheVirtualDiskAndHostRootsOnlyAndANoteForTheOthers) {
  struct Case {
    std::string name;
    std::string comment;
    std::string line;
    bool written;
  };
  const Case cases[] = {
      {"\\Virtual Disks\\Lab\\", "", "ADD FOLDER \"\\Virtual Disks\\Lab\"\n", true},
      {"\\Virtual Disks\\Lab\\Deep\\", "Deep: nested",
       "ADD FOLDER \"\\Virtual Disks\\Lab\\Deep\" COMMENT=\"Deep nested\"\n", true},
      {"\\Hosts\\Web\\", "?|%,", "ADD FOLDER \"\\Hosts\\Web\"\n", true},
      // The root folders come with the system: only a comment of theirs is lost.
      {"\\Virtual Disks\\", "root",
       "! folder \"\\Virtual Disks\\\": COMMENT not captured: the root folders come with the system\n",
       false},
      {"\\Hosts\\", "", "", false},
      {"\\Disk Groups\\Spare\\", "",
       "! folder \"\\Disk Groups\\Spare\\\" not captured: ADD FOLDER creates folders below \"\\Virtual "
       "Disks\\\" and "
       "\"\\Hosts\\\" only\n",
       false},
      {"\\Data Replication\\Site B\\", "",
       "! folder \"\\Data Replication\\Site B\\\" not captured: ADD FOLDER creates folders below \"\\Virtual "
       "Disks\\\" and \"\\Hosts\\\" only\n",
       false},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CaptureLineWriter writer(lines.get(), messages_.get());
    CaptureSource source = source_for(messages_.get());
    EmitterState state(source, writer, prover_);
    ASSERT_EQ(0, emit_folder(state, soap({{{"Name", c.name}, {"ID", "f1"}, {"Comments", c.comment}}})));
    EXPECT_EQ(c.line, written_by(writer, lines)) << c.name;
    EXPECT_EQ(c.written, state.written) << c.name;
  }
}

// ADD HOST takes the first adapter only, so each further one gets its own SET HOST line. Adapter
// names and the custom operating system code are put into upper case: 5000-1fe1-0015-0b10 becomes
// 5000-1FE1-0015-0B10. `Presented_LUNs` has no place in a host's lines.
TEST_F(EmitterTest, HostWithThreePortsAddsTheFirstAndSetsTheOthers) {
  ASSERT_EQ(0, emit_host(state_, soap({{{"Name", "\\Hosts\\Web\\web01"},
                                        {"ID", "h1"},
                                        {"IPAddress", "10.0.0.21"},
                                        {"Operating_system", "custom=00000000-0000000f"},
                                        {"Port", "5000-1fe1-0015-0b10"},
                                        {"Port", "5000-1FE1-0015-0B11"},
                                        {"Port", "5000-1FE1-0015-0B12"},
                                        {"Comments", "Web tier"},
                                        {"Presented_LUNs", "2"}}})));

  EXPECT_EQ(
      "ADD HOST \"\\Hosts\\Web\\web01\" IP=10.0.0.21 OPERATING_SYSTEM=CUSTOM=00000000-0000000F "
      "WORLD_WIDE_NAME=5000-1FE1-0015-0B10 COMMENT=\"Web tier\"\n"
      "SET HOST \"\\Hosts\\Web\\web01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0B11\n"
      "SET HOST \"\\Hosts\\Web\\web01\" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0B12\n",
      written());
}

// The server reports an address assigned at run time as a phrase. No IP setting is written for it,
// and no note either, since nothing is lost. Without a port the line carries no WORLD_WIDE_NAME,
// and there are no SET HOST lines.
TEST_F(EmitterTest, HostWithDynamicAddressAndNoAdapter) {
  ASSERT_EQ(0, emit_host(state_, soap({{{"Name", "\\Hosts\\esx01"},
                                        {"ID", "h2"},
                                        {"IPAddress", "DYNAMIC IP assignment"},
                                        {"Operating_system", "VMWARE"},
                                        {"Comments", ""}}})));

  EXPECT_EQ("ADD HOST \"\\Hosts\\esx01\" OPERATING_SYSTEM=VMWARE\n", written());
}

// An answer without the token is a failure, unlike one whose value the language does not know:
// that value only costs a note, as with OPENVMS below. The check comes before anything is written,
// so no part of the host is left in the file.
TEST_F(EmitterTest, HostWithoutOperatingSystemFails) {
  EXPECT_EQ(1, emit_host(state_, soap({{{"Name", "\\Hosts\\x"}, {"ID", "h3"}}})));

  EXPECT_EQ("\nError: Required token \"Operating_system\" not found", messages_.text());
  EXPECT_EQ("", written());
}

// ---- virtual disks, LUNs and containers ----------------------------------------------------------------

Fields vdisk(const std::string& name) {
  // `wwlunid` repeats `objecthexuid`, which stands for a disk whose LUN name was not chosen by
  // hand; the WWN_SAVE_DIFFERENT cases build on this. The presentations are raw markup in a field
  // without a name and have to stay last, because one test removes them with `pop_back()`.
  return {{"objectid", "v1"},
          {"objectname", name},
          {"objecthexuid", "6005-08B4-0001-4D8A-0000-5000-1234-0001"},
          {"virtualdisktype", "vdisk"},
          {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
          {"requestedcapacity", "20"},
          {"redundancy", "vraid5"},
          {"writecache", "writeback"},
          {"mirrorcache", "mirrored"},
          {"readcache", "enable"},
          {"writeprotect", "disable"},
          {"osunitid", "11"},
          {"preferredpath", "a_failover_failback"},
          {"wwlunid", "6005-08B4-0001-4D8A-0000-5000-1234-0001"},
          {"comments", "Database volume"},
          {"drmmode", ""},
          {"", presentations({{"1", "\\Hosts\\db01"}, {"7", "\\Hosts\\Web\\web01"}})}};
}

// A disk is a family on the server, and the member called ACTIVE stands for the disk itself. The
// command uses the family's name, without "\ACTIVE". `current_object_name` keeps the full name,
// which `emit_luns` then uses for its VDISK setting.
TEST_F(EmitterTest, VirtualDiskLineWithEverySetting) {
  ASSERT_EQ(0, emit_vdisk(state_, bridge(vdisk("\\Virtual Disks\\db01\\ACTIVE"))));

  EXPECT_EQ(
      "ADD VDISK \"\\Virtual Disks\\db01\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=20 "
      "REDUNDANCY=VRAID5 WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT OS_UNIT_ID=11 "
      "PREFERRED_PATH=PATH_A_BOTH WAIT_FOR_COMPLETION COMMENT=\"Database volume\"\n",
      written());
  EXPECT_EQ("\\Virtual Disks\\db01\\ACTIVE", state_.current_object_name);
  EXPECT_TRUE(state_.written);
}

// The counterpart of the test above, with the other value of each switch. A preferred path of
// "Unknown" is written as NOPREFERRED_PATH instead of failing. An empty unit id and a comment of
// "%%%" leave no trace in the line, and "WriteThrough" shows that letter case does not matter.
TEST_F(EmitterTest, VirtualDiskOtherSettings) {
  Fields fields = vdisk("\\Virtual Disks\\Lab\\t1\\ACTIVE");
  fields = with(fields, "writecache", "WriteThrough");
  fields = with(fields, "mirrorcache", "notmirrored");
  fields = with(fields, "readcache", "disable");
  fields = with(fields, "writeprotect", "enable");
  fields = with(fields, "osunitid", "");
  fields = with(fields, "preferredpath", "Unknown");
  fields = with(fields, "comments", "%%%");
  fields = with(fields, "redundancy", "vraid0");
  ASSERT_EQ(0, emit_vdisk(state_, bridge(fields)));

  EXPECT_EQ(
      "ADD VDISK \"\\Virtual Disks\\Lab\\t1\" DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=20 "
      "REDUNDANCY=VRAID0 WRITECACHE=WRITETHROUGH MIRRORCACHE=NOTMIRRORED NOREAD_CACHE WRITE_PROTECT "
      "NOPREFERRED_PATH WAIT_FOR_COMPLETION\n",
      written());
}

// Only a name ending in exactly "\ACTIVE" is a disk to create. The last call shows that this test,
// unlike the translation tables, respects letter case: "active" is taken for another member. No
// census was given here, so nothing is known to be a snapshot and no note appears.
TEST_F(EmitterTest, SnapshotsAndOtherFamilyMembersWriteNothing) {
  ASSERT_EQ(0, emit_vdisk(state_, bridge(vdisk("\\Virtual Disks\\db01\\snap1"))));
  ASSERT_EQ(0,
            emit_luns(state_, bridge(vdisk("\\Virtual Disks\\db01\\snap1")), LunNameSource::CurrentObject));
  ASSERT_EQ(0, emit_vdisk(state_, bridge(vdisk("\\Virtual Disks\\db01\\active"))));

  EXPECT_EQ("", written());
  EXPECT_FALSE(state_.written);
}

// The census tells snapshots from other members of a family. snap1 has two presentations, so each
// LUN gets a note and the snapshot none of its own. snap2 has none and is named itself. That makes
// three notes from two snapshots, while \Virtual Disks\spare is not in the census and passes in
// silence.
TEST_F(EmitterTest, ASnapshotIsNamedByEachOfItsLunsOrByItself) {
  NameCensus census;
  census.snapshots = {"\\Virtual Disks\\db01\\snap1", "\\Virtual Disks\\db01\\snap2"};
  // The names have to be decided before the first disk is emitted, because `emit_vdisk` asks them
  // whether a member is a snapshot.
  state_.names.decide(census);
  Fields unpresented = vdisk("\\Virtual Disks\\db01\\snap2");
  // Removes the presentations, the last field of `vdisk()`, so that the snapshot has no LUN to
  // carry its note.
  unpresented.pop_back();
  ASSERT_EQ(0, emit_vdisk(state_, bridge(vdisk("\\Virtual Disks\\db01\\snap1"))));
  ASSERT_EQ(0, emit_vdisk(state_, bridge(unpresented)));
  // A member of the family that is no snapshot (a container among the virtual disks) is not named here.
  ASSERT_EQ(0, emit_vdisk(state_, bridge(vdisk("\\Virtual Disks\\spare"))));

  const std::string reason =
      " not captured: a replay does not recreate snapshots, which hold the data of a moment\n";
  // The notes of LUNs stand among the LUNs, after the virtual disks.
  EXPECT_EQ("! snapshot \"\\Virtual Disks\\db01\\snap2\"" + reason +
                "! LUN 1 of snapshot \"\\Virtual Disks\\db01\\snap1\" to host \"\\Hosts\\db01\"" + reason +
                "! LUN 7 of snapshot \"\\Virtual Disks\\db01\\snap1\" to host \"\\Hosts\\Web\\web01\"" +
                reason,
            written());
  EXPECT_EQ(3u, writer_.notes().size());
  EXPECT_FALSE(state_.written);
}

// An optional setting is dropped alone: the host is still created with what remains, and each lost
// value gets a note. Notes for ADD HOST stand before it. The bad second adapter is noted where its
// SET HOST line would have been, so it comes after the host.
TEST_F(EmitterTest, ASettingTheLanguageCannotCarryLeavesItsLineWithANote) {
  ASSERT_EQ(0, emit_host(state_, soap({{{"Name", "\\Hosts\\h1"},
                                        {"ID", "h1"},
                                        {"IPAddress", "10.0.0.1 (lab)"},
                                        {"Operating_system", "OPENVMS"},
                                        {"Port", "5000-1FE1-0015-0B10"},
                                        {"Port", "5000 1FE1"},
                                        {"Comments", "Lab"}}})));

  EXPECT_EQ(
      "! host \"\\Hosts\\h1\": IP not captured: the command language cannot carry its value \"10.0.0.1 "
      "(lab)\"\n"
      "! host \"\\Hosts\\h1\": OPERATING_SYSTEM not captured: the command language cannot carry its value "
      "\"OPENVMS\"\n"
      "ADD HOST \"\\Hosts\\h1\" WORLD_WIDE_NAME=5000-1FE1-0015-0B10 COMMENT=\"Lab\"\n"
      "! host \"\\Hosts\\h1\": ADD_WORLD_WIDE_NAME not captured: the command language cannot carry its value "
      "\"5000 1FE1\"\n",
      written());
  EXPECT_EQ(3u, writer_.notes().size());
}

// Here the value that cannot be carried is one the disk cannot do without, so the whole ADD VDISK
// line is dropped. Both calls still return 0 and the capture goes on, but the LUNs are left out
// too, as they would name a disk the replay does not have.
TEST_F(EmitterTest, ALineTheLanguageCannotCarryLeavesItsObjectOutWithWhatDependsOnIt) {
  const AnswerToken& disk = bridge(with(vdisk("\\Virtual Disks\\db01\\ACTIVE"), "redundancy", "vraid6"));
  ASSERT_EQ(0, emit_vdisk(state_, disk));
  ASSERT_EQ(0, emit_luns(state_, disk, LunNameSource::CurrentObject));

  EXPECT_EQ(
      "! virtual disk \"\\Virtual Disks\\db01\" not captured: the command language cannot carry "
      "\"REDUNDANCY=VRAID6\"\n"
      "! LUN 1 of virtual disk \"\\Virtual Disks\\db01\" left out with its virtual disk\n"
      "! LUN 7 of virtual disk \"\\Virtual Disks\\db01\" left out with its virtual disk\n",
      written());
  // The lost disk is marked in the shared names, not just skipped. A later call that looks it up
  // gets `NotCarried` as the problem and so can leave out whatever depends on it.
  EXPECT_FALSE(state_.written);
  // Later steps leave it out too: its LUNs by its own name, its DR membership.
  EXPECT_EQ(NameProblem::NotCarried,
            state_.names.object_name(state_.names.vdisks, "\\Virtual Disks\\db01").problem);
}

// The write cache goes through a translation table, and a value the table does not hold fails the
// step. Compare the redundancy "vraid6" above, which is passed on to the language check and costs
// only the disk. The error arises before the line is written, so the file stays empty.
TEST_F(EmitterTest, UnexpectedWriteCacheStopsWithTheChoices) {
  EXPECT_EQ(1, emit_vdisk(state_, bridge(with(vdisk("\\Virtual Disks\\db01\\ACTIVE"), "writecache", "off"))));

  EXPECT_EQ("\nError: Cannot translate token \"off\".  Choices are the following:\nwriteback\nwritethrough",
            messages_.text());
  EXPECT_EQ("", written());
}

// WWN_NONE writes no LUN name, WWN_SAVE_DIFFERENT writes one only if it differs from the disk's
// own id, and WWN_SAVE_ALL writes any that is not empty. The name ending in 0042 is therefore
// skipped by the first mode and written by the second, and the disk's own name is written by the
// last mode only.
TEST_F(EmitterTest, WorldWideLunNameByMode) {
  struct Case {
    CaptureWwnMode mode;
    std::string wwlunid;
    bool set_line;
  };
  // Has to stay equal to `objecthexuid` in `vdisk()`. If the two differed, the second case would
  // count as a chosen name and expect the wrong result.
  const std::string own = "6005-08B4-0001-4D8A-0000-5000-1234-0001";
  const std::string chosen = "6005-08B4-0001-4D8A-0000-5000-9999-0042";
  const Case cases[] = {
      {WWN_NONE, chosen, false}, {WWN_SAVE_DIFFERENT, own, false}, {WWN_SAVE_DIFFERENT, chosen, true},
      {WWN_SAVE_ALL, own, true}, {WWN_SAVE_ALL, "", false},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CaptureLineWriter writer(lines.get(), messages_.get());
    CaptureSource source = source_for(messages_.get());
    EmitterState state(source, writer, prover_, c.mode);
    ASSERT_EQ(0,
              emit_vdisk(state, bridge(with(vdisk("\\Virtual Disks\\db01\\ACTIVE"), "wwlunid", c.wwlunid))));
    const std::string text = written_by(writer, lines);
    const std::string set_line =
        "SET VDISK \"\\Virtual Disks\\db01\" WORLD_WIDE_LUN_NAME=" + c.wwlunid + "\n";
    // The size is compared first, because the subtraction is unsigned and would wrap if the text
    // were shorter than the line looked for. A strictly greater size also demands that something,
    // the ADD VDISK line, stands before it.
    EXPECT_EQ(c.set_line,
              text.size() > set_line.size() && text.substr(text.size() - set_line.size()) == set_line)
        << "mode " << c.mode << " " << c.wwlunid;
    // Counting the lines catches what the comparison above would miss, such as a SET line with
    // another value where none is expected: two lines with the setting, one without.
    EXPECT_EQ(c.set_line ? 2 : 1, std::count(text.begin(), text.end(), '\n')) << "mode " << c.mode;
  }
}

// `CurrentObject` takes the disk's name from the state, where `emit_vdisk` has just put it.
// `OwnName` reads it from the answer, for LUNs that are written without their disk. Both keep
// "\ACTIVE" in the VDISK setting, although ADD VDISK drops it.
TEST_F(EmitterTest, LunsOfTheDiskJustWrittenAndOfADiskByItsOwnName) {
  const AnswerToken& disk = bridge(vdisk("\\Virtual Disks\\db01\\ACTIVE"));
  ASSERT_EQ(0, emit_vdisk(state_, disk));
  ASSERT_EQ(0, emit_luns(state_, disk, LunNameSource::CurrentObject));
  // Spoils the remembered name on purpose. If `OwnName` used the state after all, the lines for
  // db02 would show this text.
  state_.current_object_name = "something else";
  ASSERT_EQ(0, emit_luns(state_, bridge(vdisk("\\Virtual Disks\\db02\\ACTIVE")), LunNameSource::OwnName));

  const std::string text = written();
  // Cuts off the ADD VDISK line of db01, which other tests compare. The LUNs were held back, so
  // they follow it without a gap.
  EXPECT_EQ(
      "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n"
      "ADD LUN 7 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\Web\\web01\"\n"
      "ADD LUN 1 VDISK=\"\\Virtual Disks\\db02\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n"
      "ADD LUN 7 VDISK=\"\\Virtual Disks\\db02\\ACTIVE\" HOST=\"\\Hosts\\Web\\web01\"\n",
      text.substr(text.find("ADD LUN")));
}

// The field without a name is replaced by a presentation that has LUN number 4 but no host. ADD
// LUN cannot do without the host, so this fails instead of leaving a note.
TEST_F(EmitterTest, LunWithoutItsHostFails) {
  Fields fields = with(vdisk("\\Virtual Disks\\db01\\ACTIVE"), "",
                       "<presentations><presentation><lunnumber>4"
                       "</lunnumber></presentation></presentations>");

  EXPECT_EQ(1, emit_luns(state_, bridge(fields), LunNameSource::OwnName));
  EXPECT_EQ("\nError: Required token \"hostname\" not found", messages_.text());
}

// Only the leading number of "10 GB" goes into SIZE. The comment travels in a SET VDISK line of
// its own, which is held back like the settings of disks, and it loses its comma on the way.
TEST_F(EmitterTest, ContainerWithItsCapacityNumberAndComment) {
  ASSERT_EQ(0, emit_container(state_, bridge({{"objectid", "c1"},
                                              {"objectname", "\\Virtual Disks\\spare01"},
                                              {"diskgroupname", "\\Disk Groups\\Fast"},
                                              {"allocatedcapacity", "10 GB"},
                                              {"redundancy", "vraid1"},
                                              {"comments", "For copies, later"}})));

  EXPECT_EQ(
      "ADD CONTAINER \"\\Virtual Disks\\spare01\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=10 "
      "REDUNDANCY=VRAID1\n"
      "SET VDISK \"\\Virtual Disks\\spare01\" COMMENT=\"For copies later\"\n",
      written());
}

// ---- the order of a step's lines ----------------------------------------------------------------------

// Each kind's creations come first, the lines that name them after, so that a replay reads each kind's
// list about once: the hosts' further adapters after all hosts, the disks' settings and LUNs after all disks
// and containers; a note stands with its line, and the console hears the notes in the file's order.
TEST_F(EmitterTest, EveryKindIsCreatedBeforeTheLinesThatNameIt) {
  // snap1 is declared a snapshot so that the expected text also shows where its LUN notes go:
  // between the LUNs of db01 and db02, where the LUNs themselves would have stood.
  NameCensus census;
  census.snapshots = {"\\Virtual Disks\\db01\\snap1"};
  state_.names.decide(census);
  state_.wwn_mode = WWN_SAVE_ALL;
  // The return type is spelled out so that the lambda hands on the reference to the tree in
  // `roots_`. Left to deduction, it would return by value.
  const auto host = [&](const std::string& name, const std::string& first,
                        const std::string& second) -> const AnswerToken& {
    return soap(
        {{{"Name", name}, {"ID", name}, {"Operating_system", "LINUX"}, {"Port", first}, {"Port", second}}});
  };
  ASSERT_EQ(0, emit_host(state_, host("\\Hosts\\h1", "5000-1FE1-0015-0A01", "5000-1FE1-0015-0A02")));
  ASSERT_EQ(0, emit_host(state_, host("\\Hosts\\h2", "5000-1FE1-0015-0B01", "5000-1FE1-0015-0B02")));
  // Ends the hosts' part. The SET HOST lines held so far come out here, ahead of the first ADD
  // VDISK; lines held afterwards belong to the disks.
  ASSERT_TRUE(writer_.write_held());
  for (const std::string name :
       {"\\Virtual Disks\\db01\\ACTIVE", "\\Virtual Disks\\db01\\snap1", "\\Virtual Disks\\db02\\ACTIVE"}) {
    const AnswerToken& disk = bridge(with(with(vdisk(name), "osunitid", ""), "comments", ""));
    // Each disk is followed at once by its LUNs, because `emit_luns` takes the name from the state
    // that the next `emit_vdisk` overwrites. The output order does not come from this loop but
    // from the writer, which holds the lines back by kind. For snap1 the two calls together still
    // give just one note per LUN.
    ASSERT_EQ(0, emit_vdisk(state_, disk)) << name;
    ASSERT_EQ(0, emit_luns(state_, disk, LunNameSource::CurrentObject)) << name;
  }
  ASSERT_EQ(0, emit_container(state_, bridge({{"objectid", "c1"},
                                              {"objectname", "\\Virtual Disks\\spare01"},
                                              {"diskgroupname", "\\Disk Groups\\Fast"},
                                              {"allocatedcapacity", "10"},
                                              {"redundancy", "vraid1"},
                                              {"comments", "For copies"}})));

  const std::string disk_settings =
      " DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" SIZE=20 REDUNDANCY=VRAID5 WRITECACHE=WRITEBACK "
      "MIRRORCACHE=MIRRORED READ_CACHE NOWRITE_PROTECT PREFERRED_PATH=PATH_A_BOTH WAIT_FOR_COMPLETION\n";
  const auto snapshot_lun = [](const std::string& lun, const std::string& to_host) {
    return "LUN " + lun + " of snapshot \"\\Virtual Disks\\db01\\snap1\" to host \"\\Hosts\\" + to_host +
           "\" not captured: a replay does not recreate snapshots, which hold the data of a moment";
  };
  // Read the expected text in blocks: the two hosts, their second adapters, both disks and the
  // container, then the settings with the container's comment last, and finally the LUNs. Within a
  // block the order is the one in which the objects were emitted.
  EXPECT_EQ(
      "ADD HOST \"\\Hosts\\h1\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0A01\n"
      "ADD HOST \"\\Hosts\\h2\" OPERATING_SYSTEM=LINUX WORLD_WIDE_NAME=5000-1FE1-0015-0B01\n"
      "SET HOST \"\\Hosts\\h1\" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0A02\n"
      "SET HOST \"\\Hosts\\h2\" ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0B02\n"
      "ADD VDISK \"\\Virtual Disks\\db01\"" +
          disk_settings + "ADD VDISK \"\\Virtual Disks\\db02\"" + disk_settings +
          "ADD CONTAINER \"\\Virtual Disks\\spare01\" DISK_GROUP=\"\\Disk Groups\\Fast\" SIZE=10 "
          "REDUNDANCY=VRAID1\n"
          "SET VDISK \"\\Virtual Disks\\db01\" WORLD_WIDE_LUN_NAME=6005-08B4-0001-4D8A-0000-5000-1234-0001\n"
          "SET VDISK \"\\Virtual Disks\\db02\" WORLD_WIDE_LUN_NAME=6005-08B4-0001-4D8A-0000-5000-1234-0001\n"
          "SET VDISK \"\\Virtual Disks\\spare01\" COMMENT=\"For copies\"\n"
          "ADD LUN 1 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n"
          "ADD LUN 7 VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" HOST=\"\\Hosts\\Web\\web01\"\n! " +
          snapshot_lun("1", "db01") + "\n! " + snapshot_lun("7", "Web\\web01") +
          "\n"
          "ADD LUN 1 VDISK=\"\\Virtual Disks\\db02\\ACTIVE\" HOST=\"\\Hosts\\db01\"\n"
          "ADD LUN 7 VDISK=\"\\Virtual Disks\\db02\\ACTIVE\" HOST=\"\\Hosts\\Web\\web01\"\n",
      written());
  // The same two sentences without their "! " prefix. The commands around them do not appear in
  // `notes()`.
  EXPECT_EQ((std::vector<std::string>{snapshot_lun("1", "db01"), snapshot_lun("7", "Web\\web01")}),
            writer_.notes());
}

// ---- controllers ---------------------------------------------------------------------------------------

TEST_F(EmitterTest, ControllersWithTheirOwnNamesWriteNothing) {
  // A controller still called "Controller A" or "Controller B" has not been renamed. The emitter
  // is called once per controller with the same pair of objects, and the index says which of them
  // is meant.
  const std::vector<Fields> both = {
      {{"Name", "\\Hardware\\Controller Enclosure\\Controller A"}, {"ID", "c-a"}},
      {{"Name", "\\Hardware\\Controller Enclosure\\Controller B"}, {"ID", "c-b"}}};
  ASSERT_EQ(0, emit_controller(state_, soap(both), 0));
  ASSERT_EQ(0, emit_controller(state_, soap(both), 1));

  EXPECT_EQ("", written());
  EXPECT_FALSE(state_.written);
}

// After the first controller nothing is written, even with the held lines flushed: whether a note
// is needed is known only once both names have been read. The second call then lists both names,
// the unchanged one included, so that the user sees the full set to restore.
TEST_F(EmitterTest, RenamedControllerGetsTheNoteWithBothOriginalNames) {
  const std::vector<Fields> both = {
      {{"Name", "\\Hardware\\Controller Enclosure\\Controller A"}, {"ID", "c-a"}},
      {{"Name", "\\Hardware\\Controller Enclosure\\Left"}, {"ID", "c-b"}}};
  ASSERT_EQ(0, emit_controller(state_, soap(both), 0));
  EXPECT_EQ("", written());
  ASSERT_EQ(0, emit_controller(state_, soap(both), 1));

  EXPECT_EQ(
      "! \n"
      "! One or more individual controllers have been renamed. A restore of the captured configuration will "
      "be "
      "unable to correctly rename them due to hardware configuration issues, so the user will have to rename "
      "them manually once the configuration has been restored.  Note that renaming controllers is merely an "
      "aesthetic issue and will not effect the functioning of your storage system.\n"
      "! \n"
      "! Original controller names were:\n"
      "! \n"
      "! \\Hardware\\Controller Enclosure\\Controller A\n"
      "! \\Hardware\\Controller Enclosure\\Left\n"
      "! \n",
      written());
}

// The comment's note does not wait for the second controller, so it stands before the text about
// renaming. Here the first controller is the renamed one, which shows that its name is kept in the
// state until the second call.
TEST_F(EmitterTest, ControllerCommentAndRenameAreNotedAndTheConsoleHearsTheRenameToo) {
  const AnswerToken& both =
      soap({{{"Name", "\\Hardware\\Controller Enclosure\\Left"}, {"ID", "c-a"}, {"Comments", "Top"}},
            {{"Name", "\\Hardware\\Controller Enclosure\\Controller B"}, {"ID", "c-b"}, {"Comments", ""}}});
  ASSERT_EQ(0, emit_controller(state_, both, 0));
  ASSERT_EQ(0, emit_controller(state_, both, 1));

  const std::string text = written();
  EXPECT_EQ(
      "! controller \"\\Hardware\\Controller Enclosure\\Left\": COMMENT not captured: a replay does not "
      "change "
      "the hardware\n! \n! One or more",
      text.substr(0, text.find(" individual")));
  // Five notes: the comment, the paragraph on renaming, the heading and the two names. The "! "
  // lines that only space the text in the file are not passed on to the console.
  ASSERT_EQ(5u, writer_.notes().size());
  EXPECT_EQ("Original controller names were:", writer_.notes()[2]);
  EXPECT_EQ("\\Hardware\\Controller Enclosure\\Left", writer_.notes()[3]);
  EXPECT_EQ("\\Hardware\\Controller Enclosure\\Controller B", writer_.notes()[4]);
}

// A name counts as the hardware's own when it has the usual form with a number: "Disk Enclosure
// 12", "Rack 2", "Disk 007". "Top", "Rack two" and a bare "Disk" do not, so their loss is noted.
// Name and comment are judged separately, so one object can give two notes, and `written` stays
// false throughout.
TEST_F(EmitterTest, HardwareNamedByHandOrCommentedIsNoted) {
  struct Case {
    Hardware kind;
    std::string name;
    std::string comment;
    std::string notes;
  };
  const std::string reason = " not captured: a replay does not change the hardware\n";
  const Case cases[] = {
      {Hardware::DiskShelf, "\\Hardware\\Rack 1\\Disk Enclosure 12", "", ""},
      {Hardware::DiskShelf, "\\Hardware\\Rack 1\\Top", "Door",
       "! disk shelf \"\\Hardware\\Rack 1\\Top\": NAME" + reason +
           "! disk shelf \"\\Hardware\\Rack 1\\Top\": COMMENT" + reason},
      {Hardware::Cabinet, "\\Hardware\\Rack 2", "", ""},
      {Hardware::Cabinet, "\\Hardware\\Rack two", "", "! cabinet \"\\Hardware\\Rack two\": NAME" + reason},
      {Hardware::Disk, "\\Disk Groups\\Default Disk Group\\Disk 007", "Slot 7",
       "! disk \"\\Disk Groups\\Default Disk Group\\Disk 007\": COMMENT" + reason},
      {Hardware::Disk, "\\Disk Groups\\Bulk\\Disk", "",
       "! disk \"\\Disk Groups\\Bulk\\Disk\": NAME" + reason},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CaptureLineWriter writer(lines.get(), messages_.get());
    CaptureSource source = source_for(messages_.get());
    EmitterState state(source, writer, prover_);
    ASSERT_EQ(
        0, emit_hardware(state, bridge({{"objectid", "x"}, {"objectname", c.name}, {"comments", c.comment}}),
                         c.kind));
    EXPECT_EQ(c.notes, written_by(writer, lines)) << c.name;
    EXPECT_FALSE(state.written) << c.name;
  }
}

// Index 1 asks for the second name in the answer. The only object here is called "Controller B",
// but position counts and not the letter, so the token is reported as not found.
TEST_F(EmitterTest, SecondControllerNeedsItsOwnNameInItsAnswer) {
  EXPECT_EQ(1, emit_controller(state_, soap({{{"Name", "\\Hardware\\Controller B"}, {"ID", "c-b"}}}), 1));

  EXPECT_EQ("\nError: Required token \"Name\" not found", messages_.text());
}

TEST_F(EmitterTest, ThirdControllerEndsTheRun) {
  // The exit waits for a return key, so the input holds one line break. Without it the run would
  // try to read the real standard input.
  CapturedStream input("\n");
  session_.program.standard_input = input.get();
  const AnswerToken& third = soap({{{"Name", "\\Hardware\\Controller C"}, {"ID", "c-c"}}});

  // The statement runs in a child process, whose standard error is what the pattern is matched
  // against. That is why the output is pointed at `stderr` inside the block. The change is made in
  // the child, so this process keeps its own stream. The pattern is anchored at both ends and so
  // covers the whole output.
  EXPECT_EXIT(
      {
        session_.program.output_stream = stderr;
        emit_controller(state_, third, 2);
      },
      ::testing::ExitedWithCode(1),
      "^\nError: Number of expected controllers exceeded\n\nPress return to exit$");
}

// ---- DR groups -----------------------------------------------------------------------------------------

/// The DR destination "sys-porto" as known to the capture already, holding no names of its own: the
/// emitter then lists nothing of it.
EmitterState& knowing_porto(EmitterState& state) {
  // Setting the mark is enough, as the subscript creates the entry. If the emitter did list the
  // destination, its requests would use up the replies queued for the members. The mark stays in
  // the state, so a second group sent through the same state does not need this call again.
  state.destinations["sys-porto"].decided = true;
  return state;
}

std::string member_answer(const std::string& name, const std::string& id, const Fields& remote) {
  // The remote fields are added as given, so a test can leave one out or send it empty. With none
  // at all the disk has no remote id, so it costs one read and gets a note about its missing
  // destination.
  Fields fields = {{"objectid", id}, {"objectname", name}, {"drmmode", "source"}};
  fields.insert(fields.end(), remote.begin(), remote.end());
  return bridge_answer({bridge_object(fields)});
}

std::string remote_answer(const Fields& fields) {
  return bridge_answer({bridge_object(fields)});
}

/// The text from the first command line on: the lines before it are notes.
std::string from_first_command(const std::string& text) {
  // Skips only the notes at the very front; those between later commands stay. Each note has to
  // end in a line break, because the next line is found from it. If there are only notes, the
  // start reaches the end of the text and the result is empty.
  size_t start = 0;
  while (text.compare(start, 1, "!") == 0)
    start = text.find('\n', start) + 1;
  return text.substr(start);
}

// Keeps the line break at the end, so expected texts have to end in one as well.
std::string first_command_line(const std::string& text) {
  const std::string rest = from_first_command(text);
  return rest.substr(0, rest.find('\n') + 1);
}

Fields dr_group(const std::vector<std::pair<std::string, std::string>>& members) {
  // The members are given as name and id. The name goes into the commands and the notes, while the
  // id is what the emitter asks the server for. An empty list still yields the enclosing element,
  // which is how the case of a group without members is built.
  std::string nested = "<membervirtualdisks>";
  for (const auto& [name, id] : members)
    nested += "<member><objectname>" + name + "</objectname><objectid>" + id + "</objectid></member>";
  nested += "</membervirtualdisks>";
  // Every setting has a value that gives a line, so tests narrow the group down with `with()`. The
  // link version of 4100 is high enough for the log disk groups to be written, and the log size of
  // 278528 is the smallest accepted apart from 0.
  return {{"objectid", "drg-1"},
          {"objectname", "\\Data Replication\\drg1"},
          {"scellid", "sys-porto"},
          {"scellname", "Porto"},
          {"drmmode", "source"},
          {"", nested},
          {"linkversion", "4100"},
          {"logdiskdiskgroupname", "\\Disk Groups\\Logs"},
          {"remotelogdiskdiskgroupname", "\\Disk Groups\\Remote Logs"},
          {"accessmode", "presentonly"},
          {"drcomments", "Replicates: db"},
          {"writemode", "asynchronous"},
          {"suspendstate", "suspend"},
          {"failsafe", "enable"},
          {"drmlogsize", "278528"},
          {"linkdownautosuspend", "enable"}};
}

TEST_F(EmitterTest, DrGroupWithTwoMembersReadsEachMemberAndItsRemoteDisk) {
  // The queue follows the order of the reads: a member, its remote disk, then the next member and
  // its remote disk. Two members thus need four replies. Swapping them would give a member the
  // fields of a remote disk, as the scripted server does not look at the request.
  replies_ = {member_answer("\\Virtual Disks\\db01\\ACTIVE", "v-db01",
                            {{"remotevirtualdiskid", "r-db01"}, {"remotescellid", "sys-porto"}}),
              remote_answer({{"objectid", "r-db01"},
                             {"objectname", "\\Virtual Disks\\db01_dr\\ACTIVE"},
                             {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
                             {"redundancy", "VRAID1"}}),
              member_answer("\\Virtual Disks\\db02\\ACTIVE", "v-db02",
                            {{"remotevirtualdiskid", "r-db02"}, {"remotescellid", "sys-porto"}}),
              remote_answer({{"objectid", "r-db02"},
                             {"objectname", "\\Virtual Disks\\db02\\ACTIVE"},
                             {"diskgroupname", "\\Disk Groups\\Bulk"},
                             {"redundancy", "vraid5"}})};
  ASSERT_EQ(0, emit_dr_group(knowing_porto(state_), selected_system(session_),
                             bridge(dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"},
                                              {"\\Virtual Disks\\db02\\ACTIVE", "v-db02"}}))));

  // The first member goes into ADD DR_GROUP, the second into a SET line with ADD_VDISK. Member and
  // destination names keep "\ACTIVE". Each further setting has a SET line of its own, so one that
  // has to be left out does not take the others with it.
  EXPECT_EQ(
      "ADD DR_GROUP \"\\Data Replication\\drg1\" DESTINATION_SYSTEM=\"Porto\" "
      "LOG_DESTINATION_DISK_GROUP=\"\\Disk Groups\\Remote Logs\" LOG_SOURCE_DISK_GROUP=\"\\Disk "
      "Groups\\Logs\" "
      "VDISK=\"\\Virtual Disks\\db01\\ACTIVE\" DESTINATION_VDISK_NAME=\"\\Virtual Disks\\db01_dr\\ACTIVE\" "
      "DESTINATION_DISK_GROUP=\"\\Disk Groups\\Default Disk Group\" TARGETREDUNDANCY=VRAID1\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" ADD_VDISK=\"\\Virtual Disks\\db02\\ACTIVE\" "
      "DESTINATION_VDISK_NAME=\"\\Virtual Disks\\db02\\ACTIVE\" DESTINATION_DISK_GROUP=\"\\Disk "
      "Groups\\Bulk\" "
      "TARGETREDUNDANCY=VRAID5\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" ACCESSMODE=PRESENTONLY\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" COMMENT=\"Replicates db\"\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" WRITEMODE=ASYNCHRONOUS\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" SUSPEND\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" FAILSAFE\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" MAX_LOG_SIZE=278528\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" LINK_DOWN_AUTOSUSPEND=ENABLE\n",
      written());
  EXPECT_EQ("", messages_.text());
  // Each remote disk is read in its own system; the selection stays as it was.
  const std::vector<std::string> expected = {
      vdisk_properties_request(kSystemId, "v-db01"), vdisk_properties_request("sys-porto", "r-db01"),
      vdisk_properties_request(kSystemId, "v-db02"), vdisk_properties_request("sys-porto", "r-db02")};
  EXPECT_EQ(expected, sent_);
  EXPECT_EQ(kSystemId, session_.system_id.value_or(""));
}

// A replay can do without the destination's settings, so whatever is hidden is left out and named
// in the note, and the group still succeeds. An id that is absent and one that is empty are
// treated alike. Where the remote disk can be read, only the setting in question is lost, and the
// others stay in the line.
TEST_F(EmitterTest, MissingRemoteInformationIsNotedAndTheMemberLineGoesWithoutIt) {
  struct Case {
    std::vector<std::string> replies;
    std::string member_line_tail;
    std::string note;
    // One request when an id is missing, since the remote disk cannot be addressed without both,
    // and two when it was read but its answer has a gap.
    size_t requests;
  };
  const std::string member = "\\Virtual Disks\\db01\\ACTIVE";
  const std::string subject =
      "member virtual disk \"\\Virtual Disks\\db01\" of DR group \"\\Data Replication\\drg1\"";
  const Case cases[] = {
      {{member_answer(member, "v-db01", {{"remotescellid", "sys-porto"}})},
       "",
       subject +
           ": DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY not captured: a DR error "
           "hides its destination virtual disk (remote vdisk id)",
       1},
      {{member_answer(member, "v-db01", {{"remotevirtualdiskid", "r-db01"}, {"remotescellid", ""}})},
       "",
       subject +
           ": DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY not captured: a DR error "
           "hides its destination virtual disk (remote scell id)",
       1},
      {{member_answer(member, "v-db01", {{"remotevirtualdiskid", "r-db01"}, {"remotescellid", "sys-porto"}}),
        remote_answer({{"objectid", "r-db01"},
                       {"objectname", "\\Virtual Disks\\db01\\ACTIVE"},
                       {"redundancy", "vraid1"}})},
       " DESTINATION_VDISK_NAME=\"\\Virtual Disks\\db01\\ACTIVE\" TARGETREDUNDANCY=VRAID1",
       subject + ": DESTINATION_DISK_GROUP not captured: a DR error hides the disk group of its destination "
                 "virtual disk \"\\Virtual Disks\\db01\\ACTIVE\"",
       2},
      {{member_answer(member, "v-db01", {{"remotevirtualdiskid", "r-db01"}, {"remotescellid", "sys-porto"}}),
        remote_answer({{"objectid", "r-db01"},
                       {"objectname", "\\Virtual Disks\\db01\\ACTIVE"},
                       {"diskgroupname", "\\Disk Groups\\Bulk"}})},
       " DESTINATION_VDISK_NAME=\"\\Virtual Disks\\db01\\ACTIVE\" DESTINATION_DISK_GROUP=\"\\Disk "
       "Groups\\Bulk\"",
       subject +
           ": TARGETREDUNDANCY not captured: a DR error hides the redundancy of its destination virtual "
           "disk \"\\Virtual Disks\\db01\\ACTIVE\"",
       2},
      {{member_answer(member, "v-db01", {{"remotevirtualdiskid", "r-db01"}, {"remotescellid", "sys-porto"}}),
        remote_answer({{"objectid", "r-db01"},
                       {"objectname", "\\Virtual Disks\\db01\\ACTIVE"},
                       {"diskgroupname", "\\Disk Groups\\Bulk"},
                       {"redundancy", "vraid6"}})},
       " DESTINATION_VDISK_NAME=\"\\Virtual Disks\\db01\\ACTIVE\" DESTINATION_DISK_GROUP=\"\\Disk "
       "Groups\\Bulk\"",
       subject + ": TARGETREDUNDANCY not captured: the command language cannot carry its value \"vraid6\"",
       2},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CapturedStream messages;
    session_.program.output_stream = messages.get();
    CaptureLineWriter writer(lines.get(), messages.get());
    CaptureSource source = source_for(messages.get());
    EmitterState state(source, writer, prover_);
    replies_.assign(c.replies.begin(), c.replies.end());
    // Starts the count afresh, so that `c.requests` speaks of this case alone.
    sent_.clear();
    ASSERT_EQ(0, emit_dr_group(knowing_porto(state), selected_system(session_),
                               bridge(dr_group({{member, "v-db01"}}))))
        << c.note;
    const std::string text = written_by(writer, lines);
    // The note stands in the step file before the member line, and the console hears it after the step.
    EXPECT_EQ("! " + c.note +
                  "\nADD DR_GROUP \"\\Data Replication\\drg1\" DESTINATION_SYSTEM=\"Porto\" "
                  "LOG_DESTINATION_DISK_GROUP=\"\\Disk Groups\\Remote Logs\" LOG_SOURCE_DISK_GROUP=\"\\Disk "
                  "Groups\\Logs\" "
                  "VDISK=\"\\Virtual Disks\\db01\\ACTIVE\"" +
                  c.member_line_tail + "\n",
              text.substr(0, text.find('\n', text.find('\n') + 1) + 1));
    // Exactly one note per case, without the "! ". Nothing may go to the message stream meanwhile,
    // as a gap in the remote data is not an error.
    EXPECT_EQ(std::vector<std::string>{c.note}, writer.notes());
    EXPECT_EQ("", messages.text());
    EXPECT_EQ(c.requests, sent_.size());
    EXPECT_EQ(kSystemId, session_.system_id.value_or(""));
  }
}

// The log disk groups are written from link version 4000 on; 3999 gives none. A remote group of
// "unknown" is dropped alone, so the local one remains, but an empty remote name takes the local
// setting with it. With the local group "unknown" and the remote one the default group, neither is
// written.
TEST_F(EmitterTest, LogGroupsOnlyOnNewLinksAndOnlyWhenTheyNameAGroup) {
  struct Case {
    std::string link_version;
    std::string local_log;
    std::string remote_log;
    std::string settings;
  };
  const Case cases[] = {
      {"3999", "\\Disk Groups\\Logs", "\\Disk Groups\\Remote Logs", ""},
      {"4000", "\\Disk Groups\\Logs", "\\Disk Groups\\Remote Logs",
       " LOG_DESTINATION_DISK_GROUP=\"\\Disk Groups\\Remote Logs\" LOG_SOURCE_DISK_GROUP=\"\\Disk "
       "Groups\\Logs\""},
      {"4000", "unknown", "\\Disk Groups\\Default Disk Group", ""},
      {"4000", "\\Disk Groups\\Logs", "unknown", " LOG_SOURCE_DISK_GROUP=\"\\Disk Groups\\Logs\""},
      {"4000", "\\Disk Groups\\Logs", "", ""},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CaptureLineWriter writer(lines.get(), messages_.get());
    CaptureSource source = source_for(messages_.get());
    EmitterState state(source, writer, prover_);
    // One reply is enough: the member has no remote ids, so no remote disk is read. The note this
    // causes stands ahead of the command and is skipped by `first_command_line`.
    replies_ = {member_answer("\\Virtual Disks\\db01\\ACTIVE", "v-db01", {})};
    Fields group = dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"}});
    group = with(group, "linkversion", c.link_version);
    group = with(group, "logdiskdiskgroupname", c.local_log);
    group = with(group, "remotelogdiskdiskgroupname", c.remote_log);
    ASSERT_EQ(0, emit_dr_group(knowing_porto(state), selected_system(session_), bridge(group)));
    EXPECT_EQ("ADD DR_GROUP \"\\Data Replication\\drg1\" DESTINATION_SYSTEM=\"Porto\"" + c.settings +
                  " VDISK=\"\\Virtual Disks\\db01\\ACTIVE\"\n",
              first_command_line(written_by(writer, lines)))
        << c.link_version << " " << c.local_log << " " << c.remote_log;
  }
}

// An empty autosuspend value gives no line, while "unknown" is translated and gives DISABLE. A
// comment of "::" has nothing left to write and is dropped like an empty one. The other four
// settings are present in all cases and form the common head.
TEST_F(EmitterTest, GroupSettingsOmitWhatTheServerLeavesOpen) {
  struct Case {
    std::string log_size;
    std::string autosuspend;
    std::string comment;
    std::string tail;
  };
  const std::string head =
      "SET DR_GROUP \"\\Data Replication\\drg1\" ACCESSMODE=DISABLE\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" WRITEMODE=SYNCHRONOUS\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" NOSUSPEND\n"
      "SET DR_GROUP \"\\Data Replication\\drg1\" NOFAILSAFE\n";
  const auto refused = [](const std::string& size) {
    return "! DR group \"\\Data Replication\\drg1\": MAX_LOG_SIZE not captured: the command language cannot "
           "carry "
           "its value \"" +
           size + "\"\n";
  };
  // The log size is 0 or from 278528 to 4294967296. So 278527 and 4294967297 are refused, each one
  // step outside, and so are 100 and "300000x", which is not a plain number. The upper limit is 2
  // to the power of 32 and no longer fits 32 bits. A refused size costs a note, not the group.
  const Case cases[] = {
      {"100", "", "", refused("100")},
      {"0", "unknown", "::",
       "SET DR_GROUP \"\\Data Replication\\drg1\" MAX_LOG_SIZE=0\n"
       "SET DR_GROUP \"\\Data Replication\\drg1\" LINK_DOWN_AUTOSUSPEND=DISABLE\n"},
      {"4294967296", "", "", "SET DR_GROUP \"\\Data Replication\\drg1\" MAX_LOG_SIZE=4294967296\n"},
      {"4294967297", "", "", refused("4294967297")},
      {"278527", "", "", refused("278527")},
      {"300000x", "", "", refused("300000x")},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CaptureLineWriter writer(lines.get(), messages_.get());
    CaptureSource source = source_for(messages_.get());
    EmitterState state(source, writer, prover_);
    replies_ = {member_answer("\\Virtual Disks\\db01\\ACTIVE", "v-db01", {})};
    Fields group = dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"}});
    group = with(group, "accessmode", "n/a");
    group = with(group, "writemode", "synchronous");
    group = with(group, "suspendstate", "resume");
    group = with(group, "failsafe", "unknown");
    group = with(group, "drcomments", c.comment);
    group = with(group, "drmlogsize", c.log_size);
    group = with(group, "linkdownautosuspend", c.autosuspend);
    ASSERT_EQ(0, emit_dr_group(knowing_porto(state), selected_system(session_), bridge(group)));
    const std::string text = from_first_command(written_by(writer, lines));
    // Drops the leading notes and the ADD DR_GROUP line, so that the comparison starts with the
    // first setting.
    EXPECT_EQ(head + c.tail, text.substr(text.find('\n') + 1)) << c.log_size;
  }
}

// Three members, of which only one survives. The first has a name with nothing left to type. The
// second is kept, with "db:02" at the destination written as db02, and so becomes the member that
// ADD DR_GROUP needs. The third would be copied into a disk group with a 33-letter name, one more
// than allowed.
TEST_F(EmitterTest, DrMembersGoWithTheirDisksAndTheGroupWithItsMembers) {
  const std::string unwritable = "\\Virtual Disks\\%%\\ACTIVE";
  const std::string too_long_group = "\\Disk Groups\\" + std::string(33, 'g');
  replies_ = {
      member_answer(unwritable, "v-1", {{"remotevirtualdiskid", "r-1"}, {"remotescellid", "sys-porto"}}),
      remote_answer({{"objectid", "r-1"}, {"objectname", "\\Virtual Disks\\c1\\ACTIVE"}}),
      member_answer("\\Virtual Disks\\db02\\ACTIVE", "v-2",
                    {{"remotevirtualdiskid", "r-2"}, {"remotescellid", "sys-porto"}}),
      remote_answer({{"objectid", "r-2"},
                     {"objectname", "\\Virtual Disks\\db:02\\ACTIVE"},
                     {"diskgroupname", "\\Disk Groups\\Bulk"},
                     {"redundancy", "vraid5"}}),
      member_answer("\\Virtual Disks\\db03\\ACTIVE", "v-3",
                    {{"remotevirtualdiskid", "r-3"}, {"remotescellid", "sys-porto"}}),
      remote_answer({{"objectid", "r-3"},
                     {"objectname", "\\Virtual Disks\\db03\\ACTIVE"},
                     {"diskgroupname", too_long_group},
                     {"redundancy", "vraid5"}})};
  Fields group = dr_group({{unwritable, "v-1"},
                           {"\\Virtual Disks\\db02\\ACTIVE", "v-2"},
                           {"\\Virtual Disks\\db03\\ACTIVE", "v-3"}});
  // The group's own name loses its bar and becomes drg1, link version 3000 keeps the log groups
  // out of the line, and the comment is one character over the limit of 128.
  group = with(group, "objectname", "\\Data Replication\\drg|1");
  group = with(group, "linkversion", "3000");
  group = with(group, "drcomments", std::string(129, 'r'));
  ASSERT_EQ(0, emit_dr_group(knowing_porto(state_), selected_system(session_), bridge(group)));

  const std::string text = written();
  // The note on the first member stands ahead of the group's command, together with the two on
  // renaming. The note on the third stands after it, where that member's SET line would have been.
  // Both use the group's name as the server has it, while the commands use the cleaned one.
  EXPECT_EQ(
      "! member virtual disk \"\\Virtual Disks\\%%\" of DR group \"\\Data Replication\\drg|1\" left "
      "out "
      "with its virtual disk\n"
      "! DR group \"\\Data Replication\\drg|1\" written as \"\\Data Replication\\drg1\": the command "
      "language "
      "cannot type its name\n"
      "! destination virtual disk \"\\Virtual Disks\\db:02\" written as \"\\Virtual "
      "Disks\\db02\": the command language cannot type its name\n"
      "ADD DR_GROUP \"\\Data Replication\\drg1\" DESTINATION_SYSTEM=\"Porto\" VDISK=\"\\Virtual "
      "Disks\\db02\\ACTIVE\" DESTINATION_VDISK_NAME=\"\\Virtual Disks\\db02\\ACTIVE\" "
      "DESTINATION_DISK_GROUP=\"\\Disk Groups\\Bulk\" TARGETREDUNDANCY=VRAID5\n"
      "! member virtual disk \"\\Virtual Disks\\db03\" of DR group \"\\Data Replication\\drg|1\" "
      "left "
      "out with its destination disk group \"" +
          too_long_group +
          "\"\n"
          "SET DR_GROUP \"\\Data Replication\\drg1\" ACCESSMODE=PRESENTONLY\n"
          "! COMMENT of DR group \"\\Data Replication\\drg|1\" cut to 128 characters (the server holds 129)\n"
          "SET DR_GROUP \"\\Data Replication\\drg1\" COMMENT=\"" +
          std::string(128, 'r') + "\"\n",
      text.substr(0, text.find("SET DR_GROUP \"\\Data Replication\\drg1\" WRITEMODE")));
  // Two reads for each of the three members: those that are left out are read like the one that
  // stays. The queue has to hold replies for them as well, or the group would fail.
  EXPECT_EQ(6u, sent_.size());
}

// None of these is a failure: each call returns 0 and leaves a note, so the capture goes on with
// the next group. In the first case the note carries the name from the group's member list, not
// the "db01" of the queued reply.
TEST_F(EmitterTest, DrGroupLeftOutWithItsMembersOrItsDestinationSystem) {
  struct Case {
    Fields group;
    std::string note;
  };
  const std::string member = "\\Virtual Disks\\db01\\ACTIVE";
  // The reasons in turn: the only member's name has 33 letters, so the group loses its last
  // member; the group has no member to begin with; the destination's name "::" has nothing left to
  // type; and the same holds for the group's own name "%".
  const Case cases[] = {
      {dr_group({{"\\Virtual Disks\\" + std::string(33, 'd') + "\\ACTIVE", "v-1"}}),
       "! member virtual disk \"\\Virtual Disks\\" + std::string(33, 'd') +
           "\" of DR group \"\\Data Replication\\drg1\" left out with its virtual disk\n"
           "! DR group \"\\Data Replication\\drg1\" left out with its members\n"},
      {dr_group({}),
       "! DR group \"\\Data Replication\\drg1\" not captured: ADD DR_GROUP creates a DR group with a member, "
       "and it "
       "has none\n"},
      {with(dr_group({{member, "v-1"}}), "scellname", "::"),
       "! DR group \"\\Data Replication\\drg1\" left out with its destination system \"::\"\n"},
      {with(dr_group({{member, "v-1"}}), "objectname", "\\Data Replication\\%"),
       "! DR group \"\\Data Replication\\%\" left out: its name is empty without the characters the command "
       "language cannot type\n"},
  };
  for (const Case& c : cases) {
    CapturedStream lines;
    CaptureLineWriter writer(lines.get(), messages_.get());
    CaptureSource source = source_for(messages_.get());
    EmitterState state(source, writer, prover_);
    replies_ = {member_answer(member, "v-1", {})};
    ASSERT_EQ(0, emit_dr_group(knowing_porto(state), selected_system(session_), bridge(c.group))) << c.note;
    EXPECT_EQ(c.note, written_by(writer, lines));
    EXPECT_FALSE(state.written) << c.note;
  }
}

// A copy takes its settings from the source disk, so only what differs is lost. The write cache
// differs, writethrough against writeback, and is noted; the read cache is "enable" on both sides
// and is not. Comment and unit id are noted as the copy has its own. The notes do not stop the
// member line.
TEST_F(EmitterTest, ACopysOwnSettingsAreNotedBeforeItsMemberLine) {
  replies_ = {member_answer("\\Virtual Disks\\db01\\ACTIVE", "v-db01",
                            {{"remotevirtualdiskid", "r-db01"},
                             {"remotescellid", "sys-porto"},
                             {"writecache", "writeback"},
                             {"readcache", "enable"}}),
              remote_answer({{"objectid", "r-db01"},
                             {"objectname", "\\Virtual Disks\\db01\\ACTIVE"},
                             {"objecthexuid", "6005-0000-0000-0001"},
                             {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
                             {"redundancy", "vraid1"},
                             {"writecache", "writethrough"},
                             {"readcache", "enable"},
                             {"osunitid", "42"},
                             {"wwlunid", "6005-0000-0000-0042"},
                             {"comments", "The copy"}})};
  CapturedStream lines;
  CaptureLineWriter writer(lines.get(), messages_.get());
  CaptureSource source = source_for(messages_.get());
  // The mode decides about the last note. The copy's LUN name ends in 0042 and its own id in 0001,
  // so with WWN_SAVE_DIFFERENT the name counts as chosen and its loss has to be noted.
  EmitterState state(source, writer, prover_, WWN_SAVE_DIFFERENT);
  ASSERT_EQ(0, emit_dr_group(knowing_porto(state), selected_system(session_),
                             bridge(dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"}}))));

  const std::string copy = "! destination virtual disk \"\\Virtual Disks\\db01\": ";
  const std::string reason = " not captured: a replayed DR group makes its copies from their source disks\n";
  const std::string text = written_by(writer, lines);
  // The text is cut 12 characters after the start of the command, the length of "ADD DR_GROUP",
  // which shows that the notes stand directly before it.
  EXPECT_EQ(copy + "COMMENT" + reason + copy + "OS_UNIT_ID" + reason + copy + "WRITECACHE" + reason + copy +
                "WORLD_WIDE_LUN_NAME" + reason + "ADD DR_GROUP",
            text.substr(0, text.find("ADD DR_GROUP") + 12));
}

TEST_F(EmitterTest, DestinationNamesAreTheDestinationCapturesOwn) {
  // The destination holds a disk "copy2": the copy "copy,2" would be written under its name, so the member
  // goes; the group's own name meets a folder of the destination, so the group goes too.
  NameCensus destination;
  // Names are cleaned against what the destination system itself holds. "copy,2" would become
  // "copy2", which is taken by another disk there. "drg:1" becomes drg1 without a clash, but
  // "drg:2" becomes drg2, the name of a folder.
  destination.folders = {"\\Data Replication\\", "\\Data Replication\\drg2\\"};
  destination.vdisks = {"\\Virtual Disks\\copy2", "\\Virtual Disks\\copy,2"};
  destination.dr_groups = {"\\Data Replication\\drg:1", "\\Data Replication\\drg:2"};
  // Gives the destination its names by hand in place of `knowing_porto`, which would leave it
  // without any and so without a clash.
  state_.destinations["sys-porto"].decide(destination);
  replies_ = {member_answer("\\Virtual Disks\\db01\\ACTIVE", "v-db01",
                            {{"remotevirtualdiskid", "r-db01"}, {"remotescellid", "sys-porto"}}),
              remote_answer({{"objectid", "r-db01"},
                             {"objectname", "\\Virtual Disks\\copy,2\\ACTIVE"},
                             {"diskgroupname", "\\Disk Groups\\Default Disk Group"},
                             {"redundancy", "vraid1"}})};
  ASSERT_EQ(0, emit_dr_group(state_, selected_system(session_),
                             bridge(with(dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"}}),
                                         "objectname", "\\Data Replication\\drg:1"))));
  // This group is turned down for its name before its members are read. The queue is empty by now,
  // so a read would have failed and the call would return 1.
  ASSERT_EQ(0, emit_dr_group(state_, selected_system(session_),
                             bridge(with(dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"}}),
                                         "objectname", "\\Data Replication\\drg:2"))));

  EXPECT_EQ(
      "! member virtual disk \"\\Virtual Disks\\db01\" of DR group \"\\Data Replication\\drg:1\" left out "
      "with its "
      "destination virtual disk \"\\Virtual Disks\\copy,2\"\n"
      "! DR group \"\\Data Replication\\drg:1\" left out with its members\n"
      "! DR group \"\\Data Replication\\drg:2\" left out: it would be written as \"\\Data "
      "Replication\\drg2\", the "
      "name of a folder on its destination system\n",
      written());
  // Each destination is listed once: nothing of it was asked here.
  EXPECT_EQ(2u, sent_.size());
}

// No reply is queued, so the first member's read fails with 105. Unlike a gap in the remote data
// this is a failure of the group, and it stops there: one request, without a retry.
TEST_F(EmitterTest, MemberReadThatFailsFailsTheGroup) {
  EXPECT_EQ(1, emit_dr_group(knowing_porto(state_), selected_system(session_),
                             bridge(dr_group({{"\\Virtual Disks\\db01\\ACTIVE", "v-db01"}}))));

  EXPECT_EQ(1u, sent_.size());
  EXPECT_EQ(
      "\nError: EMClientAPITNG error ->\n"
      "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n",
      messages_.text());
}

// Step2: every DR group is created before the SET DR_GROUP lines that name it: its further members and its
// settings follow, group by group, after all the groups. A later member's note stands with its line.
TEST_F(EmitterTest, EveryDrGroupIsCreatedBeforeItsFurtherMembersAndSettings) {
  // The members name their destination system but no remote disk, so each costs one read and gets
  // the note on the missing id. Four replies are therefore enough for two groups with two members
  // each.
  const auto member = [](const std::string& disk, const std::string& id) {
    return member_answer("\\Virtual Disks\\" + disk + "\\ACTIVE", id, {{"remotescellid", "sys-porto"}});
  };
  replies_ = {member("a1", "v-a1"), member("a2", "v-a2"), member("b1", "v-b1"), member("b2", "v-b2")};
  // Empties the optional settings, so that each group is left with the four that are written in
  // any case. With the link version empty, the log disk groups stay out of the ADD line too.
  const auto group = [](const std::string& name, const std::string& first, const std::string& second) {
    Fields fields = dr_group({{"\\Virtual Disks\\" + first + "\\ACTIVE", "v-" + first},
                              {"\\Virtual Disks\\" + second + "\\ACTIVE", "v-" + second}});
    fields = with(fields, "objectname", "\\Data Replication\\" + name);
    for (const char* setting : {"drcomments", "drmlogsize", "linkdownautosuspend", "linkversion"})
      fields = with(fields, setting, "");
    return fields;
  };
  ASSERT_EQ(0,
            emit_dr_group(knowing_porto(state_), selected_system(session_), bridge(group("ga", "a1", "a2"))));
  // Uses the same state as the first group, where the destination is already marked as known.
  ASSERT_EQ(0, emit_dr_group(state_, selected_system(session_), bridge(group("gb", "b1", "b2"))));

  const auto note = [](const std::string& disk, const std::string& name) {
    return "member virtual disk \"\\Virtual Disks\\" + disk + "\" of DR group \"\\Data Replication\\" + name +
           "\": DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY not captured: a DR error "
           "hides "
           "its destination virtual disk (remote vdisk id)";
  };
  const auto settings = [](const std::string& name) {
    const std::string set = "SET DR_GROUP \"\\Data Replication\\" + name + "\" ";
    return set + "ACCESSMODE=PRESENTONLY\n" + set + "WRITEMODE=ASYNCHRONOUS\n" + set + "SUSPEND\n" + set +
           "FAILSAFE\n";
  };
  // Group ga is finished being read before gb begins, yet its second member and its settings
  // appear after gb's ADD line. That is what holding the lines back achieves: a replay has both
  // groups in place before any SET line names one.
  EXPECT_EQ("! " + note("a1", "ga") +
                "\nADD DR_GROUP \"\\Data Replication\\ga\" DESTINATION_SYSTEM=\"Porto\" "
                "VDISK=\"\\Virtual Disks\\a1\\ACTIVE\"\n! " +
                note("b1", "gb") +
                "\nADD DR_GROUP \"\\Data Replication\\gb\" DESTINATION_SYSTEM=\"Porto\" "
                "VDISK=\"\\Virtual Disks\\b1\\ACTIVE\"\n! " +
                note("a2", "ga") +
                "\nSET DR_GROUP \"\\Data Replication\\ga\" ADD_VDISK=\"\\Virtual Disks\\a2\\ACTIVE\"\n" +
                settings("ga") + "! " + note("b2", "gb") +
                "\nSET DR_GROUP \"\\Data Replication\\gb\" ADD_VDISK=\"\\Virtual Disks\\b2\\ACTIVE\"\n" +
                settings("gb"),
            written());
  // The notes follow the file and not the order of the reads: a2 was read before b1 but is
  // reported after it, because its note was held back with its line.
  EXPECT_EQ(
      (std::vector<std::string>{note("a1", "ga"), note("b1", "gb"), note("a2", "ga"), note("b2", "gb")}),
      writer_.notes());
  EXPECT_EQ("", messages_.text());
}

}  // namespace

}  // namespace tolvix
