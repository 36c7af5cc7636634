#pragma once
// The object emitters of CAPTURE CONFIGURATION: each reads one object's properties from a token list and
// writes the command lines that recreate the object when the step file is replayed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_source.h"
#include "capture/line_proof.h"
#include "capture/line_writer.h"
#include "capture/written_names.h"
#include "requests/answer_reader.h"
#include "requests/reply.h"

namespace tolvix {

/// The value of the n-th token (counting from 1) named `name` in any letter case at or below `root`, in
/// document order: a token, then its whole `next` chain, then its `child`. Null when there are fewer.
const std::string* find_token_nth(const AnswerToken* root, std::string_view name, size_t n);

/// A required property: its value, or null after "Required token ... not found" or "... zero-length
/// string" on `messages`.
const std::string* required_token(std::FILE* messages, const AnswerToken& root, std::string_view name,
                                  size_t n = 1);
/// A property that is present and not empty, or null; prints nothing.
const std::string* optional_token(const AnswerToken& root, std::string_view name, size_t n = 1);

/// One row of a translation table: the server's value and the keyword the capture writes for it.
struct Translation {
  std::string_view server_value;
  std::string_view keyword;
};
using TranslationTable = std::span<const Translation>;

extern const TranslationTable kWriteCacheTable;
extern const TranslationTable kMirrorCacheTable;
extern const TranslationTable kReadCacheTable;
extern const TranslationTable kWriteProtectTable;
extern const TranslationTable kPreferredPathTable;
extern const TranslationTable kAccessModeTable;
extern const TranslationTable kSuspendStateTable;
extern const TranslationTable kFailsafeTable;
extern const TranslationTable kLinkDownAutosuspendTable;

/// The keyword for the server's value (whole value, any letter case), or null after the message on
/// `messages` that lists the table's server values.
const std::string_view* translate(std::FILE* messages, TranslationTable table, std::string_view value);

/// The disk group the system's own initialization will create on replay: the default group, else the
/// group with the most disks.
struct DefaultGroupCandidate {
  std::string name;
  /// The name as the step file writes it: the replayed ADD SYSTEM's group takes it.
  WrittenName written;
  uint32_t device_count = 0;
  std::string spare_policy;
  std::string disk_type;
  std::string occupancy;
  /// The cleaned comment: the group's own ADD DISK_GROUP line is not written, so it is set afterwards.
  std::string comment;
  /// Said before the comment's line when the comment had to be cut.
  std::string comment_note;
  /// Said before the group's own settings: its disk type not carried.
  std::vector<std::string> notes;
};

/// A composed ADD DISK_GROUP line, written after the system's lines.
struct RememberedGroupLine {
  std::string line;
  std::string name;
  WrittenName written;
  /// Said before the line: a comment cut, a setting the command language cannot carry.
  std::vector<std::string> notes;
};

/// The name books of the DR destination systems, by system id, decided when Step2 first names one.
using DestinationNames = std::map<std::string, CaptureNames, std::less<>>;

/// Which world wide LUN names the captured commands keep: none, those the user chose
/// (SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME), or all (SAVE_ALL_WORLD_WIDE_LUN_NAME).
enum CaptureWwnMode : uint32_t {
  WWN_NONE = 0,
  WWN_SAVE_DIFFERENT = 1,
  WWN_SAVE_ALL = 2,
};

/// What the emitters of one step share, across the objects they visit.
struct EmitterState {
  /// The emitters read further objects through `capture_source` and say what fails on its messages stream.
  /// `capture_names` and `destination_names` are the name books of the capture command; without them the
  /// step keeps its own. Every line is proved with `line_prover` before it is written.
  EmitterState(CaptureSource& capture_source, CaptureLineWriter& line_writer, const LineProver& line_prover,
               CaptureWwnMode world_wide_name_mode = WWN_NONE, CaptureNames* capture_names = nullptr,
               DestinationNames* destination_names = nullptr)
      : source(capture_source),
        messages(capture_source.messages),
        writer(line_writer),
        prover(line_prover),
        wwn_mode(world_wide_name_mode),
        names(capture_names != nullptr ? *capture_names : own_names),
        destinations(destination_names != nullptr ? *destination_names : own_destinations) {}
  EmitterState(const EmitterState&) = delete;
  EmitterState& operator=(const EmitterState&) = delete;

