#include "capture/comparison_json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/json_text.h"

namespace tolvix {

namespace {

// Keeps the members in the order written: the report's order, the properties' order.
using Json = nlohmann::ordered_json;
using Change = ObjectDifference::Change;

/// Makes the document's texts, noting the JSON pointer of each text taken as Latin-1.
class TextPlacer {
 public:
  Json text(std::string_view bytes, const std::string& pointer) {
    bool latin1 = false;
    std::string converted = json_text(bytes, latin1);
    if (latin1) latin1_members_.push_back(pointer);
    return Json(std::move(converted));
  }
  Json value(const std::optional<WrittenValue>& value, const std::string& pointer) {
    return value ? text(value->text, pointer) : Json(nullptr);
  }
  Json members(const std::vector<WrittenValue>& members, const std::string& pointer) {
    Json list = Json::array();
    for (const WrittenValue& member : members)
      list.push_back(text(member.text, pointer + "/" + std::to_string(list.size())));
    return list;
  }
  const std::vector<std::string>& latin1_members() const { return latin1_members_; }

 private:
  std::vector<std::string> latin1_members_;
};

/// An added object's properties: each a text, a set a list of its members.
Json added_properties(const CapturedObject& object, const std::string& pointer, TextPlacer& texts) {
  Json properties = Json::object();
  for (const CapturedProperty& property : object.properties) {
    const std::string at = pointer + "/" + property.keyword;
    properties[property.keyword] =
        property.is_set ? texts.members(property.members, at) : texts.text(property.value.text, at);
  }
  return properties;
}

Json changed_properties(const std::vector<PropertyChange>& changes, const std::string& pointer,
                        TextPlacer& texts) {
  Json properties = Json::object();
  for (const PropertyChange& change : changes) {
    const std::string at = pointer + "/" + change.keyword;
    Json entry = Json::object();
    if (change.is_set) {
      entry["added"] = texts.members(change.added, at + "/added");
      entry["removed"] = texts.members(change.removed, at + "/removed");
    } else {
      entry["old"] = texts.value(change.old_value, at + "/old");
      entry["new"] = texts.value(change.new_value, at + "/new");
    }
    properties[change.keyword] = std::move(entry);
  }
  return properties;
}

const char* list_of(Change change) {
  switch (change) {
    case Change::kAdded:
      return "added";
    case Change::kRemoved:
      return "removed";
    case Change::kChanged:
      break;
  }
  return "changed";
}

}  // namespace

std::string differences_json(const CaptureDifferences& differences) {
  TextPlacer texts;
  Json document = {{"added", Json::array()}, {"removed", Json::array()}, {"changed", Json::array()}};
  for (const ObjectDifference& difference : differences.objects) {
    const char* list = list_of(difference.change);
    const std::string pointer = "/" + std::string(list) + "/" + std::to_string(document[list].size());
    const CapturedObject& object = *difference.object;
    Json entry = {{"kind", std::string(captured_kind_keyword(object.kind))},
                  {"name", texts.text(object.name, pointer + "/name")}};
    if (difference.change == Change::kAdded) {
      entry["properties"] = added_properties(object, pointer + "/properties", texts);
    } else if (difference.change == Change::kChanged) {
      entry["properties"] = changed_properties(difference.properties, pointer + "/properties", texts);
    }
    document[list].push_back(std::move(entry));
  }
  if (!texts.latin1_members().empty()) document["latin1"] = texts.latin1_members();
  // Every text is valid UTF-8 by now; the replacement handler only keeps dump from ever throwing.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tolvix
