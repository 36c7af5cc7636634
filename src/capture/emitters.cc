#include "capture/emitters.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

/// The cleaned value of an optional comment property; empty when there is none or nothing is left.
std::string optional_comment(const AnswerToken& object, std::string_view name) {
  const std::string* comment = optional_token(object, name);
  return comment == nullptr ? std::string() : clean_comment(*comment);
}

/// Appends COMMENT="..." when the comment is not empty.
bool append_comment(CaptureLineWriter& writer, const std::string& comment) {
  return comment.empty() || writer.append_quoted_setting("COMMENT", comment);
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

/// DESTINATION_VDISK_NAME, DESTINATION_DISK_GROUP and TARGETREDUNDANCY of a DR member, from the properties
/// of its remote disk. Missing remote information is only a warning: the member line goes without it.
int append_remote_disk(CommandContext& ctx, CaptureLineWriter& writer, const std::string& member_name,
                       const AnswerToken& member) {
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
  const std::unique_ptr<AnswerToken> remote = read_vdisk(ctx, *remote_system, *remote_id);
  if (!remote) return 1;
  const std::string* remote_name = required_token(ctx, *remote, "Name");
  if (remote_name == nullptr || !writer.append_quoted_setting("DESTINATION_VDISK_NAME", *remote_name))
    return 1;
  const std::string* remote_group = optional_token(*remote, "diskgroupname");
  if (remote_group == nullptr) {
    warn(ctx,
         "\nWarning: destination diskgroup for remote virtual disk %s was not captured due to a DR error. "
         "Capture configuration will continue.\n",
         *remote_name);
  } else if (!writer.append_quoted_setting("DESTINATION_DISK_GROUP", *remote_group)) {
    return 1;
  }
  const std::string* redundancy = optional_token(*remote, "redundancy");
  if (redundancy == nullptr) {
    warn(
        ctx,
        "\nWarning: target redundancy for remote virtual disk %s was not captured due to a DR error. Capture "
        "configuration will continue.\n",
        *remote_name);
    return 0;
  }
  const std::string level = lower_case(*redundancy);
  if (level == "vraid0" || level == "vraid1" || level == "vraid5") {
    if (!writer.append_setting("TARGETREDUNDANCY", level)) return 1;
  }
  return 0;
}

/// The log disk group settings of the first member line, for links that carry log groups of their own.
bool append_log_groups(CaptureLineWriter& writer, const AnswerToken& group) {
  const std::string* link_version = find_token_nth(&group, "linkversion", 1);
  if (link_version == nullptr || std::strtoul(link_version->c_str(), nullptr, 10) < kLogGroupLinkVersion) {
    return true;
  }
  const std::string* remote_log = optional_token(group, "remotelogdiskdiskgroupname");
  if (remote_log == nullptr) return true;
  // The default group and an unknown one need no setting: the server takes the default group itself.
  auto names_a_group = [](const std::string* name) {
    return name != nullptr && *name != "unknown" && *name != kDefaultDiskGroupName;
  };
  if (names_a_group(remote_log) && !writer.append_quoted_setting("LOG_DESTINATION_DISK_GROUP", *remote_log)) {
    return false;
  }
  const std::string* source_log = optional_token(group, "logdiskdiskgroupname");
  return !names_a_group(source_log) || writer.append_quoted_setting("LOG_SOURCE_DISK_GROUP", *source_log);
}

/// One SET DR_GROUP line of the group's settings, begun by the caller's `append`.
template <typename Append>
bool write_group_setting(EmitterState& state, const std::string& group_name, Append append) {
  return begin_named_line(state.writer, "SET", "DR_GROUP", group_name) && append() &&
         write_object_line(state);
}

int emit_dr_group_settings(CommandContext& ctx, EmitterState& state, const AnswerToken& group,
                           const std::string& group_name) {
  CaptureLineWriter& writer = state.writer;
  const std::string* access_mode = required_token(ctx, group, "accessmode");
  if (!write_group_setting(state, group_name, [&] {
        return append_translated_setting(ctx, writer, "ACCESSMODE", kAccessModeTable, access_mode);
      })) {
    return 1;
  }
  const std::string comment = optional_comment(group, "drcomments");
  if (!comment.empty() && !write_group_setting(state, group_name, [&] {
        return writer.append_quoted_setting("COMMENT", comment);
      })) {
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
  if (name == nullptr || !begin_named_line(writer, "ADD", "DISK_GROUP", *name)) return 1;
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
  const std::string comment = optional_comment(object, "comments");
  if (!append_comment(writer, comment)) return 1;
  state.remembered_groups.push_front({writer.line(), *name});

  if (state.candidate.name == kDefaultDiskGroupName) return 0;
  uint32_t device_count = 0;
  if (convert_number(ctx, device_count, total_disks->c_str(), 10) != 0) return 1;
  // The first of equally large groups stays the candidate; the default group, once met, wins for good.
  if (*name == kDefaultDiskGroupName || device_count > state.candidate.device_count) {
    state.candidate = {*name,
                       device_count,
                       *spare_policy,
                       disk_type.empty() ? std::string("online") : std::string(disk_type),
                       occupancy_digits,
                       comment};
  }
  return 0;
}

int emit_system(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  state.current_object_name = *name;
  if (!begin_named_line(writer, "ADD", "SYSTEM", *name)) return 1;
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
  if (!append_comment(writer, optional_comment(object, "Comments")) || !write_object_line(state)) return 1;
  return writer.begin_line("SELECT") && writer.append_keyword("SYSTEM") &&
                 writer.append_quoted(state.current_object_name) && write_object_line(state)
             ? 0
             : 1;
}

int emit_default_group_lines(CommandContext&, EmitterState& state) {
  CaptureLineWriter& writer = state.writer;
  const DefaultGroupCandidate& candidate = state.candidate;
  for (const RememberedGroupLine& remembered : state.remembered_groups) {
    if (remembered.name == candidate.name) continue;
    if (!writer.write_line(remembered.line)) return 1;
    state.written = true;
  }
  state.remembered_groups.clear();
  // A system without disk groups has no candidate, and nothing to rename or set.
  if (candidate.name.empty()) return 0;
  if (candidate.name != kDefaultDiskGroupName) {
    // The replayed ADD SYSTEM created the default group: it takes the candidate's name.
    const std::string last_component = candidate.name.substr(candidate.name.rfind('\\') + 1);
    if (!begin_named_line(writer, "SET", "DISK_GROUP", kDefaultDiskGroupName) ||
        !writer.append_quoted_setting("NAME", last_component) || !write_object_line(state)) {
      return 1;
    }
  }
  if (!begin_named_line(writer, "SET", "DISK_GROUP", candidate.name) ||
      !writer.append_setting("OCCUPANCY_ALARM", candidate.occupancy) || !write_object_line(state)) {
    return 1;
  }
  // The candidate's own ADD DISK_GROUP line is not replayed, so its comment would be lost without this line.
  if (!candidate.comment.empty() &&
      (!begin_named_line(writer, "SET", "DISK_GROUP", candidate.name) ||
       !writer.append_quoted_setting("COMMENT", candidate.comment) || !write_object_line(state))) {
    return 1;
  }
  return 0;
}

int emit_folder(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  // Folder names end with a backslash, which ADD FOLDER does not take.
  const std::string folder = name->substr(0, name->rfind('\\'));
  // The root folders and the folders of other trees come with the system.
  if (!starts_with(folder, "\\Virtual Disks\\") && !starts_with(folder, "\\Hosts\\")) return 0;
  CaptureLineWriter& writer = state.writer;
  return begin_named_line(writer, "ADD", "FOLDER", folder) &&
                 append_comment(writer, optional_comment(object, "Comments")) && write_object_line(state)
             ? 0
             : 1;
}

int emit_host(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  state.current_object_name = *name;
  if (!begin_named_line(writer, "ADD", "HOST", *name)) return 1;
  const std::string* address = optional_token(object, "IPAddress");
  if (address != nullptr && !equal_ignoring_case(*address, "Dynamic IP Assignment") &&
      !writer.append_setting("IP", *address)) {
    return 1;
  }
  const std::string* operating_system = required_token(ctx, object, "Operating_system");
  if (operating_system == nullptr || !writer.append_setting("OPERATING_SYSTEM", *operating_system)) return 1;
  const std::string* first_port = optional_token(object, "Port");
  if (first_port != nullptr && !writer.append_setting("WORLD_WIDE_NAME", *first_port)) return 1;
  if (!append_comment(writer, optional_comment(object, "Comments")) || !write_object_line(state)) return 1;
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
  // Snapshots and the other members of a disk's family are not recreated.
  if (!ends_with(*name, kActiveSuffix)) return 0;
  const std::string family = name->substr(0, name->size() - kActiveSuffix.size());
  const std::string* hex_uid = required_token(ctx, object, "objecthexuid");
  if (hex_uid == nullptr || !begin_named_line(writer, "ADD", "VDISK", family)) return 1;
  const std::string* disk_group = required_token(ctx, object, "diskgroupname");
  if (disk_group == nullptr || !writer.append_quoted_setting("DISK_GROUP", *disk_group)) return 1;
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
  if (!writer.append_keyword("WAIT_FOR_COMPLETION") ||
      !append_comment(writer, optional_comment(object, "comments")) || !write_object_line(state)) {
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
  const std::string* name = &state.current_object_name;
  if (source == LunNameSource::OwnName) {
    name = required_token(ctx, object, "Name");
    if (name == nullptr) return 1;
  }
  if (!ends_with(*name, kActiveSuffix)) return 0;
  CaptureLineWriter& writer = state.writer;
  for (size_t n = 1;; ++n) {
    const std::string* lun = optional_token(object, "lunnumber", n);
    if (lun == nullptr) return 0;
    if (!writer.begin_line("ADD") || !writer.append_keyword("LUN") || !writer.append_keyword(*lun) ||
        !writer.append_quoted_setting("VDISK", *name)) {
      return 1;
    }
    const std::string* host = required_token(ctx, object, "hostname", n);
    if (host == nullptr || !writer.append_quoted_setting("HOST", *host) || !write_object_line(state))
      return 1;
  }
}

int emit_container(CommandContext& ctx, EmitterState& state, const AnswerToken& object) {
  CaptureLineWriter& writer = state.writer;
  const std::string* name = required_token(ctx, object, "Name");
  if (name == nullptr) return 1;
  state.current_object_name = *name;
  if (!begin_named_line(writer, "ADD", "CONTAINER", *name)) return 1;
  const std::string* disk_group = required_token(ctx, object, "diskgroupname");
  if (disk_group == nullptr || !writer.append_quoted_setting("DISK_GROUP", *disk_group)) return 1;
  // The server may give the capacity with its unit ("10 GB"); SIZE takes the number.
  const std::string* capacity = required_token(ctx, object, "allocatedcapacity");
  if (capacity == nullptr || !writer.append_setting("SIZE", capacity->substr(0, capacity->find(' '))))
    return 1;
  const std::string* redundancy = required_token(ctx, object, "redundancy");
  if (redundancy == nullptr || !writer.append_setting("REDUNDANCY", *redundancy) ||
      !write_object_line(state)) {
    return 1;
  }
  const std::string comment = optional_comment(object, "comments");
  if (comment.empty()) return 0;
  return begin_named_line(writer, "SET", "VDISK", state.current_object_name) &&
                 writer.append_quoted_setting("COMMENT", comment) && write_object_line(state)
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
  for (size_t n = 1;; ++n) {
    const std::string* member_name = optional_token(object, "objectname", n);
    if (member_name == nullptr) break;
    // The group is created with its first member; the others join it one by one.
    const bool first = n == 1;
    if (!begin_named_line(writer, first ? "ADD" : "SET", "DR_GROUP", *group_name)) return 1;
    if (first) {
      const std::string* destination = required_token(ctx, object, "scellname");
      if (destination == nullptr || !writer.append_quoted_setting("DESTINATION_SYSTEM", *destination) ||
          !append_log_groups(writer, object)) {
        return 1;
      }
    }
    if (!writer.append_quoted_setting(first ? "VDISK" : "ADD_VDISK", *member_name)) return 1;
    const std::string* member_id = required_token(ctx, object, "objectid", n);
    if (member_id == nullptr) return 1;
    const std::unique_ptr<AnswerToken> member = read_vdisk(ctx, system, *member_id);
    if (!member || append_remote_disk(ctx, writer, *member_name, *member) != 0 || !write_object_line(state)) {
      return 1;
    }
  }
  return emit_dr_group_settings(ctx, state, object, *group_name);
}

}  // namespace tolvix
