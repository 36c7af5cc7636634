// The storage system commands as an administrator meets them: the real program against helmgate-sim,
// compared by its whole output. The state holds "Alpha" (no virtual disks), "Bravo" (one virtual disk)
// and an uninitialized system.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/envelope_forms.h"
#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

// The state start_server falls back on when a test's options don't begin with "--state".
const std::string kStatePath = state_file("systems.json");
const std::string kEmptyStatePath = state_file("no_systems.json");
const std::string kBannerText(kBanner);
// Printed after the last prompt when the commands come from standard input and that input ends.
// Runs that take their commands from program arguments expect no such text.
const std::string kEndOfInput = "\nError: Input stream error:\n       Success";
// The uninitialized system as the bridge list gives it, with the world wide name the program adds (LS,
// SELECT, SET, DELETE), and as the object interface's list names it (SHOW).
const std::string kUninitialized = "Uninitialized Storage System [5000-1FE1-5000-0C03]";
const std::string kUninitializedShown = "Uninitialized Storage System";
const std::string kAlphaId = "4508000000000000000000000000000000000103";
const std::string kBravoId = "4508000000000000000000000000000000000115";
// Initializing keeps this ID: the system ADD SYSTEM turns into Charlie is expected under the same
// one.
const std::string kUninitializedId = "4508000000000000000000000000000000000127";
// The trailing newline belongs to the message, so the echo that follows it comes after an empty
// line; the other refusals expected here end without one.
const std::string kPermissionDenied =
    "\nError: EMClientAPITNG error ->\nEMCLIENTAPI_PERMISSIONDENIED_ERROR : Invalid username or password.\n";

// Alpha's properties as LS SYSTEM FULL prints them under its heading. Sizes are bare numbers here,
// while alpha_shown expects "876 GB" for the same value. With no virtual disks the available space
// equals the total; Bravo has 863 of 876.
std::string alpha_bridge(const std::string& name = "Alpha") {
  return bridge_object({{"objectid", kAlphaId},
                        {"objectname", name},
                        {"objectwwn", "5000-1FE1-5000-0A01"},
                        {"operationalstate", "good"},
                        {"firmwareversion", "6110"},
                        {"consolelunid", ""},
                        {"comments", "lab array"},
                        {"managed", "true"},
                        {"totaldisks", "8"},
                        {"totaldiskgroups", "1"},
                        {"totalstoragespace", "876"},
                        {"availablestoragespace", "876"},
                        {"rediscoveries", "0"}});
}

std::string bravo_bridge() {
  return bridge_object({{"objectid", kBravoId},
                        {"objectname", "Bravo"},
                        {"objectwwn", "5000-1FE1-5000-0B02"},
                        {"operationalstate", "good"},
                        {"firmwareversion", "6110"},
                        {"consolelunid", ""},
                        {"comments", ""},
                        {"managed", "true"},
                        {"totaldisks", "8"},
                        {"totaldiskgroups", "1"},
                        {"totalstoragespace", "876"},
                        {"availablestoragespace", "863"},
                        {"rediscoveries", "0"}});
}

/// Bravo's bridge properties as indented XML (the XML keyword).
std::string bravo_xml() {
  // Holds the same thirteen properties in the same order as bravo_bridge(), so the two must change
  // together. Empty values are expected as an opening and a closing tag, as for consolelunid and
  // comments, not left out.
  return "\n<object>\n  <objectid>" + kBravoId +
         "</objectid>\n  <objectname>Bravo</objectname>\n  <objectwwn>5000-1FE1-5000-0B02</objectwwn>\n"
         "  <operationalstate>good</operationalstate>\n  <firmwareversion>6110</firmwareversion>\n"
         "  <consolelunid></consolelunid>\n  <comments></comments>\n  <managed>true</managed>\n"
         "  <totaldisks>8</totaldisks>\n  <totaldiskgroups>1</totaldiskgroups>\n"
         "  <totalstoragespace>876</totalstoragespace>\n  "
         "<availablestoragespace>863</availablestoragespace>\n"
         "  <rediscoveries>0</rediscoveries>\n</object>\n";
}

