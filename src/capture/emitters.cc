#include "capture/emitters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "capture/name_census.h"
#include "objects/lookup.h"
#include "session/name_checks.h"
#include "session/numbers.h"
#include "session/object_path.h"
#include "session/session.h"

namespace tolvix {

namespace {

/// A DR link of this version or later carries log disk groups of its own on both sides.
constexpr unsigned long kLogGroupLinkVersion = 4000;
/// MAX_LOG_SIZE takes 0 (the server sizes the log) or 278528 to 4294967296 blocks of 512 bytes.
constexpr unsigned long long kMinLogSize = 278528;
constexpr unsigned long long kMaxLogSize = 4294967296ULL;

constexpr Translation kWriteCache[] = {{"writeback", "WRITEBACK"}, {"writethrough", "WRITETHROUGH"}};
constexpr Translation kMirrorCache[] = {{"mirrored", "MIRRORED"}, {"notmirrored", "NOTMIRRORED"}};
constexpr Translation kReadCache[] = {
    {"enable", "READ_CACHE"}, {"disable", "NOREAD_CACHE"}, {"unknown", "READ_CACHE"}};
constexpr Translation kWriteProtect[] = {
    {"disable", "NOWRITE_PROTECT"}, {"enable", "WRITE_PROTECT"}, {"unknown", "NOWRITE_PROTECT"}};
constexpr Translation kPreferredPath[] = {{"a_failover", "PATH_A_FAILOVER"},
                                          {"a_failover_failback", "PATH_A_BOTH"},
                                          {"b_failover", "PATH_B_FAILOVER"},
                                          {"b_failover_failback", "PATH_B_BOTH"}};
constexpr Translation kAccessMode[] = {
    {"none", "DISABLE"},    {"readonly", "READONLY"}, {"presentonly", "PRESENTONLY"},
    {"disable", "DISABLE"}, {"n/a", "DISABLE"},       {"unknown", "DISABLE"}};
constexpr Translation kSuspendState[] = {
    {"suspend", "SUSPEND"}, {"resume", "NOSUSPEND"}, {"n/a", "NOSUSPEND"}, {"unknown", "NOSUSPEND"}};
constexpr Translation kFailsafe[] = {
    {"enable", "FAILSAFE"}, {"disable", "NOFAILSAFE"}, {"unknown", "NOFAILSAFE"}};
constexpr Translation kLinkDownAutosuspend[] = {
    {"enable", "ENABLE"}, {"disable", "DISABLE"}, {"unknown", "DISABLE"}};

const std::string kEmptyValue;

char to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    c = to_lower(c);
  return lowered;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The decimal digits at the start of the text.
std::string leading_digits(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9')
    ++end;
  return std::string(text.substr(0, end));
}

bool all_digits(std::string_view text) {
  return !text.empty() && leading_digits(text).size() == text.size();
}

/// The disk types a DISKGROUP_DISKTYPE keyword exists for; any other value names none.
std::string_view disk_type_keyword(const std::string* disk_type) {
  if (disk_type == nullptr) return {};
  if (*disk_type == "nearonline") return "nearonline";
  if (*disk_type == "online") return "online";
  return {};
}

// ---- notes ----------------------------------------------------------------------------------------------

/// Why a replay does not bring a thing back, as the notes say it.
constexpr std::string_view kHardwareReason = "a replay does not change the hardware";
constexpr std::string_view kSnapshotReason =
    "a replay does not recreate snapshots, which hold the data of a moment";
constexpr std::string_view kRootFolderReason = "the root folders come with the system";
constexpr std::string_view kFolderNotCreatedReason =
    "ADD FOLDER creates folders below \"\\Virtual Disks\\\" and \"\\Hosts\\\" only";
constexpr std::string_view kCopyReason = "a replayed DR group makes its copies from their source disks";

/// Says a note: a comment line in the step file before the line it concerns, and on the console after
/// the step.
bool say(EmitterState& state, const std::string& note) {
  return state.writer.write_note(note);
}

bool say_all(EmitterState& state, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    if (!say(state, note)) return false;
  }
  return true;
}

/// `subject: PROPERTY not captured: reason`.
std::string property_note(std::string_view subject, std::string_view property, std::string_view reason) {
  return std::string(subject) + ": " + std::string(property) + " not captured: " + std::string(reason);
}

/// `subject not captured: reason`.
std::string not_captured_note(std::string_view subject, std::string_view reason) {
  return std::string(subject) + " not captured: " + std::string(reason);
}

std::string uncarried_value(std::string_view value) {
  return "the command language cannot carry its value \"" + shown_value(value) + "\"";
}

/// A comment as the step file writes it: cleaned, then cut to the length COMMENT takes, with the note
/// that says so.
struct CapturedComment {
  std::string text;
  std::string cut_note;
};

CapturedComment captured_comment(const AnswerToken& object, std::string_view property,
                                 std::string_view subject) {
  const std::string* comment = optional_token(object, property);
  if (comment == nullptr) return {};
  std::string cleaned = clean_comment(*comment);
  if (character_count(cleaned) <= kMaxCommentLength) return {std::move(cleaned), {}};
  return {cut_comment(cleaned), cut_comment_note(subject, character_count(*comment))};
}

/// The comment's note, when it had to be cut, among the notes said before its line.
void note_comment(const CapturedComment& comment, std::vector<std::string>& notes) {
  if (!comment.cut_note.empty()) notes.push_back(comment.cut_note);
}

/// Says what became of an object's name: nothing when it is written as the server holds it, else that
/// it was renamed or left out. False only when the note cannot be written.
bool say_name(EmitterState& state, std::string_view subject, std::string_view kind,
              std::string_view server_name, const WrittenName& written) {
  if (written.problem != NameProblem::None) return say(state, left_out_note(subject, kind, written));
  if (written.text != server_name || !written.moved_from.empty())
    return say(state, renamed_note(subject, written));
  return true;
}

bool left_out(const WrittenName& written) {
  return written.problem != NameProblem::None;
}

// ---- proved lines ---------------------------------------------------------------------------------------

/// What a line is written for: an object (its ADD line, a LUN, SELECT SYSTEM), or the settings it carries
/// (a SET line, which without any is not written).
enum class LineFor { Object, Settings };

/// What became of the line under construction at its proof.
struct LineVerdict {
  bool proved = false;
  /// Why the line cannot be written, for the note of what it was for; empty when its notes said it all.
  std::string refusal;
};

/// Proves the line under construction. A piece the command language cannot carry is taken out when the
/// line can go without it (an optional setting), with a note in `notes`; a line that needs it, or a SET line
/// left without settings, is refused.
LineVerdict prove_line(EmitterState& state, std::string_view subject, LineFor line_for,
                       std::vector<std::string>& notes) {
  CaptureLineWriter& writer = state.writer;
  for (;;) {
    const LineProof proof = state.prover.prove(writer.line(), writer.pieces());
    if (proof.proved) return {true, {}};
    if (!proof.failing_piece) return {false, "the command language cannot carry its command line"};
    const size_t failing = *proof.failing_piece;
    if (writer.pieces()[failing].need == Need::Required) {
      return {false, "the command language cannot carry \"" + shown_value(writer.piece_text(failing)) + "\""};
    }
    notes.push_back(property_note(subject, writer.piece_keyword(failing),
                                  uncarried_value(writer.pieces()[failing].given)));
    writer.drop_piece(failing);
    const bool settings_left =
        std::any_of(writer.pieces().begin(), writer.pieces().end(),
                    [](const LinePiece& piece) { return piece.need == Need::Optional; });
    if (line_for == LineFor::Settings && !settings_left) return {false, {}};
  }
}

/// How writing a proved line went.
enum class Written { Yes, Refused, Failed };

/// Writes the line of an object: the step then has something to replay.
bool write_object_line(EmitterState& state) {
  if (!state.writer.write_line()) return false;
  state.written = true;
  return true;
}

/// Proves the line under construction and writes it after `notes` and the notes of its proof. A refused
/// line is not written; its note says what was not captured and why.
Written write_proved_line(EmitterState& state, std::string_view subject, LineFor line_for,
                          std::vector<std::string> notes = {}) {
  const LineVerdict verdict = prove_line(state, subject, line_for, notes);
  if (!verdict.proved && !verdict.refusal.empty())
    notes.push_back(not_captured_note(subject, verdict.refusal));
  if (!say_all(state, notes)) return Written::Failed;
  if (!verdict.proved) return Written::Refused;
  return write_object_line(state) ? Written::Yes : Written::Failed;
}

/// A SET line of settings: written, or left out after its notes; 1 only when a write failed.
int write_settings_line(EmitterState& state, std::string_view subject, std::vector<std::string> notes = {}) {
  return write_proved_line(state, subject, LineFor::Settings, std::move(notes)) == Written::Failed ? 1 : 0;
}

/// A line the step cannot go without (ADD SYSTEM, SELECT SYSTEM, the default group's): a refusal fails the
/// step with "Cannot capture". 0, or 1 after the message.
int write_required_line(EmitterState& state, std::string_view subject, std::vector<std::string> notes = {}) {
  const LineVerdict verdict = prove_line(state, subject, LineFor::Object, notes);
  if (!verdict.proved) {
    std::fprintf(state.messages, "\nError: Cannot capture %.*s: %s", static_cast<int>(subject.size()),
                 subject.data(), verdict.refusal.c_str());
    return 1;
  }
  return say_all(state, notes) && write_object_line(state) ? 0 : 1;
}

// ---- names ----------------------------------------------------------------------------------------------

/// The written form of an active virtual disk's full name: its family's, with "\ACTIVE" after it.
WrittenName active_vdisk_name(const CaptureNames& names, std::string_view full_name) {
  if (!ends_with(full_name, kActiveSuffix)) return names.object_name(names.vdisks, full_name);
  WrittenName written =
      names.object_name(names.vdisks, full_name.substr(0, full_name.size() - kActiveSuffix.size()));
  written.text += kActiveSuffix;
  return written;
}

/// A name written in place of the server's.
WrittenName renamed_to(std::string_view text) {
  WrittenName written;
  written.text = std::string(text);
  return written;
}

std::string_view family_of(std::string_view full_name) {
  return ends_with(full_name, kActiveSuffix) ? full_name.substr(0, full_name.size() - kActiveSuffix.size())
                                             : full_name;
}

/// What the lines of an active virtual disk need: its written name (with "\ACTIVE"), the subject that
/// names it in notes, and the note when it is left out (its own name, its folder or its disk group).
struct VdiskFate {
  std::string name;
  std::string subject;
  std::string left_out_note;
};

VdiskFate vdisk_fate(const CaptureNames& names, std::string_view full_name, const std::string* disk_group) {
  const std::string_view family = family_of(full_name);
  const WrittenName written = active_vdisk_name(names, full_name);
  VdiskFate fate{written.text, note_subject("virtual disk", family), {}};
  if (left_out(written)) {
    WrittenName family_written = written;
    family_written.text.resize(family_written.text.size() - kActiveSuffix.size());
    fate.left_out_note = left_out_note(fate.subject, "virtual disk", family_written);
  } else if (disk_group != nullptr && left_out(names.object_name(names.disk_groups, *disk_group))) {
    fate.left_out_note = left_out_with_note(fate.subject, note_subject("disk group", *disk_group));
  }
  return fate;
}

// ---- line pieces ----------------------------------------------------------------------------------------

/// Appends COMMENT="..." when the comment is not empty.
bool append_comment(CaptureLineWriter& writer, const CapturedComment& comment) {
  return comment.text.empty() || writer.append_quoted_setting("COMMENT", comment.text, Need::Optional);
}

/// Begins a line of two words and a quoted name, e.g. SET DR_GROUP "\Data Replication\drg1".
bool begin_named_line(CaptureLineWriter& writer, std::string_view verb, std::string_view kind,
                      std::string_view name) {
  return writer.begin_line(verb) && writer.append_keyword(kind) && writer.append_quoted(name);
}

/// A setting through a translation table: keyword=translated value.
bool append_translated_setting(std::FILE* messages, CaptureLineWriter& writer, std::string_view keyword,
                               TranslationTable table, const std::string* value, Need need = Need::Required) {
  if (value == nullptr) return false;
  const std::string_view* translated = translate(messages, table, *value);
  return translated != nullptr && writer.append_setting(keyword, *translated, need);
}

/// A keyword through a translation table.
bool append_translated_keyword(std::FILE* messages, CaptureLineWriter& writer, TranslationTable table,
                               const std::string* value, Need need = Need::Required) {
  if (value == nullptr) return false;
  const std::string_view* translated = translate(messages, table, *value);
  return translated != nullptr && writer.append_keyword(*translated, need);
}

// ---- DR groups ------------------------------------------------------------------------------------------

/// Reads the properties of the virtual disk `id` of the storage system `system`. Null after the read's
/// message.
std::unique_ptr<AnswerToken> read_vdisk(CaptureSource& source, SystemId system, const std::string& id) {
  Reply vdisk = capture_read(source, system, ObjectKind::Vdisks, id, true);
  if (!vdisk.ok()) return nullptr;
  return std::move(vdisk.tokens);
}

/// The names of the DR destination `id` as its own capture writes them, listed and decided the first time
/// a group names it; null without an id (its names are then judged one by one). 1 after a list's message.
int destination_names(EmitterState& state, const std::string* id, const CaptureNames*& names) {
  names = nullptr;
  if (id == nullptr) return 0;
  const auto found = state.destinations.find(*id);
  if (found != state.destinations.end()) {
    names = &found->second;
    return 0;
  }
  CaptureNames decided;
  if (decide_capture_names(state.source, SystemId(*id), state.prover, decided) != 0) return 1;
  names = &state.destinations.emplace(*id, std::move(decided)).first->second;
  return 0;
}

/// The remote disk as a member line names it, with the names its destination's own capture gives it.
struct RemoteDisk {
  std::unique_ptr<AnswerToken> properties;
  const std::string* name = nullptr;
  WrittenName written_name;
  const std::string* disk_group = nullptr;
  WrittenName written_group;
};

/// The remote disk of a DR member, read from the system that holds it. Missing remote information is only
/// a note: `remote.properties` stays null and the member line goes without it. 1 after a failed read.
int read_remote_disk(CaptureSource& source, const AnswerToken& member, std::string_view member_subject,
                     RemoteDisk& remote, std::vector<std::string>& notes) {
  constexpr std::string_view kRemoteSettings =
      "DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY";
  const std::string* remote_id = optional_token(member, "remotevirtualdiskid");
  const std::string* remote_system = optional_token(member, "remotescellid");
  if (remote_id == nullptr || remote_system == nullptr) {
    notes.push_back(property_note(member_subject, kRemoteSettings,
                                  std::string("a DR error hides its destination virtual disk (remote ") +
                                      (remote_id == nullptr ? "vdisk id" : "scell id") + ")"));
    return 0;
  }
  remote.properties = read_vdisk(source, *remote_system, *remote_id);
  return remote.properties ? 0 : 1;
}

/// The remote disk's name and disk group as the destination's capture writes them; 1 after the message
/// when its name is missing.
int take_remote_disk(std::FILE* messages, const CaptureNames& destination, std::string_view member_subject,
                     RemoteDisk& disk, std::vector<std::string>& notes) {
  const AnswerToken& remote = *disk.properties;
  disk.name = required_token(messages, remote, "Name");
  if (disk.name == nullptr) return 1;
  disk.written_name = active_vdisk_name(destination, *disk.name);
  disk.disk_group = optional_token(remote, "diskgroupname");
  if (disk.disk_group == nullptr) {
    notes.push_back(property_note(member_subject, "DESTINATION_DISK_GROUP",
                                  "a DR error hides the disk group of its destination virtual disk \"" +
                                      shown_value(*disk.name) + "\""));
  } else {
    disk.written_group = destination.object_name(destination.disk_groups, *disk.disk_group);
  }
  return 0;
}

/// DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY of a DR member.
bool append_remote_disk(CaptureLineWriter& writer, std::string_view member_subject, const RemoteDisk& disk,
                        std::vector<std::string>& notes) {
  if (!writer.append_quoted_setting("DESTINATION_VDISK_NAME", disk.written_name.text)) return false;
  if (disk.disk_group != nullptr &&
      !writer.append_quoted_setting("DESTINATION_DISK_GROUP", disk.written_group.text)) {
    return false;
  }
  const std::string* redundancy = optional_token(*disk.properties, "redundancy");
  if (redundancy == nullptr) {
    notes.push_back(property_note(member_subject, "TARGETREDUNDANCY",
                                  "a DR error hides the redundancy of its destination virtual disk \"" +
                                      shown_value(*disk.name) + "\""));
    return true;
  }
  const std::string level = lower_case(*redundancy);
  if (level != "vraid0" && level != "vraid1" && level != "vraid5") {
    notes.push_back(property_note(member_subject, "TARGETREDUNDANCY", uncarried_value(*redundancy)));
    return true;
  }
  return writer.append_setting("TARGETREDUNDANCY", level, Need::Optional);
}

/// What the copy holds that a replayed DR group does not give it: its own comment and OS unit id, the
/// caches, protection and path its source does not have, and its world wide LUN name where the capture
/// keeps those of its disks.
void note_copy_settings(const EmitterState& state, const AnswerToken& member, const RemoteDisk& disk,
                        std::vector<std::string>& notes) {
  const AnswerToken& copy = *disk.properties;
  const std::string subject = note_subject("destination virtual disk", family_of(*disk.name));
  if (const std::string* comment = optional_token(copy, "comments");
      comment != nullptr && !clean_comment(*comment).empty()) {
    notes.push_back(property_note(subject, "COMMENT", kCopyReason));
  }
  if (optional_token(copy, "osunitid") != nullptr)
    notes.push_back(property_note(subject, "OS_UNIT_ID", kCopyReason));
  constexpr std::pair<std::string_view, std::string_view> kInherited[] = {
      {"writecache", "WRITECACHE"},      {"mirrorcache", "MIRRORCACHE"},      {"readcache", "READ_CACHE"},
      {"writeprotect", "WRITE_PROTECT"}, {"preferredpath", "PREFERRED_PATH"},
  };
  for (const auto& [property, keyword] : kInherited) {
    const std::string* own = optional_token(copy, property);
    const std::string* source = optional_token(member, property);
    if (own != nullptr && (source == nullptr || !equal_ignoring_case(*own, *source))) {
      notes.push_back(property_note(subject, keyword, kCopyReason));
    }
  }
  const std::string* wwlun_id = optional_token(copy, "wwlunid");
  const std::string* hex_uid = optional_token(copy, "objecthexuid");
  if (wwlun_id != nullptr && state.wwn_mode != WWN_NONE &&
      (state.wwn_mode == WWN_SAVE_ALL || hex_uid == nullptr || *wwlun_id != *hex_uid)) {
    notes.push_back(property_note(subject, "WORLD_WIDE_LUN_NAME", kCopyReason));
  }
}

/// The log disk groups of a DR group, for links that carry log groups of their own; null when the setting
/// is not written (the server then takes the default group).
struct LogGroups {
  const std::string* destination = nullptr;
  const std::string* source = nullptr;
};

LogGroups log_groups(const AnswerToken& group) {
  const std::string* link_version = find_token_nth(&group, "linkversion", 1);
  if (link_version == nullptr || std::strtoul(link_version->c_str(), nullptr, 10) < kLogGroupLinkVersion) {
    return {};
  }
  const std::string* remote_log = optional_token(group, "remotelogdiskdiskgroupname");
  if (remote_log == nullptr) return {};
  // The default group and an unknown one need no setting: the server takes the default group itself.
  auto names_a_group = [](const std::string* name) {
    return name != nullptr && *name != "unknown" && *name != kDefaultDiskGroupName;
  };
  const std::string* source_log = optional_token(group, "logdiskdiskgroupname");
  return {names_a_group(remote_log) ? remote_log : nullptr, names_a_group(source_log) ? source_log : nullptr};
}

bool append_log_groups(CaptureLineWriter& writer, const CaptureNames& names, const CaptureNames& destination,
                       const LogGroups& logs) {
  return (logs.destination == nullptr ||
          writer.append_quoted_setting(
              "LOG_DESTINATION_DISK_GROUP",
              destination.object_name(destination.disk_groups, *logs.destination).text)) &&
         (logs.source == nullptr ||
          writer.append_quoted_setting("LOG_SOURCE_DISK_GROUP",
                                       names.object_name(names.disk_groups, *logs.source).text));
}

/// What the DR group cannot go without, as the ending of its left-out note; empty when all can be written.
std::string dr_group_dependency(const CaptureNames& names, const CaptureNames& destination,
                                const std::string& destination_system, const LogGroups& logs) {
  if (left_out(written_path(destination_system)))
    return note_subject("destination system", destination_system);
  if (logs.destination != nullptr &&
      left_out(destination.object_name(destination.disk_groups, *logs.destination))) {
    return note_subject("log destination disk group", *logs.destination);
  }
  if (logs.source != nullptr && left_out(names.object_name(names.disk_groups, *logs.source))) {
    return note_subject("log source disk group", *logs.source);
  }
  return {};
}

/// One SET DR_GROUP line of the group's settings, begun by the caller's `append`.
template <typename Append>
int write_group_setting(EmitterState& state, const std::string& group_name, std::string_view subject,
                        Append append, std::vector<std::string> notes = {}) {
  if (!begin_named_line(state.writer, "SET", "DR_GROUP", group_name) || !append()) return 1;
  return write_settings_line(state, subject, std::move(notes));
}

int emit_dr_group_settings(EmitterState& state, const AnswerToken& group, const std::string& group_name,
                           std::string_view subject) {
  CaptureLineWriter& writer = state.writer;
  const StepPartScope settings(writer, StepPart::Settings);
  const std::string* access_mode = required_token(state.messages, group, "accessmode");
  if (write_group_setting(state, group_name, subject, [&] {
        return append_translated_setting(state.messages, writer, "ACCESSMODE", kAccessModeTable, access_mode,
                                         Need::Optional);
      }) != 0) {
    return 1;
  }
  const CapturedComment comment = captured_comment(group, "drcomments", subject);
  std::vector<std::string> comment_notes;
  note_comment(comment, comment_notes);
  if (!comment.text.empty() &&
      write_group_setting(
          state, group_name, subject,
          [&] { return writer.append_quoted_setting("COMMENT", comment.text, Need::Optional); },
          comment_notes) != 0) {
    return 1;
  }
  const std::string* write_mode = required_token(state.messages, group, "writemode");
  if (write_mode == nullptr || write_group_setting(state, group_name, subject, [&] {
                                 return writer.append_setting("WRITEMODE", *write_mode, Need::Optional);
                               }) != 0) {
    return 1;
  }
  const std::string* suspend_state = required_token(state.messages, group, "suspendstate");
  if (write_group_setting(state, group_name, subject, [&] {
        return append_translated_keyword(state.messages, writer, kSuspendStateTable, suspend_state,
                                         Need::Optional);
      }) != 0) {
    return 1;
  }
  const std::string* failsafe = required_token(state.messages, group, "failsafe");
  if (write_group_setting(state, group_name, subject, [&] {
        return append_translated_keyword(state.messages, writer, kFailsafeTable, failsafe, Need::Optional);
      }) != 0) {
    return 1;
  }
  // Only a size that MAX_LOG_SIZE accepts again is kept; the server sizes the log otherwise.
  if (const std::string* log_size = optional_token(group, "drmlogsize"); log_size != nullptr) {
    const unsigned long long blocks =
        all_digits(*log_size) ? std::strtoull(log_size->c_str(), nullptr, 10) : 1;
    if (blocks != 0 && (blocks < kMinLogSize || blocks > kMaxLogSize)) {
      if (!say(state, property_note(subject, "MAX_LOG_SIZE", uncarried_value(*log_size)))) return 1;
    } else if (write_group_setting(state, group_name, subject, [&] {
                 return writer.append_setting("MAX_LOG_SIZE", *log_size, Need::Optional);
               }) != 0) {
      return 1;
    }
  }
  const std::string* autosuspend = optional_token(group, "linkdownautosuspend");
  if (autosuspend != nullptr && write_group_setting(state, group_name, subject, [&] {
                                  return append_translated_setting(
                                      state.messages, writer, "LINK_DOWN_AUTOSUSPEND",
                                      kLinkDownAutosuspendTable, autosuspend, Need::Optional);
                                }) != 0) {
    return 1;
  }
  return 0;
}

// ---- hardware -------------------------------------------------------------------------------------------

/// Whether the name's last component is the one the array gives: the word followed by a number ("Disk
/// Enclosure 2", "Rack 1", "Disk 017").
bool carries_array_name(std::string_view name, std::string_view word) {
  const std::string_view own = last_component(name);
  return own.size() > word.size() + 1 && own.starts_with(word) && own[word.size()] == ' ' &&
         all_digits(own.substr(word.size() + 1));
}

}  // namespace

