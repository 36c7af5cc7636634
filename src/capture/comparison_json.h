#pragma once
// The comparison of two captures as a result for the program's JSON output, for scripts.

#include "capture/comparison.h"
#include "session/command_result.h"

namespace tolvix {

/// {"added": [{"kind", "name", "properties"}], "removed": [{"kind", "name"}], "changed": [{"kind", "name",
/// "properties": {KEYWORD: {"old", "new"} or {"added", "removed"}}}]} in the report's order; "kind" is the
/// command keyword. A property that is a set has a list of members; a side that lacks a property has
/// nothing (null). The texts keep their bytes: the JSON output applies its byte rule to them.
ResultValue differences_result(const CaptureDifferences& differences);

}  // namespace tolvix