/// SHOW SYSTEM of Alpha, under `name`, at a display width whose name column is `column`.
std::string alpha_shown(size_t column, const std::string& name = "Alpha") {
  // The name stands in the heading and in the Name field, so a renamed system is checked in both
  // places: after NAME=Delta the caller passes "Delta" and everything else stays Alpha's. The
  // managed flag and the rediscoveries of the bridge properties have no line in this form.
  return "\n" + name + " information:" + field(column, "Name", name) + field(column, "ID", kAlphaId) +
         field(column, "Node_world_wide_name", "5000-1FE1-5000-0A01") +
         field(column, "Operational_state", "good") + field(column, "Firmware_version", "6110") +
         field(column, "Console_LUN_ID", "") + field(column, "Comments", "lab array") +
         field(column, "Total_disks", "8") + field(column, "Total_disk_groups", "1") +
         field(column, "Total_storage_space", "876 GB") + field(column, "Available_storage_space", "876 GB");
}

// Googletest builds a new fixture for each test, so each test that needs a server starts its own.
// start_server has to come before select_manager, manager_echo and run, because they all put
// address_ into their text. Tests that want no manager skip it and call run_tolvix directly. A
// derived fixture changes the form of the answers by overriding form(), which start_server
// consults.
class SystemsTest : public ::testing::Test {
 protected:
  /// The envelope form of the server's answers.
  virtual const EnvelopeForm& form() const { return envelope_forms().front(); }

  /// Starts the server, in the envelope form, on a loopback address of its own.
  void start_server(std::vector<std::string> options = {}) {
    // The state path must sit at index 1 for the next step. Options such as {"--fault",
    // "1:unauthorized"} therefore become {"--state", kStatePath, "--fault", "1:unauthorized"},
    // while a test that names its own state has to put "--state" first.
    if (options.empty() || options.front() != "--state")
      options.insert(options.begin(), {"--state", kStatePath});
    // The path goes through the envelope form, so the same test can run against a state made for
    // each form.
    options[1] = form().state(options[1]);
    server_ = std::make_unique<SimServer>(options);
    // ASSERT_TRUE returns from the function it stands in, which is why this one returns void. The
    // address is taken only once the server is ready.
    ASSERT_TRUE(server_->ready());
    address_ = server_->address();
  }

  // A wrong password does not show at SELECT MANAGER itself: the refusal is expected at the next
  // command that asks the server.
  std::string select_manager(const std::string& password = "e2e-systems") const {
    return "SELECT MANAGER " + address_ + " USERNAME=tester PASSWORD=" + password;
  }
  // The mask is eight asterisks whatever the password's length, so this echo fits both "wrong" and
  // "e2e-systems".
  std::string manager_echo() const {
    return echo("NoSystemSelected", "SELECT MANAGER " + address_ + " USERNAME=tester PASSWORD=********");
  }

  /// Runs the commands as program arguments after SELECT MANAGER; the output after the banner.
  std::string run(const std::vector<std::string>& commands, int expected_exit = 0) {
    // The manager has to be selected first, since the system commands are refused without one. The
    // expected exit code stays 0 even for runs whose commands print errors; a failed command
    // changes it only under ON_ERROR=EXIT_ON_ERROR.
    std::vector<std::string> arguments = {select_manager()};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    const TolvixRun result = run_tolvix(arguments);
    EXPECT_EQ(expected_exit, result.exit_code);
    // The banner is checked here and then cut off, so the text a test expects from run() starts at
    // manager_echo().
    EXPECT_EQ(kBannerText, result.output.substr(0, kBannerText.size()));
    return result.output.substr(kBannerText.size());
  }

  std::string address_;
  // Null until start_server runs, because each test chooses its own options; it then keeps the
  // server for as long as the fixture lives.
  std::unique_ptr<SimServer> server_;
};

/// The listings run under each envelope form of the answers.
class SystemsListing : public SystemsTest, public ::testing::WithParamInterface<EnvelopeForm> {
 protected:
  const EnvelopeForm& form() const override { return GetParam(); }
};

// Both commands print the same list except for the last name: LS adds the world wide name in
// brackets, SHOW gives the plain one. CELL is taken as another word for SYSTEM.
TEST_P(SystemsListing, ListsAndShowsTheSystemsOfTheManager) {
  start_server();
  const std::string names = "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  ";
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "LS SYSTEM") + names + kUninitialized +
                echo("NoSystemSelected", "SHOW CELL") + names + kUninitializedShown,
            run({"LS SYSTEM", "SHOW CELL"}));
}

