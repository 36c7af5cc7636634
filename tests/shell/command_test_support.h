#pragma once
// What the tests of whole command lines share: the driver with the command grammar in front of the action
// tests' session and scripted server.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "commands/action_test_support.h"
#include "session/session.h"
#include "shell/driver.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/requests.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace command_test {

using namespace ::test_support;
using namespace action_test;
using Objects = std::vector<NamedObject>;

/// What the scripted server does with a request when no reply is left.
enum class Unscripted {
  kCannotConnect,  ///< the server cannot be reached, as when nothing was scripted
  kFailsTheTest,   ///< the same, and the test fails: every request must be scripted
};

/// The driver with the command grammar in front of an action test's session and server, halting on
/// errors.
class ScriptedCommandTest : public action_test::ActionTest {
 protected:
  explicit ScriptedCommandTest(SelectedSystem system = kLisbon,
                               Unscripted unscripted = Unscripted::kCannotConnect)
      : ActionTest(system) {
    unscripted_fails_ = unscripted == Unscripted::kFailsTheTest;
    // A failed command stops the run, so the test can tell failure from success.
    session_.flags = HALT_ON_ERROR;
  }

  /// Runs one line; true when the command failed.
  bool run(const std::string& line) {
    session_.flags &= ~static_cast<uint32_t>(STOPPED_BY_ERROR);
    run_command(ctx_, line.c_str(), CommandPause::kNone);
    return (session_.flags & STOPPED_BY_ERROR) != 0;
  }
  /// Everything the commands printed.
  std::string output() { return out_.text(); }
  /// What the commands printed since the last call.
  std::string fresh_output() { return out_.take(); }

  /// Runs each line once with the manager but no system selected and once with neither: each fails, sends
  /// nothing and names what is missing.
  void expect_each_needs_a_system(std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
      SCOPED_TRACE(line);
      for (bool manager : {true, false}) {
        sent_.clear();
        select_system();
        if (manager) {
          deselect_system();
        } else {
          deselect_manager();
        }
        EXPECT_TRUE(run(line));
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ(manager ? kNoSystem : kNoManager, fresh_output());
      }
    }
  }
};

}  // namespace command_test

}  // namespace tolvix