const TranslationTable kWriteCacheTable = kWriteCache;
const TranslationTable kMirrorCacheTable = kMirrorCache;
const TranslationTable kReadCacheTable = kReadCache;
const TranslationTable kWriteProtectTable = kWriteProtect;
const TranslationTable kPreferredPathTable = kPreferredPath;
const TranslationTable kAccessModeTable = kAccessMode;
const TranslationTable kSuspendStateTable = kSuspendState;
const TranslationTable kFailsafeTable = kFailsafe;
const TranslationTable kLinkDownAutosuspendTable = kLinkDownAutosuspend;

const std::string* find_token_nth(const AnswerToken* root, std::string_view name, size_t n) {
  const AnswerToken* token = nth_token(root, name, n, TokenOrder::NextFirst, NameMatch::IgnoringCase);
  if (token == nullptr) return nullptr;
  return token->value ? &*token->value : &kEmptyValue;
}

void EmitterState::fatal_exit(std::string_view message) const {
  if (source.lists.server.fatal_exit) source.lists.server.fatal_exit(message);
  std::abort();
}

const std::string* required_token(std::FILE* messages, const AnswerToken& root, std::string_view name,
                                  size_t n) {
  const std::string* value = find_token_nth(&root, name, n);
  const int length = static_cast<int>(name.size());
  if (value == nullptr) {
    std::fprintf(messages, "\nError: Required token \"%.*s\" not found", length, name.data());
    return nullptr;
  }
  if (value->empty()) {
    std::fprintf(messages, "\nError: Required token \"%.*s\" zero-length string", length, name.data());
    return nullptr;
  }
  return value;
}