// No server is started. The second command is still echoed and refused on its own, since an error
// does not end a run by default.
TEST_F(SystemsTest, ListingNeedsAManager) {
  const TolvixRun result = run_tolvix({"LS SYSTEM", "FIND SYSTEM SYSTEM_WWN=5000-1FE1-5000-0A01"});
  const std::string refusal = "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
  EXPECT_EQ(kBannerText + echo("NoSystemSelected", "LS SYSTEM") + refusal +
                echo("NoSystemSelected", "FIND SYSTEM SYSTEM_WWN=5000-1FE1-5000-0A01") + refusal,
            result.output);
}

// Passing "--state" first keeps start_server from inserting the default state. The notice stands
// where the names would, with the same indentation, and an empty manager is not an error: the exit
// code is 0.
TEST_F(SystemsTest, ManagerWithoutSystemsSaysSo) {
  start_server({"--state", kEmptyStatePath});
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "LS SYSTEM") +
                "\nSystems available on this Manager:\n  No Systems found",
            run({"LS SYSTEM"}));
}

// Both SHOW commands belong to one run, so the option has to last from one command to the next.
// The name column grows from 26 to 50 while the heading and the values stay the same.
TEST_P(SystemsListing, ShowOfANamedSystemAtTwoDisplayWidths) {
  start_server();
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SHOW SYSTEM Alpha") + alpha_shown(26) +
                echo("NoSystemSelected", "SET OPTIONS DISPLAY_WIDTH=300") +
                echo("NoSystemSelected", "SHOW SYSTEM Alpha") + alpha_shown(50),
            run({"SHOW SYSTEM Alpha", "SET OPTIONS DISPLAY_WIDTH=300", "SHOW SYSTEM Alpha"}));
}

// The XML keyword changes only the properties; the heading above them stays plain text. An unknown
// name gives an error without a heading, and the run still exits with 0.
TEST_P(SystemsListing, LsOfANamedSystemPrintsItsBridgePropertiesAlignedOrAsXml) {
  start_server();
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "LS SYSTEM Bravo") +
                "\nBravo information:" + bravo_bridge() + echo("NoSystemSelected", "LS SYSTEM Bravo XML") +
                "\nBravo information:" + bravo_xml() + echo("NoSystemSelected", "LS SYSTEM Charlie") +
                "\nError: Charlie not found",
            run({"LS SYSTEM Bravo", "LS SYSTEM Bravo XML", "LS SYSTEM Charlie"}));
}

// The closing LS SYSTEM is the proof: had the unreadable properties counted as a failure, it would
// not be echoed and the exit code would be 1, as for the refused ADD SYSTEM under the same option.
// Alpha and Bravo each end with an extra newline, the uninitialized system's error does not.
TEST_P(SystemsListing, LsFullReportsTheUninitializedSystemAndGoesOn) {
  start_server();
  // The properties of an uninitialized system cannot be read; the report does not fail the command, so
  // EXIT_ON_ERROR does not end the run.
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SET OPTIONS ON_ERROR=EXIT_ON_ERROR") +
                echo("NoSystemSelected", "LS SYSTEM FULL") +
                "\nSystems available on this Manager:" + "\nAlpha information:" + alpha_bridge() + "\n" +
                "\nBravo information:" + bravo_bridge() + "\n" + "\n" + kUninitialized + " information:" +
                "\nError: The storage system is not initialized [in getproperties of storagecell]" +
                echo("NoSystemSelected", "LS SYSTEM") +
                "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  " + kUninitialized,
            run({"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", "LS SYSTEM FULL", "LS SYSTEM"}));
}

// The prompt in each echo is the selection before that command runs, so the result of a SELECT
// shows in the next echo. "alpha" differs in case and "Alph" is only a prefix; both fail and leave
// Alpha selected. A name with spaces has to be quoted.
TEST_F(SystemsTest, SelectSystemChoosesTheSystemByItsExactName) {
  start_server();
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM Bravo") +
                echo("Bravo", "SELECT CELL Alpha") + echo("Alpha", "SELECT SYSTEM alpha") +
                "\nError: alpha not found" + echo("Alpha", "SELECT SYSTEM Alph") + "\nError: Alph not found" +
                echo("Alpha", "SELECT SYSTEM \"" + kUninitialized + "\"") +
                echo(kUninitialized, "LS SYSTEM") +
                "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  " + kUninitialized,
            run({"SELECT SYSTEM Bravo", "SELECT CELL Alpha", "SELECT SYSTEM alpha", "SELECT SYSTEM Alph",
                 "SELECT SYSTEM \"" + kUninitialized + "\"", "LS SYSTEM"}));
}

