// The second renderer of the object display: an object's properties as result values for the JSON output,
// named and valued as the server sent them, repeated names and lists kept in order.

#include <gtest/gtest.h>

#include <string>

#include "objects/result_display.h"
#include "requests/answer_reader.h"
#include "xml/xmlp.h"

namespace tolvix {

namespace {

/// A result in a short form that shows its shape: {name:value,...}, [item,...], texts bare.
std::string shape(const ResultValue& value) {
  // Texts, numbers, truths and nothing return from inside the switch, so the code after it handles
  // only lists and members. With no default branch, a compiler that warns about switches can point
  // at a kind added later.
  switch (value.kind) {
    case ResultValue::Kind::kText:
      return value.text;
    case ResultValue::Kind::kNumber:
      return std::to_string(value.number);
    case ResultValue::Kind::kTruth:
      return value.truth ? "true" : "false";
    case ResultValue::Kind::kNothing:
      return "null";
    case ResultValue::Kind::kList:
    case ResultValue::Kind::kMembers:
      break;
  }
  const bool list = value.kind == ResultValue::Kind::kList;
  std::string text = list ? "[" : "{";
  for (const auto& [name, item] : value.items) {
    // The opening bracket alone has length 1, so a longer text means that an item already stands
    // there and needs a comma after it.
    if (text.size() > 1) text += ",";
    // A list drops the names of its items; members keep theirs, even when a name repeats.
    text += list ? shape(item) : name + ":" + shape(item);
  }
  return text + (list ? "]" : "}");
}

/// The properties of an object-interface answer, read as SHOW reads it.
std::string properties_of(const std::string& answer) {
  AnswerToken root;
  std::string message;
  ListLabel label = std::string();
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a string.
  EXPECT_EQ(0, parse_soap_answer(answer, label, root, message)) << message;
  // The display starts from an empty label of its own, not from the one the reader left behind,
  // which for the list cases would be Port.
  ListLabel shown = std::string();
  return shape(token_properties(&root, shown));
}

struct PropertiesCase {
  const char* title;
  std::string answer;
  std::string properties;
};

TEST(ResultDisplay, PropertiesKeepTheServersNamesValuesListsAndLabels) {
  // The 300 characters without a break, behind a text with two blanks in a row, must come out
  // unchanged; folding or squeezing of blanks would show.
  const std::string long_value(300, 'x');
  // In the list case, string[2,2] stands for two fields in each of two members, so w1 and 4 form
  // the first object, w2 and 8 the second. The padded label becomes the plain name Port.
  const PropertiesCase cases[] = {
      {"fields in order, values unfolded and unpadded",
       "<Name>h1</Name><Comments>two  blanks, " + long_value + "</Comments><Empty></Empty>",
       "{Name:h1,Comments:two  blanks, " + long_value + ",Empty:}"},
      {"a repeated name stays twice, in order",
       "<Name>h1</Name><Port>a</Port><Comments>c</Comments><Port>b</Port>",
       "{Name:h1,Port:a,Comments:c,Port:b}"},
      {"a list under its label, one object per member",
       "<Name>h1</Name><LabelName xsd:type=\"u:string\">Port  </LabelName>"
       "<ArrayOfString xsd:type=\"u:string[2,2]\"><WWN>w1</WWN><Speed>4</Speed><WWN>w2</WWN><Speed>8</Speed>"
       "</ArrayOfString><Comments>c</Comments>",
       "{Name:h1,Port:[{WWN:w1,Speed:4},{WWN:w2,Speed:8}],Comments:c}"},
      {"a list of one member is still a list",
       "<LabelName xsd:type=\"u:string\">Port</LabelName>"
       "<ArrayOfString xsd:type=\"u:string[1,1]\"><WWN>w1</WWN></ArrayOfString>",
       "{Port:[{WWN:w1}]}"},
      {"a labelled category is an object of its label, an unlabelled one merges",
       "<Category><Name>plain</Name></Category><LabelName xsd:type=\"u:string\">Controller A</LabelName>"
       "<Category><Name>A</Name><State>good</State></Category>",
       "{Name:plain,Controller A:{Name:A,State:good}}"},
  };
  for (const PropertiesCase& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.properties, properties_of(c.answer));
  }
}

TEST(ResultDisplay, NestingBeyondTheLimitJoinsTheDeepestObjectAndLosesNoValue) {
  constexpr int kDepth = 5000;
  std::string answer;
  // Categories are only opened here and are closed by the second loop, so level 4999 stands
  // innermost. The level number makes each field recognisable.
  for (int level = 0; level < kDepth; ++level)
    answer += "<LabelName xsd:type=\"u:string\">L</LabelName><Category><F>" + std::to_string(level) + "</F>";
  for (int level = 0; level < kDepth; ++level)
    answer += "</Category>";
  const std::string properties = properties_of(answer);
  // Every level's field is there once, however deep it stood.
  for (int level = 0; level < kDepth; ++level) {
    const std::string value = "F:" + std::to_string(level);
    // The character after the value is part of the search, as F:1 would also be found in F:10.
    // Either a comma or a closing brace can follow; the 1 merely stands for found.
    const size_t found = properties.find(value + ",") != std::string::npos ? 1 : properties.find(value + "}");
    EXPECT_NE(std::string::npos, found) << level;
  }
  EXPECT_EQ(std::string::npos, properties.find(std::string(66, '{')));
}

TEST(ResultDisplay, BridgeObjectsNestTheirElementsAndGiveTheirName) {
  XMLP parser;
  ASSERT_TRUE(parser.parse(
      "<object><objectid>1</objectid><objectname>\\Hosts\\web01</objectname><fcadapterports>"
      "<fcadapterportwwn>a</fcadapterportwwn><fcadapterportwwn>b</fcadapterportwwn></fcadapterports>"
      "<comments></comments></object>"))
      << parser.m_lastError;
  const xnode& object = *parser.m_root;
  EXPECT_EQ("\\Hosts\\web01", bridge_object_name(object));
  // The repeated port names stay in order as members, not as a list, and the empty comments
  // element gives an empty text rather than null.
  EXPECT_EQ(
      "{objectid:1,objectname:\\Hosts\\web01,fcadapterports:{fcadapterportwwn:a,fcadapterportwwn:b},comments:"
      "}",
      shape(node_properties(object)));
}

}  // namespace

}  // namespace tolvix
