#include "objects/result_display.h"

#include <string>
#include <utility>
#include <vector>

namespace tolvix {

namespace {

constexpr std::string_view kUnlabelledMember = "Member";
/// Members nested deeper than this join the object at this depth, so that a result nested however deep
/// is written, and let go, without exhausting the stack; every value stays.
constexpr size_t kMaxResultNesting = 64;

/// Where the walk over the properties stands in one field chain (Fields: `token` is the next field) or in
/// one list (Members: `token` is the next member, `before` the token before it), and the object its
/// fields and members go to, `depth` objects deep.
struct ResultStep {
  enum Kind { Fields, Members } kind;
  const AnswerToken* token;
  const AnswerToken* before;
  ResultValue* into;
  size_t depth;
};

/// The object a member's fields go to: a new one under `heading` (in the list of that heading when it
/// stands in a list), or `into` itself once the nesting is as deep as it may go.
ResultValue* member_object(ResultValue& into, std::string_view heading, bool listed, size_t depth) {
  if (depth >= kMaxResultNesting) return &into;
  if (!listed) return &into.add(heading, ResultValue::members());
  // The members of one list stay one list, however many the list has.
  if (into.items.empty() || into.items.back().name != heading ||
      into.items.back().value.kind != ResultValue::Kind::kList) {
    into.add(heading, ResultValue::list());
  }
  return &into.items.back().value.append(ResultValue::members());
}

}  // namespace

ResultValue token_properties(const AnswerToken* token, ListLabel& list_label) {
  ResultValue properties = ResultValue::members();
  // The steps still to come wait on a list of their own, in the order the text display takes them: a
  // step only adds to objects no waiting step holds.
  std::vector<ResultStep> steps{{ResultStep::Fields, token, nullptr, &properties, 0}};
  while (!steps.empty()) {
    ResultStep& step = steps.back();
    if (!step.token) {
      steps.pop_back();
      continue;
    }
    const AnswerToken& current = *step.token;
    ResultValue& into = *step.into;
    const size_t depth = step.depth;
    if (step.kind == ResultStep::Fields) {
      step.token = current.next.get();
      if (current.name) into.add(*current.name, ResultValue::of_text(current.value.value_or(std::string())));
      steps.push_back({ResultStep::Members, current.child.get(), &current, &into, depth});
      continue;
    }
    if (step.before->member_label) list_label = *step.before->member_label;
    step.token = current.child.get();
    step.before = &current;
    ResultValue* fields = &into;
    size_t fields_depth = depth;
    if (!current.label || !current.label->empty()) {
      const bool listed = !current.label;
      const std::string heading = current.label                        ? *current.label
                                  : list_label && !list_label->empty() ? *list_label
                                                                       : std::string(kUnlabelledMember);
      fields = member_object(into, heading, listed, depth);
      if (fields != &into) ++fields_depth;
    }
    steps.push_back({ResultStep::Fields, current.next.get(), nullptr, fields, fields_depth});
  }
  return properties;
}

namespace {

void add_node_properties(ResultValue& into, const xnode& node, size_t depth) {
  for (const xnode& child : node.children()) {
    if (child.children().empty()) {
      into.add(child.name(), ResultValue::of_text(child.value()));
    } else if (depth >= kMaxResultNesting) {
      add_node_properties(into, child, depth);
    } else {
      add_node_properties(into.add(child.name(), ResultValue::members()), child, depth + 1);
    }
  }
}

}  // namespace

ResultValue node_properties(const xnode& node) {
  ResultValue properties = ResultValue::members();
  add_node_properties(properties, node, 0);
  return properties;
}

std::string_view bridge_object_name(const xnode& object) {
  for (const xnode& child : object.children()) {
    if (child.name() == "objectname") return child.value();
  }
  return {};
}

ResultValue named_object(std::string_view name, const ResultValue* properties) {
  ResultValue object = ResultValue::members();
  object.add("name", ResultValue::of_text(name));
  if (properties) object.add("properties", *properties);
  return object;
}

ResultValue& result_objects(ResultValue& result) {
  return result.member("objects", ResultValue::list());
}

}  // namespace tolvix