TEST_F(SystemsTest, SelectSystemNeedsAManager) {
  const TolvixRun result = run_tolvix({"SELECT SYSTEM Alpha"});
  EXPECT_EQ(kBannerText + echo("NoSystemSelected", "SELECT SYSTEM Alpha") +
                "\nError: Command not valid until a manager is selected (SELECT MANAGER)",
            result.output);
}

// The number after "@" counts the bridge lists, so each SELECT must send exactly one for fault 1
// to meet Bravo and fault 2 to meet Alpha; hence NORETRIES. The error is printed although the
// selection succeeds, as the next prompt shows. The final SHOW SYSTEM uses the object interface's
// list.
TEST_F(SystemsTest, SelectSystemLooksAgainThroughTheObjectInterfaceAfterAServerReport) {
  // The first bridge list reports a failure, the second comes back as the server's web page: neither is a
  // client error, so each time the object interface's list is asked and finds the system.
  start_server({"--fault", "getobjectlist@1:status=600005", "--fault", "getobjectlist@2:doctype"});
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SET OPTIONS NORETRIES") +
                echo("NoSystemSelected", "SELECT SYSTEM Bravo") +
                "\nError: Injected fault: status 600005 [in getobjectlist of storagecell]" +
                echo("Bravo", "SELECT SYSTEM Alpha") +
                "\nError: Server currently down, stopped or restarting" + echo("Alpha", "SHOW SYSTEM") +
                "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  " + kUninitializedShown,
            run({"SET OPTIONS NORETRIES", "SELECT SYSTEM Bravo", "SELECT SYSTEM Alpha", "SHOW SYSTEM"}));
}

// The counterpart of the test above: refused credentials are a client error, so the name is not
// looked up a second time and the refusal is printed once.
TEST_F(SystemsTest, SelectSystemWithRefusedCredentialsDoesNotLookAgain) {
  start_server();
  const TolvixRun result = run_tolvix({select_manager("wrong"), "SELECT SYSTEM Alpha"});
  EXPECT_EQ(
      kBannerText + manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM Alpha") + kPermissionDenied,
      result.output);
  // Joining the requests lets one search cover the whole exchange, whichever request holds the
  // text.
  std::string text;
  for (const std::string& line : server_->requests())
    text += line + "\n";
  // The first check proves that the bridge list was asked for, so the second cannot pass merely
  // because nothing was sent. The quotes around Get make it match that operation's whole name and
  // not a longer one starting with it.
  EXPECT_NE(std::string::npos, text.find("\"operation\":\"getobjectlist\""));
  EXPECT_EQ(std::string::npos, text.find("\"operation\":\"Get\""));
}

// The fault spends itself on LS SYSTEM's request. SELECT SYSTEM then gets proper answers and has
// to report the unknown name itself; if the earlier refusal still counted, "Nowhere not found"
// would be missing.
TEST_F(SystemsTest, EarlierClientErrorDoesNotSilenceSelectSystem) {
  // Only the command's own exchanges decide whether the name is looked up a second time.
  start_server({"--fault", "1:unauthorized"});
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "LS SYSTEM") + kPermissionDenied +
                echo("NoSystemSelected", "SELECT SYSTEM Nowhere") + "\nError: Nowhere not found",
            run({"LS SYSTEM", "SELECT SYSTEM Nowhere"}));
}

