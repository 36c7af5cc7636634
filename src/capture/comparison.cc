/*
 * Pairs the objects of two captures by kind and name, works out property by property what differs,
 * and turns the outcome into report text. compare_captures looks up each object of the new capture
 * in the old one, then walks the old capture for objects the new one lacks. Pairs go through
 * property_changes to property_change, which yields nothing for equal properties, so an unchanged
 * object leaves no entry. differences_text reads the objects through the result's pointers, so
 * both captures must still exist when it runs.
 */
#include "capture/comparison.h"

#include <algorithm>
#include <cstdio>

namespace tolvix {

namespace {

using Change = ObjectDifference::Change;

/// How an object is named on its report line: its kind's keyword and its name in quotes.
std::string object_title(const CapturedObject& object) {
  return std::string(captured_kind_keyword(object.kind)) + " \"" + object.name + "\"";
}

bool holds(const std::vector<WrittenValue>& members, const WrittenValue& member) {
  return std::find(members.begin(), members.end(), member) != members.end();
}

/// The members of `from` that `other` lacks, in `from`'s order.
std::vector<WrittenValue> members_missing(const std::vector<WrittenValue>& from,
                                          const std::vector<WrittenValue>& other) {
  // A member that stands twice in `from` and not in `other` is returned twice; one that `other`
  // holds at least once is left out, however often `from` repeats it.
  std::vector<WrittenValue> missing;
  for (const WrittenValue& member : from)
    if (!holds(other, member)) missing.push_back(member);
  return missing;
}

// members_of returns a reference, so its empty answer must be an object that outlives the call.
const std::vector<WrittenValue> kNoMembers;

const std::vector<WrittenValue>& members_of(const CapturedProperty* property) {
  return property != nullptr ? property->members : kNoMembers;
}

std::optional<WrittenValue> value_of(const CapturedProperty* property) {
  if (property == nullptr) return std::nullopt;
  return property->value;
}

/// How the property of `keyword` differs, when it does.
std::optional<PropertyChange> property_change(const CapturedProperty* old_property,
                                              const CapturedProperty* new_property) {
  // At least one of the two pointers must be set. With both, the new property decides whether the
  // pair is compared as sets.
  const CapturedProperty& either = new_property != nullptr ? *new_property : *old_property;
  PropertyChange change;
  change.keyword = either.keyword;
  change.is_set = either.is_set;
  if (either.is_set) {
    // Old members A, B and new members B, C give added C and removed A. The same members in
    // another order give two empty lists, so reordering is no difference; neither is an empty set
    // against a missing one.
    change.added = members_missing(members_of(new_property), members_of(old_property));
    change.removed = members_missing(members_of(old_property), members_of(new_property));
    if (change.added.empty() && change.removed.empty()) return std::nullopt;
  } else {
    change.old_value = value_of(old_property);
    change.new_value = value_of(new_property);
    // An empty optional never equals a filled one, so a single value that only one capture has is
    // reported, whatever it is.
    if (change.old_value == change.new_value) return std::nullopt;
  }
  return change;
}

std::vector<PropertyChange> property_changes(const CapturedObject& old_object,
                                             const CapturedObject& new_object) {
  std::vector<PropertyChange> changes;
  for (const CapturedProperty& property : new_object.properties)
    if (auto change = property_change(old_object.property(property.keyword), &property))
      changes.push_back(std::move(*change));
  // The first loop has already compared the properties both objects have, so this one takes only
  // those the new object lacks.
  for (const CapturedProperty& property : old_object.properties)
    if (new_object.property(property.keyword) == nullptr)
      if (auto change = property_change(&property, nullptr)) changes.push_back(std::move(*change));
  return changes;
}

/// An added object's line: its properties as the step file writes them.
std::string added_line(const CapturedObject& object) {
  std::string line = "+ " + object_title(object);
  for (const CapturedProperty& property : object.properties) {
    // A set repeats its keyword for each member, and an empty set adds nothing to the line.
    if (property.is_set) {
      for (const WrittenValue& member : property.members)
        line += " " + property.keyword + "=" + shown_value(member);
    } else if (property.value.keyword) {
      line += " " + property.value.text;
    } else {
      line += " " + property.keyword + "=" + shown_value(property.value);
    }
  }
  return line;
}

std::string change_lines(const PropertyChange& change) {
  const std::string lead = "    " + change.keyword + ": ";
  std::string lines;
  if (change.is_set) {
    for (const WrittenValue& member : change.added)
      lines += lead + "+ " + shown_value(member) + "\n";
    for (const WrittenValue& member : change.removed)
      lines += lead + "- " + shown_value(member) + "\n";
  } else if (!change.old_value) {
    // new_value must hold a value here: property_change returns nothing when both sides are empty.
    lines += lead + "+ " + shown_value(*change.new_value) + "\n";
  } else if (!change.new_value) {
    lines += lead + "- " + shown_value(*change.old_value) + "\n";
  } else {
    lines += lead + shown_value(*change.old_value) + " -> " + shown_value(*change.new_value) + "\n";
  }
  return lines;
}

}  // namespace

CaptureDifferences compare_captures(const CapturedConfiguration& old_capture,
                                    const CapturedConfiguration& new_capture) {
  CaptureDifferences differences;
  // With kinds as the outer loop, the report is grouped by kind whatever order the captures have;
  // an object of a kind not in kCapturedKinds would not appear. Since pairing goes by name, a
  // renamed object shows up as one added and one removed.
  for (const CapturedKind kind : kCapturedKinds) {
    for (const CapturedObject& object : new_capture.objects()) {
      if (object.kind != kind) continue;
      const CapturedObject* old_object = old_capture.find(kind, object.name);
      if (old_object == nullptr) {
        differences.objects.push_back({Change::kAdded, &object, {}});
        ++differences.added;
      } else if (std::vector<PropertyChange> changes = property_changes(*old_object, object);
                 !changes.empty()) {
        differences.objects.push_back({Change::kChanged, &object, std::move(changes)});
        ++differences.changed;
      }
    }
    for (const CapturedObject& object : old_capture.objects()) {
      if (object.kind != kind || new_capture.find(kind, object.name) != nullptr) continue;
      differences.objects.push_back({Change::kRemoved, &object, {}});
      ++differences.removed;
    }
  }
  return differences;
}

std::string differences_text(const CaptureDifferences& differences) {
  std::string text;
  for (const ObjectDifference& difference : differences.objects) {
    switch (difference.change) {
      case Change::kAdded:
        text += added_line(*difference.object) + "\n";
        break;
      case Change::kRemoved:
        text += "- " + object_title(*difference.object) + "\n";
        break;
      case Change::kChanged:
        text += "~ " + object_title(*difference.object) + "\n";
        for (const PropertyChange& change : difference.properties)
          text += change_lines(change);
        break;
    }
  }
  if (differences.objects.empty()) return "No differences\n";
  // With 32-bit counts the longest line is 30 digits, 27 other characters and the terminating
  // null: 58 bytes, which fits.
  char summary[80];
  std::snprintf(summary, sizeof summary, "%u added, %u removed, %u changed\n", differences.added,
                differences.removed, differences.changed);
  return text + summary;
}

}  // namespace tolvix
