#pragma once
// What a command found, kept beside what it prints for the program's JSON output (tolvix --output json):
// the objects, options, manager, version, capture files or regression count, as a plain tree of values.
// The actions fill it only while the run writes JSON; the driver writes it out with the command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

struct ResultMember;

/// A value of a command's result: a text with its bytes as the server or the user gave them, a number, a
/// truth value, nothing (a side a comparison lacks), a list, or named members in order (a name may repeat:
/// the output makes its values a list).
struct ResultValue {
  enum class Kind { kText, kNumber, kTruth, kNothing, kList, kMembers };
  Kind kind = Kind::kMembers;
  std::string text;
  int64_t number = 0;
  bool truth = false;
  /// The items of a list (their names empty) or the named members.
  std::vector<ResultMember> items;

  static ResultValue of_text(std::string_view text);
  static ResultValue of_number(int64_t number);
  static ResultValue of_truth(bool truth);
  static ResultValue nothing();
  static ResultValue list();
  static ResultValue members();

  /// Adds a named member (or, to a list, an item whose name is dropped); the value added.
  ResultValue& add(std::string_view name, ResultValue value);
  /// Appends an item to a list; the item.
  ResultValue& append(ResultValue value);
  /// The member `name`, added as `empty` when there is none yet.
  ResultValue& member(std::string_view name, const ResultValue& empty);
};

/// One member of a result's members, or one item of a list (its name empty).
struct ResultMember {
  std::string name;
  ResultValue value;
};

}  // namespace tolvix
