// The host and LUN commands as an administrator meets them: the real program against helmgate-sim with the
// demo state (system Lisbon: hosts db01, Web\web01, esx01, aix01 and their presentations), compared by
// the whole output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/lisbon_session.h"
#include "e2e/tolvix_process.h"

namespace {

using namespace e2e;

// Follows hosts and their LUNs from listing through creation and change to deletion. Expected
// answers are built from shown() for SHOW and aligned() for LS and FIND, and the two list
// constants describe the starting state, so a test that ends on one of them also proves that it
// removed what it added. Steps within a test depend on the ones before them. Two tests go beyond
// the answers: one compares the requests the server logged, the other the exit code of a run that
// halts on an error.
const std::string kBannerText(kBanner);

const std::string kDb01Id = "480810000000000000000000000000000000004F";
const std::string kWeb01Id = "4808100000000000000000000000000000000050";
const std::string kEsx01Id = "4808100000000000000000000000000000000051";
// Paths are in byte order, where capitals come before small letters, so Web\web01 stands ahead of
// aix01.
const std::string kHostList =
    "\nHosts available on this Cell:\n  \\Hosts\\Web\\web01\n  \\Hosts\\aix01\n  \\Hosts\\db01\n  "
    "\\Hosts\\esx01";
// A LUN's path is its host's path followed by the LUN number. aix01 has no line here because
// nothing is presented to it.
const std::string kLunList =
    "\nLUNs available on this Cell:\n  \\Hosts\\Web\\web01\\1\n  \\Hosts\\Web\\web01\\2\n  \\Hosts\\db01\\1\n"
    "  \\Hosts\\esx01\\3";
const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

/// esx01 as FIND HOST and LS HOST print it.
std::string esx01_found() {
  // The text opens directly with "object", without the "information:" heading that LS HOST puts
  // above a host. The port is nested one level deeper, hence the indent of 4, and scellname closes
  // the entry to tell which system the host was found on.
  return "\nobject\n" + aligned("objectid", kEsx01Id) + aligned("objectname", "\\Hosts\\esx01") +
         aligned("ipaddress", "Dynamic IP Assignment") + aligned("operatingsystem", "VMWARE") +
         "  fcadapterports\n" + aligned("fcadapterportwwn", "5000-1FE1-0015-0C20", 4) +
         aligned("presentedluns", "1") + aligned("comments", "") + aligned("scellname", "Lisbon");
}

class HostCommands : public LisbonSession {};

/// The listings run under each envelope form of the answers.
class HostListing : public HostCommands, public ::testing::WithParamInterface<EnvelopeForm> {
 protected:
  // Hands the test parameter to the session. GetParam() works only inside TEST_P tests, so the
  // tests that need no repetition use HostCommands instead.
  const EnvelopeForm& form() const override { return GetParam(); }
};

TEST_P(HostListing, ListShowAndFindHosts) {
  start_server();
  const std::string db01 = "\n\\Hosts\\db01 information:" + shown("Name", "\\Hosts\\db01") +
                           shown("ID", kDb01Id) + shown("IPAddress", "10.0.0.11") +
                           shown("Operating_system", "LINUX") + shown("Port", "5000-1FE1-0015-0A60") +
                           shown("Port", "5000-1FE1-0015-0A61") + shown("Comments", "Database server") +
                           shown("Presented_LUNs", "1");
  const std::string web01 = "\n\\Hosts\\Web\\web01 information:\nobject\n" + aligned("objectid", kWeb01Id) +
                            aligned("objectname", "\\Hosts\\Web\\web01") + aligned("ipaddress", "10.0.0.21") +
                            aligned("operatingsystem", "WINDOWS") + "  fcadapterports\n" +
                            aligned("fcadapterportwwn", "5000-1FE1-0015-0B10", 4) +
                            aligned("fcadapterportwwn", "5000-1FE1-0015-0B11", 4) +
                            aligned("fcadapterportwwn", "5000-1FE1-0015-0B12", 4) +
                            aligned("presentedluns", "2") + aligned("comments", "");
  // LS HOST and SHOW HOST print the same list without a name and differ in layout with one. LS
  // WORLD_WIDE_NAME gives bare port names, without the hosts they belong to.
  expect_steps({
      {"LS HOST", kHostList},
      {"SHOW HOST", kHostList},
      {"SHOW HOST db01", db01},
      {"LS HOST web01", web01},
      {"LS HOST web09", "\nError: web09 not found"},
      {"LS WORLD_WIDE_NAME",
       "\nWorld_Wide_Names available on this Cell:\n  5000-1FE1-0015-0A60\n  5000-1FE1-0015-0A61\n"
       "  5000-1FE1-0015-0B10\n  5000-1FE1-0015-0B11\n  5000-1FE1-0015-0B12\n  5000-1FE1-0015-0C20\n"
       "  5000-1FE1-0015-0D30\n  5000-1FE1-0015-0D31"},
  });
}

// The false at the end means no system is selected. FIND HOST still answers, and an adapter that
// no host has gives empty output rather than an error, whereas adding, changing or listing under a
// system is refused.
TEST_F(HostCommands, FindHostNeedsOnlyAManager) {
  start_server();
  expect_steps(
      {
          {"FIND HOST ADAPTER_WWN=5000-1FE1-0015-0C20", esx01_found()},
          {"FIND HOST ADAPTER_WWN=5000-1FE1-0015-0C29", ""},
          {"FIND HOST ADAPTER_WWN=5000-1FE1-0015-0C20 XML",
           "\n<object>\n  <objectid>" + kEsx01Id +
               "</objectid>\n  <objectname>\\Hosts\\esx01</objectname>\n"
               "  <ipaddress>Dynamic IP Assignment</ipaddress>\n  <operatingsystem>VMWARE</operatingsystem>\n"
               "  <fcadapterports>\n    <fcadapterportwwn>5000-1FE1-0015-0C20</fcadapterportwwn>\n"
               "  </fcadapterports>\n  <presentedluns>1</presentedluns>\n  <comments></comments>\n"
               "  <scellname>Lisbon</scellname>\n</object>\n"},
          {"ADD HOST web05", kNoSystem},
          {"SET HOST db01 COMMENT=\"x\"", kNoSystem},
          {"LS LUN", kNoSystem},
      },
      0, false);
}

TEST_F(HostCommands, AddHostWithEveryOptionAndWithNone) {
  start_server();
  // The custom mask is typed with "00ab" and comes back as "00AB", its leading zeros kept. A bare
  // name such as app01 lands directly under \Hosts, with no Port lines and a dynamic address. The
  // IDs depend on the order of the creates: web02 is first and ends in 1072, app01 second and ends
  // in 1074.
  expect_steps({
      {"ADD HOST \\Hosts\\Web\\web02 OPERATING_SYSTEM=CUSTOM=0000-00ab-0000-000F "
       "WORLD_WIDE_NAME=5000-1FE1-0015-0E01 "
       "WORLD_WIDE_NAME=5000-1FE1-0015-0E02 IP=10.0.0.22 COMMENT=\"Second web server\"",
       ""},
      {"SHOW HOST web02", "\n\\Hosts\\Web\\web02 information:" + shown("Name", "\\Hosts\\Web\\web02") +
                              shown("ID", "4808100000000000000000000000000000001072") +
                              shown("IPAddress", "10.0.0.22") +
                              shown("Operating_system", "CUSTOM=0000-00AB-0000-000F") +
                              shown("Port", "5000-1FE1-0015-0E01") + shown("Port", "5000-1FE1-0015-0E02") +
                              shown("Comments", "Second web server") + shown("Presented_LUNs", "0")},
      // Without OPERATING_SYSTEM the server chooses the mode itself.
      {"ADD HOST app01", ""},
      {"SHOW HOST app01", "\n\\Hosts\\app01 information:" + shown("Name", "\\Hosts\\app01") +
                              shown("ID", "4808100000000000000000000000000000001074") +
                              shown("IPAddress", "Dynamic IP Assignment") +
                              shown("Operating_system", "UNKNOWN") + shown("Comments", "") +
                              shown("Presented_LUNs", "0")},
      {"ADD HOST db01", "\nError: A host named \\Hosts\\db01 already exists"},
  });
}

TEST_F(HostCommands, SetEveryHostPropertyThenDeleteTheHost) {
  start_server();
  // The ports start as 0E01 and 0E02; adding 0E03 and deleting 0E01 leaves 0E02 and 0E03, as the
  // LS shows. After the rename the commands must use web03, and the old name is no longer found,
  // though the ID stays that of the first create.
  expect_steps({
      {"ADD HOST \\Hosts\\Web\\web02 WORLD_WIDE_NAME=5000-1FE1-0015-0E01 WORLD_WIDE_NAME=5000-1FE1-0015-0E02",
       ""},
      {"SET HOST web02 ADD_WORLD_WIDE_NAME=5000-1FE1-0015-0E03", ""},
      {"SET HOST web02 DELETE_WORLD_WIDE_NAME=5000-1FE1-0015-0E01", ""},
      {"SET HOST web02 OPERATING_SYSTEM=VMWARE", ""},
      {"SET HOST web02 NAME=web03", ""},
      {"SET HOST web03 IP=10.0.0.23", ""},
      {"SET HOST web03 COMMENT=\"Moved\"", ""},
      {"LS HOST web03", "\n\\Hosts\\Web\\web03 information:\nobject\n" +
                            aligned("objectid", "4808100000000000000000000000000000001072") +
                            aligned("objectname", "\\Hosts\\Web\\web03") + aligned("ipaddress", "10.0.0.23") +
                            aligned("operatingsystem", "VMWARE") + "  fcadapterports\n" +
                            aligned("fcadapterportwwn", "5000-1FE1-0015-0E02", 4) +
                            aligned("fcadapterportwwn", "5000-1FE1-0015-0E03", 4) +
                            aligned("presentedluns", "0") + aligned("comments", "Moved")},
      {"SET HOST web02 COMMENT=\"Gone\"", "\nError: web02 not found"},
      {"DELETE HOST web03", ""},
      {"DELETE HOST web03", "\nError: web03 not found"},
      {"LS HOST", kHostList},
  });
}

TEST_F(HostCommands, PresentAndUnpresentVirtualDisks) {
  start_server();
  // A LUN number can be used once per host, even for another virtual disk, so the second LUN 5 is
  // refused. The next command gives STORAGE in place of VDISK, swaps the options and writes the
  // host as a full path. Its LUN is the second one created and its ID ends in 1074, so the refused
  // command took up no ID. esx01 cannot be deleted while disks are presented to it. Removing LUNs
  // 6 and 5 brings back the starting list.
  expect_steps({
      {"ADD LUN 5 HOST=esx01 VDISK=db01", ""},
      {"ADD LUN 5 HOST=esx01 VDISK=Lab\\test01", "\nError: LUN 5 is already used on host \\Hosts\\esx01"},
      {"ADD LUN 6 STORAGE=Lab\\test01 HOST=\\Hosts\\esx01", ""},
      {"LS LUN",
       "\nLUNs available on this Cell:\n  \\Hosts\\Web\\web01\\1\n  \\Hosts\\Web\\web01\\2\n"
       "  \\Hosts\\db01\\1\n  \\Hosts\\esx01\\3\n  \\Hosts\\esx01\\5\n  \\Hosts\\esx01\\6"},
      {"SHOW LUN \\Hosts\\esx01\\6", "\n\\Hosts\\esx01\\6 information:" + shown("Name", "\\Hosts\\esx01\\6") +
                                         shown("ID", "4C08100000000000000000000000000000001074") +
                                         shown("lunnumber", "6") + shown("hostname", "\\Hosts\\esx01") +
                                         shown("virtualdiskname", "\\Virtual Disks\\Lab\\test01\\ACTIVE")},
      {"DELETE HOST esx01", "\nError: The host has virtual disks presented to it"},
      // A LUN is named by its whole path.
      {"DELETE LUN esx01\\6",
       "\nError: esx01\\6 not found (for this object type, you need to specify the full path name)"},
      {"DELETE LUN \\Hosts\\esx01\\6", ""},
      {"DELETE LUN \\Hosts\\esx01\\5", ""},
      {"SHOW LUN", kLunList},
  });
}

TEST_F(HostCommands, RefusalsBeforeTheCreateSendNothingMore) {
  start_server();
  // The first four commands fail on their own text: an option left out, a mask longer than sixteen
  // hex digits, or a G that is no hex digit. The other three need the server to look up a name.
  expect_steps({
      {"ADD LUN 1 VDISK=db01", "\nError: Host must be specified"},
      {"ADD LUN 1 HOST=db01", "\nError: Vdisk must be specified"},
      {"ADD HOST h1 OPERATING_SYSTEM=CUSTOM=1FFFFFFFFFFFFFFFF", "\nError: Custom OS mask illegal"},
      {"ADD HOST h1 OPERATING_SYSTEM=CUSTOM=00G0", "\nError: Custom OS mask illegal"},
      {"ADD HOST \\Hosts\\Nope\\h1", "\nError: \\Hosts\\Nope\\ not found"},
      {"ADD LUN 1 HOST=nobody VDISK=db01", "\nError: nobody not found"},
      {"ADD LUN 1 HOST=db01 VDISK=nothing", "\nError: nothing not found"},
  });
  EXPECT_EQ((std::vector<std::string>{"getobjectlist storagecell", "Get Folder", "Get StorageClient",
                                      "Get StorageClient", "getobjectlist virtualdisk"}),
            logged_requests());
}

TEST_F(HostCommands, ServerRefusalHaltsTheRun) {
  start_server();
  // Starts with the commands that select the system; the test's own must come after them, and the
  // option has to be set before the command that fails.
  std::vector<std::string> arguments = preamble(true);
  arguments.insert(arguments.end(),
                   {"SET OPTIONS ON_ERROR=HALT_ON_ERROR", "ADD LUN 300 HOST=db01 VDISK=db01", "LS HOST"});
  const TolvixRun run = run_tolvix(arguments);
  // LS HOST has no echo here: with HALT_ON_ERROR the run stops at the refused LUN 300 and ends
  // with the prompt to press return.
  EXPECT_EQ(kBannerText + preamble_echo(true) + echo("Lisbon", "SET OPTIONS ON_ERROR=HALT_ON_ERROR") +
                echo("Lisbon", "ADD LUN 300 HOST=db01 VDISK=db01") +
                "\nError: The LUN number must be 1 to 255" + "\n\nPress return to exit",
            run.output);
  // Under HALT_ON_ERROR a failed command also turns the exit code to 1.
  EXPECT_EQ(1, run.exit_code);
}

// Repeats the listing test for each envelope form, with names made by EnvelopeFormName(). The
// expected text is the same each time, so the form must not show in the output.
INSTANTIATE_TEST_SUITE_P(EnvelopeForms, HostListing, ::testing::ValuesIn(envelope_forms()),
                         EnvelopeFormName());

}  // namespace
