// The program's options as a shell script or an administrator meets them: --help, --version, refused
// options, "--", and --check on scripts written to a folder of the test's own, without a server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/full_run.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "shell/command_line.h"
#include "test_support/scratch_folder.h"

namespace {

using e2e::FullRun;
using e2e::run_in;

// Each test gets a new fixture object and with it a new scratch folder object. The program runs in
// that folder, so the scripts are named without a path, and messages such as "night.tlx:3:" show
// the name just as it was given.
class CommandLine : public ::testing::Test {
 protected:
  ScratchFolder folder_{"tolvix-command-line"};
};

TEST_F(CommandLine, HelpAndVersionPrintWithoutTheBanner) {
  const FullRun help = run_in(folder_, {"--help"});
  EXPECT_EQ(0, help.exit_code);
  // The expected text comes from the program's own usage_text(), so rewording the help does not
  // break this line; it proves only that --help prints that text and nothing around it. The parts
  // searched for below are the ones a rewording has to keep.
  EXPECT_EQ(std::string(tolvix::usage_text()), help.output);
  EXPECT_EQ("", help.errors);
  // The three ways of giving commands, the options, the exit codes and the manual.
  for (const char* part :
       {"Usage: tolvix  ", "tolvix COMMAND...", "tolvix --check FILE...", "tolvix --diff OLD NEW",
        "--diff: 0 no differences, 1 differences, 2 trouble", "FILE script", "--help ", "--version ",
        "--output FORMAT", "Exit codes:", "  2  the command line was refused", "man tolvix"}) {
    EXPECT_NE(std::string::npos, help.output.find(part)) << part;
  }

  const FullRun version = run_in(folder_, {"--version"});
  EXPECT_EQ(0, version.exit_code);
  EXPECT_EQ("Tolvix for Morvane Vantrel Helmgate Quenda 4.1 [v4.1.12]\n", version.output);
  EXPECT_EQ("", version.errors);
}

// Exit code 2 is kept apart from the 1 that --check returns for a failing script, and the refusal
// goes to the error stream alone, so a calling script never finds it mixed into the output.
TEST_F(CommandLine, OtherOptionsAreRefusedWithOneLineAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refusal;
  };
  // The near misses matter here: --helpme shows that options match as whole words, JSON that
  // formats are case-sensitive, and three captures that --diff takes exactly two. "--output"
  // without a value gets the message without a format name in it.
  const std::vector<Case> cases = {
      {{"-x"}, "tolvix: unknown option -x (tolvix --help lists the options)\n"},
      {{"--helpme", "LS OPTIONS"}, "tolvix: unknown option --helpme (tolvix --help lists the options)\n"},
      {{"-"}, "tolvix: unknown option - (tolvix --help lists the options)\n"},
      {{"--check"}, "tolvix: --check needs at least one script file (tolvix --help shows how)\n"},
      {{"--output"}, "tolvix: unknown output format (json or text)\n"},
      {{"--output", "yaml", "LS OPTIONS"}, "tolvix: unknown output format yaml (json or text)\n"},
      {{"--output", "JSON"}, "tolvix: unknown output format JSON (json or text)\n"},
      {{"--output", "json", "-x"}, "tolvix: unknown option -x (tolvix --help lists the options)\n"},
      {{"--output", "json", "--check"},
       "tolvix: --check needs at least one script file (tolvix --help shows how)\n"},
      {{"--diff"}, "tolvix: --diff needs two captures (tolvix --help shows how)\n"},
      {{"--diff", "a.txt"}, "tolvix: --diff needs two captures (tolvix --help shows how)\n"},
      {{"--diff", "a.txt", "b.txt", "c.txt"},
       "tolvix: --diff needs two captures (tolvix --help shows how)\n"},
      {{"--output", "json", "--diff", "a.txt"},
       "tolvix: --diff needs two captures (tolvix --help shows how)\n"},
  };
  for (const Case& c : cases) {
    // Only the first argument is traced, so the cases that start with --output are told apart by
    // the refusal text in the failure.
    SCOPED_TRACE(c.arguments.front());
    const FullRun run = run_in(folder_, c.arguments);
    EXPECT_EQ(2, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(c.refusal, run.errors);
  }
}

TEST_F(CommandLine, OutputTextIsTheDefaultAndAnOutputFormatMayPrecedeOneOtherOption) {
  const FullRun plain = run_in(folder_, {"LS OPTIONS"});
  const FullRun text = run_in(folder_, {"--output", "text", "LS OPTIONS"});
  // The two runs are compared with each other, so this test stays valid when the list of options
  // changes.
  EXPECT_EQ(plain.output, text.output);
  EXPECT_EQ("", text.errors);
  const FullRun version = run_in(folder_, {"--output", "json", "--version"});
  EXPECT_EQ("Tolvix for Morvane Vantrel Helmgate Quenda 4.1 [v4.1.12]\n", version.output);
  // "--" ends the options after the format as well: what follows is a command.
  const FullRun ended = run_in(folder_, {"--output", "json", "--", "--help"});
  // A refused command does not fail the run by itself: under the default error handling the exit
  // code stays 0, and the failure shows as "ok":false.
  EXPECT_EQ(0, ended.exit_code);
  EXPECT_EQ(
      "{\"command\":\"--help\",\"ok\":false,\"error\":\"Syntax error at or near here\",\"column\":1,"
      "\"warnings\":[],\"text\":[],\"latin1\":[]}\n",
      ended.output);
  // With json the banner and the echo move to the error stream, which leaves the output as nothing
  // but JSON objects. The column is counted in the command alone: 1 here, where the text form puts
  // its caret below the prompt line, after the prompt's 18 characters.
  EXPECT_EQ(std::string(kBanner) + "\nNoSystemSelected> --help\n", ended.errors);
}

TEST_F(CommandLine, OptionsOnlyAsTheFirstArgumentAndDoubleDashEndsThem) {
  // After "--" and after a first command, an option is a command like any other: a syntax error.
  const std::string refused =
      "\nNoSystemSelected> --help\n                  ^\nError: Syntax error at or near here";
  const FullRun ended = run_in(folder_, {"--", "--help"});
  EXPECT_EQ(0, ended.exit_code);
  EXPECT_EQ(std::string(kBanner) + refused, ended.output);
  // "EXIT now" is refused at "now", so the run goes on and reaches the second argument.
  const FullRun later = run_in(folder_, {"EXIT now", "--help"});
  EXPECT_EQ(
      std::string(kBanner) +
          "\nNoSystemSelected> EXIT now\n                       ^\nError: Syntax error at or near here" +
          refused,
      later.output);
}

TEST_F(CommandLine, CheckReportsEachFailingLineWithItsEchoAndMessage) {
  folder_.write("night.tlx",
                "! replace the web disks\n"
                "SET OPTIONS ON_ERROR=HALT_ON_ERROR NOCOMMAND_DELAY\n"
                "ADD VDISK v1 SIZE=abc\n"
                "SELECT MANAGER 10.0.0.9 USERNAME=admin PASSWORD=s3cret BOGUS\n"
                "ADD\n"
                "SET OPTIONS\n"
                "\n"
                "ADD VDISK \"\\Virtual Disks\\web02\" SIZE=10 REDUNDANCY=VRAID5\n"
                "SET OPTIONS RETRIES=0\n"
                "LS VDISK ?\n"
                "DEBUG ARE_YOU_SURE INFORMATION\n"
                "L VD\n"
                "FILE nested.tlx\n"
                "FILE missing.tlx\n"
                "SET DR_GROUP drg_db01 DETACH_VDISK=\n");
  folder_.write("nested.tlx", "ADD HOST abcdefghijabcdefghijabcdefghijabc\nLS HOST\n");
  const FullRun run = run_in(folder_, {"--check", "night.tlx"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("", run.errors);
  // The password is echoed as eight stars although it has six characters, so not even its length
  // shows. Carets are moved right by the "night.tlx:3: " prefix as well as the prompt. Errors that
  // point at no single place, such as an incomplete command or a value out of range, have an empty
  // line where the caret would be.
  EXPECT_EQ(
      "night.tlx:3: NoSystemSelected> ADD VDISK v1 SIZE=abc\n"
      "                                                 ^\n"
      "Error: Syntax error at or near here\n"
      "night.tlx:4: NoSystemSelected> SELECT MANAGER 10.0.0.9 USERNAME=admin PASSWORD=******** BOGUS\n"
      "                                                                                        ^\n"
      "Error: Syntax error at or near here\n"
      "night.tlx:5: NoSystemSelected> ADD\n"
      "\n"
      "Error: Incomplete command\n"
      "night.tlx:6: NoSystemSelected> SET OPTIONS\n"
      "\n"
      "Error: Incomplete command\n"
      "night.tlx:9: NoSystemSelected> SET OPTIONS RETRIES=0\n"
      "\n"
      "Error: RETRIES must be 1 to 120 (total minutes to retry the command)\n"
      "night.tlx:12: NoSystemSelected> L VD\n"
      "                                ^\n"
      "Error: Ambiguous keyword at or before here\n"
      "nested.tlx:1: NoSystemSelected> ADD HOST abcdefghijabcdefghijabcdefghijabc\n"
      "\n"
      "Error: Name too long, limit 32 characters\n"
      "night.tlx:14: NoSystemSelected> FILE missing.tlx\n"
      "\n"
      "Error: Open of missing.tlx failed, No such file or directory\n"
      "night.tlx:15: NoSystemSelected> SET DR_GROUP drg_db01 DETACH_VDISK=\n"
      "\n"
      "Error: DETACH_VDISK requires a value\n",
      run.output);
}

TEST_F(CommandLine, CheckPassesGoodScriptsAndSendsNothing) {
  // The server runs only as a witness: the script names its real address and a valid login, so a
  // check that carried out SELECT MANAGER and SELECT SYSTEM would leave requests behind.
  e2e::SimServer server({"--user", "admin:helm-secret"});
  ASSERT_TRUE(server.ready()) << server.ready_line();
  folder_.write("good.tlx", "SELECT MANAGER " + server.address() +
                                " USERNAME=admin PASSWORD=helm-secret\n"
                                "SELECT SYSTEM Lisbon\n"
                                "DELETE VDISK web01 WAIT_FOR_COMPLETION\n"
                                "CAPTURE CONFIGURATION lisbon.txt\n"
                                "FILE more.tlx\n"
                                "EXIT\n");
  // The first line ends in a carriage return and line feed, which must not become part of the
  // keyword XML. This script is checked twice, through FILE and as an argument of its own.
  folder_.write("more.tlx", "LS VDISK FULL XML\r\n! done\n");
  const FullRun run = run_in(folder_, {"--check", "good.tlx", "more.tlx"});
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ("", run.output);
  EXPECT_EQ("", run.errors);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.file("lisbon_Step1A.txt")));
}

TEST_F(CommandLine, CheckFollowsFilesToTheNestingLimitAndFailsUnreadableScripts) {
  folder_.write("loop.tlx", "FILE loop.tlx\n");
  const FullRun loop = run_in(folder_, {"--check", "loop.tlx"});
  EXPECT_EQ(1, loop.exit_code);
  EXPECT_EQ(
      "loop.tlx:1: NoSystemSelected> FILE loop.tlx\n\nError: Script files nested too deeply, limit 64 "
      "levels\n",
      loop.output);
  // A circle of scripts fails where it closes, however many FILE lines lead round it.
  folder_.write("twice.tlx", "FILE other.tlx\nFILE twice.tlx\n");
  // Both scripts contain two FILE lines, so following every path down 64 levels would double the
  // work at each level.
  folder_.write("other.tlx", "FILE twice.tlx\nFILE twice.tlx\n");
  const FullRun circle = run_in(folder_, {"--check", "twice.tlx"});
  EXPECT_EQ(1, circle.exit_code);
  const std::string too_deep = "\n\nError: Script files nested too deeply, limit 64 levels\n";
  EXPECT_EQ("other.tlx:1: NoSystemSelected> FILE twice.tlx" + too_deep +
                "other.tlx:2: NoSystemSelected> FILE twice.tlx" + too_deep +
                "twice.tlx:2: NoSystemSelected> FILE twice.tlx" + too_deep,
            circle.output);

  folder_.write("fine.tlx", "EXIT\n");
  const FullRun missing = run_in(folder_, {"--check", "absent.tlx", "fine.tlx"});
  EXPECT_EQ(1, missing.exit_code);
  // No script line asked for absent.tlx, so the message has no file and line before it. The good
  // script after it does not bring the exit code back to 0.
  EXPECT_EQ("Error: Open of absent.tlx failed, No such file or directory\n", missing.output);
}

TEST_F(CommandLine, CheckReportsOverlongLinesAndRequestsThatWouldNotFit) {
  std::string many_adapters = "ADD HOST h";
  // Starting from 10 characters and adding 4 at a time, the loop stops at 2046. That is within the
  // line limit of 2048, so the line is refused for the size of its request and not for its own
  // length.
  while (many_adapters.size() + 4 < 2047)
    many_adapters += " W=a";
  // The second line starts with "!" and is still reported, so length is judged before comments are
  // skipped. The ADD behind it shows that checking resumes at the next real line and not in the
  // rest of the long one.
  folder_.write("long.tlx",
                many_adapters + "\n" + "!" + std::string(2100, 'x') + " BOGUS PASSWORD=secret\nADD\n");
  const FullRun run = run_in(folder_, {"--check", "long.tlx"});
  EXPECT_EQ(1, run.exit_code);
  // The over-long line is refused whole and not shown, as a run refuses it.
  EXPECT_EQ("long.tlx:1: NoSystemSelected> " + many_adapters +
                "\n\nError: SOAP buffer exceeded when building SOAP command\n"
                "long.tlx:2: Error: Input line too long, limit 2048 characters\n"
                "long.tlx:3: NoSystemSelected> ADD\n\nError: Incomplete command\n",
            run.output);
}

}  // namespace