const std::string* optional_token(const AnswerToken& root, std::string_view name, size_t n) {
  const std::string* value = find_token_nth(&root, name, n);
  return (value == nullptr || value->empty()) ? nullptr : value;
}

const std::string_view* translate(std::FILE* messages, TranslationTable table, std::string_view value) {
  for (const Translation& row : table) {
    if (equal_ignoring_case(row.server_value, value)) return &row.keyword;
  }
  std::fprintf(messages, "\nError: Cannot translate token \"%.*s\".  Choices are the following:",
               static_cast<int>(value.size()), value.data());
  for (const Translation& row : table)
    std::fprintf(messages, "\n%.*s", static_cast<int>(row.server_value.size()), row.server_value.data());
  return nullptr;
}

int emit_options_line(EmitterState& state) {
  CaptureLineWriter& writer = state.writer;
  const bool written = state.written;
  const int result = writer.begin_line("SET") && writer.append_keyword("OPTIONS") &&
                             writer.append_setting("ON_ERROR", "HALT_ON_ERROR") &&
                             write_required_line(state, "the options line") == 0
                         ? 0
                         : 1;
  state.written = written;
  return result;
}

int emit_disk_group(EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  const WrittenName written = state.names.object_name(state.names.disk_groups, *name);
  const std::string subject = note_subject("disk group", *name);
  std::vector<std::string> notes;
  if (!begin_named_line(writer, "ADD", "DISK_GROUP", written.text)) return 1;
  const std::string* total_disks = required_token(state.messages, object, "totaldisks");
  if (total_disks == nullptr || !writer.append_setting("DEVICE_COUNT", *total_disks)) return 1;
  const std::string* spare_policy = required_token(state.messages, object, "requestedsparepolicy");
  if (spare_policy == nullptr || !writer.append_setting("SPARE_POLICY", *spare_policy, Need::Optional))
    return 1;
  const std::string* drive_type = optional_token(object, "diskdrivetype");
  const std::string_view disk_type = disk_type_keyword(drive_type);
  if (!disk_type.empty() && !writer.append_setting("DISKGROUP_DISKTYPE", disk_type, Need::Optional)) return 1;
  // DISKGROUP_DISKTYPE has keywords for two disk types only.
  if (drive_type != nullptr && disk_type.empty()) {
    notes.push_back(property_note(subject, "DISKGROUP_DISKTYPE", uncarried_value(*drive_type)));
  }
  const std::string* occupancy = required_token(state.messages, object, "occupancyalarmlevel");
  if (occupancy == nullptr) return 1;
  const std::string occupancy_digits = leading_digits(*occupancy);
  if (!writer.append_setting("OCCUPANCY_ALARM", occupancy_digits, Need::Optional)) return 1;
  const CapturedComment comment = captured_comment(object, "comments", subject);
  note_comment(comment, notes);
  if (!append_comment(writer, comment)) return 1;
  // Proved now, written after the system's lines (unless the replayed ADD SYSTEM creates the group).
  const LineVerdict verdict = prove_line(state, subject, LineFor::Object, notes);
  if (!verdict.proved) notes.push_back(not_captured_note(subject, verdict.refusal));
  state.remembered_groups.push_front({verdict.proved ? writer.line() : std::string(), *name, written, notes});

  if (state.candidate.name == kDefaultDiskGroupName) return 0;
  uint32_t device_count = 0;
  if (convert_number(state.messages, device_count, total_disks->c_str(), 10) != 0) return 1;
  // The first of equally large groups stays the candidate; the default group, once met, wins for good.
  if (*name == kDefaultDiskGroupName || device_count > state.candidate.device_count) {
    std::vector<std::string> candidate_notes;
    if (drive_type != nullptr && disk_type.empty()) candidate_notes.push_back(notes.front());
    state.candidate = {*name,
                       written,
                       device_count,
                       *spare_policy,
                       disk_type.empty() ? std::string("online") : std::string(disk_type),
                       occupancy_digits,
                       comment.text,
                       comment.cut_note,
                       std::move(candidate_notes)};
  }
  return 0;
}

