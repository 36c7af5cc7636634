// The generic SET and DELETE actions: what they send, the safe-delete rules for systems with virtual disks
// and for virtual disks presented as LUNs, and the SUCCESS / FAILURE verdict of change answers.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "commands/object_commands.h"
#include "objects/objects_test_support.h"
#include "session/session.h"

namespace tolvix {

namespace {

using namespace objects_test;
using test_support::bridge_list;

// The verdict rests on the SuccessMsg element being there. Its text is not printed, as the success
// row below expects empty output.
const std::string kSuccess = soap_fields("<SuccessMsg>done</SuccessMsg>");
// Compared to the last character, including the blank after the closing bracket where the user's
// answer is typed.
const std::string kConfirmation =
    "\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ";
const std::string kAborted = "\nCommand aborted\n";

/// The lines of a request between its operation's start and end tags.
std::vector<std::string> property_lines(const std::string& request, const std::string& start,
                                        const std::string& end) {
  // The start may be just the beginning of a tag, such as "<m:Delete", because its attributes
  // follow. The request must have a line break after the start tag's line and after each property
  // line, and the end tag must open its own line.
  std::vector<std::string> lines;
  const size_t from = request.find(start);
  const size_t to = request.find(end);
  // A missing tag gives an empty list, so the caller's comparison fails with a readable difference
  // and the loop does not run on a position of npos.
  if (from == std::string::npos || to == std::string::npos) return lines;
  // Skips the rest of the start tag's line. The loop then takes whole lines until it stands on the
  // end tag, where at equals to.
  size_t at = request.find('\n', from) + 1;
  while (at < to) {
    const size_t line_end = request.find('\n', at);
    lines.push_back(request.substr(at, line_end - at));
    at = line_end + 1;
  }
  return lines;
}

// The form of a property line in the object requests. The bridge operations write plain elements
// instead, so their tests spell the lines out.
std::string typed(const std::string& name, const std::string& value) {
  return "<" + name + " xsd:type=\"string\">" + value + "</" + name + ">";
}

/// The user admin logged in as well, and a standard input of the test's own.
class ObjectsTest : public ScriptedSessionTest {
 protected:
  // The credentials turn up in the object requests as UserName and UserPassword, so the expected
  // lines below depend on these two values. The input is replaced so that the delete confirmation
  // reads what a test typed.
  ObjectsTest() {
    session.program.standard_input = in.get();
    session.user_name = "admin";
    session.password = "secret";
  }

  // Must be called before the action runs, since the action reads its confirmation while it works.
  // An empty text stands for end of input.
  void give_input(const std::string& text) { in.give(text); }

