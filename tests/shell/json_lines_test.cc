// The JSON output's own rules: what a command printed sorted into its error, warnings and other lines,
// the member paths, and one object per line with repeated names as lists and every text valid UTF-8.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/json_lines.h"

namespace tolvix {

namespace {

// One row of the table below: the text a command printed and the three parts it must fall into.
// The error is optional so that "no error printed" stays distinct from an error with an empty
// text.
struct MessagesCase {
  const char* title;
  std::string printed;
  std::optional<std::string> error;
  std::vector<std::string> warnings;
  std::vector<std::string> lines;
};

// The error and the warnings lose their prefix, while an error that a later one replaces goes back
// among the lines with its prefix. "\nError: first\nError: second" gives the error "second" and
// the line "Error: first". A caret line appears in none of the three parts. An indented line is
// joined only when it directly follows an error, and then without its indent.
TEST(CommandMessagesTest, PrintedTextIsSortedIntoLastErrorWarningsAndLines) {
  const MessagesCase cases[] = {
      {"nothing printed", "", std::nullopt, {}, {}},
      {"an error after its caret line",
       "\n                  ^\nError: Syntax error at or near here",
       "Syntax error at or near here",
       {},
       {}},
      {"continuation lines joined",
       "\nError: Input stream error:\n       No such file or directory",
       "Input stream error:\nNo such file or directory",
       {},
       {}},
      {"the last error is the command's, an earlier one a line",
       "\nError: first\nError: second",
       "second",
       {},
       {"Error: first"}},
      {"warnings in order, other lines kept, blank lines dropped",
       "\nGenerating file a\nWarning: one\n\n\nWarning: two\n    done",
       std::nullopt,
       {"one", "two"},
       {"Generating file a", "    done"}},
      {"a caret line after an error is no continuation of it",
       "\nError: first\n                  ^\nError: second",
       "second",
       {},
       {"Error: first"}},
      {"an indented line after a plain one is no continuation",
       "\nOptions:\n       X",
       std::nullopt,
       {},
       {"Options:", "       X"}},
  };
  for (const MessagesCase& c : cases) {
    SCOPED_TRACE(c.title);
    const CommandMessages messages = read_messages(c.printed);
    EXPECT_EQ(c.error, messages.error);
    EXPECT_EQ(c.warnings, messages.warnings);
    EXPECT_EQ(c.lines, messages.lines);
  }
}

// An empty parent path gives no leading dot. A name is quoted when it is empty, starts with a
// digit or holds a blank, dot or quote. Without the quotes the name "a.b" would read as two steps,
// and quotes inside a name get a backslash.
TEST(MemberPathTest, PlainWordsAreJoinedByDotsOtherNamesQuoted) {
  EXPECT_EQ("objects", member_path("", "objects"));
  EXPECT_EQ("objects[0].properties.Comment_1", member_path("objects[0].properties", "Comment_1"));
  EXPECT_EQ("properties[\"Controller A\"]", member_path("properties", "Controller A"));
  EXPECT_EQ("p[\"a.b\"]", member_path("p", "a.b"));
  EXPECT_EQ("p[\"say \\\"x\\\"\"]", member_path("p", "say \"x\""));
  EXPECT_EQ("p[\"1st\"]", member_path("p", "1st"));
  EXPECT_EQ("p[\"\"]", member_path("p", ""));
}

ResultValue text(const std::string& bytes) {
  return ResultValue::of_text(bytes);
}

// The second "Port" turns the first into a list at its old place, so the output keeps the order of
// first appearance even though "Comments" came between. "text" is built as a list and stays one
// with a single element. "latin1" closes the object even when it is empty.
TEST(JsonLineTest, RepeatedNamesBecomeListsInOrderAndOtherKindsKeepTheirType) {
  ResultValue object;
  object.add("command", text("SHOW HOST h"));
  object.add("ok", ResultValue::of_truth(false));
  object.add("column", ResultValue::of_number(27));
  // This reference is used only until the next add on object, so the test does not depend on it
  // outliving a change to its parent.
  ResultValue& properties = object.add("properties", ResultValue::members());
  properties.add("Port", text("a"));
  properties.add("Comments", text("c"));
  properties.add("Port", text("b"));
  object.add("text", ResultValue::list()).append(text("line"));
  EXPECT_EQ(
      "{\"command\":\"SHOW HOST h\",\"ok\":false,\"column\":27,\"properties\":{\"Port\":[\"a\",\"b\"],"
      "\"Comments\":\"c\"},\"text\":[\"line\"],\"latin1\":[]}\n",
      json_line(object));
}

// A text that is not valid UTF-8 is converted byte by byte: E9 becomes C3 A9, FF becomes C3 BF and
// 80 becomes C2 80. "Name" already holds valid UTF-8, so it passes unchanged and is not listed. Of
// the two ports only the first is converted, hence the path ending in Port[0].
TEST(JsonLineTest, TextsThatAreNotUtf8AreLatin1AndListedByTheirPaths) {
  ResultValue object;
  object.add("command", text("LS HOST"));
  ResultValue& properties = object.add("objects", ResultValue::list())
                                .append(ResultValue::members())
                                .add("properties", ResultValue::members());
  properties.add("Comment", text("Caf\xE9"));
  properties.add("Port", text("\xFF"));
  properties.add("Port", text("ok"));
  properties.add("Controller A", text("\x80"));
  properties.add("Name", text("Caf\xC3\xA9"));
  ResultValue& lines = object.add("text", ResultValue::list());
  lines.append(text("x"));
  // The letter t ends the first hex escape. A letter from a to f there would be read as part of
  // the escape.
  lines.append(text("\xE9t\xE9"));
  EXPECT_EQ(
      "{\"command\":\"LS "
      "HOST\",\"objects\":[{\"properties\":{\"Comment\":\"Caf\xC3\xA9\",\"Port\":[\"\xC3\xBF\","
      "\"ok\"],\"Controller "
      "A\":\"\xC2\x80\",\"Name\":\"Caf\xC3\xA9\"}}],\"text\":[\"x\",\"\xC3\xA9t\xC3\xA9\"],"
      "\"latin1\":[\"objects[0].properties.Comment\",\"objects[0].properties.Port[0]\","
      "\"objects[0].properties[\\\"Controller A\\\"]\",\"text[1]\"]}\n",
      json_line(object));
}

// The two names differ as bytes but are equal once E9 has become C3 A9, so names must be compared
// after conversion or the object would hold the same key twice. The list stays empty although a
// name was converted, because both values are plain ASCII.
TEST(JsonLineTest, NamesTheByteRuleMakesOneAreOneMemberWithBothValues) {
  ResultValue object;
  ResultValue& properties = object.add("properties", ResultValue::members());
  properties.add("Caf\xC3\xA9", text("utf-8"));
  properties.add("Caf\xE9", text("latin-1"));
  EXPECT_EQ("{\"properties\":{\"Caf\xC3\xA9\":[\"utf-8\",\"latin-1\"]},\"latin1\":[]}\n", json_line(object));
}

TEST(JsonLineTest, ControlCharactersAreEscapedSoTheObjectStaysOneLine) {
  ResultValue object;
  object.add("error", text("Input stream error:\nNo such file\t\x01"));
  EXPECT_EQ("{\"error\":\"Input stream error:\\nNo such file\\t\\u0001\",\"latin1\":[]}\n",
            json_line(object));
}

}  // namespace

}  // namespace tolvix