int emit_system(EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  // Everything in the step files belongs to the system: it cannot be left out.
  const WrittenName written = written_path(*name);
  const std::string subject = note_subject("system", *name);
  if (left_out(written)) {
    std::fprintf(state.messages, "\nError: Cannot capture %s: %s", subject.c_str(),
                 name_problem_text("system", written).c_str());
    return 1;
  }
  const CapturedComment comment = captured_comment(object, "Comments", subject);
  std::vector<std::string> notes;
  if (written.text != *name) notes.push_back(renamed_note(subject, written));
  note_comment(comment, notes);
  state.current_object_name = written.text;
  if (!begin_named_line(writer, "ADD", "SYSTEM", written.text)) return 1;
  const DefaultGroupCandidate& candidate = state.candidate;
  // Without any disk group there is nothing to size the initial group by: the server chooses, as it does for
  // an ADD SYSTEM typed without these settings.
  if (!candidate.name.empty()) {
    if (!writer.append_setting("DEVICE_COUNT", std::to_string(candidate.device_count)) ||
        !writer.append_setting("SPARE_POLICY", candidate.spare_policy, Need::Optional)) {
      return 1;
    }
    if ((candidate.disk_type == "nearonline" || candidate.disk_type == "online") &&
        !writer.append_setting("DISKGROUP_DISKTYPE", candidate.disk_type, Need::Optional)) {
      return 1;
    }
  }
  const std::string* console_lun_id = optional_token(object, "Console_LUN_ID");
  if (console_lun_id != nullptr &&
      !writer.append_setting("CONSOLE_LUN_ID", *console_lun_id, Need::Optional)) {
    return 1;
  }
  if (!append_comment(writer, comment) || write_required_line(state, subject, notes) != 0) return 1;
  return writer.begin_line("SELECT") && writer.append_keyword("SYSTEM") &&
                 writer.append_quoted(state.current_object_name) && write_required_line(state, subject) == 0
             ? 0
             : 1;
}

