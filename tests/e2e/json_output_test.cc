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

const std::string kLeavesScript = std::string(TOLVIX_SOURCE_DIR) + "/tests/e2e/json_leaves.py";

/// A word quoted for the shell.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (char c : word)
    text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

/// The lines a command prints on standard output, whole.
std::vector<std::string> command_lines(const std::string& command) {
  std::vector<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string text;
  char buffer[4096];
  for (size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, read);
  pclose(pipe);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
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
  int exit_code = -1;
};

/// Runs tolvix with `arguments` in `folder`, `input` on standard input; `mode` is an option of the leaves
/// script ("" or "--properties").
JsonRun run_json(const std::vector<std::string>& arguments, const ScratchFolder& folder,
                 const std::string& input = {}, const std::string& mode = {}) {
  const std::string input_file = folder.write("input.txt", input);
  const std::string output_file = folder.file("output.jsonl");
  const std::string error_file = folder.file("errors.txt");
  std::string command = "cd " + quoted(folder.path()) + " && exec " + quoted(TOLVIX_BINARY);
  for (const std::string& argument : arguments)
    command += " " + quoted(argument);
  command += " <" + quoted(input_file) + " >" + quoted(output_file) + " 2>" + quoted(error_file);
  JsonRun run;
  const int status = std::system(command.c_str());
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = file_text(error_file);
  for (const std::string& line :
       command_lines("python3 " + quoted(kLeavesScript) + " " + mode + " <" + quoted(output_file))) {
    const size_t blank = line.find(' ');
    const std::string rest = line.substr(blank + 1);
    if (rest.starts_with("INVALID")) {
      run.invalid.push_back(rest);
      continue;
    }
    const size_t number = std::stoul(line.substr(0, blank));
    if (run.objects.size() <= number) run.objects.resize(number + 1);
    run.objects[number].push_back(rest);
  }
  // Every line of standard output, empty ones too, must have been an object.
  const std::string output = file_text(output_file);
  EXPECT_EQ(static_cast<size_t>(std::count(output.begin(), output.end(), '\n')),
            run.objects.size() + run.invalid.size());
  EXPECT_TRUE(output.empty() || output.back() == '\n');
  EXPECT_EQ(std::vector<std::string>{}, run.invalid);
  return run;
}

class JsonOutput : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& options = {}) {
    const std::string demo = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/demo.json";
    std::vector<std::string> all = {"--state", demo};
    all.insert(all.end(), options.begin(), options.end());
    sim_ = std::make_unique<SimServer>(all);
    ASSERT_TRUE(sim_->ready()) << sim_->ready_line();
  }
  /// --output json, the preamble selecting the manager and Lisbon, then `commands`.
  std::vector<std::string> on_lisbon(const std::vector<std::string>& commands, bool json = true) const {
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
  static const std::regex kHeading("^(.*) information:$");
  static const std::regex kField("^ *(\\S+) \\.*: (.*)$");
  static const std::regex kLongName("^ *(\\S+) :$");
  static const std::regex kListed("^  (\\S.*)$");
  std::vector<std::string> lines;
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
      if (std::regex_match(line, match, kListed)) pairs.push_back("name=" + match[1].str());
    } else if (std::regex_match(line, match, kHeading)) {
      pairs.push_back("name=" + match[1].str());
    } else if (std::regex_match(line, match, kField)) {
      pairs.push_back(match[1].str() + "=" + match[2].str());
    } else if (std::regex_match(line, match, kLongName) && index + 1 < lines.size()) {
      const std::string& value = lines[++index];
      pairs.push_back(match[1].str() + "=" +
                      value.substr(std::min(value.find_first_not_of(' '), value.size())));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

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
  std::vector<std::string> wide = {"SET OPTIONS DISPLAY_WIDTH=500"};
  wide.insert(wide.end(), commands.begin(), commands.end());

  const TolvixRun text = run_tolvix(on_lisbon(wide, false));
  const JsonRun json = run_json(on_lisbon(wide), scratch_, {}, "--properties");
  ASSERT_EQ(0, text.exit_code);
  ASSERT_EQ(0, json.exit_code);

  const size_t first_object = 4;
  size_t at = text.output.find(e2e::echo("Lisbon", commands.front()));
  for (size_t index = 0; index < commands.size(); ++index) {
    SCOPED_TRACE(commands[index]);
    const std::string echo = e2e::echo("Lisbon", commands[index]);
    ASSERT_NE(std::string::npos, at);
    const size_t begin = at + echo.size();
    const size_t next = index + 1 < commands.size()
                            ? text.output.find(e2e::echo("Lisbon", commands[index + 1]), begin)
                            : text.output.size();
    const std::string printed = text.output.substr(begin, next - begin);
    const bool names_only = commands[index].find("FULL") == std::string::npos &&
                            commands[index].find('\\') == std::string::npos &&
                            commands[index].find("FIND") == std::string::npos;
    std::vector<std::string> shown = json.objects.size() > first_object + index
                                         ? json.objects[first_object + index]
                                         : std::vector<std::string>{};
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> displayed = text_pairs(printed, names_only);
    // FIND shows its objects without a heading: each is named by its objectname.
    if (commands[index].starts_with("FIND")) {
      for (const std::string& pair : std::vector<std::string>(displayed)) {
        if (pair.starts_with("objectname=")) displayed.push_back("name=" + pair.substr(pair.find('=') + 1));
      }
      std::sort(displayed.begin(), displayed.end());
    }
    EXPECT_FALSE(displayed.empty());
    EXPECT_EQ(displayed, shown);
    at = next;
  }
}

}  // namespace