// ADD SYSTEM works on the selected system, so it is refused before the SELECT and again after the
// success, which clears the selection. The first refusal sends the same name as the later success,
// so it must not leave a Charlie behind.
TEST_F(SystemsTest, AddSystemInitializesTheSelectedSystemAndClearsTheSelection) {
  start_server();
  const std::string charlie =
      "\nCharlie information:" + field(26, "Name", "Charlie") + field(26, "ID", kUninitializedId) +
      field(26, "Node_world_wide_name", "5000-1FE1-5000-0C03") + field(26, "Operational_state", "good") +
      field(26, "Firmware_version", "6110") + field(26, "Console_LUN_ID", "32767") +
      field(26, "Comments", "new array") + field(26, "Total_disks", "8") +
      field(26, "Total_disk_groups", "1") + field(26, "Total_storage_space", "876 GB") +
      field(26, "Available_storage_space", "876 GB");
  // 32767 is the highest console LUN ID accepted; 32768 is refused in a test of its own. The
  // comment is quoted because of its space, and is shown without the quotes.
  const std::string add = "ADD SYSTEM Charlie COMMENT=\"new array\" CONSOLE_LUN_ID=32767";
  const std::string no_system = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "ADD SYSTEM Charlie") + no_system +
                echo("NoSystemSelected", "SELECT SYSTEM \"" + kUninitialized + "\"") +
                echo(kUninitialized, add) + echo("NoSystemSelected", "ADD SYSTEM Delta") + no_system +
                echo("NoSystemSelected", "SHOW SYSTEM Charlie") + charlie,
            run({"ADD SYSTEM Charlie", "SELECT SYSTEM \"" + kUninitialized + "\"", add, "ADD SYSTEM Delta",
                 "SHOW SYSTEM Charlie"}));
}

// LS SYSTEM is passed but missing from the expected text: the refusal ends the run before it, with
// exit code 1. The SELECT under the same option succeeds and so does not stop anything.
TEST_F(SystemsTest, AddSystemRefusedByTheServerKeepsTheSelectionAndHalts) {
  start_server();
  EXPECT_EQ(
      manager_echo() + echo("NoSystemSelected", "SET OPTIONS ON_ERROR=EXIT_ON_ERROR") +
          echo("NoSystemSelected", "SELECT SYSTEM Alpha") + echo("Alpha", "ADD SYSTEM Zulu") +
          "\nError: The storage system is already initialized",
      run({"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", "SELECT SYSTEM Alpha", "ADD SYSTEM Zulu", "LS SYSTEM"}, 1));
}

// One above the limit. The refusal leaves the selection in place, as the next prompt shows, and
// the list still has the system as uninitialized.
TEST_F(SystemsTest, ConsoleLunIdAbove32767IsRefusedBeforeAnythingIsSent) {
  start_server();
  const std::string line = "ADD SYSTEM Charlie CONSOLE_LUN_ID=32768";
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM \"" + kUninitialized + "\"") +
                echo(kUninitialized, line) + "\nError: Maximum OS ID is 32767" +
                echo(kUninitialized, "LS SYSTEM") +
                "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  " + kUninitialized,
            run({"SELECT SYSTEM \"" + kUninitialized + "\"", line, "LS SYSTEM"}));
}

// The prompt turns from Alpha to Delta with the rename, and changing Bravo leaves it alone. The
// list is in name order, so the renamed system moves behind Bravo. In the source "a\\b" is the
// name a\b, whose backslash is refused; the last SHOW finds the system still called Delta.
TEST_F(SystemsTest, SetSystemNameRenamesTheSelectionOnlyWhenItNamesIt) {
  start_server();
  const std::string listed = "\nSystems available on this Manager:\n  Bravo\n  Delta\n  " + kUninitialized;
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM Alpha") +
                echo("Alpha", "SET SYSTEM Alpha NAME=Delta") + echo("Delta", "SET SYSTEM Bravo MANAGE") +
                echo("Delta", "LS SYSTEM") + listed + echo("Delta", "SET SYSTEM Nowhere NAME=Echo") +
                "\nError: Nowhere not found" + echo("Delta", "SET SYSTEM Delta NAME=a\\b") +
                "\nError: Cannot specify directory or \\ACTIVE on the new name" +
                echo("Delta", "SHOW SYSTEM Delta") + alpha_shown(26, "Delta"),
            run({"SELECT SYSTEM Alpha", "SET SYSTEM Alpha NAME=Delta", "SET SYSTEM Bravo MANAGE", "LS SYSTEM",
                 "SET SYSTEM Nowhere NAME=Echo", "SET SYSTEM Delta NAME=a\\b", "SHOW SYSTEM Delta"}));
}

