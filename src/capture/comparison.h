#pragma once
// What changed between two captures: their objects paired by kind and name, and the properties that
// differ, in the order an administrator reads them.

#include <optional>
#include <string>
#include <vector>

#include "capture/step_objects.h"

namespace tolvix {

/// How one property of an object differs between the captures.
struct PropertyChange {
  std::string keyword;
  bool is_set = false;
  /// A property that is no set: its value in each capture, none where it has none.
  std::optional<WrittenValue> old_value;
  std::optional<WrittenValue> new_value;
  /// A set: the members only the new capture holds, in its order, and those only the old one holds.
  std::vector<WrittenValue> added;
  std::vector<WrittenValue> removed;
};

/// One object that differs.
struct ObjectDifference {
  enum class Change { kAdded, kRemoved, kChanged };
  Change change = Change::kChanged;
  /// The new capture's object, or the old one's when it was removed; it lives in the configuration compared.
  const CapturedObject* object = nullptr;
  /// kChanged: every property that differs, those of the new object in its order, then the old object's
  /// properties the new one lacks.
  std::vector<PropertyChange> properties;
};

/// Everything that differs: by kind in the report's order, within a kind the objects of the new capture in
/// its order, then the removed ones in the old capture's order.
struct CaptureDifferences {
  std::vector<ObjectDifference> objects;
  unsigned added = 0;
  unsigned removed = 0;
  unsigned changed = 0;
};

/// Compares two captures' objects; the result points into both.
CaptureDifferences compare_captures(const CapturedConfiguration& old_capture,
                                    const CapturedConfiguration& new_capture);

/// The report: each object on one line ("+ HOST "\Hosts\web02" OPERATING_SYSTEM=LINUX", "- LUN ...",
/// "~ VDISK ..."), each changed property below it ("    SIZE: 10 -> 20", "    WORLD_WIDE_NAME: + 5000-..."),
/// and last "N added, N removed, N changed", or "No differences".
std::string differences_text(const CaptureDifferences& differences);

}  // namespace tolvix
