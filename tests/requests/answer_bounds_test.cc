// Answers whose own counts or nesting go beyond anything the server sends: the readers must stay within
// what the answer text itself holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "requests/drovex_answer.h"
#include "shell/drovex_session.h"

namespace {

class AnswerBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_ = open_memstream(&buffer_, &buffer_size_);
    ASSERT_NE(stream_, nullptr);
    session_.program.output_stream = stream_;
    session_.command_area.list_label = "";
    ctx_.session = &session_;
  }
  void TearDown() override {
    // The stream may still write to the buffer and move it until it is closed, so the close comes
    // first; the memory then belongs to the test and has to be freed.
    std::fclose(stream_);
    std::free(buffer_);
  }

  std::string output() {
    // buffer_ and buffer_size_ are brought up to date only by a flush or a close, so without this
    // the text could be stale or missing.
    std::fflush(stream_);
    return std::string(buffer_, buffer_size_);
  }
  int parse(const std::string& answer) {
    session_.command_area.answer_tokens = std::make_unique<AnswerToken>();
    return parse_soap_answer(ctx_, answer, *session_.command_area.answer_tokens);
  }
  const AnswerToken& tokens() const { return *session_.command_area.answer_tokens; }

  SessionState session_;
  CommandContext ctx_;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t buffer_size_ = 0;
};

// Array elements hang one below the other through child, so the length of that chain is the number
// of elements.
size_t element_count(const AnswerToken& root) {
  size_t count = 0;
  for (const AnswerToken* element = root.child.get(); element; element = element->child.get())
    ++count;
  return count;
}

TEST_F(AnswerBoundsTest, ArrayCountBeyondTheAnswerGetsNoMoreElementsThanCharactersLeft) {
  for (const char* count : {"4294967295", "99999999999999999999"}) {
    SCOPED_TRACE(count);
    // These 24 characters behind the start tag cap the elements at 24, however large the count;
    // the second count does not even fit into 64 bits.
    const std::string contents = "<A>1</A></ArrayOfString>";
    ASSERT_EQ(0, parse(std::string("<ArrayOfString xsd:type=\"u:string[1,") + count + "]\">" + contents));
    EXPECT_EQ(contents.size(), element_count(tokens()));
    const AnswerToken* first_field = tokens().child->next.get();
    ASSERT_NE(nullptr, first_field);
    EXPECT_EQ("A", first_field->name.value_or("<absent>"));
    EXPECT_EQ("1", first_field->value.value_or("<absent>"));
  }
  EXPECT_EQ("", output());
}

TEST_F(AnswerBoundsTest, ArrayCountAtTheEndOfTheAnswerReadsNoElementAndMissesTheEndTag) {
  // No character follows the start tag, so the cap is zero, and the array then fails for want of
  // its end tag.
  EXPECT_EQ(1, parse("<ArrayOfString xsd:type=\"u:string[1,4294967295]\">"));
  EXPECT_EQ(0u, element_count(tokens()));
  EXPECT_EQ("\nError: Did not find end token \"</ArrayOfString\" starting here->\n", output());
}

}  // namespace
