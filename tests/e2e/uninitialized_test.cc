// An uninitialized storage system as an administrator meets it: the server names it "Uninitialized Storage
// System" in both interfaces; the program's reader of the bridge list adds its world wide name. So SHOW,
// which lists through the object interface, finds it by the plain name (numbered "{1}", "{2}", ... when
// there are several), while LS, SET, DELETE and SELECT, which look it up in the bridge list, take the name
// with the world wide name; SELECT also takes the plain name through its second lookup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

const std::string kPlain = "\"Uninitialized Storage System\"";
const std::string kWithWwn = "\"Uninitialized Storage System [5000-1FE1-5000-0C03]\"";
const std::string kId = "4508000000000000000000000000000000000127";
const std::string kNotInitialized = "\nError: The storage system is not initialized";

/// The server with tests/e2e/data/systems.json (Alpha, Bravo and one uninitialized system).
class UninitializedSystem : public ::testing::Test {
 protected:
  /// Runs the commands as arguments after SELECT MANAGER; the output after the manager's echo.
  std::string run(SimServer& sim, const std::vector<std::string>& commands, const std::string& user,
                  const std::string& password) {
    std::vector<std::string> arguments = {
        kNoOptionWaits, "SELECT MANAGER " + sim.address() + " USERNAME=" + user + " PASSWORD=" + password};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    const TolvixRun result = run_tolvix(arguments);
    EXPECT_EQ(0, result.exit_code);
    const std::string head = std::string(kBanner) + echo("NoSystemSelected", kNoOptionWaits) +
                             echo("NoSystemSelected", "SELECT MANAGER " + sim.address() +
                                                          " USERNAME=" + user + " PASSWORD=********");
    EXPECT_EQ(head, result.output.substr(0, head.size()));
    return result.output.substr(head.size());
  }
};

std::string shown_uninitialized(const std::string& as, const std::string& id, const std::string& wwn) {
  return "\n" + as + " information:" + shown("Name", "Uninitialized Storage System") + shown("ID", id) +
         shown("Node_world_wide_name", wwn) + shown("Operational_state", "uninitialized") +
         shown("Firmware_version", "6110") + shown("Console_LUN_ID", "") + shown("Comments", "");
}

std::string unquoted(const std::string& name) {
  return name.substr(1, name.size() - 2);
}

TEST_F(UninitializedSystem, ShowFindsItByThePlainNameAndLsByTheNameWithItsWorldWideName) {
  SimServer sim({"--state", state_file("systems.json")});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::string no = "NoSystemSelected";
  EXPECT_EQ(echo(no, "SHOW SYSTEM " + kPlain) +
                shown_uninitialized("Uninitialized Storage System", kId, "5000-1FE1-5000-0C03") +
                echo(no, "SHOW SYSTEM " + kWithWwn) + "\nError: " + unquoted(kWithWwn) + " not found" +
                echo(no, "LS SYSTEM " + kPlain) + "\nError: Uninitialized Storage System not found" +
                echo(no, "LS SYSTEM " + kWithWwn) + "\n" + unquoted(kWithWwn) + " information:" +
                "\nError: The storage system is not initialized [in getproperties of storagecell]",
            run(sim,
                {"SHOW SYSTEM " + kPlain, "SHOW SYSTEM " + kWithWwn, "LS SYSTEM " + kPlain,
                 "LS SYSTEM " + kWithWwn},
                "tester", "e2e-systems"));
}

TEST_F(UninitializedSystem, SetDeleteAndSelectTakeTheNameWithItsWorldWideNameAndSelectThePlainOneToo) {
  SimServer sim({"--state", state_file("systems.json")});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::string no = "NoSystemSelected";
  const std::string as_plain = "Uninitialized Storage System";
  const std::string as_wwn = unquoted(kWithWwn);
  // The server refuses to change a system that is not initialized: the request reached it.
  EXPECT_EQ(echo(no, "SET SYSTEM " + kPlain + " MANAGE") + "\nError: Uninitialized Storage System not found" +
                echo(no, "SET SYSTEM " + kWithWwn + " MANAGE") + kNotInitialized +
                echo(no, "SELECT SYSTEM " + kPlain) + echo(as_plain, "DELETE SYSTEM " + kPlain) +
                "\nError: Uninitialized Storage System not found" +
                echo(as_plain, "SELECT SYSTEM " + kWithWwn) + echo(as_wwn, "DELETE SYSTEM " + kWithWwn) +
                kNotInitialized,
            run(sim,
                {"SET SYSTEM " + kPlain + " MANAGE", "SET SYSTEM " + kWithWwn + " MANAGE",
                 "SELECT SYSTEM " + kPlain, "DELETE SYSTEM " + kPlain, "SELECT SYSTEM " + kWithWwn,
                 "DELETE SYSTEM " + kWithWwn},
                "tester", "e2e-systems"));
  // The plain name is found only by SELECT's second lookup, in the object interface's list.
  EXPECT_EQ(
      (std::vector<std::string>{"getobjectlist storagecell",                 // SET, plain
                                "getobjectlist storagecell", "Set Element",  // SET
                                "getobjectlist storagecell", "Get Element",  // SELECT, plain
                                "getobjectlist storagecell",                 // DELETE, plain
                                "getobjectlist storagecell",                 // SELECT
                                "getobjectlist storagecell", "Get Storage", "Delete Element"}),  // DELETE
      sim.operations());
}

TEST_F(UninitializedSystem, SeveralAreNumberedByShowAndToldApartByTheirWorldWideNamesOnTheBridge) {
  SimServer sim({"--state", std::string(TOLVIX_SOURCE_DIR) + "/sim/states/blank.json"});
  ASSERT_TRUE(sim.ready()) << sim.ready_line();
  const std::string no = "NoSystemSelected";
  const std::string first = "Uninitialized Storage System";
  const std::string second = "Uninitialized Storage System{1}";
  EXPECT_EQ(
      echo(no, "SHOW SYSTEM") + "\nSystems available on this Manager:\n  " + first + "\n  " + second +
          echo(no, "SHOW SYSTEM \"" + second + "\"") +
          shown_uninitialized(second, "4511020000000000000000000000000000000001", "5000-1FE1-5110-0B00") +
          echo(no, "LS SYSTEM") +
          "\nSystems available on this Manager:\n  Uninitialized Storage System [5000-1FE1-5110-0A00]"
          "\n  Uninitialized Storage System [5000-1FE1-5110-0B00]" +
          echo(no, "SELECT SYSTEM \"" + second + "\"") + echo(second, "SHOW SYSTEM \"" + first + "\"") +
          shown_uninitialized(first, "4511010000000000000000000000000000000001", "5000-1FE1-5110-0A00"),
      run(sim,
          {"SHOW SYSTEM", "SHOW SYSTEM \"" + second + "\"", "LS SYSTEM", "SELECT SYSTEM \"" + second + "\"",
           "SHOW SYSTEM \"" + first + "\""},
          "capture", "roundtrip"));
}

}  // namespace