// The selection may take the new name only after the server has accepted it. Had it become Bravo
// too early, DELETE SYSTEM Bravo would match the selection by name.
TEST_F(SystemsTest, SetSystemNameRefusedByTheServerKeepsTheSelectionsName) {
  start_server();
  // The selection keeps its name, so the other system's name is no way to delete the other system.
  const std::string refusal = "\nError: Only the selected system may be deleted";
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM Alpha") +
                echo("Alpha", "SET SYSTEM Alpha NAME=Bravo") +
                "\nError: A storage system named Bravo already exists" +
                echo("Alpha", "DELETE SYSTEM Bravo") + refusal + echo("Alpha", "LS SYSTEM") +
                "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  " + kUninitialized,
            run({"SELECT SYSTEM Alpha", "SET SYSTEM Alpha NAME=Bravo", "DELETE SYSTEM Bravo", "LS SYSTEM"}));
}

// Two sessions interleave here: one selects Alpha and waits while the other moves the names. The
// name given to DELETE then equals the selected name, yet the refusal is expected, so the name
// alone must not decide which system is deleted.
TEST_F(SystemsTest, DeleteSystemIsRefusedWhenAnotherSystemNowCarriesTheSelectedName) {
  start_server();
  // Started without arguments, the program reads its commands from standard input and stays alive
  // between the steps.
  TolvixProcess selecting({}, {});
  selecting.write_input(select_manager() + "\nSELECT SYSTEM Alpha\n");
  // Three prompts: at the start, after SELECT MANAGER and after SELECT SYSTEM. The input comes
  // through a pipe, so the commands themselves do not appear in the output. Waiting for the whole
  // text makes sure that Alpha is selected before the names change.
  const std::string selected = kBannerText + "\nNoSystemSelected> \nNoSystemSelected> \nAlpha> ";
  ASSERT_EQ(selected, selecting.read_until(selected));

  // Meanwhile another session gives Alpha another name and Bravo the name Alpha.
  const TolvixRun renaming =
      run_tolvix({select_manager(), "SET SYSTEM Alpha NAME=Zulu", "SET SYSTEM Bravo NAME=Alpha"});
  // Alpha has to give up its name first, because the server refuses a name another system has. If
  // this run failed, the refusal below would prove nothing.
  ASSERT_EQ(0, renaming.exit_code);

  selecting.write_input("DELETE SYSTEM Alpha\nLS SYSTEM\n");
  const TolvixRun deleting = selecting.finish();
  // The Alpha in this list is the former Bravo; the selected system is Zulu, which name order puts
  // after the uninitialized one. The prompt keeps the old name, as the selection does not follow
  // another session's rename.
  EXPECT_EQ(selected + "\nError: Only the selected system may be deleted\nAlpha> " +
                "\nSystems available on this Manager:\n  Alpha\n  " + kUninitialized + "\n  Zulu" +
                "\nAlpha> " + kEndOfInput,
            deleting.output);
  // The system that now carries the name still has its virtual disk: nothing was deleted.
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM Alpha") + echo("Alpha", "LS VDISK") +
                "\nVdisks available on this Cell:\n  \\Virtual Disks\\vd1\\ACTIVE",
            run({"SELECT SYSTEM Alpha", "LS VDISK"}));
}

// Four refusals in turn: nothing selected, another system selected, the right name in the wrong
// case, and the right name while virtual disks remain. The last has its own message, since the
// selection matches and safe delete is still on. None of them changes the selection or the list.
TEST_F(SystemsTest, DeleteSystemIsRefusedForAnythingButTheSelectedSystem) {
  start_server();
  const std::string refusal = "\nError: Only the selected system may be deleted";
  const std::string vdisks =
      "\nError: Cannot delete system when Vdisks are still present.\n       Delete all storage on this cell "
      "first";
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "DELETE SYSTEM Alpha") + refusal +
                echo("NoSystemSelected", "SELECT SYSTEM Bravo") + echo("Bravo", "DELETE SYSTEM Alpha") +
                refusal + echo("Bravo", "DELETE SYSTEM bravo") + refusal +
                echo("Bravo", "DELETE SYSTEM Bravo") + vdisks + echo("Bravo", "LS SYSTEM") +
                "\nSystems available on this Manager:\n  Alpha\n  Bravo\n  " + kUninitialized,
            run({"DELETE SYSTEM Alpha", "SELECT SYSTEM Bravo", "DELETE SYSTEM Alpha", "DELETE SYSTEM bravo",
                 "DELETE SYSTEM Bravo", "LS SYSTEM"}));
}

