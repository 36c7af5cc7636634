#pragma once
// Names and comments as a step file can hold them. A capture never writes a line its replay refuses: a
// name is written without the characters the command language cannot type in a name, a comment is cut to
// the length COMMENT takes, and an object whose name cannot be written at all is left out with what
// depends on it. Each such change is said in the step file and on the console, in the words made here.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

/// The longest name (the last path component) and the longest comment the command language takes.
inline constexpr size_t kCaptureNameLimit = 32;
inline constexpr size_t kCaptureCommentLimit = 128;

/// Why a name cannot go into a step file.
enum class NameProblem {
  None,
  Empty,    // nothing is left once the characters that cannot be typed are removed
  TooLong,  // more than 32 characters
  Taken,    // it would come out as the name of another object of its kind
  InFolder  // the folder that holds it is left out
};

/// A name from the server as the step file writes it.
struct WrittenName {
  /// Every component without the characters that cannot be typed; the server's name when nothing changed.
  std::string text;
  NameProblem problem = NameProblem::None;
  /// With InFolder: the server's name of the folder left out (with its final backslash).
  std::string folder;
};

/// The component without the characters that cannot be typed in a name: codes below 32 (bytes of 128 and
/// above among them), 127, and ?"/\<>|:&+,%.
std::string clean_name_component(std::string_view component);

/// The path with every component cleaned; Empty or TooLong when its last component (a folder's, before the
/// final backslash) comes out empty or longer than 32 characters. Folders above it are not judged here.
WrittenName written_path(std::string_view server_name);

/// A value as the capture's notes show it: '"' and every byte outside 32 to 126 as \xNN.
std::string shown_value(std::string_view text);

/// A cleaned comment cut to 128 characters, at a character boundary of UTF-8 text.
std::string cut_comment(std::string_view cleaned);
/// The number of characters of a UTF-8 text.
size_t character_count(std::string_view text);

/// The written names of the objects of one kind, decided over the kind's whole list, so that no two of
/// them come out equal: a renamed name that equals the name of another object of the kind (one kept as it
/// is, or one renamed before it in the list) is Taken.
class NameBook {
 public:
  void decide(const std::vector<std::string>& server_names);
  bool decided() const { return decided_; }
  /// The decision for the name; a name outside the decided list is judged alone.
  WrittenName find(std::string_view server_name) const;

 private:
  bool decided_ = false;
  std::map<std::string, WrittenName, std::less<>> names_;
};

/// The name books of one capture command, filled as the kinds are listed and kept across its steps.
struct CaptureNames {
  NameBook disk_groups;
  NameBook folders;
  NameBook hosts;
  /// The families of the active virtual disks: "\Virtual Disks\db01" for "\Virtual Disks\db01\ACTIVE".
  NameBook vdisks;
  NameBook containers;
  NameBook dr_groups;

  /// The object's written name from its kind's book, or InFolder when a folder above it is left out.
  WrittenName object_name(const NameBook& book, std::string_view server_name) const;
};

// The notes' words. `subject` names what a note is about: a kind and its name in double quotes
// (`host "\Hosts\db01"`), made by note_subject.

/// `kind "name"`, the name shown by shown_value.
std::string note_subject(std::string_view kind, std::string_view server_name);
/// `host "\Hosts\o\x22brien" written as "\Hosts\obrien": the command language cannot type its name`.
std::string renamed_note(std::string_view subject, const WrittenName& written);
/// Why the name cannot be written: `its name is longer than 32 characters`, ... (`kind` for Taken).
std::string name_problem_text(std::string_view kind, const WrittenName& written);
/// `subject left out: <name_problem_text>`, or `subject left out with its folder "F"`.
std::string left_out_note(std::string_view subject, std::string_view kind, const WrittenName& written);
/// `subject left out with its <what>`: an object left out with another it depends on.
std::string left_out_with_note(std::string_view subject, std::string_view what);
/// `COMMENT of subject cut to 128 characters (the server holds N)`.
std::string cut_comment_note(std::string_view subject, size_t server_characters);

}  // namespace tolvix
