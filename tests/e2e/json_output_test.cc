// tolvix --output json as a script that reads it meets it: every line of standard output one JSON object
// (read here by Python's own parser), one per command run, with the names and values the text display
// shows; everything else on standard error; and the byte rule for server texts that are not UTF-8.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

using e2e::kNoOptionWaits;
using e2e::select_manager;
using e2e::SimServer;

// The script's output is a small format that run_json relies on: an object number, one blank, then
// either a text that starts with INVALID or one leaf such as ok=true.
const std::string kLeavesScript = std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/json_leaves.py";

/// A word quoted for the shell.
std::string quoted(const std::string& word) {
  // Inside single quotes the shell changes nothing, so backslashes, blanks and question marks in
  // commands reach the program as they are. A single quote cannot stand there itself: it closes
  // the quoting, adds an escaped quote and opens the quoting again, so it's becomes 'it'\''s'.
  std::string text = "'";
  for (char c : word)
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

/// The lines a command prints on standard output, whole.
std::vector<std::string> command_lines(const std::string& command) {
  std::vector<std::string> lines;
  // A pipe that cannot be opened gives no lines, the same as a command that prints nothing.
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string text;
  char buffer[4096];
  for (size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, read);
  // The exit status is dropped here. If the leaves script breaks off early, run_json notices
  // because its count of lines no longer matches.
  pclose(pipe);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    // For a last line without a newline, end is npos and substr cuts the huge length down to what
    // is left. A newline at the very end adds no empty line, while one in the middle does:
    // "a\n\nb\n" gives "a", "" and "b".
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

/// A run with standard output and standard error apart, its output read by json_leaves.py.
struct JsonRun {
  /// Per line of standard output, what json_leaves.py gives of it: "PATH=VALUE" lines.
  std::vector<std::vector<std::string>> objects;
  /// Lines of standard output that are no JSON object.
  std::vector<std::string> invalid;
  std::string errors;
  // Stays -1 when the program did not end by an exit of its own, for example when a signal killed
  // it.
  int exit_code = -1;
};

/// Runs tolvix with `arguments` in `folder`, `input` on standard input; `mode` is an option of the leaves
/// script ("" or "--properties").
JsonRun run_json(const std::vector<std::string>& arguments, const ScratchFolder& folder,
                 const std::string& input = {}, const std::string& mode = {}) {
  // The input file is written even for an empty input, so that the program then reads end of file
  // at once and not the standard input of the test.
  const std::string input_file = folder.write("input.txt", input);
  const std::string output_file = folder.file("output.jsonl");
  const std::string error_file = folder.file("errors.txt");
  // The cd lets scripts be named relative to the scratch folder, as in FILE inner.tlx. With exec
  // the program takes the shell's place, so the status below is its own: a signal shows as such
  // and is not turned by the shell into an exit code above 128.
  std::string command = "cd " + quoted(folder.path()) + " && exec " + quoted(TOLVIX_BINARY);
  for (const std::string& argument : arguments)
    command += " " + quoted(argument);
  command += " <" + quoted(input_file) + " >" + quoted(output_file) + " 2>" + quoted(error_file);
  JsonRun run;
  const int status = std::system(command.c_str());
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = file_text(error_file);
  // The mode is left unquoted on purpose: an empty one then vanishes from the command line, where
  // a quoted one would hand the script an empty argument.
  for (const std::string& line :
       command_lines("python3 " + quoted(kLeavesScript) + " " + mode + " <" + quoted(output_file))) {
    // Splits "3 ok=true" into the object number 3 and the leaf "ok=true". The leaf may hold
    // further blanks, so only the first one counts.
    const size_t blank = line.find(' ');
    const std::string rest = line.substr(blank + 1);
    if (rest.starts_with("INVALID")) {
      run.invalid.push_back(rest);
      continue;
    }
    const size_t number = std::stoul(line.substr(0, blank));
    // Leaves arrive one per line, so the list grows when a new object number first turns up. A
    // number that had no leaves would stay as an empty entry, which keeps the index equal to the
    // script's number.
    if (run.objects.size() <= number) run.objects.resize(number + 1);
    run.objects[number].push_back(rest);
  }
  // Every line of standard output, empty ones too, must have been an object.
  const std::string output = file_text(output_file);
  // Counts newlines in the raw output and not lines from the script, so a line that the script
  // passed over would make the two sides differ.
  EXPECT_EQ(static_cast<size_t>(std::count(output.begin(), output.end(), '\n')),
            run.objects.size() + run.invalid.size());
  // The count above sees only lines that end in a newline; this makes sure that the last one does
  // too.
  EXPECT_TRUE(output.empty() || output.back() == '\n');
  // Compares with an empty list and not by size, so that a failure prints the offending lines.
  EXPECT_EQ(std::vector<std::string>{}, run.invalid);
  return run;
}

// Holds the simulator and the folder that the tests share. A test calls start, or makes sim_
// itself when it needs another state, before it uses on_lisbon, which reads the server's address.
// A test that needs no server leaves sim_ empty.
class JsonOutput : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE may only stand in such a function. The options follow the
  // demo state on the simulator's command line.
  void start(const std::vector<std::string>& options = {}) {
    const std::string demo = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/demo.json";
    std::vector<std::string> all = {"--state", demo};
    all.insert(all.end(), options.begin(), options.end());
    sim_ = std::make_unique<SimServer>(all);
    ASSERT_TRUE(sim_->ready()) << sim_->ready_line();
  }
  /// --output json, the preamble selecting the manager and Lisbon, then `commands`.
  std::vector<std::string> on_lisbon(const std::vector<std::string>& commands, bool json = true) const {
    // The preamble is three commands, so in a JSON run objects 0 to 2 belong to it and the first
    // of the given commands has index 3. The tests below count on that.
    std::vector<std::string> arguments;
    if (json) arguments = {"--output", "json"};
    for (const std::string& line :
         {std::string(kNoOptionWaits), select_manager(*sim_), std::string("SELECT SYSTEM Lisbon")})
      arguments.push_back(line);
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    return arguments;
  }

  std::unique_ptr<SimServer> sim_;
  ScratchFolder scratch_{"tolvix-e2e-json"};
};

/// The names and property values a text display shows for one command, as "name=NAME" and "NAME=VALUE",
/// its padding, dots and alignment undone (the display is as wide as it goes, so that nothing is folded).
/// `names_only`: a list of names under its heading.
std::vector<std::string> text_pairs(const std::string& printed, bool names_only) {
  // The four shapes of a line: "NAME information:" as a heading, "  name ....: value" as a field,
  // "  name :" for a name whose value stands on the next line, and exactly two blanks before a
  // name in a list. A line of any other shape is passed over.
  static const std::regex kHeading("^(.*) information:$");
  static const std::regex kField("^ *(\\S+) \\.*: (.*)$");
  static const std::regex kLongName("^ *(\\S+) :$");
  static const std::regex kListed("^  (\\S.*)$");
  std::vector<std::string> lines;
  // Clamping the end to the size takes the last line even without a newline; the step past it then
  // ends the loop.
  for (size_t start = 0; start <= printed.size();) {
    const size_t end = std::min(printed.find('\n', start), printed.size());
    lines.push_back(printed.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> pairs;
  std::smatch match;
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    if (names_only) {
      // In a list, "  Lisbon" gives "name=Lisbon". The heading starts without blanks and deeper
      // lines have more than two, so neither matches.
      if (std::regex_match(line, match, kListed)) pairs.push_back("name=" + match[1].str());
    } else if (std::regex_match(line, match, kHeading)) {
      pairs.push_back("name=" + match[1].str());
    } else if (std::regex_match(line, match, kField)) {
      pairs.push_back(match[1].str() + "=" + match[2].str());
    } else if (std::regex_match(line, match, kLongName) && index + 1 < lines.size()) {
      // Takes the next line as the value and moves the index past it, so that the value is not
      // read again as a line of its own. A line of blanks alone gives an empty value.
      const std::string& value = lines[++index];
      pairs.push_back(match[1].str() + "=" +
                      value.substr(std::min(value.find_first_not_of(' '), value.size())));
    }
  }
  // Sorted so that the caller can compare contents without regard to order; the JSON side is
  // sorted in the same way.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Gives the same 37 commands to a text run and a JSON run on one simulator. The text output is cut
// apart at the echoes of the commands, each piece is turned into pairs by text_pairs, and these
// must equal the leaves of the object with the matching index.
TEST_F(JsonOutput, EveryKindListedAndShownGivesTheNamesAndValuesOfTheTextDisplay) {
  start();
  std::vector<std::string> commands;
  for (const char* kind :
       {"SYSTEM", "VDISK", "HOST", "DISK_GROUP", "DISK", "LUN", "FOLDER", "DR_GROUP", "MONITOR", "POWER"}) {
    commands.push_back(std::string("LS ") + kind + " FULL");
    commands.push_back(std::string("SHOW ") + kind + " FULL");
    commands.push_back(std::string("SHOW ") + kind);
  }
  for (const char* command : {"LS DISKSHELF FULL", "LS CONTROLLER FULL", "LS WORLD_WIDE_NAME",
                              "SHOW WORLD_WIDE_NAME", "LS HOST \\Hosts\\Web\\web01",
                              "SHOW HOST \\Hosts\\db01", "FIND HOST ADAPTER_WWN=5000-1FE1-0015-0C20"})
    commands.push_back(command);
  // The width is set in both runs, though only the text display needs it, so that both have the
  // same commands in the same places.
  std::vector<std::string> wide = {"SET OPTIONS DISPLAY_WIDTH=500"};
  wide.insert(wide.end(), commands.begin(), commands.end());

  const TolvixRun text = run_tolvix(on_lisbon(wide, false));
  const JsonRun json = run_json(on_lisbon(wide), scratch_, {}, "--properties");
  ASSERT_EQ(0, text.exit_code);
  ASSERT_EQ(0, json.exit_code);

  // Objects 0 to 2 are the preamble and object 3 is the SET OPTIONS line, so the first compared
  // command has object 4.
  const size_t first_object = 4;
  size_t at = text.output.find(e2e::echo("Lisbon", commands.front()));
  for (size_t index = 0; index < commands.size(); ++index) {
    SCOPED_TRACE(commands[index]);
    const std::string echo = e2e::echo("Lisbon", commands[index]);
    ASSERT_NE(std::string::npos, at);
    const size_t begin = at + echo.size();
    // The search starts after the current echo, so it only moves forward. If the next echo is
    // missing, next is npos: this piece then runs to the end of the output, and the assertion at
    // the top of the next round stops the test.
    const size_t next = index + 1 < commands.size()
                            ? text.output.find(e2e::echo("Lisbon", commands[index + 1]), begin)
                            : text.output.size();
    const std::string printed = text.output.substr(begin, next - begin);
    // Without FULL a command such as SHOW VDISK lists names only. A backslash means that one
    // object is named by its path, and that object, like those FIND gives, is shown with its
    // properties.
    const bool names_only = commands[index].find("FULL") == std::string::npos &&
                            commands[index].find('\\') == std::string::npos &&
                            commands[index].find("FIND") == std::string::npos;
    // A missing object counts as an empty list, so that the comparison below fails with a readable
    // difference and nothing is read past the end.
    std::vector<std::string> shown = json.objects.size() > first_object + index
                                         ? json.objects[first_object + index]
                                         : std::vector<std::string>{};
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> displayed = text_pairs(printed, names_only);
    // FIND shows its objects without a heading: each is named by its objectname.
    if (commands[index].starts_with("FIND")) {
      // Loops over a copy, because push_back on the list being walked could move its elements and
      // leave the loop with invalid iterators.
      for (const std::string& pair : std::vector<std::string>(displayed)) {
        if (pair.starts_with("objectname=")) displayed.push_back("name=" + pair.substr(pair.find('=') + 1));
      }
      std::sort(displayed.begin(), displayed.end());
    }
    // Two empty lists would be equal, so a kind of which the display shows nothing, or text that
    // no pattern matches, has to fail here.
    EXPECT_FALSE(displayed.empty());
    EXPECT_EQ(displayed, shown);
    at = next;
  }
}

/// The leaves of an object that are not empty lists, for a compact expectation.
std::vector<std::string> filled(const std::vector<std::string>& leaves) {
  // Drops leaves such as "latin1=[]", which say only that a list has no entries. The tests that
  // check for an empty list compare the leaves without this step.
  std::vector<std::string> kept;
  for (const std::string& leaf : leaves) {
    if (!leaf.ends_with("=[]")) kept.push_back(leaf);
  }
  return kept;
}

// Takes successes, a help request and failures through one run. While ON_ERROR is CONTINUE the
// failures of objects 8 and 9 do not stop it; after HALT_ON_ERROR the failure of SHOW HOST nosuch
// does. Three preamble commands and ten others, less the last one, make 12 objects.
TEST_F(JsonOutput, EachCommandGivesOneObjectAndEverythingElseGoesToStandardError) {
  start();
  const JsonRun run =
      run_json(on_lisbon({"LS VDISK", "LS OPTIONS", "SHOW MANAGER", "EMVERSION", "SET OPTIONS ON_ERROR=?",
                          "LS VDISK nosuch", "SET OPTIONS DISPLAY_WIDTH=x",
                          "SET OPTIONS ON_ERROR=HALT_ON_ERROR", "SHOW HOST nosuch", "LS VDISK"}),
               scratch_);
  EXPECT_EQ(1, run.exit_code);
  // The halting failure ends the run: its last LS VDISK gives nothing.
  ASSERT_EQ(12u, run.objects.size());
  const std::string address = sim_->address() + ":12301";
  const std::vector<std::string> selected = {
      "command=\"SELECT MANAGER " + sim_->address() + " USERNAME=demo PASSWORD=********\"", "ok=true"};
  EXPECT_EQ(selected, filled(run.objects[1]));
  EXPECT_EQ((std::vector<std::string>{"command=\"LS VDISK\"", "ok=true",
                                      "objects[0].name=\"\\\\Virtual Disks\\\\Lab\\\\test01\\\\ACTIVE\"",
                                      "objects[1].name=\"\\\\Virtual Disks\\\\db01\\\\ACTIVE\"",
                                      "objects[2].name=\"\\\\Virtual Disks\\\\spare01\"",
                                      "objects[3].name=\"\\\\Virtual Disks\\\\web01\\\\ACTIVE\"",
                                      "objects[4].name=\"\\\\Virtual Disks\\\\web01\\\\snap01\""}),
            filled(run.objects[3]));
  EXPECT_EQ((std::vector<std::string>{"command=\"LS OPTIONS\"", "ok=true", "options.COMMAND_DELAY=0",
                                      "options.DISPLAY_WIDTH=80", "options.ON_ERROR=\"CONTINUE\"",
                                      "options.RETRIES=0", "options.SAFE_DELETE=true"}),
            filled(run.objects[4]));
  EXPECT_EQ(
      (std::vector<std::string>{"command=\"SHOW MANAGER\"", "ok=true", "manager.address=\"" + address + "\"",
                                "manager.user=\"demo\"", "manager.password_given=true"}),
      filled(run.objects[5]));
  EXPECT_EQ(
      (std::vector<std::string>{"command=\"EMVERSION\"", "ok=true", "version.address=\"" + address + "\"",
                                "version.version=\"4.1.0\"", "version.build=\"4.1.0.112\""}),
      filled(run.objects[6]));
  EXPECT_EQ((std::vector<std::string>{"command=\"SET OPTIONS ON_ERROR=?\"", "ok=true",
                                      "help[0]=\"  The options are:\"", "help[1]=\"    CONTINUE\"",
                                      "help[2]=\"    EXIT_ON_ERROR\"", "help[3]=\"    HALT_ON_ERROR\""}),
            filled(run.objects[7]));
  EXPECT_EQ(
      (std::vector<std::string>{"command=\"LS VDISK nosuch\"", "ok=false", "error=\"nosuch not found\""}),
      filled(run.objects[8]));
  // Columns count from 1 over the whole command: "SET OPTIONS DISPLAY_WIDTH=" has 26 characters,
  // so the refused x is at 27.
  EXPECT_EQ((std::vector<std::string>{"command=\"SET OPTIONS DISPLAY_WIDTH=x\"", "ok=false",
                                      "error=\"Syntax error at or near here\"", "column=27"}),
            filled(run.objects[9]));
  EXPECT_EQ(
      (std::vector<std::string>{"command=\"SHOW HOST nosuch\"", "ok=false", "error=\"nosuch not found\""}),
      filled(run.objects[11]));
  // Standard error has the banner, every echo and the end of the halted run, and no result.
  EXPECT_TRUE(run.errors.starts_with(std::string(kBanner) + e2e::echo("NoSystemSelected", kNoOptionWaits)))
      << run.errors;
  EXPECT_NE(std::string::npos, run.errors.find(e2e::echo("Lisbon", "SHOW HOST nosuch")));
  EXPECT_TRUE(run.errors.ends_with("\n\nPress return to exit")) << run.errors;
  // Failures and listed names belong to the JSON objects alone; neither may turn up a second time
  // among the echoes.
  EXPECT_EQ(std::string::npos, run.errors.find("Error:"));
  EXPECT_EQ(std::string::npos, run.errors.find("spare01"));
}

TEST_F(JsonOutput, ScriptOnStandardInputWithANestedFileGivesTheFileCommandsObjectAfterItsLines) {
  start();
  const std::string inner = scratch_.write("inner.tlx", "LS OPTIONS\n\nSET OPTIONS ON_ERROR=x\n");
  const std::string night = std::string(kNoOptionWaits) + "\n" + select_manager(*sim_) +
                            "\n! nightly check\n\nFILE inner.tlx\nLS MANAGER\nEXIT\n";
  const JsonRun run = run_json({"--output", "json"}, scratch_, night);
  EXPECT_EQ(0, run.exit_code);
  // Two preamble commands, two from the inner file, then FILE itself, LS MANAGER and EXIT. The
  // comment line and the blank lines give no object.
  ASSERT_EQ(7u, run.objects.size());
  std::vector<std::string> commands;
  for (const std::vector<std::string>& object : run.objects)
    commands.push_back(object.front());
  EXPECT_EQ((std::vector<std::string>{
                "command=\"" + std::string(kNoOptionWaits) + "\"",
                "command=\"SELECT MANAGER " + sim_->address() + " USERNAME=demo PASSWORD=********\"",
                "command=\"LS OPTIONS\"", "command=\"SET OPTIONS ON_ERROR=x\"", "command=\"FILE inner.tlx\"",
                "command=\"LS MANAGER\"", "command=\"EXIT\""}),
            commands);
  // Leaves 1 to 5 are compared, after the command at index 0. Column 22 is the x after the 21
  // characters of "SET OPTIONS ON_ERROR=".
  EXPECT_EQ((std::vector<std::string>{"source.file=\"inner.tlx\"", "source.line=3", "ok=false",
                                      "error=\"Syntax error at or near here\"", "column=22"}),
            std::vector<std::string>(run.objects[3].begin() + 1, run.objects[3].begin() + 6));
  EXPECT_EQ("source.file=\"inner.tlx\"", run.objects[2][1]);
  EXPECT_EQ((std::vector<std::string>{"command=\"FILE inner.tlx\"", "ok=true"}), filled(run.objects[4]));
  // The echoes of the script's lines are on standard error.
  EXPECT_NE(std::string::npos, run.errors.find(e2e::echo("NoSystemSelected", "SET OPTIONS ON_ERROR=x")));
}

TEST_F(JsonOutput, CaptureGivesItsFilesAndItsNotesAsWarnings) {
  start();
  const JsonRun run = run_json(on_lisbon({"CAPTURE CONFIGURATION lisbon.tlx"}), scratch_);
  EXPECT_EQ(0, run.exit_code);
  // The preamble's three objects and one for the capture, however many files it writes.
  ASSERT_EQ(4u, run.objects.size());
  const std::vector<std::string>& capture = run.objects[3];
  std::vector<std::string> files;
  std::vector<std::string> warnings;
  for (const std::string& leaf : capture) {
    if (leaf.starts_with("files[")) files.push_back(leaf);
    if (leaf.starts_with("warnings[")) warnings.push_back(leaf);
  }
  std::vector<std::string> expected;
  const char* steps[] = {"Step1A", "Step1B", "Step1C", "Step2", "Step3"};
  // Each step's file name is the given name with the step put before its ending: lisbon.tlx
  // becomes lisbon_Step1A.tlx. A step that is not written is still listed, with its name and
  // written=false.
  for (size_t step = 0; step < 5; ++step) {
    const std::string at = "files[" + std::to_string(step) + "].";
    expected.push_back(at + "step=\"" + steps[step] + "\"");
    expected.push_back(at + "file=\"lisbon_" + steps[step] + ".tlx\"");
    // The demo state needs no Step3: it is not written.
    expected.push_back(at + "written=" + (step < 4 ? "true" : "false"));
  }
  EXPECT_EQ(expected, files);
  EXPECT_EQ(
      std::vector<std::string>{
          "warnings[0]=\"LUN 2 of snapshot \\\"\\\\Virtual Disks\\\\web01\\\\snap01\\\" to host "
          "\\\"\\\\Hosts\\\\Web\\\\web01\\\" not captured: a replay does not recreate snapshots, which "
          "hold the data of a moment\""},
      warnings);
  EXPECT_NE(std::string::npos, file_text(scratch_.file("lisbon_Step1A.tlx")).find("SET OPTIONS"));
  // The step files are text, and the progress dots are on standard error.
  EXPECT_NE(std::string::npos, run.errors.find("\n."));
}

TEST_F(JsonOutput, CheckGivesOneObjectPerFailingLine) {
  scratch_.write("inner.tlx", "LS VDISK\nSET OPTIONS RETRIES=x\n");
  scratch_.write("outer.tlx", "LS OPTIONS\nFILE inner.tlx\nLS FROBNICATE\nFILE missing.tlx\n");
  const JsonRun run = run_json({"--output", "json", "--check", "outer.tlx", "absent.tlx"}, scratch_);
  EXPECT_EQ(1, run.exit_code);
  // The leaves are compared unfiltered, so the empty latin1 list shows. A file that cannot be
  // opened gives no column, and absent.tlx, named on the command line itself, has no line or
  // command either.
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"file=\"inner.tlx\"", "line=2", "command=\"SET OPTIONS RETRIES=x\"",
                 "error=\"Syntax error at or near here\"", "column=21", "latin1=[]"},
                {"file=\"outer.tlx\"", "line=3", "command=\"LS FROBNICATE\"",
                 "error=\"Syntax error at or near here\"", "column=4", "latin1=[]"},
                {"file=\"outer.tlx\"", "line=4", "command=\"FILE missing.tlx\"",
                 "error=\"Open of missing.tlx failed, No such file or directory\"", "latin1=[]"},
                {"file=\"absent.tlx\"", "error=\"Open of absent.tlx failed, No such file or directory\"",
                 "latin1=[]"}}),
            run.objects);
  // Unlike a run of commands, a check prints neither banner nor echoes on standard error.
  EXPECT_EQ("", run.errors);
}