// Alpha has no virtual disks, so it can be deleted with safe delete on; Bravo needs NOSAFE_DELETE.
// Commands given as arguments are not asked for confirmation. A deleted system stays in the list
// as uninitialized and keeps its world wide name, which puts 0A01 before 0B02 and 0C03.
TEST_F(SystemsTest, DeleteSystemWithoutVirtualDisksOrFromArgumentsWithoutSafeDelete) {
  start_server();
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "SELECT SYSTEM Alpha") +
                echo("Alpha", "DELETE SYSTEM Alpha") + echo("NoSystemSelected", "SET OPTIONS NOSAFE_DELETE") +
                echo("NoSystemSelected", "SELECT SYSTEM Bravo") + echo("Bravo", "DELETE SYSTEM Bravo") +
                echo("NoSystemSelected", "LS SYSTEM") +
                "\nSystems available on this Manager:\n  Uninitialized Storage System [5000-1FE1-5000-0A01]"
                "\n  Uninitialized Storage System [5000-1FE1-5000-0B02]\n  " +
                kUninitialized,
            run({"SELECT SYSTEM Alpha", "DELETE SYSTEM Alpha", "SET OPTIONS NOSAFE_DELETE",
                 "SELECT SYSTEM Bravo", "DELETE SYSTEM Bravo", "LS SYSTEM"}));
}

// The line after DELETE SYSTEM is read as the answer. "yes" aborts and keeps Bravo selected, so
// the command can be given again; "Yes" deletes and clears the selection.
TEST_F(SystemsTest, DeleteSystemWithVirtualDisksAsksAtThePrompt) {
  start_server();
  // The question ends in a space without a newline, and the answer read from the pipe is not
  // echoed, so the next output follows directly.
  const std::string confirmation =
      "\nThis command will destroy all customer data and delete all configuration\ninformation (GROUPS, "
      "STORAGE, "
      "HOSTS and LUNs) on this cell!"
      "\n\nAre you sure you wish to execute this command?\nIf so, type \"Yes\" (Note: case sensitive) ";
  // Eight input lines, two of them answers, leave six commands. That makes seven prompts in the
  // expected text: one before each command and a last one at which the input ends.
  const TolvixRun result =
      run_tolvix({}, select_manager() +
                         "\nSET OPTIONS NOSAFE_DELETE\nSELECT SYSTEM Bravo\n"
                         "DELETE SYSTEM Bravo\nyes\nDELETE SYSTEM Bravo\nYes\nLS SYSTEM\n");
  EXPECT_EQ(kBannerText + "\nNoSystemSelected> " + "\nNoSystemSelected> " + "\nNoSystemSelected> " +
                "\nBravo> " + confirmation + "\nCommand aborted\n" + "\nBravo> " + confirmation +
                "\nNoSystemSelected> " +
                "\nSystems available on this Manager:\n  Alpha\n  Uninitialized Storage System "
                "[5000-1FE1-5000-0B02]\n  " +
                kUninitialized + "\nNoSystemSelected> " + kEndOfInput,
            result.output);
  // Running out of input prints an error but still counts as a normal end.
  EXPECT_EQ(0, result.exit_code);
}

// Unlike LS SYSTEM with a name, FIND prints the properties without a heading. A world wide name
// that matches nothing prints nothing at all and is no error: the output ends with the echo and
// the exit code is 0.
TEST_F(SystemsTest, FindSystemByNodeWorldWideName) {
  start_server();
  const std::string found =
      run({"FIND SYSTEM SYSTEM_WWN=5000-1FE1-5000-0B02", "FIND SYSTEM SYSTEM_WWN=5000-1FE1-5000-0B02 XML",
           "FIND SYSTEM SYSTEM_WWN=0000-0000"});
  EXPECT_EQ(manager_echo() + echo("NoSystemSelected", "FIND SYSTEM SYSTEM_WWN=5000-1FE1-5000-0B02") +
                bravo_bridge() + echo("NoSystemSelected", "FIND SYSTEM SYSTEM_WWN=5000-1FE1-5000-0B02 XML") +
                bravo_xml() + echo("NoSystemSelected", "FIND SYSTEM SYSTEM_WWN=0000-0000"),
            found);
}

// Runs each TEST_P once for every envelope form, so a new form is covered without touching the
// tests. The TEST_F cases use only the first form.
INSTANTIATE_TEST_SUITE_P(EnvelopeForms, SystemsListing, ::testing::ValuesIn(envelope_forms()),
                         EnvelopeFormName());

}  // namespace
