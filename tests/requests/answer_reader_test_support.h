#pragma once
// The session the answer reader tests read into: its messages captured, its list label empty.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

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
    std::string message;
    const int status = parse_soap_answer(answer, session_.command_area.list_label, *tokens_, message);
    said(message);
    return status;
  }
  int convert(const std::string& answer) {
    tokens_ = std::make_unique<AnswerToken>();
    return convert_bridge_answer(answer, *tokens_);
  }
  const AnswerToken& tokens() const { return *tokens_; }
  /// evaluate_status of the list read last, what it says printed on the captured stream.
  int evaluate(bool tolerate) {
    std::string message;
    const int status = evaluate_status(tokens_.get(), tolerate, message);
    said(message);
    return status;
  }
  /// Prints a reader's message, as its caller does.
  void said(const std::string& message) { std::fwrite(message.data(), 1, message.size(), stream_.get()); }

  /// The list read last.
  std::unique_ptr<AnswerToken> tokens_;

  test_support::CapturedStream stream_;
  SessionState session_;
  CommandContext ctx_;
};

}  // namespace tolvix