int emit_default_group_lines(EmitterState& state) {
  CaptureLineWriter& writer = state.writer;
  const DefaultGroupCandidate& candidate = state.candidate;
  for (const RememberedGroupLine& remembered : state.remembered_groups) {
    if (remembered.name == candidate.name) continue;
    if (!say_name(state, note_subject("disk group", remembered.name), "disk group", remembered.name,
                  remembered.written)) {
      return 1;
    }
    if (left_out(remembered.written)) continue;
    if (!say_all(state, remembered.notes)) return 1;
    if (remembered.line.empty()) {
      // Its line cannot be written: the group is left out, and what it holds with it.
      state.names.disk_groups.leave_out(remembered.name);
      continue;
    }
    if (!writer.write_line(remembered.line)) return 1;
    state.written = true;
  }
  state.remembered_groups.clear();
  // A system without disk groups has no candidate, and nothing to rename or set.
  if (candidate.name.empty()) return 0;
  const std::string subject = note_subject("disk group", candidate.name);
  // The replayed ADD SYSTEM creates this group whatever its name: a name that cannot be written would
  // leave the rebuilt system without it.
  if (left_out(candidate.written)) {
    std::fprintf(state.messages, "\nError: Cannot capture %s: %s", subject.c_str(),
                 name_problem_text("disk group", candidate.written).c_str());
    return 1;
  }
  std::vector<std::string> notes = candidate.notes;
  const std::string& name = candidate.written.text;
  if (name != kDefaultDiskGroupName) {
    // The replayed ADD SYSTEM created the default group: it takes the candidate's name.
    const std::string_view own_name = last_component(name);
    if (candidate.written.text != candidate.name || !candidate.written.moved_from.empty()) {
      notes.insert(notes.begin(), renamed_note(subject, candidate.written));
    }
    if (!begin_named_line(writer, "SET", "DISK_GROUP", kDefaultDiskGroupName) ||
        !writer.append_quoted_setting("NAME", own_name) ||
        write_required_line(state, subject, std::exchange(notes, {})) != 0) {
      return 1;
    }
  }
  if (!begin_named_line(writer, "SET", "DISK_GROUP", name) ||
      !writer.append_setting("OCCUPANCY_ALARM", candidate.occupancy, Need::Optional) ||
      write_settings_line(state, subject, std::exchange(notes, {})) != 0) {
    return 1;
  }
  // The candidate's own ADD DISK_GROUP line is not replayed, so its comment would be lost without this line.
  if (!candidate.comment.empty() &&
      (!begin_named_line(writer, "SET", "DISK_GROUP", name) ||
       !writer.append_quoted_setting("COMMENT", candidate.comment, Need::Optional) ||
       write_settings_line(state, subject,
                           candidate.comment_note.empty()
                               ? std::vector<std::string>()
                               : std::vector<std::string>{candidate.comment_note}) != 0)) {
    return 1;
  }
  return 0;
}

