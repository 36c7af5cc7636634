#pragma once
// What the action tests share: a session with a manager and a system selected, a command area as a command
// begins, and a scripted server. A test leaves in the area the values the command's line would have left
// there (which line leaves which values is the grammar's table, tested with the shell) and runs the action.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "requests/composer.h"
#include "session/fatal_exit.h"
#include "session/session.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/requests.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace action_test {

using namespace ::test_support;

/// The system a test selects: the name the prompt shows and the id the requests carry.
struct SelectedSystem {
  const char* name;
  const char* id;
};
/// A system with a full-length id.
inline constexpr SelectedSystem kLisbon{"Lisbon", kSystemId};
/// A system with a short id, for requests read at a glance.
inline constexpr SelectedSystem kLab1{"lab1", "sys-1"};

/// The manager mgr.lab and the user admin, `system` selected, and a server that answers each request with
/// the next scripted reply. Beyond the script the server cannot be reached, and the test fails unless it
/// set `unscripted_fails_` to false.
class ActionTest : public ::testing::Test {
 protected:
  explicit ActionTest(SelectedSystem system = kLisbon) : system_(system) {
    session_.program.output_stream = out_.get();
    session_.program.standard_output = out_.get();
    session_.program.retries_minutes = 0;
    session_.program.input_mode = INPUT_SCRIPT;
    session_.program.sleep_milliseconds = [](uint32_t) {};
    session_.program.client = &client_.link;
    client_.send = [this](const char* request, std::string& answer) {
      sent_.emplace_back(request);
      if (replies_.empty()) {
        if (unscripted_fails_) ADD_FAILURE() << "unexpected request:\n" << request;
        return 105;
      }
      answer = replies_.front();
      replies_.pop_front();
      return 0;
    };
    session_.user_name = "admin";
    session_.password = "s3cret";
    select_system();
    ctx_.session = &session_;
    next_command();
  }

  /// A fresh command area, as the driver gives each command.
  void next_command() {
    session_.command_area = CommandArea{};
    session_.command_area.list_label = std::string();
    session_.command_area.request.on_overflow = session_fatal_exit(session_);
  }
  CommandArea& area() { return session_.command_area; }
  /// Pends the properties as the line's recorders leave them, in this order, a repeated one repeated.
  void pend(const Properties& properties) {
    for (auto property = properties.rbegin(); property != properties.rend(); ++property)
      push_property_n(ctx_.pending(), property->first, property->second.data(), property->second.size());
  }
  /// Runs the action; true when it failed, by its status or by the verdict it left, as the driver judges.
  bool act(CommandOperation action) {
    const int status = action(ctx_);
    return status != 0 || (area().command_flags & CMD_FAILURE) != 0;
  }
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

  test_support::ScriptedClient client_;
  SessionState session_;
  CommandContext ctx_;
  CapturedStream out_;
  std::deque<std::string> replies_;
  std::vector<std::string> sent_;
  bool unscripted_fails_ = true;

 private:
  SelectedSystem system_;
};

inline const std::string kNoManager =
    "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
inline const std::string kNoSystem = "\nError: Command not valid until a system is selected (SELECT SYSTEM)";
inline const std::string kIncomplete = "\nError: Incomplete command";
/// What the client library says when nothing answers.
inline const std::string kConnectError =
    "\nError: EMClientAPITNG error ->\n"
    "EMCLIENTAPISOCKET_CONNECT_ERROR : Cannot establish socket connection with the server.\n";

}  // namespace action_test

}  // namespace tolvix
