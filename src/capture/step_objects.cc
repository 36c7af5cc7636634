#include "capture/step_objects.h"

#include <algorithm>
#include <array>
#include <utility>

#include "capture/line_proof.h"
#include "language/matcher.h"

namespace tolvix {

namespace {

struct KindKeyword {
  CapturedKind kind;
  std::string_view keyword;
};

constexpr std::array<KindKeyword, 8> kKindKeywords = {{
    {CapturedKind::kSystem, "SYSTEM"},
    {CapturedKind::kDiskGroup, "DISK_GROUP"},
    {CapturedKind::kFolder, "FOLDER"},
    {CapturedKind::kHost, "HOST"},
    {CapturedKind::kVdisk, "VDISK"},
    {CapturedKind::kContainer, "CONTAINER"},
    {CapturedKind::kLun, "LUN"},
    {CapturedKind::kDrGroup, "DR_GROUP"},
}};

/// Keywords that do something to an object rather than give it a setting; no capture writes them.
constexpr std::array<std::string_view, 6> kActionKeywords = {
    "CHANGE_INTO_CONTAINER", "MANAGE", "FAILOVER_RESUME", "FAILOVER_SUSPEND", "FORCEFULLCOPY", "DETACH_VDISK",
};

/// How a virtual disk is created, not what it is.
constexpr std::array<std::string_view, 2> kCreationModes = {"WAIT_FOR_COMPLETION", "NOWAIT_FOR_COMPLETION"};

/// The settings of a DR group member: they belong to the member line they stand on.
constexpr std::array<std::string_view, 3> kMemberSettings = {
    "DESTINATION_VDISK_NAME",
    "DESTINATION_DISK_GROUP",
    "TARGETREDUNDANCY",
};

/// The negative prefix of a keyword's NO form (NOREAD_CACHE).
constexpr std::string_view kNoPrefix = "NO";

template <size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool has(const GrammarNode& node, uint16_t flags) {
  return (node.node_flags & flags) != 0;
}

/// A keyword node that scans a value of its own after its '=' (a quoted string or a number).
bool scans_own_value(const GrammarNode& node) {
  return !has(node, NODE_VALUE) && has(node, NODE_QUOTED | NODE_DECIMAL | NODE_OCTAL | NODE_HEX);
}

/// The visible keyword of `table` a hidden synonym stands for (GROUP for DISK_GROUP, STORAGE for VDISK): the
/// one that shares its callback and what may follow it. Any other node stands for itself.
const GrammarNode& visible_twin(const GrammarNode* table, const GrammarNode& node) {
  if (!has(node, NODE_HIDDEN) || table == nullptr) return node;
  for (const GrammarNode* other = table;; ++other) {
    if (!has(*other, NODE_HIDDEN) && other->children == node.children && other->callback == node.callback)
      return *other;
    if (has(*other, NODE_LAST)) return node;
  }
}

/// Whether `table` holds a visible keyword spelled `keyword`.
bool table_holds(const GrammarNode* table, std::string_view keyword) {
  if (table == nullptr) return false;
  for (const GrammarNode* node = table;; ++node) {
    if (!has(*node, NODE_VALUE | NODE_HIDDEN) && keyword == node->text) return true;
    if (has(*node, NODE_LAST)) return false;
  }
}

/// The value a value slot took: its token, and whether quotes (or parentheses) held it.
WrittenValue slot_value(const MatchedNode& matched) {
  return {std::string(matched.token), matched.token_end - matched.token_begin != matched.token.size(), false};
}

/// The value a keyword scanned after its '=' itself.
WrittenValue own_value(const MatchedNode& matched, std::string_view line) {
  return {std::string(line.substr(matched.value_begin, matched.value_end - matched.value_begin)),
          has(*matched.node, NODE_QUOTED), false};
}

/// One keyword of a line after the object's name, with the value it takes (none for a keyword alone).
struct LineSetting {
  std::string keyword;
  /// The table the keyword stands in: where its NO form's partner is looked for.
  const GrammarNode* table = nullptr;
  std::optional<WrittenValue> value;
};

/// The settings of a line from its matched node `first` on: each keyword in full, its value as written (a
/// choice in full, CUSTOM=mask whole).
std::vector<LineSetting> line_settings(const std::vector<MatchedNode>& matched, size_t first,
                                       std::string_view line) {
  std::vector<LineSetting> settings;
  size_t next = first;
  while (next < matched.size()) {
    const GrammarNode* table = matched[next - 1].node->children;
    const MatchedNode& keyword_node = matched[next++];
    const GrammarNode& keyword = visible_twin(table, *keyword_node.node);
    LineSetting setting{keyword.text, table, std::nullopt};
    if (has(keyword, NODE_EQUALS)) {
      if (scans_own_value(keyword)) {
        setting.value = own_value(keyword_node, line);
      } else if (next < matched.size()) {
        const MatchedNode& chosen = matched[next++];
        if (has(*chosen.node, NODE_VALUE)) {
          setting.value = slot_value(chosen);
        } else {
          const GrammarNode& choice = visible_twin(keyword.children, *chosen.node);
          WrittenValue value{choice.text, false, false};
          if (has(choice, NODE_EQUALS)) {
            value.text += '=';
            if (scans_own_value(choice)) {
              value.text += own_value(chosen, line).text;
            } else if (next < matched.size()) {
              value.text += matched[next++].token;
            }
          }
          setting.value = std::move(value);
        }
      }
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

std::optional<CapturedKind> kind_of_keyword(std::string_view keyword) {
  for (const KindKeyword& entry : kKindKeywords)
    if (entry.keyword == keyword) return entry.kind;
  return std::nullopt;
}

/// The folder part of a path, its last backslash included; empty for a name without one (a system).
std::string_view folder_of(std::string_view name) {
  const size_t last = name.rfind('\\');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

CapturedProperty& property_of(CapturedObject& object, std::string_view keyword, bool is_set) {
  for (CapturedProperty& property : object.properties)
    if (property.keyword == keyword) return property;
  CapturedProperty& added = object.properties.emplace_back();
  added.keyword = std::string(keyword);
  added.is_set = is_set;
  return added;
}

void set_scalar(CapturedObject& object, std::string_view keyword, WrittenValue value) {
  property_of(object, keyword, false).value = std::move(value);
}

/// A DR group's member is named by its virtual disk: its shown form begins with that name in quotes.
bool member_named(const WrittenValue& member, std::string_view name) {
  const std::string quoted = shown_value({std::string(name), true, false});
  return member.text.starts_with(quoted) &&
         (member.text.size() == quoted.size() || member.text[quoted.size()] == ' ');
}

/// Adds a set member; one that holds the same (the same adapter, a member of the same virtual disk) is
/// replaced where it stands.
void add_member(CapturedObject& object, std::string_view keyword, WrittenValue member,
                std::string_view member_name) {
  std::vector<WrittenValue>& members = property_of(object, keyword, true).members;
  for (WrittenValue& existing : members) {
    if (member_name.empty() ? existing == member : member_named(existing, member_name)) {
      existing = std::move(member);
      return;
    }
  }
  members.push_back(std::move(member));
}

void remove_members(CapturedObject& object, std::string_view keyword, const WrittenValue& member,
                    bool by_member_name) {
  std::vector<WrittenValue>& members = property_of(object, keyword, true).members;
  std::erase_if(members, [&](const WrittenValue& existing) {
    return by_member_name ? member_named(existing, member.text) : existing.text == member.text;
  });
}

/// What a line that names an object says, read from its matched nodes.
struct ObjectLine {
  bool adds = false;
  CapturedKind kind = CapturedKind::kSystem;
  std::string name;
  std::vector<LineSetting> settings;
};

class LineApplier {
 public:
  LineApplier(const ObjectLine& line, CapturedConfiguration& configuration)
      : line_(line), configuration_(configuration) {}

  void apply();

 private:
  CapturedObject& object_named(CapturedKind kind, const std::string& name);
  void apply_setting(CapturedObject& object, const LineSetting& setting);
  void apply_dr_members(CapturedObject& group);

  const ObjectLine& line_;
  CapturedConfiguration& configuration_;
};

CapturedObject& LineApplier::object_named(CapturedKind kind, const std::string& name) {
  // A SET VDISK line also sets a container: both are virtual disks to the command language.
  if (!line_.adds && kind == CapturedKind::kVdisk && configuration_.find(kind, name) == nullptr) {
    if (CapturedObject* container = configuration_.find(CapturedKind::kContainer, name)) return *container;
  }
  return configuration_.object(kind, name);
}

void LineApplier::apply() {
  std::string name = line_.name;
  if (line_.kind == CapturedKind::kLun) {
    // A LUN is its host's, by number.
    for (const LineSetting& setting : line_.settings)
      if (setting.keyword == "HOST" && setting.value) name = setting.value->text + "\\" + line_.name;
  }
  CapturedObject& object = object_named(line_.kind, name);
  if (object.kind == CapturedKind::kDrGroup) apply_dr_members(object);
  for (const LineSetting& setting : line_.settings)
    apply_setting(object, setting);
}

void LineApplier::apply_setting(CapturedObject& object, const LineSetting& setting) {
  const std::string& keyword = setting.keyword;
  if (one_of(kCreationModes, keyword)) return;
  if (!setting.value) {
    if (keyword == "MIRRORED_WRITEBACK" || keyword == "NOMIRRORED_WRITEBACK") {
      set_scalar(object, "WRITECACHE", {"WRITEBACK", false, false});
      set_scalar(object, "MIRRORCACHE",
                 {keyword == "MIRRORED_WRITEBACK" ? "MIRRORED" : "NOTMIRRORED", false, false});
      return;
    }
    // A keyword and its NO form are one property, named by the positive keyword.
    const bool no_form = keyword.starts_with(kNoPrefix) &&
                         table_holds(setting.table, std::string_view(keyword).substr(kNoPrefix.size()));
    set_scalar(object, no_form ? std::string_view(keyword).substr(kNoPrefix.size()) : keyword,
               {keyword, false, true});
    return;
  }
  const WrittenValue& value = *setting.value;
  if (keyword == "NAME" && !line_.adds) {
    configuration_.rename(object, std::string(folder_of(object.name)) + value.text);
  } else if (object.kind == CapturedKind::kLun && keyword == "HOST") {
    return;
  } else if (object.kind == CapturedKind::kHost &&
             (keyword == "WORLD_WIDE_NAME" || keyword == "ADD_WORLD_WIDE_NAME")) {
    add_member(object, "WORLD_WIDE_NAME", value, {});
  } else if (object.kind == CapturedKind::kHost && keyword == "DELETE_WORLD_WIDE_NAME") {
    remove_members(object, "WORLD_WIDE_NAME", value, false);
  } else if (object.kind == CapturedKind::kDrGroup &&
             (keyword == "VDISK" || keyword == "ADD_VDISK" || one_of(kMemberSettings, keyword))) {
    return;  // the members, taken by apply_dr_members
  } else if (object.kind == CapturedKind::kDrGroup && keyword == "DELETE_VDISK") {
    remove_members(object, "VDISK", value, true);
  } else {
    set_scalar(object, keyword, value);
  }
}

void LineApplier::apply_dr_members(CapturedObject& group) {
  // The member of the line (ADD DR_GROUP ... VDISK=, SET DR_GROUP ... ADD_VDISK=) with the settings of its
  // destination copy; the last one counts, as for the command.
  const LineSetting* member = nullptr;
  for (const LineSetting& setting : line_.settings)
    if ((setting.keyword == "VDISK" || setting.keyword == "ADD_VDISK") && setting.value) member = &setting;
  WrittenValue shown;
  if (member != nullptr) shown.text = shown_value({member->value->text, true, false});
  for (const LineSetting& setting : line_.settings) {
    if (!one_of(kMemberSettings, setting.keyword) || !setting.value) continue;
    if (member == nullptr) {
      set_scalar(group, setting.keyword, *setting.value);
    } else {
      shown.text += " " + setting.keyword + "=" + shown_value(*setting.value);
    }
  }
  if (member != nullptr) add_member(group, "VDISK", std::move(shown), member->value->text);
}

}  // namespace

std::string_view captured_kind_keyword(CapturedKind kind) {
  for (const KindKeyword& entry : kKindKeywords)
    if (entry.kind == kind) return entry.keyword;
  return {};
}

std::string shown_value(const WrittenValue& value) {
  return value.quoted ? "\"" + value.text + "\"" : value.text;
}

const CapturedProperty* CapturedObject::property(std::string_view keyword) const {
  for (const CapturedProperty& candidate : properties)
    if (candidate.keyword == keyword) return &candidate;
  return nullptr;
}

CapturedConfiguration::CapturedConfiguration(std::vector<CapturedObject> objects)
    : objects_(std::move(objects)) {
  for (size_t at = 0; at < objects_.size(); ++at)
    index_.emplace(Key{objects_[at].kind, objects_[at].name}, at);
}

const CapturedObject* CapturedConfiguration::find(CapturedKind kind, std::string_view name) const {
  const auto found = index_.find(Key{kind, std::string(name)});
  return found != index_.end() ? &objects_[found->second] : nullptr;
}

CapturedObject* CapturedConfiguration::find(CapturedKind kind, std::string_view name) {
  return const_cast<CapturedObject*>(std::as_const(*this).find(kind, name));
}

CapturedObject& CapturedConfiguration::object(CapturedKind kind, std::string_view name) {
  if (CapturedObject* found = find(kind, name)) return *found;
  index_.emplace(Key{kind, std::string(name)}, objects_.size());
  CapturedObject& started = objects_.emplace_back();
  started.kind = kind;
  started.name = std::string(name);
  return started;
}

void CapturedConfiguration::rename(CapturedObject& object, std::string new_name) {
  const auto found = index_.find(Key{object.kind, object.name});
  if (found == index_.end() || &objects_[found->second] != &object) return;
  const size_t at = found->second;
  index_.erase(found);
  object.name = std::move(new_name);
  // A name another object holds already stays that object's: the renamed one is then found by position only.
  index_.emplace(Key{object.kind, object.name}, at);
}

StepLineEffect StepObjectReader::read_line(const std::string& line,
                                           CapturedConfiguration& configuration) const {
  std::vector<MatchedNode> matched;
  const QuietMatch match = match_quietly(language_, line, matched);
  if (match.status != MATCH_OK || !match.chose_action || matched.empty()) return StepLineEffect::kUnreadable;
  if (matched.size() < 2) return StepLineEffect::kNotFollowed;
  const std::string_view verb = matched[0].node->text;
  if (verb == "SELECT") return StepLineEffect::kNoObject;
  if (verb != "ADD" && verb != "SET") return StepLineEffect::kNotFollowed;
  const GrammarNode& kind_node = visible_twin(matched[0].node->children, *matched[1].node);
  if (verb == "SET" && std::string_view(kind_node.text) == "OPTIONS") return StepLineEffect::kNoObject;
  const std::optional<CapturedKind> kind = kind_of_keyword(kind_node.text);
  if (!kind || matched.size() < 3 || !has(*matched[2].node, NODE_VALUE)) return StepLineEffect::kNotFollowed;

  ObjectLine object_line{verb == "ADD", *kind, std::string(matched[2].token),
                         line_settings(matched, 3, line)};
  for (const LineSetting& setting : object_line.settings) {
    const bool disk_count_change = *kind == CapturedKind::kDiskGroup && !object_line.adds &&
                                   (setting.keyword == "ADD" || setting.keyword == "DELETE");
    if (one_of(kActionKeywords, setting.keyword) || disk_count_change) return StepLineEffect::kNotFollowed;
  }
  LineApplier(object_line, configuration).apply();
  return StepLineEffect::kApplied;
}

}  // namespace tolvix