int emit_folder(EmitterState& state, const AnswerToken& object) {
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  const std::string subject = note_subject("folder", *name);
  const CapturedComment comment = captured_comment(object, "Comments", subject);
  if (!folder_is_created(*name)) {
    // The root folders come with the system; no command creates a folder anywhere else.
    const bool root = std::count(name->begin(), name->end(), '\\') <= 2;
    if (!root) return say(state, not_captured_note(subject, kFolderNotCreatedReason)) ? 0 : 1;
    return comment.text.empty() || say(state, property_note(subject, "COMMENT", kRootFolderReason)) ? 0 : 1;
  }
  const WrittenName written = state.names.object_name(state.names.folders, *name);
  if (!say_name(state, subject, "folder", *name, written)) return 1;
  if (left_out(written)) return 0;
  std::vector<std::string> notes;
  note_comment(comment, notes);
  // Folder names end with a backslash, which ADD FOLDER does not take.
  const std::string folder = written.text.substr(0, written.text.rfind('\\'));
  CaptureLineWriter& writer = state.writer;
  if (!begin_named_line(writer, "ADD", "FOLDER", folder) || !append_comment(writer, comment)) return 1;
  switch (write_proved_line(state, subject, LineFor::Object, std::move(notes))) {
    case Written::Yes:
      return 0;
    case Written::Refused:
      // What the folder holds goes with it.
      state.names.folders.leave_out(*name);
      return 0;
    case Written::Failed:
      break;
  }
  return 1;
}

int emit_host(EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  const WrittenName written = state.names.object_name(state.names.hosts, *name);
  const std::string subject = note_subject("host", *name);
  // A host left out takes its LUNs with it: the LUN lines look its name up the same way.
  if (!say_name(state, subject, "host", *name, written)) return 1;
  if (left_out(written)) return 0;
  state.current_object_name = written.text;
  if (!begin_named_line(writer, "ADD", "HOST", written.text)) return 1;
  const std::string* address = optional_token(object, "IPAddress");
  if (address != nullptr && !equal_ignoring_case(*address, "Dynamic IP Assignment") &&
      !writer.append_setting("IP", *address, Need::Optional)) {
    return 1;
  }
  const std::string* operating_system = required_token(state.messages, object, "Operating_system");
  if (operating_system == nullptr ||
      !writer.append_setting("OPERATING_SYSTEM", *operating_system, Need::Optional)) {
    return 1;
  }
  const std::string* first_port = optional_token(object, "Port");
  if (first_port != nullptr && !writer.append_setting("WORLD_WIDE_NAME", *first_port, Need::Optional))
    return 1;
  const CapturedComment comment = captured_comment(object, "Comments", subject);
  std::vector<std::string> notes;
  note_comment(comment, notes);
  if (!append_comment(writer, comment)) return 1;
  switch (write_proved_line(state, subject, LineFor::Object, std::move(notes))) {
    case Written::Yes:
      break;
    case Written::Refused:
      state.names.hosts.leave_out(*name);
      return 0;
    case Written::Failed:
      return 1;
  }
  // ADD HOST takes one adapter; each further one is added to the host after all the hosts.
  const StepPartScope adapters(writer, StepPart::Adapters);
  for (size_t n = 2;; ++n) {
    const std::string* port = optional_token(object, "Port", n);
    if (port == nullptr) return 0;
    if (!begin_named_line(writer, "SET", "HOST", state.current_object_name) ||
        !writer.append_setting("ADD_WORLD_WIDE_NAME", *port, Need::Optional) ||
        write_settings_line(state, subject) != 0) {
      return 1;
    }
  }
}

namespace {

/// A snapshot is not captured: said once for each of its LUNs, which name it, or once for itself.
int note_snapshot(EmitterState& state, const AnswerToken& object, const std::string& name) {
  const std::string subject = note_subject("snapshot", name);
  // A LUN's note stands among the LUNs.
  const StepPartScope presentations(state.writer, StepPart::Presentations);
  size_t n = 1;
  for (;; ++n) {
    const std::string* lun = optional_token(object, "lunnumber", n);
    if (lun == nullptr) break;
    const std::string* host = required_token(state.messages, object, "hostname", n);
    if (host == nullptr) return 1;
    if (!say(state, not_captured_note(
                        "LUN " + shown_value(*lun) + " of " + subject + " to " + note_subject("host", *host),
                        kSnapshotReason))) {
      return 1;
    }
  }
  if (n > 1) return 0;
  const StepPartScope creations(state.writer, StepPart::Creations);
  return say(state, not_captured_note(subject, kSnapshotReason)) ? 0 : 1;
}

}  // namespace

int emit_vdisk(EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  state.current_object_name = *name;
  state.current_left_out = false;
  // Snapshots and the other members of a disk's family are not recreated.
  if (!ends_with(*name, kActiveSuffix)) {
    return state.names.snapshots.contains(*name) ? note_snapshot(state, object, *name) : 0;
  }
  const std::string* hex_uid = required_token(state.messages, object, "objecthexuid");
  if (hex_uid == nullptr) return 1;
  const std::string* disk_group = required_token(state.messages, object, "diskgroupname");
  if (disk_group == nullptr) return 1;
  const VdiskFate fate = vdisk_fate(state.names, *name, disk_group);
  state.current_object_subject = fate.subject;
  if (!fate.left_out_note.empty()) {
    // Its LUNs go with it, and so does its membership of a DR group.
    state.current_left_out = true;
    return say(state, fate.left_out_note) ? 0 : 1;
  }
  const std::string family(family_of(fate.name));
  std::vector<std::string> notes;
  if (family != family_of(*name)) notes.push_back(renamed_note(fate.subject, renamed_to(family)));
  state.current_object_name = fate.name;
  if (!begin_named_line(writer, "ADD", "VDISK", family) ||
      !writer.append_quoted_setting("DISK_GROUP",
                                    state.names.object_name(state.names.disk_groups, *disk_group).text)) {
    return 1;
  }
  const std::string* size = required_token(state.messages, object, "requestedcapacity");
  if (size == nullptr || !writer.append_setting("SIZE", *size)) return 1;
  const std::string* redundancy = required_token(state.messages, object, "redundancy");
  if (redundancy == nullptr || !writer.append_setting("REDUNDANCY", *redundancy)) return 1;
  if (!append_translated_setting(state.messages, writer, "WRITECACHE", kWriteCacheTable,
                                 required_token(state.messages, object, "writecache")) ||
      !append_translated_setting(state.messages, writer, "MIRRORCACHE", kMirrorCacheTable,
                                 required_token(state.messages, object, "mirrorcache")) ||
      !append_translated_keyword(state.messages, writer, kReadCacheTable,
                                 required_token(state.messages, object, "readcache")) ||
      !append_translated_keyword(state.messages, writer, kWriteProtectTable,
                                 required_token(state.messages, object, "writeprotect"))) {
    return 1;
  }
  const std::string* os_unit_id = optional_token(object, "osunitid");
  if (os_unit_id != nullptr && !writer.append_setting("OS_UNIT_ID", *os_unit_id, Need::Optional)) return 1;
  const std::string* preferred_path = required_token(state.messages, object, "preferredpath");
  if (preferred_path == nullptr) return 1;
  if (equal_ignoring_case(*preferred_path, "no_preference") ||
      equal_ignoring_case(*preferred_path, "unknown")) {
    if (!writer.append_keyword("NOPREFERRED_PATH")) return 1;
  } else if (!append_translated_setting(state.messages, writer, "PREFERRED_PATH", kPreferredPathTable,
                                        preferred_path)) {
    return 1;
  }
  const CapturedComment comment = captured_comment(object, "comments", fate.subject);
  note_comment(comment, notes);
  if (!writer.append_keyword("WAIT_FOR_COMPLETION") || !append_comment(writer, comment)) return 1;
  switch (write_proved_line(state, fate.subject, LineFor::Object, std::move(notes))) {
    case Written::Yes:
      break;
    case Written::Refused:
      state.current_left_out = true;
      state.names.vdisks.leave_out(family_of(*name));
      return 0;
    case Written::Failed:
      return 1;
  }
  const std::string* wwlun_id = optional_token(object, "wwlunid");
  if (wwlun_id == nullptr || state.wwn_mode == WWN_NONE) return 0;
  // The server gives a new disk its own id as world wide LUN name; SAVE_DIFFERENT keeps only chosen ones.
  if (state.wwn_mode == WWN_SAVE_DIFFERENT && *wwlun_id == *hex_uid) return 0;
  const StepPartScope settings(writer, StepPart::Settings);
  return begin_named_line(writer, "SET", "VDISK", family) &&
                 writer.append_setting("WORLD_WIDE_LUN_NAME", *wwlun_id, Need::Optional) &&
                 write_settings_line(state, fate.subject) == 0
             ? 0
             : 1;
}

