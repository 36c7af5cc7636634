#pragma once
// The fixture of the end-to-end tests that run on the demo state's system Lisbon: each test starts its own
// helmgate-sim, runs the program with a list of steps and compares the whole output.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/envelope_forms.h"
#include "e2e/program_text.h"
#include "e2e/sim_server.h"
#include "e2e/tolvix_process.h"

namespace e2e {

/// One command of a run and everything it prints.
struct Step {
  std::string command;
  std::string output;
};

/// Runs tolvix against its own server: no script delay and no retries, the demo user, the system Lisbon.
class LisbonSession : public ::testing::Test {
 protected:
  /// The envelope form of the server's answers.
  virtual const EnvelopeForm& form() const { return envelope_forms().front(); }

  /// Starts the server with the demo state, in the envelope form, on a loopback address of its own.
  void start_server() {
    // Without --save the server never writes the state it was given.
    const std::string demo = std::string(TOLVIX_SOURCE_DIR) + "/sim/states/demo.json";
    server_ = std::make_unique<SimServer>(std::vector<std::string>{"--state", form().state(demo)});
    ASSERT_TRUE(server_->ready()) << server_->ready_line();
    address_ = server_->address();
  }

  /// The commands that select the manager, and the system unless `select_system` is false.
  std::vector<std::string> preamble(bool select_system) const {
    std::vector<std::string> commands = {kNoOptionWaits, select_manager(address_)};
    if (select_system) commands.push_back("SELECT SYSTEM Lisbon");
    return commands;
  }
  std::string preamble_echo(bool select_system) const {
    std::string text = echo("NoSystemSelected", kNoOptionWaits) + select_manager_echo(address_);
    if (select_system) text += echo("NoSystemSelected", "SELECT SYSTEM Lisbon");
    return text;
  }

  /// Runs the steps as program arguments after the preamble and compares the whole output and the exit code.
  void expect_steps(const std::vector<Step>& steps, int exit_code = 0, bool select_system = true) {
    std::vector<std::string> arguments = preamble(select_system);
    std::string expected = std::string(kBanner) + preamble_echo(select_system);
    const std::string prompt = select_system ? "Lisbon" : "NoSystemSelected";
    for (const Step& step : steps) {
      arguments.push_back(step.command);
      expected += echo(prompt, step.command) + step.output;
    }
    const TolvixRun run = run_tolvix(arguments);
    EXPECT_EQ(expected, run.output);
    EXPECT_EQ(exit_code, run.exit_code);
  }

  /// Operation and type (or bridge object type) of every request the server received, in order.
  std::vector<std::string> logged_requests() const { return server_->operations(); }
  /// The logged operation, type and properties of every request the server received, in order.
  std::vector<std::string> sent_requests() const { return server_->sent(); }

  std::string address_;

 private:
  std::unique_ptr<SimServer> server_;
};

}  // namespace e2e
