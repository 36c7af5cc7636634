#include "capture/emitters.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "objects/lookup.h"
#include "session/checks.h"
#include "session/command_exchange.h"
#include "session/session.h"

namespace tolvix {

namespace {

constexpr std::string_view kActiveSuffix = "\\ACTIVE";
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

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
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

/// Says a note: a comment line in the step file before the line it concerns, and on the console after
/// the step.
bool say(EmitterState& state, const std::string& note) {
  if (!state.writer.write_comment(note)) return false;
  state.notes.push_back(note);
  return true;
}

bool say_if_any(EmitterState& state, const std::string& note) {
  return note.empty() || say(state, note);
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
  if (character_count(cleaned) <= kCaptureCommentLimit) return {std::move(cleaned), {}};
  return {cut_comment(cleaned), cut_comment_note(subject, character_count(*comment))};
}

/// The comment, said first when it had to be cut; false only when the note cannot be written.
bool say_comment(EmitterState& state, const CapturedComment& comment) {
  return say_if_any(state, comment.cut_note);
}

/// Says what became of an object's name: nothing when it is written as the server holds it, else that
/// it was renamed or left out. False only when the note cannot be written.
bool say_name(EmitterState& state, std::string_view subject, std::string_view kind,
              std::string_view server_name, const WrittenName& written) {
  if (written.problem != NameProblem::None) return say(state, left_out_note(subject, kind, written));
  if (written.text != server_name) return say(state, renamed_note(subject, written));
  return true;
}

bool left_out(const WrittenName& written) {
  return written.problem != NameProblem::None;
}

/// The written form of an active virtual disk's full name: its family's, with "\ACTIVE" after it.
WrittenName active_vdisk_name(const CaptureNames& names, std::string_view full_name) {
  if (!ends_with(full_name, kActiveSuffix)) return names.object_name(names.vdisks, full_name);
  WrittenName written =
      names.object_name(names.vdisks, full_name.substr(0, full_name.size() - kActiveSuffix.size()));
  written.text += kActiveSuffix;
  return written;
}

/// What the lines of an active virtual disk need: its written name (with "\ACTIVE"), the subject that
/// names it in notes, and the note when it is left out (its own name, its folder or its disk group).
struct VdiskFate {
  std::string name;
  std::string subject;
  std::string left_out_note;
};

VdiskFate vdisk_fate(const CaptureNames& names, std::string_view full_name, const std::string* disk_group) {
  const std::string_view family = full_name.substr(0, full_name.size() - kActiveSuffix.size());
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

/// Appends COMMENT="..." when the comment is not empty.
bool append_comment(CaptureLineWriter& writer, const CapturedComment& comment) {
  return comment.text.empty() || writer.append_quoted_setting("COMMENT", comment.text);
}

/// Writes the line of an object: the step then has something to replay.
bool write_object_line(EmitterState& state) {
  if (!state.writer.write_line()) return false;
  state.written = true;
  return true;
}

/// Begins a line of two words and a quoted name, e.g. SET DR_GROUP "\Data Replication\drg1".
bool begin_named_line(CaptureLineWriter& writer, std::string_view verb, std::string_view kind,
                      std::string_view name) {
  return writer.begin_line(verb) && writer.append_keyword(kind) && writer.append_quoted(name);
}

/// A setting through a translation table: keyword=translated value.
bool append_translated_setting(CommandContext& ctx, CaptureLineWriter& writer, std::string_view keyword,
                               TranslationTable table, const std::string* value) {
  if (value == nullptr) return false;
  const std::string_view* translated = translate(ctx, table, *value);
  return translated != nullptr && writer.append_setting(keyword, *translated);
}

/// A keyword through a translation table.
bool append_translated_keyword(CommandContext& ctx, CaptureLineWriter& writer, TranslationTable table,
                               const std::string* value) {
  if (value == nullptr) return false;
  const std::string_view* translated = translate(ctx, table, *value);
  return translated != nullptr && writer.append_keyword(*translated);
}

/// Reads the properties of the virtual disk `id` of the storage system `system`. Null after the read's
/// message.
std::unique_ptr<AnswerToken> read_vdisk(CommandContext& ctx, SystemId system, const std::string& id) {
  Reply vdisk = fetch_properties(ctx, system, ObjectKind::Vdisks, id);
  if (!vdisk.ok()) return nullptr;
  return std::move(vdisk.tokens);
}

void warn(CommandContext& ctx, const char* format, const std::string& name) {
  std::fprintf(ctx.out(), format, name.c_str());
}

/// The remote disk of a DR member, read from the system that holds it. Missing remote information is only
/// a warning: `remote` stays null and the member line goes without it. 1 after a failed read.
int read_remote_disk(CommandContext& ctx, const std::string& member_name, const AnswerToken& member,
                     std::unique_ptr<AnswerToken>& remote) {
  const std::string* remote_id = optional_token(member, "remotevirtualdiskid");
  if (remote_id == nullptr) {
    warn(ctx,
         "\nWarning: destination virtual disk information for vdisk %s was not captured due to a DR error "
         "(remote vdisk id). Capture configuration will continue.\n",
         member_name);
    return 0;
  }
  const std::string* remote_system = optional_token(member, "remotescellid");
  if (remote_system == nullptr) {
    warn(ctx,
         "\nWarning: destination virtual disk information for vdisk %s was not captured due to a DR error "
         "(remote scell id). Capture configuration will continue.\n",
         member_name);
    return 0;
  }
  remote = read_vdisk(ctx, *remote_system, *remote_id);
  return remote ? 0 : 1;
}

/// The remote disk as a member line names it; the destination system's own capture judges its folders.
struct RemoteDisk {
  const std::string* name = nullptr;
  WrittenName written_name;
  const std::string* disk_group = nullptr;
  WrittenName written_group;
};

/// The remote disk's name and disk group; 1 after the message when its name is missing.
int take_remote_disk(CommandContext& ctx, const AnswerToken& remote, RemoteDisk& disk) {
  disk.name = required_token(ctx, remote, "Name");
  if (disk.name == nullptr) return 1;
  // The names of the destination system are judged alone: its lists are not read here.
  const CaptureNames destination;
  disk.written_name = active_vdisk_name(destination, *disk.name);
  disk.disk_group = optional_token(remote, "diskgroupname");
  if (disk.disk_group == nullptr) {
    warn(ctx,
         "\nWarning: destination diskgroup for remote virtual disk %s was not captured due to a DR error. "
         "Capture configuration will continue.\n",
         *disk.name);
  } else {
    disk.written_group = written_path(*disk.disk_group);
  }
  return 0;
}

/// DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY of a DR member.
bool append_remote_disk(CommandContext& ctx, CaptureLineWriter& writer, const AnswerToken& remote,
                        const RemoteDisk& disk) {
  if (!writer.append_quoted_setting("DESTINATION_VDISK_NAME", disk.written_name.text)) return false;
  if (disk.disk_group != nullptr &&
      !writer.append_quoted_setting("DESTINATION_DISK_GROUP", disk.written_group.text)) {
    return false;
  }
  const std::string* redundancy = optional_token(remote, "redundancy");
  if (redundancy == nullptr) {
    warn(
        ctx,
        "\nWarning: target redundancy for remote virtual disk %s was not captured due to a DR error. Capture "
        "configuration will continue.\n",
        *disk.name);
    return true;
  }
  const std::string level = lower_case(*redundancy);
  return (level != "vraid0" && level != "vraid1" && level != "vraid5") ||
         writer.append_setting("TARGETREDUNDANCY", level);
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

bool append_log_groups(CaptureLineWriter& writer, const CaptureNames& names, const LogGroups& logs) {
  return (logs.destination == nullptr ||
          writer.append_quoted_setting("LOG_DESTINATION_DISK_GROUP", written_path(*logs.destination).text)) &&
         (logs.source == nullptr ||
          writer.append_quoted_setting("LOG_SOURCE_DISK_GROUP",
                                       names.object_name(names.disk_groups, *logs.source).text));
}

/// What the DR group cannot go without, as the ending of its left-out note; empty when all can be written.
std::string dr_group_dependency(const CaptureNames& names, const std::string& destination,
                                const LogGroups& logs) {
  if (left_out(written_path(destination))) return note_subject("destination system", destination);
  if (logs.destination != nullptr && left_out(written_path(*logs.destination))) {
    return note_subject("log destination disk group", *logs.destination);
  }
  if (logs.source != nullptr && left_out(names.object_name(names.disk_groups, *logs.source))) {
    return note_subject("log source disk group", *logs.source);
  }
  return {};
}

/// One SET DR_GROUP line of the group's settings, begun by the caller's `append`.
template <typename Append>
bool write_group_setting(EmitterState& state, const std::string& group_name, Append append) {
  return begin_named_line(state.writer, "SET", "DR_GROUP", group_name) && append() &&
         write_object_line(state);
}

int emit_dr_group_settings(CommandContext& ctx, EmitterState& state, const AnswerToken& group,
                           const std::string& group_name, std::string_view subject) {
  CaptureLineWriter& writer = state.writer;
  const std::string* access_mode = required_token(ctx, group, "accessmode");
  if (!write_group_setting(state, group_name, [&] {
        return append_translated_setting(ctx, writer, "ACCESSMODE", kAccessModeTable, access_mode);
      })) {
    return 1;
  }
  const CapturedComment comment = captured_comment(group, "drcomments", subject);
  if (!comment.text.empty() && (!say_comment(state, comment) || !write_group_setting(state, group_name, [&] {
        return writer.append_quoted_setting("COMMENT", comment.text);
      }))) {
    return 1;
  }
  const std::string* write_mode = required_token(ctx, group, "writemode");
  if (write_mode == nullptr || !write_group_setting(state, group_name, [&] {
        return writer.append_setting("WRITEMODE", *write_mode);
      })) {
    return 1;
  }
  const std::string* suspend_state = required_token(ctx, group, "suspendstate");
  if (!write_group_setting(state, group_name, [&] {
        return append_translated_keyword(ctx, writer, kSuspendStateTable, suspend_state);
      })) {
    return 1;
  }
  const std::string* failsafe = required_token(ctx, group, "failsafe");
  if (!write_group_setting(state, group_name, [&] {
        return append_translated_keyword(ctx, writer, kFailsafeTable, failsafe);
      })) {
    return 1;
  }
  // Only a size that MAX_LOG_SIZE accepts again is kept; the server sizes the log otherwise.
  const std::string* log_size = optional_token(group, "drmlogsize");
  if (log_size != nullptr && all_digits(*log_size)) {
    const unsigned long long blocks = std::strtoull(log_size->c_str(), nullptr, 10);
    if ((blocks == 0 || (blocks >= kMinLogSize && blocks <= kMaxLogSize)) &&
        !write_group_setting(state, group_name,
                             [&] { return writer.append_setting("MAX_LOG_SIZE", *log_size); })) {
      return 1;
    }
  }
  const std::string* autosuspend = optional_token(group, "linkdownautosuspend");
  if (autosuspend != nullptr && !write_group_setting(state, group_name, [&] {
        return append_translated_setting(ctx, writer, "LINK_DOWN_AUTOSUSPEND", kLinkDownAutosuspendTable,
                                         autosuspend);
      })) {
    return 1;
  }
  return 0;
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

const std::string* required_token(CommandContext& ctx, const AnswerToken& root, std::string_view name,
                                  size_t n) {
  const std::string* value = find_token_nth(&root, name, n);
  const int length = static_cast<int>(name.size());
  if (value == nullptr) {
    std::fprintf(ctx.out(), "\nError: Required token \"%.*s\" not found", length, name.data());
    return nullptr;
  }
  if (value->empty()) {
    std::fprintf(ctx.out(), "\nError: Required token \"%.*s\" zero-length string", length, name.data());
    return nullptr;
  }
  return value;
}

const std::string* optional_token(const AnswerToken& root, std::string_view name, size_t n) {
  const std::string* value = find_token_nth(&root, name, n);
  return (value == nullptr || value->empty()) ? nullptr : value;
}

const std::string_view* translate(CommandContext& ctx, TranslationTable table, std::string_view value) {
  for (const Translation& row : table) {
    if (equal_ignoring_case(row.server_value, value)) return &row.keyword;
  }
  std::fprintf(ctx.out(), "\nError: Cannot translate token \"%.*s\".  Choices are the following:",
               static_cast<int>(value.size()), value.data());
  for (const Translation& row : table)
    std::fprintf(ctx.out(), "\n%.*s", static_cast<int>(row.server_value.size()), row.server_value.data());
  return nullptr;
}

int emit_disk_group(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  const WrittenName written = state.names.object_name(state.names.disk_groups, *name);
  if (!begin_named_line(writer, "ADD", "DISK_GROUP", written.text)) return 1;
  const std::string* total_disks = required_token(ctx, object, "totaldisks");
  if (total_disks == nullptr || !writer.append_setting("DEVICE_COUNT", *total_disks)) return 1;
  const std::string* spare_policy = required_token(ctx, object, "requestedsparepolicy");
  if (spare_policy == nullptr || !writer.append_setting("SPARE_POLICY", *spare_policy)) return 1;
  const std::string_view disk_type = disk_type_keyword(optional_token(object, "diskdrivetype"));
  if (!disk_type.empty() && !writer.append_setting("DISKGROUP_DISKTYPE", disk_type)) return 1;
  const std::string* occupancy = required_token(ctx, object, "occupancyalarmlevel");
  if (occupancy == nullptr) return 1;
  const std::string occupancy_digits = leading_digits(*occupancy);
  if (!writer.append_setting("OCCUPANCY_ALARM", occupancy_digits)) return 1;
  const CapturedComment comment = captured_comment(object, "comments", note_subject("disk group", *name));
  if (!append_comment(writer, comment)) return 1;
  state.remembered_groups.push_front({writer.line(), *name, written, comment.cut_note});

  if (state.candidate.name == kDefaultDiskGroupName) return 0;
  uint32_t device_count = 0;
  if (convert_number(ctx, device_count, total_disks->c_str(), 10) != 0) return 1;
  // The first of equally large groups stays the candidate; the default group, once met, wins for good.
  if (*name == kDefaultDiskGroupName || device_count > state.candidate.device_count) {
    state.candidate = {*name,
                       written,
                       device_count,
                       *spare_policy,
                       disk_type.empty() ? std::string("online") : std::string(disk_type),
                       occupancy_digits,
                       comment.text,
                       comment.cut_note};
  }
  return 0;
}

int emit_system(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  // Everything in the step files belongs to the system: it cannot be left out.
  const WrittenName written = written_path(*name);
  const std::string subject = note_subject("system", *name);
  if (left_out(written)) {
    std::fprintf(ctx.out(), "\nError: Cannot capture %s: %s", subject.c_str(),
                 name_problem_text("system", written).c_str());
    return 1;
  }
  const CapturedComment comment = captured_comment(object, "Comments", subject);
  if (!say_name(state, subject, "system", *name, written) || !say_comment(state, comment)) return 1;
  state.current_object_name = written.text;
  if (!begin_named_line(writer, "ADD", "SYSTEM", written.text)) return 1;
  const DefaultGroupCandidate& candidate = state.candidate;
  // Without any disk group there is nothing to size the initial group by: the server chooses, as it does for
  // an ADD SYSTEM typed without these settings.
  if (!candidate.name.empty()) {
    if (!writer.append_setting("DEVICE_COUNT", std::to_string(candidate.device_count)) ||
        !writer.append_setting("SPARE_POLICY", candidate.spare_policy)) {
      return 1;
    }
    if ((candidate.disk_type == "nearonline" || candidate.disk_type == "online") &&
        !writer.append_setting("DISKGROUP_DISKTYPE", candidate.disk_type)) {
      return 1;
    }
  }
  const std::string* console_lun_id = optional_token(object, "Console_LUN_ID");
  if (console_lun_id != nullptr && !writer.append_setting("CONSOLE_LUN_ID", *console_lun_id)) return 1;
  if (!append_comment(writer, comment) || !write_object_line(state)) return 1;
  return writer.begin_line("SELECT") && writer.append_keyword("SYSTEM") &&
                 writer.append_quoted(state.current_object_name) && write_object_line(state)
             ? 0
             : 1;
}

int emit_default_group_lines(CommandContext& ctx, EmitterState& state) {
  CaptureLineWriter& writer = state.writer;
  const DefaultGroupCandidate& candidate = state.candidate;
  for (const RememberedGroupLine& remembered : state.remembered_groups) {
    if (remembered.name == candidate.name) continue;
    if (!say_name(state, note_subject("disk group", remembered.name), "disk group", remembered.name,
                  remembered.written)) {
      return 1;
    }
    if (left_out(remembered.written)) continue;
    if (!say_if_any(state, remembered.comment_note) || !writer.write_line(remembered.line)) return 1;
    state.written = true;
  }
  state.remembered_groups.clear();
  // A system without disk groups has no candidate, and nothing to rename or set.
  if (candidate.name.empty()) return 0;
  const std::string subject = note_subject("disk group", candidate.name);
  // The replayed ADD SYSTEM creates this group whatever its name: a name that cannot be written would
  // leave the rebuilt system without it.
  if (left_out(candidate.written)) {
    std::fprintf(ctx.out(), "\nError: Cannot capture %s: %s", subject.c_str(),
                 name_problem_text("disk group", candidate.written).c_str());
    return 1;
  }
  const std::string& name = candidate.written.text;
  if (name != kDefaultDiskGroupName) {
    // The replayed ADD SYSTEM created the default group: it takes the candidate's name.
    const std::string last_component = name.substr(name.rfind('\\') + 1);
    if (!say_name(state, subject, "disk group", candidate.name, candidate.written) ||
        !begin_named_line(writer, "SET", "DISK_GROUP", kDefaultDiskGroupName) ||
        !writer.append_quoted_setting("NAME", last_component) || !write_object_line(state)) {
      return 1;
    }
  }
  if (!begin_named_line(writer, "SET", "DISK_GROUP", name) ||
      !writer.append_setting("OCCUPANCY_ALARM", candidate.occupancy) || !write_object_line(state)) {
    return 1;
  }
  // The candidate's own ADD DISK_GROUP line is not replayed, so its comment would be lost without this line.
  if (!candidate.comment.empty() &&
      (!say_if_any(state, candidate.comment_note) || !begin_named_line(writer, "SET", "DISK_GROUP", name) ||
       !writer.append_quoted_setting("COMMENT", candidate.comment) || !write_object_line(state))) {
    return 1;
  }
  return 0;
}

int emit_folder(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  // The root folders and the folders of other trees come with the system.
  if (!starts_with(*name, "\\Virtual Disks\\") && !starts_with(*name, "\\Hosts\\")) return 0;
  const WrittenName written = state.names.object_name(state.names.folders, *name);
  // Folder names end with a backslash, which ADD FOLDER does not take.
  const std::string folder = written.text.substr(0, written.text.rfind('\\'));
  if (folder == "\\Virtual Disks" || folder == "\\Hosts") return 0;
  const std::string subject = note_subject("folder", *name);
  if (!say_name(state, subject, "folder", *name, written)) return 1;
  if (left_out(written)) return 0;
  const CapturedComment comment = captured_comment(object, "Comments", subject);
  CaptureLineWriter& writer = state.writer;
  return say_comment(state, comment) && begin_named_line(writer, "ADD", "FOLDER", folder) &&
                 append_comment(writer, comment) && write_object_line(state)
             ? 0
             : 1;
}

int emit_host(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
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
      !writer.append_setting("IP", *address)) {
    return 1;
  }
  const std::string* operating_system = required_token(ctx, object, "Operating_system");
  if (operating_system == nullptr || !writer.append_setting("OPERATING_SYSTEM", *operating_system)) return 1;
  const std::string* first_port = optional_token(object, "Port");
  if (first_port != nullptr && !writer.append_setting("WORLD_WIDE_NAME", *first_port)) return 1;
  const CapturedComment comment = captured_comment(object, "Comments", subject);
  if (!append_comment(writer, comment) || !say_comment(state, comment) || !write_object_line(state)) return 1;
  // ADD HOST takes one adapter; each further one is added to the host afterwards.
  for (size_t n = 2;; ++n) {
    const std::string* port = optional_token(object, "Port", n);
    if (port == nullptr) return 0;
    if (!begin_named_line(writer, "SET", "HOST", state.current_object_name) ||
        !writer.append_setting("ADD_WORLD_WIDE_NAME", *port) || !write_object_line(state)) {
      return 1;
    }
  }
}

int emit_vdisk(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  state.current_object_name = *name;
  state.current_left_out = false;
  // Snapshots and the other members of a disk's family are not recreated.
  if (!ends_with(*name, kActiveSuffix)) return 0;
  const std::string* hex_uid = required_token(ctx, object, "objecthexuid");
  if (hex_uid == nullptr) return 1;
  const std::string* disk_group = required_token(ctx, object, "diskgroupname");
  if (disk_group == nullptr) return 1;
  const VdiskFate fate = vdisk_fate(state.names, *name, disk_group);
  state.current_object_subject = fate.subject;
  if (!fate.left_out_note.empty()) {
    // Its LUNs go with it, and so does its membership of a DR group.
    state.current_left_out = true;
    return say(state, fate.left_out_note) ? 0 : 1;
  }
  const std::string family = fate.name.substr(0, fate.name.size() - kActiveSuffix.size());
  if (family != name->substr(0, name->size() - kActiveSuffix.size()) &&
      !say(state, renamed_note(fate.subject, {family, NameProblem::None, {}}))) {
    return 1;
  }
  state.current_object_name = fate.name;
  if (!begin_named_line(writer, "ADD", "VDISK", family) ||
      !writer.append_quoted_setting("DISK_GROUP",
                                    state.names.object_name(state.names.disk_groups, *disk_group).text)) {
    return 1;
  }
  const std::string* size = required_token(ctx, object, "requestedcapacity");
  if (size == nullptr || !writer.append_setting("SIZE", *size)) return 1;
  const std::string* redundancy = required_token(ctx, object, "redundancy");
  if (redundancy == nullptr || !writer.append_setting("REDUNDANCY", *redundancy)) return 1;
  if (!append_translated_setting(ctx, writer, "WRITECACHE", kWriteCacheTable,
                                 required_token(ctx, object, "writecache")) ||
      !append_translated_setting(ctx, writer, "MIRRORCACHE", kMirrorCacheTable,
                                 required_token(ctx, object, "mirrorcache")) ||
      !append_translated_keyword(ctx, writer, kReadCacheTable, required_token(ctx, object, "readcache")) ||
      !append_translated_keyword(ctx, writer, kWriteProtectTable,
                                 required_token(ctx, object, "writeprotect"))) {
    return 1;
  }
  const std::string* os_unit_id = optional_token(object, "osunitid");
  if (os_unit_id != nullptr && !writer.append_setting("OS_UNIT_ID", *os_unit_id)) return 1;
  const std::string* preferred_path = required_token(ctx, object, "preferredpath");
  if (preferred_path == nullptr) return 1;
  if (equal_ignoring_case(*preferred_path, "no_preference") ||
      equal_ignoring_case(*preferred_path, "unknown")) {
    if (!writer.append_keyword("NOPREFERRED_PATH")) return 1;
  } else if (!append_translated_setting(ctx, writer, "PREFERRED_PATH", kPreferredPathTable, preferred_path)) {
    return 1;
  }
  const CapturedComment comment = captured_comment(object, "comments", fate.subject);
  if (!writer.append_keyword("WAIT_FOR_COMPLETION") || !append_comment(writer, comment) ||
      !say_comment(state, comment) || !write_object_line(state)) {
    return 1;
  }
  const std::string* wwlun_id = optional_token(object, "wwlunid");
  if (wwlun_id == nullptr || state.wwn_mode == 0) return 0;
  // The server gives a new disk its own id as world wide LUN name; SAVE_DIFFERENT keeps only chosen ones.
  if (state.wwn_mode == 1 && *wwlun_id == *hex_uid) return 0;
  return begin_named_line(writer, "SET", "VDISK", family) &&
                 writer.append_setting("WORLD_WIDE_LUN_NAME", *wwlun_id) && write_object_line(state)
             ? 0
             : 1;
}

int emit_luns(CommandContext& ctx, EmitterState& state, const AnswerToken& object, LunNameSource source) {
  std::string name = state.current_object_name;
  bool disk_left_out = state.current_left_out;
  std::string subject = state.current_object_subject;
  if (source == LunNameSource::OwnName) {
    const std::string* own = required_token(ctx, object, "Name");
    if (own == nullptr) return 1;
    if (!ends_with(*own, kActiveSuffix)) return 0;
    VdiskFate fate = vdisk_fate(state.names, *own, optional_token(object, "diskgroupname"));
    name = std::move(fate.name);
    disk_left_out = !fate.left_out_note.empty();
    subject = std::move(fate.subject);
  }
  if (!ends_with(name, kActiveSuffix)) return 0;
  CaptureLineWriter& writer = state.writer;
  for (size_t n = 1;; ++n) {
    const std::string* lun = optional_token(object, "lunnumber", n);
    if (lun == nullptr) return 0;
    const std::string* host = required_token(ctx, object, "hostname", n);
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
        !writer.append_quoted_setting("HOST", written_host.text) || !write_object_line(state)) {
      return 1;
    }
  }
}

int emit_container(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  const std::string* disk_group = required_token(ctx, object, "diskgroupname");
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
  const std::string* capacity = required_token(ctx, object, "allocatedcapacity");
  if (capacity == nullptr || !writer.append_setting("SIZE", capacity->substr(0, capacity->find(' '))))
    return 1;
  const std::string* redundancy = required_token(ctx, object, "redundancy");
  if (redundancy == nullptr || !writer.append_setting("REDUNDANCY", *redundancy) ||
      !write_object_line(state)) {
    return 1;
  }
  const CapturedComment comment = captured_comment(object, "comments", subject);
  if (comment.text.empty()) return 0;
  return say_comment(state, comment) && begin_named_line(writer, "SET", "VDISK", state.current_object_name) &&
                 writer.append_quoted_setting("COMMENT", comment.text) && write_object_line(state)
             ? 0
             : 1;
}

int emit_controller(CommandContext& ctx, EmitterState& state, const AnswerToken& object, size_t position) {
  if (position >= state.controller_names.size()) {
    fatal_exit(ctx.state(), "\nError: Number of expected controllers exceeded");
  }
  // Each controller's answer names both controllers in list order; this one is the (position+1)-th.
  const std::string* name = required_token(ctx, object, "Name", position + 1);
  if (name == nullptr) return 1;
  state.controller_names[position] = *name;
  const size_t last_backslash = name->rfind('\\');
  const std::string_view own_part = last_backslash == std::string::npos
                                        ? std::string_view(*name)
                                        : std::string_view(*name).substr(last_backslash);
  if (own_part != "\\Controller A" && own_part != "\\Controller B") state.controller_renamed = true;
  if (position != 1 || !state.controller_renamed) return 0;

  CaptureLineWriter& writer = state.writer;
  const bool noted =
      writer.write_comment("") &&
      writer.write_comment(
          "One or more individual controllers have been renamed. A restore of the captured configuration "
          "will "
          "be unable to correctly rename them due to hardware configuration issues, so the user will have to "
          "rename them manually once the configuration has been restored.  Note that renaming controllers is "
          "merely an aesthetic issue and will not effect the functioning of your storage system.") &&
      writer.write_comment("") && writer.write_comment("Original controller names were:") &&
      writer.write_comment("") && writer.write_comment(state.controller_names[0]) &&
      writer.write_comment(state.controller_names[1]) && writer.write_comment("");
  if (!noted) return 1;
  state.written = true;
  return 0;
}

int emit_dr_group(CommandContext& ctx, EmitterState& state, SystemId system, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* group_name = required_token(ctx, object, "Name");
  if (group_name == nullptr) return 1;
  const WrittenName written_group = state.names.object_name(state.names.dr_groups, *group_name);
  const std::string subject = note_subject("DR group", *group_name);
  if (left_out(written_group)) return say(state, left_out_note(subject, "DR group", written_group)) ? 0 : 1;
  bool group_added = false;
  size_t n = 1;
  for (;; ++n) {
    const std::string* member_name = optional_token(object, "objectname", n);
    if (member_name == nullptr) break;
    const std::string* member_id = required_token(ctx, object, "objectid", n);
    if (member_id == nullptr) return 1;
    const std::unique_ptr<AnswerToken> member = read_vdisk(ctx, system, *member_id);
    std::unique_ptr<AnswerToken> remote;
    if (!member || read_remote_disk(ctx, *member_name, *member, remote) != 0) return 1;
    RemoteDisk remote_disk;
    if (remote && take_remote_disk(ctx, *remote, remote_disk) != 0) return 1;

    // A member goes with its virtual disk, and with a destination disk or group that cannot be written.
    const std::string member_subject =
        "member " + note_subject("virtual disk", *member_name) + " of " + subject;
    const WrittenName written_member = active_vdisk_name(state.names, *member_name);
    std::string member_left_out;
    if (!vdisk_fate(state.names, *member_name, optional_token(*member, "diskgroupname"))
             .left_out_note.empty()) {
      member_left_out = left_out_with_note(member_subject, "virtual disk");
    } else if (remote && left_out(remote_disk.written_name)) {
      member_left_out =
          left_out_with_note(member_subject, note_subject("destination virtual disk", *remote_disk.name));
    } else if (remote && remote_disk.disk_group != nullptr && left_out(remote_disk.written_group)) {
      member_left_out =
          left_out_with_note(member_subject, note_subject("destination disk group", *remote_disk.disk_group));
    }
    if (!member_left_out.empty()) {
      if (!say(state, member_left_out)) return 1;
      continue;
    }

    // The group is created with its first member that can be written; the others join it one by one.
    const bool first = !group_added;
    if (first) {
      const std::string* destination = required_token(ctx, object, "scellname");
      if (destination == nullptr) return 1;
      const LogGroups logs = log_groups(object);
      const std::string dependency = dr_group_dependency(state.names, *destination, logs);
      if (!dependency.empty()) return say(state, left_out_with_note(subject, dependency)) ? 0 : 1;
      if (!say_name(state, subject, "DR group", *group_name, written_group) ||
          !begin_named_line(writer, "ADD", "DR_GROUP", written_group.text) ||
          !writer.append_quoted_setting("DESTINATION_SYSTEM", written_path(*destination).text) ||
          !append_log_groups(writer, state.names, logs)) {
        return 1;
      }
    } else if (!begin_named_line(writer, "SET", "DR_GROUP", written_group.text)) {
      return 1;
    }
    if (remote && remote_disk.written_name.text != *remote_disk.name &&
        !say(state, renamed_note(note_subject("destination virtual disk", *remote_disk.name),
                                 remote_disk.written_name))) {
      return 1;
    }
    if (!writer.append_quoted_setting(first ? "VDISK" : "ADD_VDISK", written_member.text) ||
        (remote && !append_remote_disk(ctx, writer, *remote, remote_disk)) || !write_object_line(state)) {
      return 1;
    }
    group_added = true;
  }
  // A group whose every member is left out cannot be created: its settings would name no group.
  if (n > 1 && !group_added) return say(state, subject + " left out with its members") ? 0 : 1;
  return emit_dr_group_settings(ctx, state, object, written_group.text, subject);
}

}  // namespace tolvix
