/*
 * Turns a finished CaptureDifferences into nested result values. One pass over the objects sorts
 * them into three lists, each keeping the order compare_captures gave, and the helpers build the
 * properties of added and changed objects. Nothing is compared again here, but the objects are
 * read through the result's pointers, so both captures must still exist.
 */
#include "capture/comparison_json.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvix {

namespace {

using Change = ObjectDifference::Change;

// Only the text is passed on, not the value's `keyword` member that the text report looks at.
ResultValue value_of(const std::optional<WrittenValue>& value) {
  return value ? ResultValue::of_text(value->text) : ResultValue::nothing();
}

ResultValue members_of(const std::vector<WrittenValue>& members) {
  ResultValue list = ResultValue::list();
  for (const WrittenValue& member : members)
    list.append(ResultValue::of_text(member.text));
  return list;
}

/// An added object's properties: each a text, a set a list of its members.
ResultValue added_properties(const CapturedObject& object) {
  ResultValue properties = ResultValue::members();
  for (const CapturedProperty& property : object.properties) {
    // Each property goes in under its keyword, even one that added_line writes as its bare text.
    properties.add(property.keyword, property.is_set ? members_of(property.members)
                                                     : ResultValue::of_text(property.value.text));
  }
  return properties;
}

ResultValue changed_properties(const std::vector<PropertyChange>& changes) {
  ResultValue properties = ResultValue::members();
  for (const PropertyChange& change : changes) {
    ResultValue entry = ResultValue::members();
    // Both lists are added even when one is empty, so a reader finds the same two members for
    // every changed set.
    if (change.is_set) {
      entry.add("added", members_of(change.added));
      entry.add("removed", members_of(change.removed));
    } else {
      entry.add("old", value_of(change.old_value));
      entry.add("new", value_of(change.new_value));
    }
    properties.add(change.keyword, std::move(entry));
  }
  return properties;
}

}  // namespace

ResultValue differences_result(const CaptureDifferences& differences) {
  // The three lists exist before the loop, so two captures without differences still give a
  // document with all three, each empty.
  ResultValue added = ResultValue::list();
  ResultValue removed = ResultValue::list();
  ResultValue changed = ResultValue::list();
  for (const ObjectDifference& difference : differences.objects) {
    const CapturedObject& object = *difference.object;
    ResultValue entry = ResultValue::members();
    entry.add("kind", ResultValue::of_text(captured_kind_keyword(object.kind)));
    entry.add("name", ResultValue::of_text(object.name));
    switch (difference.change) {
      case Change::kAdded:
        entry.add("properties", added_properties(object));
        added.append(std::move(entry));
        break;
      case Change::kRemoved:
        removed.append(std::move(entry));
        break;
      case Change::kChanged:
        entry.add("properties", changed_properties(difference.properties));
        changed.append(std::move(entry));
        break;
    }
  }
  ResultValue document = ResultValue::members();
  document.add("added", std::move(added));
  document.add("removed", std::move(removed));
  document.add("changed", std::move(changed));
  return document;
}

}  // namespace tolvix