TEST_F(JsonOutput, ServerTextThatIsNotUtf8IsTakenAsLatin1AndItsBytesMapBack) {
  // The state's comment is UTF-8; the fault sends its "\u00e9" as the one byte 0xE9.
  std::string state = file_text(std::string(TOLVIX_SOURCE_DIR) + "/sim/states/demo.json");
  const size_t at = state.find("\"Database server\"");
  ASSERT_NE(std::string::npos, at);
  state.replace(at, 17, "\"Serveur de donn\\u00e9es\"");
  const std::string state_file = scratch_.write("latin1.json", state);
  // Made here and not by start, which would load the demo state in place of the changed one.
  sim_ =
      std::make_unique<SimServer>(std::vector<std::string>{"--state", state_file, "--fault", "all:latin1"});
  ASSERT_TRUE(sim_->ready()) << sim_->ready_line();

  const JsonRun run = run_json(on_lisbon({"SHOW HOST \\Hosts\\db01", "LS HOST \\Hosts\\db01"}), scratch_);
  ASSERT_EQ(5u, run.objects.size());
  // The bytes of "Serveur de donn\xE9es".
  const std::string bytes = "5365727665757220646520646f6e6ee96573";
  const auto has = [](const std::vector<std::string>& leaves, const std::string& leaf) {
    return std::find(leaves.begin(), leaves.end(), leaf) != leaves.end();
  };
  // "Serveur de donn\xE9es": each byte the Latin-1 character of its number, the path named, and the bytes
  // back from the text at that path.
  EXPECT_TRUE(has(run.objects[3],
                  "objects[0].properties.Comments=\"Serveur de donn\xC3\xA9"
                  "es\""));
  EXPECT_TRUE(has(run.objects[3], "latin1[0]=\"objects[0].properties.Comments\""));
  EXPECT_TRUE(has(run.objects[3], "latin1 objects[0].properties.Comments=" + bytes));
  // LS spells the property in lower case where SHOW has a capital, so the path named under latin1
  // differs between the two objects.
  EXPECT_TRUE(has(run.objects[4], "latin1 objects[0].properties.comments=" + bytes));
}

