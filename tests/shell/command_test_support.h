#pragma once
// What the tests of whole command lines share: the driver with the command grammar in front of it, a
// scripted server, and the messages every command may print; the requests and answers come from
// test_support.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "session/session.h"
#include "shell/driver.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/requests.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace command_test {

using namespace ::test_support;
using Objects = std::vector<NamedObject>;

/// The system a test selects: the name the prompt shows and the id the requests carry.
struct SelectedSystem {
  const char* name;
  const char* id;
};
/// A system with a full-length id.
inline constexpr SelectedSystem kLisbon{"Lisbon", kSystemId};
/// A system with a short id, for requests read at a glance.
inline constexpr SelectedSystem kLab1{"lab1", "sys-1"};

inline const std::string kNoManager =
    "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
inline const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";
inline const std::string kIncomplete = "\nError: Incomplete command";
/// What the client library says when nothing answers.
inline const std::string kConnectError =
    "\nError: EMClientAPITNG error ->\n"
    "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n";

/// What the scripted server does with a request when no reply is left.
enum class Unscripted {
  kCannotConnect,  ///< the server cannot be reached, as when nothing was scripted
  kFailsTheTest,   ///< the same, and the test fails: every request must be scripted
};

/// The driver with the command grammar, the manager mgr.lab, the user admin and `system` selected, halting
/// on errors, and a server that answers each request with the next scripted reply.
class ScriptedCommandTest : public ::testing::Test {
 protected:
  explicit ScriptedCommandTest(SelectedSystem system = kLisbon,
                               Unscripted unscripted = Unscripted::kCannotConnect)
      : system_(system) {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.retries_minutes = 0;
    session_.program.input_mode = INPUT_SCRIPT;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.client = &client_.link;
    client_.send = [this, unscripted](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      if (replies_.empty()) {
        if (unscripted == Unscripted::kFailsTheTest) ADD_FAILURE() << "unexpected request:\n" << request;
        return 105;
      }
      answer = replies_.front();
      replies_.pop_front();
      return 0;
    };
    // A failed command stops the run, so the test can tell failure from success.
    session_.flags = HALT_ON_ERROR;
    session_.user_name = "admin";
    session_.password = "s3cret";
    select_system();
    ctx_.session = &session_;
  }

  /// Runs one line; true when the command failed.
  bool run(const std::string& line) {
    session_.flags &= ~static_cast<uint32_t>(STOPPED_BY_ERROR);
    run_command(ctx_, line.c_str(), nullptr);
    return (session_.flags & STOPPED_BY_ERROR) != 0;
  }
  /// Everything the commands printed.
  std::string output() { return out_.text(); }
  /// What the commands printed since the last call.
  std::string fresh_output() { return out_.take(); }

  void select_system() {
    session_.manager_address = kManager;
    session_.system_name = system_.name;
    session_.system_id = system_.id;
  }
  void deselect_system() {
    session_.system_name.reset();
    session_.system_id.reset();
  }
  void deselect_manager() {
    deselect_system();
    session_.manager_address.reset();
  }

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

  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  CapturedStream out_;
  std::deque<std::string> replies_;
  std::vector<std::string> sent_;

 private:
  SelectedSystem system_;
};

}  // namespace command_test

}  // namespace tolvix
