// Passwords in the lines scripts and administrators write, in the shapes they take in practice: a tab before
// SELECT or inside it, the byte-order mark a Windows editor saves, PASSWORD abbreviated, a line too long that
// splits at or inside the password. None of them shows the password in the echo of a script or of the prompt,
// in the report of --check, in a regression reference, or in the program's argument list.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"
#include "test_support/scratch_folder.h"

namespace {

const std::string kPrompt = "NoSystemSelected> ";
const std::string kTooLong = "Error: Input line too long, limit 2048 characters";

/// A line of the shape, and how the program shows it; empty for a line refused whole, which it never shows.
struct PasswordShape {
  const char* name;
  std::string line;
  std::string shown;
};

/// SELECT MANAGER with the password after so many blanks that the line's 2048th character is the `at`th
/// character of "PASSWORD=Sup3rSecret": the read limit splits the line there.
std::string split_at(size_t at) {
  const std::string start = "SELECT MANAGER 10.0.0.5 USERNAME=admin";
  return start + std::string(2048 - at - start.size(), ' ') + "PASSWORD=Sup3rSecret";
}

const std::vector<PasswordShape> kShapes = {
    {"as the manual writes it", "SELECT MANAGER 10.0.0.5 USERNAME=admin PASSWORD=Sup3rSecret",
     "SELECT MANAGER 10.0.0.5 USERNAME=admin PASSWORD=********"},
    {"a tab before SELECT, PASSWORD as P", "\tSELECT MANAGER 10.0.0.5 USERNAME=admin P=Sup3rSecret",
     "\tSELECT MANAGER 10.0.0.5 USERNAME=admin P=********"},
    {"a tab between SELECT and MANAGER, PASSWORD as PA",
     "SELECT\tMANAGER 10.0.0.5 USERNAME=admin PA=Sup3rSecret",
     "SELECT\tMANAGER 10.0.0.5 USERNAME=admin PA=********"},
    {"a byte-order mark, PASSWORD as P", "\xEF\xBB\xBFSELECT MANAGER 10.0.0.5 USERNAME=admin P=Sup3rSecret",
     "SELECT MANAGER 10.0.0.5 USERNAME=admin P=********"},
    {"too long, split before the password", split_at(9), ""},
    {"too long, split inside PASSWORD", split_at(4), ""},
    {"too long, split inside the password", split_at(14), ""},
};

/// True when the text holds no piece of the password.
::testing::AssertionResult betrays_nothing(const std::string& text) {
  for (const char* piece : {"Sup3r", "Secret"}) {
    if (text.find(piece) != std::string::npos) {
      return ::testing::AssertionFailure() << "shows \"" << piece << "\" in:\n" << text;
    }
  }
  return ::testing::AssertionSuccess();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PasswordLines : public ::testing::Test {
 protected:
  ScratchFolder folder_{"tolvix-password-lines"};
};

TEST_F(PasswordLines, NoShapeShowsThePassword) {
  for (const PasswordShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string script = folder_.write("shape.tlx", shape.line + "\n");

    // The echo of a script line.
    const TolvixRun run = run_tolvix({"SET OPTIONS NOCOMMAND_DELAY", "FILE " + script});
    EXPECT_TRUE(betrays_nothing(run.output));
    if (!shape.shown.empty()) {
      EXPECT_NE(std::string::npos, run.output.find("\n" + kPrompt + shape.shown + "\n")) << run.output;
    } else {
      EXPECT_NE(std::string::npos, run.output.find("\n" + kTooLong + "\n" + kPrompt + "\n")) << run.output;
    }

    // The report of --check: a refused line shows its echo, one too long only its message.
    const TolvixRun check = run_tolvix({"--check", script});
    EXPECT_TRUE(betrays_nothing(check.output));
    if (shape.shown.empty()) {
      EXPECT_EQ(script + ":1: " + kTooLong + "\n", check.output);
    }

    // A regression reference captured at the prompt.
    const std::string reference = folder_.file("ref.txt");
    run_tolvix({}, "REGRESSION CAPTURE " + reference + "\n" + shape.line + "\nREGRESSION CAPTURE EXIT\n");
    const std::string recorded = read_file(reference);
    EXPECT_TRUE(betrays_nothing(recorded));
    if (!shape.shown.empty()) {
      EXPECT_NE(std::string::npos, recorded.find("\n> " + shape.shown + "\n")) << recorded;
    }

    // The argument list of the running program, as other users see it; the argument is no line read, so it
    // runs whatever its length.
    TolvixProcess program({shape.line, "DEBUG ARE_YOU_SURE"});
    program.read_until("(Note: case sensitive) ");
    EXPECT_TRUE(betrays_nothing(read_file("/proc/" + std::to_string(program.pid()) + "/cmdline")));
    EXPECT_TRUE(betrays_nothing(program.finish().output));
  }
}

// What stands beyond the limit of an over-long line is no line of its own: a comment padded past the limit
// that ends in a command runs nothing, in a script or at the prompt, and under ON_ERROR=EXIT_ON_ERROR the
// refusal ends the script's run.
TEST_F(PasswordLines, NoPieceOfAnOverlongLineRuns) {
  e2e::SimServer server;
  ASSERT_TRUE(server.ready()) << server.ready_line();
  const std::string padded = "! a comment" + std::string(2048, ' ') + "ADD FOLDER \\Hosts\\tail";
  const std::string script = folder_.write("padded.tlx", padded + "\n");

  TolvixRun run = run_tolvix(e2e::on_system(server, "Lisbon", {"FILE " + script}));
  EXPECT_EQ(e2e::selected(server, "Lisbon") + e2e::echo("Lisbon", "FILE " + script) + "\n" + kTooLong +
                e2e::echo("Lisbon", ""),
            run.output);
  EXPECT_EQ(0, run.exit_code);
  run =
      run_tolvix(e2e::on_system(server, "Lisbon", {"SET OPTIONS ON_ERROR=EXIT_ON_ERROR", "FILE " + script}));
  EXPECT_EQ(1, run.exit_code);

  run = run_tolvix({}, e2e::select_manager(server) + "\nSELECT SYSTEM Lisbon\n" + padded + "\n");
  EXPECT_NE(std::string::npos, run.output.find("\nLisbon> \n" + kTooLong + "\nLisbon> ")) << run.output;
  EXPECT_EQ(0, run.exit_code);
  for (const std::string& operation : server.operations())
    EXPECT_EQ(std::string::npos, operation.find("Create")) << operation;
}

}  // namespace