// Records a session in JSON mode, then replays the reference once in text mode and once in JSON
// mode. Both replays must find no differences, which shows that the reference does not depend on
// the output mode it was made in.
TEST_F(JsonOutput, RegressionReferencesStayTextAndTheirReplayGivesAnObjectPerLine) {
  start();
  const std::string reference = scratch_.file("lisbon.ref");
  const std::vector<std::string> session = {"SELECT SYSTEM Lisbon", "LS VDISK", "SHOW HOST \\Hosts\\db01",
                                            "LS VDISK nosuch", "REGRESSION CAPTURE EXIT"};
  const std::string preamble = std::string(kNoOptionWaits) + "\n" + select_manager(*sim_) + "\n";
  std::string typed = preamble + "REGRESSION CAPTURE " + reference + "\n";
  for (const std::string& line : session)
    typed += line + "\n";
  // The recording must have ended well before its file is read, hence a fatal assertion. The
  // session's own last line ends the capture, and EXIT then ends the program.
  ASSERT_EQ(0, run_json({"--output", "json"}, scratch_, typed + "EXIT\n").exit_code);
  const std::string recorded = file_text(reference);
  EXPECT_NE(std::string::npos, recorded.find("\n> LS VDISK\n\nVdisks available on this Cell:")) << recorded;
  // One brace would mean that a JSON object had got into the reference.
  EXPECT_EQ(std::string::npos, recorded.find('{'));

  // A replay in text mode finds the JSON run's reference as its own would be.
  const std::string replay_typed = preamble + "REGRESSION TEST " + reference + "\nEXIT\n\n";
  const TolvixRun text = run_tolvix({}, replay_typed);
  EXPECT_NE(std::string::npos, text.output.find("No regression differences found")) << text.output;

  const JsonRun replay = run_json({"--output", "json"}, scratch_, replay_typed);
  // The preamble, one object per replayed line, the REGRESSION TEST command's own, and EXIT.
  ASSERT_EQ(2 + session.size() + 2, replay.objects.size());
  EXPECT_EQ("command=\"SELECT SYSTEM Lisbon\"", replay.objects[2].front());
  EXPECT_EQ("command=\"LS VDISK\"", replay.objects[3].front());
  EXPECT_EQ((std::vector<std::string>{"command=\"REGRESSION TEST " + reference + "\"", "ok=true",
                                      "regression.differences=0"}),
            filled(replay.objects[2 + session.size()]));
  // The replay's report in words goes to standard error in this mode; on standard output only
  // regression.differences carries the result.
  EXPECT_NE(std::string::npos, replay.errors.find("No regression differences found"));
  EXPECT_NE(std::string::npos, replay.errors.find("Total regression differences = 0"));
}

}  // namespace
