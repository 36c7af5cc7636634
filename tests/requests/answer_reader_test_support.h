#pragma once
// The session the answer reader tests read into: its messages captured, its list label empty.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "session/command_exchange.h"
#include "session/session.h"

namespace tolvix {

/// A session whose messages are captured.
class AnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_ = open_memstream(&buffer_, &buffer_size_);
    ASSERT_NE(stream_, nullptr);
    session_.program.output_stream = stream_;
    session_.command_area.list_label = "";
    ctx_.session = &session_;
  }
  void TearDown() override {
    std::fclose(stream_);
    std::free(buffer_);
  }

  std::string output() {
    std::fflush(stream_);
    return std::string(buffer_, buffer_size_);
  }

  /// Reads the answer into a fresh list with the command's list label, as a command's read does.
  int parse(const std::string& answer) {
    tokens_ = std::make_unique<AnswerToken>();
    return parse_soap_answer(stream_, session_.command_area.list_label, answer, *tokens_);
  }
  int convert(const std::string& answer) {
    tokens_ = std::make_unique<AnswerToken>();
    return convert_bridge_answer(answer, *tokens_);
  }
  const AnswerToken& tokens() const { return *tokens_; }
  /// evaluate_status of the list read last, on the captured stream.
  int evaluate(bool tolerate) { return evaluate_status(stream_, tokens_.get(), tolerate); }

  /// The list read last.
  std::unique_ptr<AnswerToken> tokens_;

  SessionState session_;
  CommandContext ctx_;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t buffer_size_ = 0;
};

}  // namespace tolvix
