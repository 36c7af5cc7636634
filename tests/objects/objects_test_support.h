#pragma once
// What the tests of the session's object code share (cache, display, generic SET and DELETE): a session with
// a manager and a system selected, its output in a temporary file, and a server that answers from a script.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "objects/display.h"
#include "objects/lookup.h"
#include "session/command_values.h"
#include "session/fatal_exit.h"
#include "session/session.h"
#include "test_support/answers.h"
#include "test_support/captured_stream.h"
#include "test_support/scripted_client.h"

namespace tolvix {

namespace objects_test {

using test_support::CapturedFile;
using test_support::NamedObject;
using test_support::object_list;
using test_support::soap_fields;

/// A session with the manager 127.0.0.1 and the system sys (id sys-id) selected and an empty list label,
/// both output streams in one temporary file, and a server that answers each request with the next
/// scripted answer and fails when none is left.
class ScriptedSessionTest : public ::testing::Test {
 protected:
  ScriptedSessionTest() {
    // One file for both streams keeps the order in which the code writes to them.
    session.program.output_stream = out.get();
    session.program.standard_output = out.get();
    session.program.client = &client.link;
    client.send = [this](const char* request, std::string& answer) {
      requests.emplace_back(request);
      if (answers.empty()) return 1;
      answer = answers.front();
      answers.pop_front();
      return 0;
    };
    session.manager_address = "127.0.0.1";
    session.system_id = "sys-id";
    session.system_name = "sys";
    ctx.session = &session;
    session.command_area.list_label = std::string();
    session.command_area.request.on_overflow = session_fatal_exit(session);
  }

  /// Reads an object-interface answer into `tokens`, as a list request brings it.
  void read_answer(const std::string& answer) {
    tokens = std::make_unique<AnswerToken>();
    std::string message;
    ASSERT_EQ(0, parse_soap_answer(answer, ctx.area().list_label, *tokens, message));
  }

  /// What an action hands down: the session's lists and lookups, its selected system, its display.
  ListAccess access() {
    return ListAccess{server_access(session), session.object_cache, display_options(session)};
  }
  SystemId system() const { return selected_system(session); }
  DisplayOptions display() const { return display_options(session); }
  DisplayStreams streams() const {
    return DisplayStreams{session.program.output_stream, session.program.standard_output};
  }
  ObjectCache& cache() { return session.object_cache; }

  /// Prints what a result says and keeps its list label, as the action that asked for it does; the result.
  template <typename Result>
  Result said(Result result) {
    std::fwrite(result.message.data(), 1, result.message.size(), out.get());
    session.command_area.list_label = result.list_label;
    return result;
  }

  /// Everything printed so far.
  std::string output() { return out.text(); }

  CapturedFile out;
  test_support::ScriptedClient client;
  SessionState session;
  CommandContext ctx;
  std::deque<std::string> answers;
  /// The answer read last by read_answer.
  std::unique_ptr<AnswerToken> tokens;
  std::vector<std::string> requests;
};

}  // namespace objects_test

}  // namespace tolvix