int emit_luns(EmitterState& state, const AnswerToken& object, LunNameSource source) {
  const StepPartScope presentations(state.writer, StepPart::Presentations);
  std::string name = state.current_object_name;
  bool disk_left_out = state.current_left_out;
  std::string subject = state.current_object_subject;
  if (source != LunNameSource::CurrentObject) {
    const std::string* own = required_token(state.messages, object, "Name");
    if (own == nullptr) return 1;
    if (!ends_with(*own, kActiveSuffix)) return 0;
    VdiskFate fate = vdisk_fate(state.names, *own, optional_token(object, "diskgroupname"));
    disk_left_out = !fate.left_out_note.empty();
    if (source == LunNameSource::CopyName && disk_left_out &&
        optional_token(object, "lunnumber") != nullptr && !say(state, fate.left_out_note)) {
      return 1;
    }
    name = std::move(fate.name);
    subject = std::move(fate.subject);
  }
  if (!ends_with(name, kActiveSuffix)) return 0;
  CaptureLineWriter& writer = state.writer;
  for (size_t n = 1;; ++n) {
    const std::string* lun = optional_token(object, "lunnumber", n);
    if (lun == nullptr) return 0;
    const std::string* host = required_token(state.messages, object, "hostname", n);
    if (host == nullptr) return 1;
    const std::string lun_subject = "LUN " + shown_value(*lun) + " of " + subject;
    if (disk_left_out) {
      if (!say(state, left_out_with_note(lun_subject, "virtual disk"))) return 1;
      continue;
    }
    const WrittenName written_host = state.names.object_name(state.names.hosts, *host);
    if (left_out(written_host)) {
      if (!say(state, left_out_with_note(lun_subject, note_subject("host", *host)))) return 1;
      continue;
    }
    if (!writer.begin_line("ADD") || !writer.append_keyword("LUN") || !writer.append_keyword(*lun) ||
        !writer.append_quoted_setting("VDISK", name) ||
        !writer.append_quoted_setting("HOST", written_host.text) ||
        write_proved_line(state, lun_subject, LineFor::Object) == Written::Failed) {
      return 1;
    }
  }
}

int emit_container(EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  const std::string* disk_group = required_token(state.messages, object, "diskgroupname");
  if (disk_group == nullptr) return 1;
  const WrittenName written = state.names.object_name(state.names.containers, *name);
  const std::string subject = note_subject("container", *name);
  if (!say_name(state, subject, "container", *name, written)) return 1;
  if (left_out(written)) return 0;
  const WrittenName written_group = state.names.object_name(state.names.disk_groups, *disk_group);
  if (left_out(written_group)) {
    return say(state, left_out_with_note(subject, note_subject("disk group", *disk_group))) ? 0 : 1;
  }
  state.current_object_name = written.text;
  if (!begin_named_line(writer, "ADD", "CONTAINER", written.text) ||
      !writer.append_quoted_setting("DISK_GROUP", written_group.text)) {
    return 1;
  }
  // The server may give the capacity with its unit ("10 GB"); SIZE takes the number.
  const std::string* capacity = required_token(state.messages, object, "allocatedcapacity");
  if (capacity == nullptr || !writer.append_setting("SIZE", capacity->substr(0, capacity->find(' '))))
    return 1;
  const std::string* redundancy = required_token(state.messages, object, "redundancy");
  if (redundancy == nullptr || !writer.append_setting("REDUNDANCY", *redundancy)) return 1;
  switch (write_proved_line(state, subject, LineFor::Object)) {
    case Written::Yes:
      break;
    case Written::Refused:
      state.names.containers.leave_out(*name);
      return 0;
    case Written::Failed:
      return 1;
  }
  const CapturedComment comment = captured_comment(object, "comments", subject);
  if (comment.text.empty()) return 0;
  const StepPartScope settings(writer, StepPart::Settings);
  std::vector<std::string> notes;
  note_comment(comment, notes);
  return begin_named_line(writer, "SET", "VDISK", state.current_object_name) &&
                 writer.append_quoted_setting("COMMENT", comment.text, Need::Optional) &&
                 write_settings_line(state, subject, std::move(notes)) == 0
             ? 0
             : 1;
}

int emit_controller(EmitterState& state, const AnswerToken& object, size_t position) {
  if (position >= state.controller_names.size()) {
    state.fatal_exit("\nError: Number of expected controllers exceeded");
  }
  // Each controller's answer names both controllers in list order; this one is the (position+1)-th.
  const std::string* name = required_token(state.messages, object, "Name", position + 1);
  if (name == nullptr) return 1;
  state.controller_names[position] = *name;
  const std::string* comment = optional_token(object, "Comments", position + 1);
  if (comment != nullptr &&
      !say(state, property_note(note_subject("controller", *name), "COMMENT", kHardwareReason))) {
    return 1;
  }
  const size_t last_backslash = name->rfind('\\');
  const std::string_view own_part = last_backslash == std::string::npos
                                        ? std::string_view(*name)
                                        : std::string_view(*name).substr(last_backslash);
  if (own_part != "\\Controller A" && own_part != "\\Controller B") state.controller_renamed = true;
  if (position != 1 || !state.controller_renamed) return 0;

  CaptureLineWriter& writer = state.writer;
  const std::string renamed =
      "One or more individual controllers have been renamed. A restore of the captured configuration will be "
      "unable to correctly rename them due to hardware configuration issues, so the user will have to rename "
      "them manually once the configuration has been restored.  Note that renaming controllers is merely an "
      "aesthetic issue and will not effect the functioning of your storage system.";
  constexpr std::string_view kOriginalNames = "Original controller names were:";
  const bool noted = writer.write_comment("") && writer.write_comment(renamed) && writer.write_comment("") &&
                     writer.write_comment(kOriginalNames) && writer.write_comment("") &&
                     writer.write_comment(state.controller_names[0]) &&
                     writer.write_comment(state.controller_names[1]) && writer.write_comment("");
  if (!noted) return 1;
  // The console hears the note too, line by line in the same words.
  for (const std::string_view line :
       {std::string_view(renamed), kOriginalNames, std::string_view(state.controller_names[0]),
        std::string_view(state.controller_names[1])}) {
    state.writer.hear(line);
  }
  state.written = true;
  return 0;
}

