#pragma once
// Names and comments as a step file can hold them. A capture never writes a line its replay refuses: a
// name is written without the characters the command language cannot type in a name, a comment is cut to
// the length COMMENT takes, and an object whose name cannot be written at all is left out with what
// depends on it. Each such change is said in the step file and on the console, in the words made here.

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tolvix {

/// Why a name cannot go into a step file.
enum class NameProblem {
  None,
  Empty,       // nothing is left once the characters that cannot be typed are removed
  TooLong,     // more than 32 characters
  Taken,       // it would come out as the name of another object of its folder
  InFolder,    // the folder that holds it is left out
  NotCarried,  // the command that creates it would not read it as written, even cleaned
};

/// A name from the server as the step file writes it.
struct WrittenName {
  /// Every component without the characters that cannot be typed; the server's name when nothing changed.
  std::string text;
  NameProblem problem = NameProblem::None;
  /// With InFolder: the server's name of the folder left out (with its final backslash).
  std::string folder;
  /// With Taken: the kind of the object whose name it would be ("host", "folder", ...).
  std::string holder_kind;
  /// A disk group or DR group in a folder below its root, written at the root: the server's name of that
  /// folder, which no command of the language creates.
  std::string moved_from;
};

/// The component without what the command language cannot carry in a name: codes below 32 (bytes of
/// 128 and above among them), 127, ?"/\<>|:&+,%, and a ')' or '(' that has no partner within the
/// component (a quoted name ends at its first unpaired ')', and an unpaired '(' runs past its end).
std::string clean_name_component(std::string_view component);

/// The path with every component cleaned, and the blanks at the start of a name without a folder path
/// removed (the matcher skips them); Empty or TooLong when its last component (a folder's, before the
/// final backslash) comes out empty or longer than 32 characters. Folders above it are not judged here.
WrittenName written_path(std::string_view server_name);

/// A value as the capture's notes show it: '"' and every byte outside 32 to 126 as \xNN.
std::string shown_value(std::string_view text);

/// A cleaned comment cut to 128 characters, at a character boundary of UTF-8 text.
std::string cut_comment(std::string_view cleaned);
/// The number of characters of a UTF-8 text.
size_t character_count(std::string_view text);

/// The written names of the objects of one kind, as CaptureNames decided them.
class NameBook {
 public:
  /// The decision for the name; a name outside the decided list is judged alone.
  WrittenName find(std::string_view server_name) const;
  void record(std::string server_name, WrittenName written);
  /// A name its command proved not to carry after all: the object is left out, and with it what
  /// depends on it.
  void leave_out(std::string_view server_name);

 private:
  std::map<std::string, WrittenName, std::less<>> names_;
};

/// The names of one storage system's objects as the server lists them, kind by kind, in list order:
/// everything whose name the server judges within a folder.
struct NameCensus {
  std::vector<std::string> disk_groups;
  std::vector<std::string> folders;
  std::vector<std::string> hosts;
  /// The families of the active virtual disks: "\Virtual Disks\db01" for "\Virtual Disks\db01\ACTIVE".
  std::vector<std::string> vdisks;
  std::vector<std::string> snapshots;
  std::vector<std::string> containers;
  std::vector<std::string> dr_groups;
};

/// Whether a replay creates the folder (with ADD FOLDER): only folders below "\Virtual Disks\" and "\Hosts\";
/// the root folders come with the system.
bool folder_is_created(std::string_view server_name);

/// Whether the command that creates an object of the kind ("HOST", "FOLDER", ...) reads `name` as written.
using NameCheck = std::function<bool(std::string_view kind_keyword, std::string_view name)>;

/// The name books of one storage system's objects, decided once per capture command and kept across its
/// steps, so that all steps agree.
struct CaptureNames {
  NameBook disk_groups;
  NameBook folders;
  NameBook hosts;
  /// The families of the active virtual disks.
  NameBook vdisks;
  NameBook containers;
  NameBook dr_groups;
  /// The snapshots of the census: not written, but named in notes.
  std::set<std::string, std::less<>> snapshots;
  bool decided = false;

  /// Decides every written name of the census together. A name is cleaned (a disk group or DR group in a
  /// folder below its root is written at the root); then, with `carried` given, the command that creates
  /// the object must read it as written. A written name is judged against every object of its folder
  /// whatever its kind: names kept as they are hold their own, and a renamed name that meets one of them,
  /// or one renamed before it (folders first, parents before their contents, then disk groups, hosts,
  /// virtual disks, containers and DR groups, each kind in list order), is Taken.
  void decide(const NameCensus& census, const NameCheck& carried = {});

  /// The object's written name from its kind's book, or InFolder when a folder above it is left out.
  WrittenName object_name(const NameBook& book, std::string_view server_name) const;
};

// The notes' words. `subject` names what a note is about: a kind and its name in double quotes
// (`host "\Hosts\db01"`), made by note_subject.

/// `kind "name"`, the name shown by shown_value.
std::string note_subject(std::string_view kind, std::string_view server_name);
/// `host "\Hosts\o\x22brien" written as "\Hosts\obrien": the command language cannot type its name`, or
/// for an object moved to its root `... the command language cannot create its folder "\Disk Groups\sub\"`.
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
