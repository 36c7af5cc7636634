#pragma once
// The session the answer reader tests read into: its messages captured, its list label empty.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/command_exchange.h"
#include "session/session.h"
#include "test_support/captured_stream.h"

namespace tolvix {

/// A session whose messages are captured.
class AnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.program.output_stream = stream_.get();
    session_.command_area.list_label = "";
    ctx_.session = &session_;
  }

  std::string output() { return stream_.text(); }

  /// Reads the answer into a fresh list with the command's list label, as a command's read does.
  int parse(const std::string& answer) {
    tokens_ = std::make_unique<AnswerToken>();
    return parse_soap_answer(stream_.get(), session_.command_area.list_label, answer, *tokens_);
  }
  int convert(const std::string& answer) {
    tokens_ = std::make_unique<AnswerToken>();
    return convert_bridge_answer(answer, *tokens_);
  }
  const AnswerToken& tokens() const { return *tokens_; }
  /// evaluate_status of the list read last, on the captured stream.
  int evaluate(bool tolerate) { return evaluate_status(stream_.get(), tokens_.get(), tolerate); }

  /// The list read last.
  std::unique_ptr<AnswerToken> tokens_;

  test_support::CapturedStream stream_;
  SessionState session_;
  CommandContext ctx_;
};

}  // namespace tolvix