int emit_hardware(EmitterState& state, const AnswerToken& object, Hardware kind) {
  const std::string* name = required_token(state.messages, object, "Name");
  if (name == nullptr) return 1;
  // The array names its hardware by kind and number; only a name given by hand is lost on a replay.
  const std::string_view kind_word = kind == Hardware::DiskShelf ? "disk shelf"
                                     : kind == Hardware::Cabinet ? "cabinet"
                                                                 : "disk";
  const std::string_view array_word = kind == Hardware::DiskShelf ? "Disk Enclosure"
                                      : kind == Hardware::Cabinet ? "Rack"
                                                                  : "Disk";
  const std::string subject = note_subject(kind_word, *name);
  if (!carries_array_name(*name, array_word) &&
      !say(state, property_note(subject, "NAME", kHardwareReason))) {
    return 1;
  }
  const std::string* comment = optional_token(object, "comments");
  return comment == nullptr || say(state, property_note(subject, "COMMENT", kHardwareReason)) ? 0 : 1;
}

int emit_dr_group(EmitterState& state, SystemId system, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* group_name = required_token(state.messages, object, "Name");
  if (group_name == nullptr) return 1;
  const WrittenName written_group = state.names.object_name(state.names.dr_groups, *group_name);
  const std::string subject = note_subject("DR group", *group_name);
  if (left_out(written_group)) return say(state, left_out_note(subject, "DR group", written_group)) ? 0 : 1;
  // The names the group gives the destination are those the destination's own capture writes; the group's
  // own name must be free there too.
  const CaptureNames* known_destination = nullptr;
  if (destination_names(state, optional_token(object, "scellid"), known_destination) != 0) return 1;
  const CaptureNames alone;
  const CaptureNames& destination = known_destination != nullptr ? *known_destination : alone;
  const WrittenName there = destination.object_name(destination.dr_groups, *group_name);
  if (left_out(there)) {
    return say(state, left_out_note(subject, "DR group", there) + " on its destination system") ? 0 : 1;
  }
  bool group_added = false;
  bool group_named = false;
  size_t n = 1;
  for (;; ++n) {
    const std::string* member_name = optional_token(object, "objectname", n);
    if (member_name == nullptr) break;
    // Once the group is created, its further members join it after all the groups are created.
    const StepPartScope part(writer, group_added ? StepPart::Settings : StepPart::Creations);
    const std::string* member_id = required_token(state.messages, object, "objectid", n);
    if (member_id == nullptr) return 1;
    const std::unique_ptr<AnswerToken> member = read_vdisk(state.source, system, *member_id);
    if (!member) return 1;
    const std::string member_subject =
        "member " + note_subject("virtual disk", family_of(*member_name)) + " of " + subject;
    std::vector<std::string> notes;
    RemoteDisk remote;
    if (read_remote_disk(state.source, *member, member_subject, remote, notes) != 0) return 1;
    if (remote.properties &&
        take_remote_disk(state.messages, destination, member_subject, remote, notes) != 0)
      return 1;

    // A member goes with its virtual disk, and with a destination disk or group that cannot be written.
    const WrittenName written_member = active_vdisk_name(state.names, *member_name);
    std::string member_left_out;
    if (!vdisk_fate(state.names, *member_name, optional_token(*member, "diskgroupname"))
             .left_out_note.empty()) {
      member_left_out = left_out_with_note(member_subject, "virtual disk");
    } else if (remote.properties && left_out(remote.written_name)) {
      member_left_out = left_out_with_note(member_subject,
                                           note_subject("destination virtual disk", family_of(*remote.name)));
    } else if (remote.properties && remote.disk_group != nullptr && left_out(remote.written_group)) {
      member_left_out =
          left_out_with_note(member_subject, note_subject("destination disk group", *remote.disk_group));
    }
    if (!member_left_out.empty()) {
      if (!say(state, member_left_out)) return 1;
      continue;
    }

    // The group is created with its first member that can be written; the others join it one by one.
    const bool first = !group_added;
    if (first) {
      const std::string* destination_system = required_token(state.messages, object, "scellname");
      if (destination_system == nullptr) return 1;
      const LogGroups logs = log_groups(object);
      const std::string dependency = dr_group_dependency(state.names, destination, *destination_system, logs);
      if (!dependency.empty()) return say(state, left_out_with_note(subject, dependency)) ? 0 : 1;
      // A group renamed is said once, before the first line that tries to create it.
      if ((!group_named && !say_name(state, subject, "DR group", *group_name, written_group)) ||
          !begin_named_line(writer, "ADD", "DR_GROUP", written_group.text) ||
          !writer.append_quoted_setting("DESTINATION_SYSTEM", written_path(*destination_system).text) ||
          !append_log_groups(writer, state.names, destination, logs)) {
        return 1;
      }
      group_named = true;
    } else if (!begin_named_line(writer, "SET", "DR_GROUP", written_group.text)) {
      return 1;
    }
    if (remote.properties) {
      if (remote.written_name.text != *remote.name) {
        notes.push_back(renamed_note(note_subject("destination virtual disk", family_of(*remote.name)),
                                     renamed_to(family_of(remote.written_name.text))));
      }
      note_copy_settings(state, *member, remote, notes);
    }
    if (!writer.append_quoted_setting(first ? "VDISK" : "ADD_VDISK", written_member.text) ||
        (remote.properties && !append_remote_disk(writer, member_subject, remote, notes))) {
      return 1;
    }
    switch (write_proved_line(state, member_subject, LineFor::Object, std::move(notes))) {
      case Written::Yes:
        group_added = true;
        break;
      case Written::Refused:
        break;
      case Written::Failed:
        return 1;
    }
  }
  // A group whose every member is left out cannot be created: its settings would name no group. Nor can a
  // group without members: ADD DR_GROUP creates a group with its first.
  if (!group_added) {
    state.names.dr_groups.leave_out(*group_name);
    const std::string note =
        n > 1 ? subject + " left out with its members"
              : not_captured_note(subject, "ADD DR_GROUP creates a DR group with a member, and it has none");
    return say(state, note) ? 0 : 1;
  }
  return emit_dr_group_settings(state, object, written_group.text, subject);
}

}  // namespace tolvix
