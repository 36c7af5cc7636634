#pragma once
// The comparison of two captures as a JSON document, for scripts.

#include <string>

#include "capture/comparison.h"

namespace tolvix {

/// One JSON object and a line end: {"added": [{"kind", "name", "properties"}], "removed": [{"kind",
/// "name"}], "changed": [{"kind", "name", "properties": {KEYWORD: {"old", "new"} or {"added", "removed"}}}]}
/// in the report's order; "kind" is the command keyword. A property that is a set has a list of members; a
/// side that lacks a property has null. A text that is not valid UTF-8 goes in as Latin-1, and the
/// document's "latin1" list names each such member by its JSON pointer (/changed/0/properties/COMMENT/new).
std::string differences_json(const CaptureDifferences& differences);

}  // namespace tolvix
