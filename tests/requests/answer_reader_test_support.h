#pragma once
// What the answer reader tests read with: a list label that starts empty and a captured stream for
// what the readers say.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "requests/answer_reader.h"
#include "test_support/captured_stream.h"

namespace tolvix {

/// A list label, empty at first, and the captured messages of the readers.
class AnswerTest : public ::testing::Test {
 protected:
  std::string output() { return stream_.text(); }

  /// Reads the answer into a fresh list with the command's list label, as a command's read does.
  int parse(const std::string& answer) {
    tokens_ = std::make_unique<AnswerToken>();
    std::string message;
    const int status = parse_soap_answer(answer, list_label_, *tokens_, message);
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
  /// The label a list read takes from the answer's first object, as a command's list read keeps it.
  ListLabel list_label_ = "";
};

}  // namespace tolvix
