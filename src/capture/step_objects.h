#pragma once
// The objects a capture's step files create, read back from their command lines: each ADD starts an object,
// named by its kind and full path, and the lines after it that change the object add to it. What two
// captures hold can then be compared object by object, whatever the order and the spelling of their lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/grammar_node.h"

namespace tolvix {

/// The kinds of object the step files create, in the order a comparison reports them.
enum class CapturedKind : uint8_t { kSystem, kDiskGroup, kFolder, kHost, kVdisk, kContainer, kLun, kDrGroup };

/// Every kind, in the order of the report.
inline constexpr CapturedKind kCapturedKinds[] = {
    CapturedKind::kSystem, CapturedKind::kDiskGroup, CapturedKind::kFolder, CapturedKind::kHost,
    CapturedKind::kVdisk,  CapturedKind::kContainer, CapturedKind::kLun,    CapturedKind::kDrGroup,
};

/// The command keyword of a kind: SYSTEM, DISK_GROUP, FOLDER, HOST, VDISK, CONTAINER, LUN, DR_GROUP.
std::string_view captured_kind_keyword(CapturedKind kind);

/// One value as the step file writes it.
struct WrittenValue {
  std::string text;
  /// It stood in quotes (a name, a comment).
  bool quoted = false;
  /// It is a keyword written alone, as READ_CACHE or NOREAD_CACHE, not a KEYWORD=value.
  bool keyword = false;

  bool operator==(const WrittenValue&) const = default;
};

/// A value as a line shows it: in quotes when it stood in quotes.
std::string shown_value(const WrittenValue& value);

/// One property of an object: a keyword and its value, or a set of values (a host's adapters, a DR group's
/// members).
struct CapturedProperty {
  /// The keyword in full, the positive one of a keyword and its NO form.
  std::string keyword;
  bool is_set = false;
  /// The value of a property that is no set.
  WrittenValue value;
  /// The members of a set, in the order first written, none twice.
  std::vector<WrittenValue> members;
};

/// One object of a capture.
struct CapturedObject {
  CapturedKind kind = CapturedKind::kSystem;
  /// The full path (a LUN: its host's path and its number; the system: its name).
  std::string name;
  /// In the order first written.
  std::vector<CapturedProperty> properties;

  /// The property of that keyword, or none.
  const CapturedProperty* property(std::string_view keyword) const;
};

/// The objects of a capture, in the order their lines start them, found by kind and name.
class CapturedConfiguration {
 public:
  CapturedConfiguration() = default;
  /// A configuration of objects made elsewhere, each of its own kind and name.
  explicit CapturedConfiguration(std::vector<CapturedObject> objects);

  const std::vector<CapturedObject>& objects() const { return objects_; }
  /// The object of that kind and name, or none.
  const CapturedObject* find(CapturedKind kind, std::string_view name) const;
  CapturedObject* find(CapturedKind kind, std::string_view name);
  /// The object of that kind and name, started (without properties, after the others) when there is none.
  CapturedObject& object(CapturedKind kind, std::string_view name);
  /// Gives the object a new name: it is found by that name from now on.
  void rename(CapturedObject& object, std::string new_name);

 private:
  using Key = std::pair<CapturedKind, std::string>;
  std::vector<CapturedObject> objects_;
  /// Where each object stands in objects_.
  std::map<Key, size_t> index_;
};

/// What a command line of a step file does to the objects.
enum class StepLineEffect : uint8_t {
  /// It creates or changes an object.
  kApplied,
  /// It chooses where the lines that follow go, or how they run (SELECT, SET OPTIONS): nothing to compare.
  kNoObject,
  /// It does what no capture writes (DELETE, LS, ADD SNAPSHOT, SET VDISK CHANGE_INTO_CONTAINER, ...): the
  /// comparison cannot follow it.
  kNotFollowed,
  /// The command language does not read it (the script check reports such lines).
  kUnreadable,
};

/// Reads the command lines of step files into the objects they create, with one command language.
class StepObjectReader {
 public:
  explicit StepObjectReader(const GrammarNode* language) : language_(language) {}

  /// Applies one command line (not a comment) to `configuration`.
  StepLineEffect read_line(const std::string& line, CapturedConfiguration& configuration) const;

 private:
  const GrammarNode* language_;
};

}  // namespace tolvix
