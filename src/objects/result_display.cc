#include "objects/result_display.h"

#include <string>
#include <utility>

namespace tolvix {

namespace {

constexpr std::string_view kUnlabelledMember = "Member";

void add_fields(ResultValue& into, const AnswerToken* token, ListLabel& list_label);

/// The members of the list hanging below `token`, under the heading each would show.
void add_members(ResultValue& into, const AnswerToken& token, ListLabel& list_label) {
  const AnswerToken* before = &token;
  for (const AnswerToken* member = token.child.get(); member != nullptr; member = member->child.get()) {
    if (before->member_label) list_label = *before->member_label;
    before = member;
    if (member->label && member->label->empty()) {
      add_fields(into, member->next.get(), list_label);
      continue;
    }
    ResultValue fields = ResultValue::members();
    add_fields(fields, member->next.get(), list_label);
    if (member->label) {
      into.add(*member->label, std::move(fields));
      continue;
    }
    const std::string heading =
        list_label && !list_label->empty() ? *list_label : std::string(kUnlabelledMember);
    // The members of one list stay one list, however many the list has.
    if (into.items.empty() || into.items.back().first != heading ||
        into.items.back().second.kind != ResultValue::Kind::kList) {
      into.add(heading, ResultValue::list());
    }
    into.items.back().second.append(std::move(fields));
  }
}

void add_fields(ResultValue& into, const AnswerToken* token, ListLabel& list_label) {
  for (; token != nullptr; token = token->next.get()) {
    if (token->name) into.add(*token->name, ResultValue::of_text(token->value.value_or(std::string())));
    add_members(into, *token, list_label);
  }
}

}  // namespace

ResultValue token_properties(const AnswerToken* token, ListLabel& list_label) {
  ResultValue properties = ResultValue::members();
  add_fields(properties, token, list_label);
  return properties;
}

ResultValue node_properties(const xnode& node) {
  ResultValue properties = ResultValue::members();
  for (const xnode& child : node.children()) {
    if (child.children().empty()) {
      properties.add(child.name(), ResultValue::of_text(child.value()));
    } else {
      properties.add(child.name(), node_properties(child));
    }
  }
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
