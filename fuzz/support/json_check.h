#pragma once
// What must hold of every line the JSON output writes, for the targets whose readers end in it: one line,
// valid JSON, and each text either its bytes as they stood or, named in "latin1", their Latin-1 reading.

#include <nlohmann/json.hpp>

#include <string_view>

#include "session/command_result.h"

namespace fuzz {

using Json = nlohmann::ordered_json;

/// The object of one line of JSON Lines: reports a fault unless `line` is exactly one line of a JSON
/// object whose "latin1" member lists paths that each name a text of the object.
Json parse_json_line(std::string_view line);

/// Reports a fault unless `json`, parsed from the line written of `object`, holds every member, item and
/// text of it: a name that repeats as the list of its values, each text equal to its bytes when they are
/// UTF-8 and otherwise their Latin-1 reading with its path listed in "latin1", and no other path listed.
void check_json_of(const tolvix::ResultValue& object, const Json& json);

}  // namespace fuzz