  /// An inconsistent system ends the run through the capture command's fatal exit.
  [[noreturn]] void fatal_exit(std::string_view message) const;

  CaptureSource& source;
  std::FILE* messages;
  CaptureLineWriter& writer;
  const LineProver& prover;
  CaptureWwnMode wwn_mode;

 private:
  CaptureNames own_names;
  DestinationNames own_destinations;

 public:
  /// How the objects' names are written, decided over the lists of the captured system.
  CaptureNames& names;
  DestinationNames& destinations;
  /// Set by every line written for an object; a step that writes none leaves no file.
  bool written = false;
  /// The virtual disk, host or system whose lines are being written, as the step file names it.
  std::string current_object_name;
  /// Set when the current virtual disk is left out: its LUNs go with it. The subject names it in notes.
  bool current_left_out = false;
  std::string current_object_subject;
  DefaultGroupCandidate candidate;
  /// Newest first.
  std::deque<RememberedGroupLine> remembered_groups;
  std::array<std::string, 2> controller_names;
  bool controller_renamed = false;
};

// Each emitter reads the properties of one object from `object` and returns 0, or 1 after its message on
// the state's messages stream.

/// SET OPTIONS ON_ERROR=HALT_ON_ERROR: each step file first makes the replay stop at the first command that
/// fails. It sets the written flag of no step.
int emit_options_line(EmitterState& state);
/// Composes and remembers the group's ADD DISK_GROUP line and weighs the group as the default candidate.
int emit_disk_group(EmitterState& state, const AnswerToken& object);
/// ADD SYSTEM with the candidate's settings, then SELECT SYSTEM.
int emit_system(EmitterState& state, const AnswerToken& object);
/// The remembered ADD DISK_GROUP lines but the candidate's, then the candidate's rename, occupancy and
/// comment lines; empties the remembered lines.
int emit_default_group_lines(EmitterState& state);
/// ADD FOLDER for folders below the virtual disk and host root folders; a note for a root folder's comment
/// and for a folder no command creates.
int emit_folder(EmitterState& state, const AnswerToken& object);
/// ADD HOST with the first adapter, SET HOST ... ADD_WORLD_WIDE_NAME for each further one (in the step's
/// adapters part).
int emit_host(EmitterState& state, const AnswerToken& object);
/// ADD VDISK for an active virtual disk, and its world wide LUN name when the mode keeps it (in the step's
/// settings part); a note for a snapshot, or for each of its LUNs (among the LUNs).
int emit_vdisk(EmitterState& state, const AnswerToken& object);
/// Where the LUN emitter takes the virtual disk's name from: the disk just written, its own name (a disk
/// whose own line another step wrote), or its own name as a DR copy (whose own line no step of this system
/// writes: a copy left out is said here, before its LUNs).
enum class LunNameSource { CurrentObject, OwnName, CopyName };
/// ADD LUN for each presentation of an active virtual disk, in the step's presentations part.
int emit_luns(EmitterState& state, const AnswerToken& object, LunNameSource source);
/// ADD CONTAINER, and SET VDISK ... COMMENT when the container has a comment (in the step's settings part).
int emit_container(EmitterState& state, const AnswerToken& object);
/// Keeps the controller's name (position 0 or 1) and notes its comment; after the second, the rename note
/// when one was renamed. A third controller is an inconsistent system and ends the run.
int emit_controller(EmitterState& state, const AnswerToken& object, size_t position);
/// The hardware whose name or comment a replay does not bring back, each read through the bridge.
enum class Hardware { DiskShelf, Cabinet, Disk };
/// Notes a renamed disk shelf, cabinet or disk, and its comment: a replay does not change the hardware.
int emit_hardware(EmitterState& state, const AnswerToken& object, Hardware kind);
/// ADD DR_GROUP with the first member; SET DR_GROUP ... ADD_VDISK for the others, then the group's settings,
/// in the step's settings part.
/// Reads each member's properties in the storage system `system` and those of its remote disk in the remote
/// system from the server; the names it gives the destination are the destination's own capture's.
int emit_dr_group(EmitterState& state, SystemId system, const AnswerToken& object);

}  // namespace tolvix
