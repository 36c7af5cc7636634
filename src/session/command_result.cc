#include "session/command_result.h"

#include <utility>

namespace tolvix {

ResultValue ResultValue::of_text(std::string_view text) {
  ResultValue value;
  value.kind = Kind::kText;
  value.text = std::string(text);
  return value;
}

ResultValue ResultValue::of_number(int64_t number) {
  ResultValue value;
  value.kind = Kind::kNumber;
  value.number = number;
  return value;
}

ResultValue ResultValue::of_truth(bool truth) {
  ResultValue value;
  value.kind = Kind::kTruth;
  value.truth = truth;
  return value;
}

ResultValue ResultValue::nothing() {
  ResultValue value;
  value.kind = Kind::kNothing;
  return value;
}

ResultValue ResultValue::list() {
  ResultValue value;
  value.kind = Kind::kList;
  return value;
}

ResultValue ResultValue::members() {
  return ResultValue{};
}

ResultValue& ResultValue::add(std::string_view name, ResultValue value) {
  items.push_back({kind == Kind::kList ? std::string() : std::string(name), std::move(value)});
  return items.back().value;
}

ResultValue& ResultValue::append(ResultValue value) {
  return add("", std::move(value));
}

ResultValue& ResultValue::member(std::string_view name, const ResultValue& empty) {
  for (auto& [item_name, value] : items) {
    if (item_name == name) return value;
  }
  return add(name, empty);
}

}  // namespace tolvix