  CapturedFile in;
};

// The return value and the flags say different things. A refusal by the server gives result 0 with
// CMD_FAILURE, while an answer without a clear verdict gives result 1 and leaves the flags at 0.
struct VerdictCase {
  const char* name;
  std::string answer;
  int result;
  uint32_t flags;
  std::string printed;
};

// The outcomes are success, failure, and an answer that cannot be judged because it holds both
// messages or neither. evaluate_change reads the verdict from the parsed fields and hands back the
// message; record_change turns the verdict into the command's result and flags.
TEST_F(ObjectsTest, SuccessEvaluationHasThreeOutcomes) {
  const std::vector<VerdictCase> cases = {
      {"success", kSuccess, 0, CMD_SUCCESS, ""},
      {"failure", soap_fields("<NotSuccessMsg>Name in use</NotSuccessMsg><MessageNum>9</MessageNum>"), 0,
       CMD_FAILURE, "\nError: Name in use"},
      {"the later failure text",
       soap_fields("<NotSuccessMsg>first</NotSuccessMsg><NotSuccessMsg>last</NotSuccessMsg>"), 0, CMD_FAILURE,
       "\nError: last"},
      {"both", soap_fields("<SuccessMsg>ok</SuccessMsg><NotSuccessMsg>no</NotSuccessMsg>"), 1, 0,
       "\nError: Both SUCCESS and FAILURE were returned by this command"},
      {"neither", soap_fields("<statuscode>0</statuscode>"), 1, 0,
       "\nError: Neither SUCCESS nor FAILURE were returned by this command"},
      {"names compare exactly", soap_fields("<successmsg>ok</successmsg>"), 1, 0,
       "\nError: Neither SUCCESS nor FAILURE were returned by this command"},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    out.restart();
    // The flags are compared as a whole, and the last rows expect 0. A CMD_FAILURE left by an
    // earlier row would make them fail.
    ctx.area().command_flags = 0;
    // Has to come before the evaluation, which works on tokens, the parsed form of this row's
    // answer.
    read_answer(c.answer);
    std::string message;
    const int result = record_change(ctx, evaluate_change(tokens.get(), message));
    // The two functions leave the printing to their caller. The test writes the message itself so
    // that one comparison of the output covers it.
    std::fputs(message.c_str(), ctx.out());
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.flags, ctx.area().command_flags);
    EXPECT_EQ(c.printed, output());
  }
}

// Both actions stop at the missing name, before any lookup. The messages start with a line break
// and do not end with one, which is why the two join as they do in the expected text.
TEST_F(ObjectsTest, DeleteWithoutANameIsIncomplete) {
  EXPECT_EQ(1, delete_object(ctx, ObjectKind::Hosts));
  EXPECT_EQ(1, set_object(ctx, ObjectKind::Hosts));
  EXPECT_EQ("\nError: Incomplete command\nError: Incomplete command", output());
  EXPECT_TRUE(requests.empty());
}

// The one request is the lookup. Its list holds a folder, but not the one asked for, so no delete
// follows.
TEST_F(ObjectsTest, DeleteOfAnUnknownNameSendsNothingMore) {
  answers = {bridge_list({{"\\Hosts\\Lab\\", "f1"}})};
  ctx.area().object_name = "Other";
  EXPECT_EQ(1, delete_object(ctx, ObjectKind::Folders));
  EXPECT_EQ("\nError: Other not found", output());
  EXPECT_EQ(1u, requests.size());
}

TEST_F(ObjectsTest, DeleteSendsIdElementIdAndTheCollectedProperties) {
  answers = {bridge_list({{"\\Hosts\\h1", "h-1"}}), kSuccess};
  ctx.area().object_name = "h1";
  put_property(ctx.pending(), "deletionmode", "asynchronous");
  EXPECT_EQ(0, delete_object(ctx, ObjectKind::Hosts));
  EXPECT_EQ(CMD_SUCCESS, ctx.area().command_flags);
  // An assertion that ends the test, because the lines below index both requests.
  ASSERT_EQ(2u, requests.size());
  // The lookup set the collected property aside; it comes with the delete.
  EXPECT_EQ(std::string::npos, requests[0].find("deletionmode"));
  // The order is part of the expectation: the ids, the credentials, the type, and last the
  // collected property. A host goes to the server under the type StorageClient.
  EXPECT_EQ((std::vector<std::string>{typed("ID", "h-1"), typed("ElementID", "sys-id"),
                                      typed("UserPassword", "secret"), typed("UserName", "admin"),
                                      typed("Type", "StorageClient"), typed("deletionmode", "asynchronous")}),
            property_lines(requests[1], "<m:Delete", "</m:Delete>"));
}

// A DR group is deleted through deleteobject, which names the system, the object and its type in
// plain elements, without a user name or password.
TEST_F(ObjectsTest, DeleteOfADrGroupIsABridgeOperation) {
  answers = {bridge_list({{"\\Data Replication\\dr1", "dr-1"}}), kSuccess};
  ctx.area().object_name = "dr1";
  EXPECT_EQ(0, delete_object(ctx, ObjectKind::DrGroups));
  ASSERT_EQ(2u, requests.size());
  // property_lines sees just what lies between the operation's tags, so the version in the request
  // is checked on its own.
  EXPECT_NE(std::string::npos, requests[1].find("<version>3.2</version>"));
  EXPECT_EQ((std::vector<std::string>{"<scellid>sys-id</scellid>", "<objectid>dr-1</objectid>",
                                      "<objecttype>drmgroup</objecttype>"}),
            property_lines(requests[1], "<deleteobject>", "</deleteobject>"));
}

// For a host, ElementID names the system that holds it. Here the object is the system itself, so
// its id goes out once, as ID.
TEST_F(ObjectsTest, SetSendsTheCollectedPropertyAndSystemsCarryNoElementId) {
  answers = {bridge_list({{"sys", "sys-id"}}), kSuccess};
  ctx.area().object_name = "sys";
  put_property(ctx.pending(), "comments", "lab array");
  EXPECT_EQ(0, set_object(ctx, ObjectKind::Systems));
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ((std::vector<std::string>{typed("ID", "sys-id"), typed("UserPassword", "secret"),
                                      typed("UserName", "admin"), typed("Type", "Element"),
                                      typed("comments", "lab array")}),
            property_lines(requests[1], "<m:Set", "</m:Set>"));
}

// The properties block holds the object's id first and then the collected property, without
// credentials or a type line.
TEST_F(ObjectsTest, SetOfADrGroupIsABridgeOperation) {
  answers = {bridge_list({{"\\Data Replication\\dr1", "dr-1"}}), kSuccess};
  ctx.area().object_name = "dr1";
  append_property(ctx.pending(), "failsafe", "enable");
  EXPECT_EQ(0, set_object(ctx, ObjectKind::DrGroups));
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ((std::vector<std::string>{"<objectid>dr-1</objectid>", "<failsafe>enable</failsafe>"}),
            property_lines(requests[1], "<setproperties>", "</setproperties>"));
}

// The action returns 0 although the server refused the change. A caller has to look at CMD_FAILURE
// as well, since the return value alone does not mean success.
TEST_F(ObjectsTest, ServerFailureOfASetCountsAsAFailedCommand) {
  answers = {bridge_list({{"\\Hosts\\h1", "h-1"}}), soap_fields("<NotSuccessMsg>Host busy</NotSuccessMsg>")};
  ctx.area().object_name = "h1";
  EXPECT_EQ(0, set_object(ctx, ObjectKind::Hosts));
  EXPECT_EQ(CMD_FAILURE, ctx.area().command_flags);
  EXPECT_EQ("\nError: Host busy", output());
}

/// One safe-delete situation: the options, what is typed at the confirmation, and what comes of it.
struct SafeDeleteCase {
  const char* name;
  // When set, a system with disks or a disk with a LUN is refused outright, without a question.
  bool safe_delete;
  // Decides whether the question is asked when safe_delete is off: interactive input is asked, a
  // script and the arguments go ahead without it.
  InputMode input_mode;
  const char* typed;
  std::string printed;
  // Also fixes the expected return value: 0 when the object was deleted, 1 when the command was
  // refused or aborted.
  bool deleted;
};

// Printed in front of the confirmation when an interactive user is asked. With safe_delete on, the
// refusal below is printed in its place.
const std::string kSystemWarning =
    "\nThis command will destroy all customer data and delete all configuration\ninformation (GROUPS, "
    "STORAGE, "
    "HOSTS and LUNs) on this cell!";
const std::string kSystemRefusal =
    "\nError: Cannot delete system when Vdisks are still present.\n       Delete all storage on this cell "
    "first";
const std::string kVdiskWarning = "\nThis command will also delete all LUNs associated with this storage!";
const std::string kVdiskRefusal =
    "\nError: Cannot delete Vdisks when LUNs are still present.\n       Delete all LUNS associated with this "
    "STORAGE first";

// Systems and virtual disks follow the same rules and differ in their two texts. SAFE_DELETE is
// decided first: a waiting "Yes" or a script does not get past it. At the prompt blanks are
// dropped, so " Y e s " counts as "Yes", but letter case matters and "yes" aborts.
std::vector<SafeDeleteCase> guarded_cases(const std::string& refusal, const std::string& warning) {
  return {
      {"refused with SAFE_DELETE", true, INPUT_INTERACTIVE, "Yes\n", refusal, false},
      {"refused with SAFE_DELETE in a script", true, INPUT_SCRIPT, "", refusal, false},
      {"confirmed at the prompt", false, INPUT_INTERACTIVE, "Yes\n", warning + kConfirmation, true},
      {"confirmed with blanks", false, INPUT_INTERACTIVE, " Y e s \n", warning + kConfirmation, true},
      {"lower case aborts", false, INPUT_INTERACTIVE, "yes\n", warning + kConfirmation + kAborted, false},
      {"end of input aborts", false, INPUT_INTERACTIVE, "", warning + kConfirmation + kAborted, false},
      {"unasked in a script", false, INPUT_SCRIPT, "", "", true},
      {"unasked from the arguments", false, INPUT_ARGUMENTS, "", "", true},
  };
}

class SafeDeleteTest : public ObjectsTest {
 protected:
  // The server answers cover the reads that come before the delete. The answer to the delete
  // itself is added here, so callers must not pass it.
  void run(const SafeDeleteCase& c, ObjectKind kind, const std::vector<std::string>& server_answers,
           const std::string& delete_type) {
    SCOPED_TRACE(c.name);
    out.restart();
    give_input(c.typed);
    session.program.safe_delete = c.safe_delete;
    session.program.input_mode = c.input_mode;
    ctx.area().command_flags = 0;
    requests.clear();
    // Replaces the whole queue. A refused row leaves its kSuccess unused, and that answer must not
    // reach the next row's lookup.
    answers.assign(server_answers.begin(), server_answers.end());
    answers.push_back(kSuccess);
    EXPECT_EQ(c.deleted ? 0 : 1, delete_object(ctx, kind));
    EXPECT_EQ(c.printed, output());
    const std::string sent = "<Type xsd:type=\"string\">" + delete_type + "</Type>";
    // The delete counts as sent when one request follows the reads and it is a Delete of the right
    // type. With two reads that means three requests. The size is tested first, so back() is not
    // called on an empty list.
    const bool delete_sent = requests.size() == server_answers.size() + 1 &&
                             requests.back().find("<m:Delete") != std::string::npos &&
                             requests.back().find(sent) != std::string::npos;
    EXPECT_EQ(c.deleted, delete_sent);
  }
};

// Two reads come first: the system's id by name, then its virtual disks. A single disk is enough
// to bring in the guard. The name is set once for all rows because run resets the flags and not
// the name.
TEST_F(SafeDeleteTest, SystemWithVirtualDisks) {
  ctx.area().object_name = "sys";
  for (const SafeDeleteCase& c : guarded_cases(kSystemRefusal, kSystemWarning)) {
    run(c, ObjectKind::Systems,
        {bridge_list({{"sys", "sys-id"}}), object_list({{"\\Virtual Disks\\vd1\\ACTIVE", "v1"}})}, "Element");
  }
}

// SAFE_DELETE is on and the input is interactive, yet nothing is asked or refused: an empty disk
// list leaves nothing to guard.
TEST_F(SafeDeleteTest, SystemWithoutVirtualDisksIsDeletedUnasked) {
  ctx.area().object_name = "sys";
  run({"empty system", true, INPUT_INTERACTIVE, "", "", true}, ObjectKind::Systems,
      {bridge_list({{"sys", "sys-id"}}), object_list({})}, "Element");
}

// The second read returns the disk's properties. A filled LUN element marks the disk as presented,
// and the empty Lun after it does not take that back.
TEST_F(SafeDeleteTest, VirtualDiskPresentedAsALun) {
  ctx.area().object_name = "vd1";
  for (const SafeDeleteCase& c : guarded_cases(kVdiskRefusal, kVdiskWarning)) {
    run(c, ObjectKind::Vdisks,
        {bridge_list({{"\\Virtual Disks\\vd1\\ACTIVE", "v1"}}),
         soap_fields("<objectid>v1</objectid><LUN>3</LUN><Lun></Lun>")},
        "Storage");
  }
}

// An empty Lun in either notation means not presented. Filled elements with a similar name do not
// count: neither lun, in lower case, nor lunnumber sets off the guard, even with SAFE_DELETE on.
TEST_F(SafeDeleteTest, VirtualDiskNotPresentedIsDeletedUnasked) {
  ctx.area().object_name = "vd1";
  const std::vector<std::pair<const char*, std::string>> answers_read = {
      {"empty Lun", soap_fields("<objectid>v1</objectid><Lun></Lun><lun>7</lun>")},
      {"empty element", soap_fields("<Lun/>")},
      {"no Lun at all", soap_fields("<lunnumber>4</lunnumber>")},
  };
  for (const auto& [name, properties] : answers_read) {
    run({name, true, INPUT_INTERACTIVE, "", "", true}, ObjectKind::Vdisks,
        {bridge_list({{"\\Virtual Disks\\vd1\\ACTIVE", "v1"}}), properties}, "Storage");
  }
}

}  // namespace

}  // namespace tolvix
