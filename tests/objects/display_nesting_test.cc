// The property display of answers nested far deeper than any the server sends: every level is shown,
// and the depth costs no stack.

#include <gtest/gtest.h>

#include <string>

#include "objects/display.h"
#include "session/command_values.h"
#include "session/session.h"
#include "test_support/captured_stream.h"

namespace tolvix {

namespace {

constexpr int kDepth = 200000;

/// Categories nested kDepth deep, the innermost holding one field; no label names them.
std::string nested_categories() {
  std::string answer;
  for (int level = 0; level < kDepth; ++level)
    answer += "<Category>";
  answer += "<A>1</A>";
  for (int level = 0; level < kDepth; ++level)
    answer += "</Category>";
  return answer;
}

TEST(DisplayNesting, DeeplyNestedCategoriesPrintTheInnermostFieldAtItsColumn) {
  test_support::CapturedStream out;
  SessionState session;
  session.program.output_stream = out.get();
  session.command_area.list_label = std::string();
  CommandContext ctx;
  ctx.session = &session;

  AnswerToken root;
  std::string message;
  ASSERT_EQ(0, parse_soap_answer(nested_categories(), ctx.area().list_label, root, message));
  print_tokens(ctx.out(), display_options(session), &root, 0, ctx.area().list_label);
  const std::string printed = out.text();

  // Unlabelled categories have no heading; at 80 columns the name column is 26 wide, two more per level.
  const size_t name_column = 26 + 2 * kDepth;
  EXPECT_EQ("\n" + std::string(name_column - 1, ' ') + "A : 1", printed);
}

}  // namespace

}  // namespace tolvix
