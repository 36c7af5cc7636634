// Answers whose own counts or nesting go beyond anything the server sends: the readers must stay within
// what the answer text itself holds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "requests/answer_reader.h"
#include "requests/answer_reader_test_support.h"

namespace tolvix {

namespace {

using AnswerBoundsTest = AnswerTest;

// Each array element hangs below the one before it through `child`, so the length of that chain is
// the number of elements.
size_t element_count(const AnswerToken& root) {
  size_t count = 0;
  for (const AnswerToken* element = root.child.get(); element; element = element->child.get())
    ++count;
  return count;
}

TEST_F(AnswerBoundsTest, ArrayCountBeyondTheAnswerGetsNoMoreElementsThanCharactersLeft) {
  // The first count is the largest unsigned 32-bit number; the second does not fit into 64 bits
  // either.
  for (const char* count : {"4294967295", "99999999999999999999"}) {
    SCOPED_TRACE(count);
    const std::string contents = "<A>1</A></ArrayOfString>";
    ASSERT_EQ(0, parse(std::string("<ArrayOfString xsd:type=\"u:string[1,") + count + "]\">" + contents));
    // The contents have 24 characters, 8 for the field and 16 for the end tag, so 24 elements are
    // expected, and the first of them gets the field.
    EXPECT_EQ(contents.size(), element_count(tokens()));
    const AnswerToken* first_field = tokens().child->next.get();
    ASSERT_NE(nullptr, first_field);
    EXPECT_EQ("A", first_field->name.value_or("<absent>"));
    EXPECT_EQ("1", first_field->value.value_or("<absent>"));
  }
  EXPECT_EQ("", output());
}

TEST_F(AnswerBoundsTest, ArrayCountAtTheEndOfTheAnswerReadsNoElementAndMissesTheEndTag) {
  // Nothing follows the start tag, so the limit is 0 and the message has no text to quote after
  // its arrow.
  EXPECT_EQ(1, parse("<ArrayOfString xsd:type=\"u:string[1,4294967295]\">"));
  EXPECT_EQ(0u, element_count(tokens()));
  EXPECT_EQ("\nError: Did not find end token \"</ArrayOfString\" starting here->\n", output());
}

}  // namespace

}  // namespace tolvix
