/*
 * Defines the command language as linked constant tables. A node pairs a keyword or value slot
 * with a callback and the table that may follow. A command is a path down from kRoot: ADD LUN 5
 * HOST=h VDISK=v passes kAdd and kAddLunNumber, then enters kAddLunOptions, to which each option's
 * value slot leads back. The callbacks on the path work on one shared command context, noting
 * which name lists may go stale, storing the arguments and naming the operation with choose.
 * Defaults are set at the command word, ahead of the options that may change them. Parsing and
 * CAPTURE are given the same root.
 */
#include "shell/command_grammar.h"

#include "capture/driver.h"
#include "capture/validation.h"
#include "commands/debug_commands.h"
#include "commands/disk_groups.h"
#include "commands/dr_groups.h"
#include "commands/folders.h"
#include "commands/hosts_and_luns.h"
#include "commands/maintenance.h"
#include "commands/object_commands.h"
#include "commands/storage_systems.h"
#include "commands/virtual_disks.h"
#include "language/recorders.h"
#include "language/syntax_help.h"
#include "session/name_checks.h"
#include "shell/builtin_commands.h"
#include "shell/option_recorders.h"
#include "shell/regression.h"

namespace tolvix {

// The command language as data. Each table is one array, read top to bottom in the order the syntax
// help lists it and abbreviations are resolved; the last node of a table carries NODE_LAST. A node names
// its child table (what may follow) or none (the command ends there); option tables name themselves so
// that their options repeat in any order. Tables come before the tables that lead to them, so a command
// reads from its last keywords up to its command word; option tables are declared ahead because their
// choices lead back to them.

namespace {

using namespace recorders;

using A = CommandArea;
using K = ObjectKind;

// The plain form, which does not insist on a name after the '='. It suits keywords followed by a
// fixed set of choices, as in REDUNDANCY=VRAID1, and a few free values such as IP= and
// MAX_LOG_SIZE=. What follows the '=' is described by the child table, so the keyword's own node
// usually needs no callback.
constexpr uint16_t kEquals = NODE_EQUALS;
/// A keyword that names something: its '=' must be followed by a name.
constexpr uint16_t kEqualsName = NODE_EQUALS | NODE_NEEDS_VALUE;
// Here the number belongs to the keyword's own node: its callback deals with the number, and its
// child is already what may follow the number. SIZE= of ADD VDISK therefore leads straight back to
// the options, with no value table in between as kEquals and kEqualsName have.
constexpr uint16_t kEqualsDecimal = NODE_EQUALS | NODE_DECIMAL;
// Works as kEqualsDecimal does, with a quoted text in place of the number. The COMMENT= options
// are its users.
constexpr uint16_t kEqualsQuoted = NODE_EQUALS | NODE_QUOTED;
// In a value slot the text field holds the help for the argument, not a keyword to match, and an
// optional fifth field says whose names the slot takes. A slot shares its table with keywords only
// as the last row, so that words such as FULL or ALL are tried before the slot can take them as a
// value.
constexpr uint16_t kValue = NODE_VALUE;
// For arguments that are files and not objects: the CAPTURE, FILE and REGRESSION commands. Such
// slots give no object kind.
constexpr uint16_t kFileName = NODE_VALUE | NODE_FILE_NAME;
constexpr uint16_t kPassword = NODE_VALUE | NODE_PASSWORD;
// Besides whole commands such as SHOW, this marks second spellings: CELL for SYSTEM, GROUP for
// DISK_GROUP, STORAGE for VDISK. Each pair has the same callbacks and the same child table, so a
// change to one row of a pair must be made to the other, or the two spellings start to behave
// differently.
constexpr uint16_t kHidden = NODE_HIDDEN;
// Being hidden only keeps a word out of the help; NODE_EXACT also demands the whole word. Without
// it a short form of DELETE such as DE would meet DEBUG first, since DEBUG stands above DELETE in
// the root table.
constexpr uint16_t kDebugOnly = NODE_HIDDEN | NODE_EXACT;
// The tables carry no length, so this flag is the only sign of where one ends. A row added at the
// bottom has to take the flag over from the row above it: a row after the flag is never reached,
// and a table without the flag would be read past its end.
constexpr uint16_t kLast = NODE_LAST;

// What a command may change the names or ids of: the driver drops the lists of these kinds before and
// after it runs, so that neither its own lookups nor a script's later ones use a list it may have made
// stale. The LUNs' paths name their virtual disks and hosts, the disks' paths their disk groups; a
// folder's path begins the path of everything in it.
constexpr CommandOperation changes_vdisks = changes<K::Vdisks, K::Luns>;
// For deleting or renaming a host, whose name is part of its LUNs' paths. ADD HOST drops the host
// list alone, since a host that has just been made has no LUNs yet.
constexpr CommandOperation changes_hosts_and_luns = changes<K::Hosts, K::Luns>;
// For adding, deleting or renaming a group. Moving disks in or out with SET DISK_GROUP ADD= or
// DELETE= uses changes<K::Disks> instead: the disks' paths change while the group keeps its name.
constexpr CommandOperation changes_disk_groups = changes<K::DiskGroups, K::Disks>;
// For a DR group that is deleted, renamed, failed over or loses a member. Creating a group or
// adding a member goes through changes_dr_copies instead, because the copy appears on another
// system.
constexpr CommandOperation changes_dr_groups = changes<K::DrGroups, K::Vdisks>;
// A new DR group or member makes its copy on the destination system; the source's disks keep their names
// and ids.
constexpr CommandOperation changes_dr_copies =
    then<changes<K::DrGroups>, changes_elsewhere<K::Vdisks, K::Luns>>;
// For making, deleting and renaming folders. A further kind of object that is kept in folders has
// to be listed here too, or its list would outlive a folder's rename with the old paths in it.
// Systems are not listed, as they are not kept in folders.
constexpr CommandOperation changes_paths =
    changes<K::Folders, K::Hosts, K::Vdisks, K::Luns, K::DiskGroups, K::Disks, K::DrGroups>;
// For commands after which no list can be relied on: adding or deleting a system, selecting
// another system or manager, and REFRESH. Renaming a system is milder and drops the list of
// systems alone.
constexpr CommandOperation changes_everything = changes<K::All>;

// These help texts are shared so that the same kind of argument reads alike in different commands.
// They stand in value slots only; changing one changes the help of every table that uses it.
constexpr const char* kGroupNameHelp = "Name of group";
constexpr const char* kVdiskNameHelp = "Name of Vdisk";
constexpr const char* kHostNameHelp = "Name of host";
constexpr const char* kSystemNameHelp = "Name of storage system";
constexpr const char* kDrGroupNameHelp = "Name of DR_GROUP set";
constexpr const char* kSetObjectHelp = "Name of object to set";
constexpr const char* kShowObjectHelp = "Name of object to show";
constexpr const char* kNewNameHelp = "New name of object";
constexpr const char* kContainerNameHelp = "Name of empty container";
// Eight groups of four make 32 hexadecimal digits, the first of them a 6. The node name below has
// four groups, 16 digits, so a value meant for one slot does not have the form of the other.
constexpr const char* kLunWwnHelp = "World Wide Name in the form 6nnn-nnnn-nnnn-nnnn-nnnn-nnnn-nnnn-nnnn";
constexpr const char* kNodeWwnHelp = "Node world wide name in the form nnnn-nnnn-nnnn-nnnn";
constexpr const char* kIpHelp = "IP address in the form of nnn.nnn.nnn.nnn";
constexpr const char* kHostMaskHelp = "Host funtionality mask";
// The unit is the block and not the megabyte: 1 GiB is 1073741824 / 512 = 2097152 blocks.
constexpr const char* kMaxLogSizeHelp = "Maximum DR log size in number of blocks of 512 bytes";
constexpr const char* kCaptureFileHelp = "Filename of capture output";

/// A callback that does more than record a value (asks, prints, changes the client library) does nothing
/// while scripts are only checked (tolvix --check).
template <CommandOperation Callback>
int unless_checking(CommandContext& ctx) {
  // The test comes before the call, so while checking nothing of Callback happens and the node
  // yields 0. Wrap only the part that acts: in then<record_vexa_flags,
  // unless_checking<apply_vexa_flags>> the value is still recorded during a check, and only its
  // use is left out.
  return ctx.state().program.checking_only ? 0 : Callback(ctx);
}

// ---- Shared tables ------------------------------------------------------------------------------------

/// After a list selector, and after a FIND value: the answer as indented XML.
constexpr GrammarNode kXmlChoice[] = {
    {kLast, set_flag<CMD_XML>, nullptr, "XML"},
};

/// SHOW <kind> and LS MANAGER / MONITOR / POWER: everything, names only, or one object of the kind (one
/// table per kind, so that its name slot knows whose names it takes).
template <ObjectKind Kind = kNamesNoObject>
constexpr GrammarNode kShowSelector[] = {
    {0, set_flag<CMD_FULL>, nullptr, "FULL"},
    {0, clear_flag<CMD_FULL>, nullptr, "NOFULL"},
    {kValue | kLast, store<&A::object_name>, nullptr, kShowObjectHelp, Kind},
};

/// LS <kind>: as the show selector, each optionally followed by XML.
template <ObjectKind Kind = kNamesNoObject>
constexpr GrammarNode kListSelector[] = {
    {0, set_flag<CMD_FULL>, kXmlChoice, "FULL"},
    {0, clear_flag<CMD_FULL>, kXmlChoice, "NOFULL"},
    {kValue | kLast, store<&A::object_name>, kXmlChoice, kShowObjectHelp, Kind},
};

// Same rows as kShowSelector<ObjectKind::DrGroups>, spelled out because the template fixes the
// help text to kShowObjectHelp and DR groups have a help text of their own. A change to the
// template's rows has to be repeated here.
constexpr GrammarNode kDrGroupShowSelector[] = {
    {0, set_flag<CMD_FULL>, nullptr, "FULL"},
    {0, clear_flag<CMD_FULL>, nullptr, "NOFULL"},
    {kValue | kLast, store<&A::object_name>, nullptr, kDrGroupNameHelp, ObjectKind::DrGroups},
};

// The counterpart of kListSelector for DR groups, kept apart for the same help text. Each row
// leads to kXmlChoice, so XML can follow a name as well as FULL or NOFULL, as in LS DR_GROUP g
// XML.
constexpr GrammarNode kDrGroupListSelector[] = {
    {0, set_flag<CMD_FULL>, kXmlChoice, "FULL"},
    {0, clear_flag<CMD_FULL>, kXmlChoice, "NOFULL"},
    {kValue | kLast, store<&A::object_name>, kXmlChoice, kDrGroupNameHelp, ObjectKind::DrGroups},
};

/// A COMMENT that ends the command.
constexpr GrammarNode kCommentOnly[] = {
    {kEqualsQuoted | kLast, check_comment, nullptr, "COMMENT"},
};

/// The new name after NAME= of the SET commands other than SET DR_GROUP; `Renames` records what the new
/// name changes.
template <CommandOperation Renames>
constexpr GrammarNode kNewName[] = {
    {kValue | kLast, then<new_name<"Name">, Renames>, nullptr, kNewNameHelp},
};

/// SPARE_POLICY= of ADD DISK_GROUP, ADD SYSTEM and SET DISK_GROUP; `Next` follows the choice (none: the
/// command ends).
template <const GrammarNode* Next>
constexpr GrammarNode kSparePolicy[] = {
    {0, put<"SparePolicy", "Double">, Next, "DOUBLE"},
    {0, put<"SparePolicy", "None">, Next, "NONE"},
    {kLast, put<"SparePolicy", "Single">, Next, "SINGLE"},
};

/// DISKGROUP_DISKTYPE= of ADD DISK_GROUP and ADD SYSTEM: the disk type into `Property`, then `Next`.
template <Literal Property, const GrammarNode* Next>
constexpr GrammarNode kDiskType[] = {
    {0, put<Property, "Near-Online">, Next, "NEARONLINE"},
    {kLast, put<Property, "Online">, Next, "ONLINE"},
};

/// SET CABINET, CONTROLLER, DISK and FOLDER: a comment or a new name.
template <CommandOperation Renames>
constexpr GrammarNode kCommentOrName[] = {
    {kEqualsQuoted, check_comment, nullptr, "COMMENT"},
    {kEqualsName | kLast, nullptr, kNewName<Renames>, "NAME"},
};

// Renames is used only on the NAME= branch, so setting a comment drops no list. By default a
// rename drops the list of Kind itself, which is enough for cabinets, controllers and disks.
// Folders pass changes_paths instead, because a folder's new name alters the path of everything
// below it.
template <ObjectKind Kind, CommandOperation Renames = changes<Kind>>
constexpr GrammarNode kSetObjectCommentOrName[] = {
    {kValue | kLast, store<&A::object_name>, kCommentOrName<Renames>, kSetObjectHelp, Kind},
};

/// REDUNDANCY= of an object request (virtual disks, snapshots, copies), then `Next`.
template <const GrammarNode* Next>
constexpr GrammarNode kRedundancyType[] = {
    {0, put<"RedundType", "NONE">, Next, "VRAID0"},
    {0, put<"RedundType", "MIRROR">, Next, "VRAID1"},
    {kLast, put<"RedundType", "PARITY">, Next, "VRAID5"},
};

/// REDUNDANCY= or TARGETREDUNDANCY= of a bridge operation (containers, DR groups and their members), then
/// `Next`.
template <const GrammarNode* Next>
constexpr GrammarNode kTargetRedundancy[] = {
    {0, put<"targetredundancy", "vraid0">, Next, "VRAID0"},
    {0, put<"targetredundancy", "vraid1">, Next, "VRAID1"},
    {kLast, put<"targetredundancy", "vraid5">, Next, "VRAID5"},
};

/// The mask after OPERATING_SYSTEM=CUSTOM=, then `Next`.
template <const GrammarNode* Next>
constexpr GrammarNode kHostMask[] = {
    {kValue | kLast, record_custom_host_mode, Next, kHostMaskHelp},
};

/// OPERATING_SYSTEM= of ADD HOST and SET HOST, then `Next` (none: the command ends there).
template <const GrammarNode* Next>
constexpr GrammarNode kOperatingSystem[] = {
    {kEquals, nullptr, kHostMask<Next>, "CUSTOM"},
    {0, record_host_mode<HostMode::VELTOS>, Next, "VELTOS"},
    {0, record_host_mode<HostMode::IBMAIX>, Next, "IBMAIX"},
    {0, record_host_mode<HostMode::LINUX>, Next, "LINUX"},
    {0, record_host_mode<HostMode::MIRADOR>, Next, "MIRADOR"},
    {0, record_host_mode<HostMode::SOLARIS>, Next, "SOLARIS"},
    {0, record_host_mode<HostMode::KASTRA>, Next, "KASTRA"},
    {0, record_host_mode<HostMode::UNKNOWN>, Next, "UNKNOWN"},
    {0, record_host_mode<HostMode::VMWARE>, Next, "VMWARE"},
    {kLast, record_host_mode<HostMode::WINDOWS>, Next, "WINDOWS"},
};

/// MIRRORCACHE= of ADD VDISK and SET VDISK, then `Next`.
template <const GrammarNode* Next>
constexpr GrammarNode kMirrorCache[] = {
    {0, put<"mirrorcache", "mirrored">, Next, "MIRRORED"},
    {kLast, put<"mirrorcache", "notmirrored">, Next, "NOTMIRRORED"},
};

/// WRITECACHE= of ADD VDISK and SET VDISK, then `Next`.
template <const GrammarNode* Next>
constexpr GrammarNode kWriteCache[] = {
    {0, put<"writecache", "writeback">, Next, "WRITEBACK"},
    {kLast, put<"writecache", "writethrough">, Next, "WRITETHROUGH"},
};

/// PREFERRED_PATH= of ADD VDISK and SET VDISK, then `Next`.
template <const GrammarNode* Next>
constexpr GrammarNode kPreferredPath[] = {
    {0, record_preferred_path<PreferredPath::A_FAILOVER>, Next, "PATH_A_FAILOVER"},
    {0, record_preferred_path<PreferredPath::A_BOTH>, Next, "PATH_A_BOTH"},
    {0, record_preferred_path<PreferredPath::B_FAILOVER>, Next, "PATH_B_FAILOVER"},
    {kLast, record_preferred_path<PreferredPath::B_BOTH>, Next, "PATH_B_BOTH"},
};

// ---- ADD ----------------------------------------------------------------------------------------------

// ADD CONTAINER name { DISK_GROUP= | REDUNDANCY= | SIZE= }*
extern const GrammarNode kAddContainerOptions[];

// An option that names an object takes two nodes. The keyword's node records nothing and only
// leads here; this slot stores the name and leads back to the options. The kind in the last field
// tells the slot whose names it takes. DISK_GROUP= and GROUP= share the slot, so both fill the
// same argument.
constexpr GrammarNode kAddContainerDiskGroup[] = {
    {kValue | kLast, store<&A::disk_group_name>, kAddContainerOptions,
     "Name of disk group where to create the container", ObjectKind::DiskGroups},
};

// REDUNDANCY= uses the bridge form of the values here. REDUNDANCY=VRAID1 records
// targetredundancy=vraid1 for a container, but RedundType=MIRROR for a virtual disk, copy or
// snapshot, so the two templates cannot stand in for each other.
constexpr GrammarNode kAddContainerOptions[] = {
    {kEqualsName, nullptr, kAddContainerDiskGroup, "DISK_GROUP"},
    {kEqualsName | kHidden, nullptr, kAddContainerDiskGroup, "GROUP"},
    {kEquals, nullptr, kTargetRedundancy<kAddContainerOptions>, "REDUNDANCY"},
    {kEqualsDecimal | kLast, record_container_capacity, kAddContainerOptions, "SIZE"},
};

// The slot gives no object kind, unlike the name slots of SET and DELETE, because the name of an
// object still to be made is not among the existing ones. The name is recorded as objectname
// through append_property, where virtual disks, copies and snapshots record Name.
constexpr GrammarNode kAddContainerName[] = {
    {kValue | kLast, object_path<"objectname", append_property>, kAddContainerOptions, kContainerNameHelp},
};

// ADD COPY name { CONTAINER= | DISK_GROUP= | OS_UNIT_ID= | REDUNDANCY= | VDISK= | [NO]WAIT_FOR_COMPLETION
//                 | WORLD_WIDE_LUN_NAME= }*
extern const GrammarNode kAddCopyOptions[];

// The slot is limited to empty containers by kEmptyContainers. ObjectKind::Container would take
// the names of containers in general.
constexpr GrammarNode kAddCopyContainer[] = {
    {kValue | kLast, store<&A::container_name>, kAddCopyOptions, kContainerNameHelp, kEmptyContainers},
};

constexpr GrammarNode kAddCopyDiskGroup[] = {
    {kValue | kLast, store<&A::disk_group_name>, kAddCopyOptions, kGroupNameHelp, ObjectKind::DiskGroups},
};

// The source goes into source_vdisk, as it does for ADD SNAPSHOT, and not into vdisk_name, which
// ADD LUN and the DR group tables use. The slot is limited to kActiveVdisks. STORAGE= and VDISK=
// both lead here.
constexpr GrammarNode kAddCopySource[] = {
    {kValue | kLast, store<&A::source_vdisk>, kAddCopyOptions, kVdiskNameHelp, kActiveVdisks},
};

constexpr GrammarNode kAddCopyLunWwn[] = {
    {kValue | kLast, checked<push_value<"lunwwn">>, kAddCopyOptions, kLunWwnHelp},
};

// WAIT_FOR_COMPLETION and NOWAIT_FOR_COMPLETION put the same creationmode property that the COPY
// row of kAdd has already put as asynchronous. Plain ADD COPY therefore asks for an asynchronous
// copy, and the keyword is needed only to ask for the other mode.
constexpr GrammarNode kAddCopyOptions[] = {
    {kEqualsName, nullptr, kAddCopyContainer, "CONTAINER"},
    {kEqualsName, nullptr, kAddCopyDiskGroup, "DISK_GROUP"},
    {kEqualsName | kHidden, nullptr, kAddCopyDiskGroup, "GROUP"},
    {kEqualsDecimal, check_os_unit_id, kAddCopyOptions, "OS_UNIT_ID"},
    {kEquals, nullptr, kRedundancyType<kAddCopyOptions>, "REDUNDANCY"},
    {kEqualsName | kHidden, nullptr, kAddCopySource, "STORAGE"},
    {kEqualsName, nullptr, kAddCopySource, "VDISK"},
    {0, put<"creationmode", "synchronous">, kAddCopyOptions, "WAIT_FOR_COMPLETION"},
    {0, put<"creationmode", "asynchronous">, kAddCopyOptions, "NOWAIT_FOR_COMPLETION"},
    {kEquals | kLast, nullptr, kAddCopyLunWwn, "WORLD_WIDE_LUN_NAME"},
};

constexpr GrammarNode kAddCopyName[] = {
    {kValue | kLast, object_path<"Name">, kAddCopyOptions, "Name of copy"},
};

// ADD DISK_GROUP name { COMMENT= | DEVICE_COUNT= | OCCUPANCY_ALARM= | DISKGROUP_DISKTYPE= | SPARE_POLICY= }*
extern const GrammarNode kAddDiskGroupOptions[];

// The disk type is recorded under diskgrpdisktype here and under scdisktype for ADD SYSTEM, which
// is why kDiskType takes the property as a parameter. The recorded text differs from the keyword
// too: DISKGROUP_DISKTYPE=NEARONLINE gives diskgrpdisktype=Near-Online.
constexpr GrammarNode kAddDiskGroupOptions[] = {
    {kEqualsQuoted, check_comment, kAddDiskGroupOptions, "COMMENT"},
    {kEqualsDecimal, put_number<"DeviceCount">, kAddDiskGroupOptions, "DEVICE_COUNT"},
    {kEqualsDecimal, record_occupancy_alarm, kAddDiskGroupOptions, "OCCUPANCY_ALARM"},
    {kEquals, nullptr, kDiskType<"diskgrpdisktype", kAddDiskGroupOptions>, "DISKGROUP_DISKTYPE"},
    {kEquals | kLast, nullptr, kSparePolicy<kAddDiskGroupOptions>, "SPARE_POLICY"},
};

constexpr GrammarNode kAddDiskGroupName[] = {
    {kValue | kLast, object_path<"Name">, kAddDiskGroupOptions, kGroupNameHelp},
};

// ADD DR_GROUP name { ACCESSMODE= | COMMENT= | DESTINATION_DISK_GROUP= | DESTINATION_SYSTEM=
//                     | DESTINATION_VDISK_NAME= | LINK_DOWN_AUTOSUSPEND= | LOG_DESTINATION_DISK_GROUP=
//                     | LOG_SOURCE_DISK_GROUP= | MAX_LOG_SIZE= | TARGETREDUNDANCY= | VDISK= | WRITEMODE= }*
extern const GrammarNode kAddDrGroupOptions[];

// Same three values as kSetDrGroupAccessMode, but each leads back to the options, where the SET
// table ends the command. A value added to one table belongs in the other as well; the link-down
// and write mode tables come in the same kind of pair.
constexpr GrammarNode kAddDrGroupAccessMode[] = {
    {0, append<"accessmode", "presentonly">, kAddDrGroupOptions, "PRESENTONLY"},
    {0, append<"accessmode", "readonly">, kAddDrGroupOptions, "READONLY"},
    {kLast, append<"accessmode", "disable">, kAddDrGroupOptions, "DISABLE"},
};

// This slot gives no object kind, and neither does the one for the destination log. Both groups
// are on the destination system, so the disk group names of the selected system would be the wrong
// ones to hold the argument against.
constexpr GrammarNode kAddDrGroupDestinationDiskGroup[] = {
    {kValue | kLast, store<&A::destination_disk_group>, kAddDrGroupOptions,
     "Name of destination disk group for remote VDisk member"},
};

// Unlike the destination's disk groups, the destination itself is one of the known systems, so
// this slot can take its names from ObjectKind::Systems.
constexpr GrammarNode kAddDrGroupDestinationSystem[] = {
    {kValue | kLast, store<&A::destination_system>, kAddDrGroupOptions, "Name of destination system",
     ObjectKind::Systems},
};

// The name for the copy on the destination system. It is recorded as a property and not stored as
// an argument for looking up an object.
constexpr GrammarNode kAddDrGroupDestinationVdisk[] = {
    {kValue | kLast, checked<append_value<"remotevirtualdiskname">>, kAddDrGroupOptions, kVdiskNameHelp},
};

constexpr GrammarNode kAddDrGroupLinkDown[] = {
    {0, append<"linkdownautosuspend", "enable">, kAddDrGroupOptions, "ENABLE"},
    {kLast, append<"linkdownautosuspend", "disable">, kAddDrGroupOptions, "DISABLE"},
};

constexpr GrammarNode kAddDrGroupLogDestination[] = {
    {kValue | kLast, store<&A::log_destination_disk_group>, kAddDrGroupOptions,
     "Name of disk group for destination DR log"},
};

// The source log is kept on the selected system, so this slot can name ObjectKind::DiskGroups
// where the destination slots cannot.
constexpr GrammarNode kAddDrGroupLogSource[] = {
    {kValue | kLast, store<&A::log_source_disk_group>, kAddDrGroupOptions,
     "Name of disk group for source DR log", ObjectKind::DiskGroups},
};

// Neither this slot nor the MAX_LOG_SIZE= node carries NODE_DECIMAL, as SIZE= and OS_UNIT_ID= do.
// The value reaches record_max_log_size as an ordinary value, and what is to be checked about the
// number is up to that callback.
constexpr GrammarNode kAddDrGroupMaxLogSize[] = {
    {kValue | kLast, record_max_log_size, kAddDrGroupOptions, kMaxLogSizeHelp},
};

constexpr GrammarNode kAddDrGroupSource[] = {
    {kValue | kLast, store<&A::vdisk_name>, kAddDrGroupOptions, kVdiskNameHelp, kActiveVdisks},
};

constexpr GrammarNode kAddDrGroupWriteMode[] = {
    {0, append<"writemode", "asynchronous">, kAddDrGroupOptions, "ASYNCHRONOUS"},
    {kLast, append<"writemode", "synchronous">, kAddDrGroupOptions, "SYNCHRONOUS"},
};

// WRITEMODE=SYNCHRONOUS VDISK=v shows the loop: WRITEMODE= leads to kAddDrGroupWriteMode,
// SYNCHRONOUS appends writemode=synchronous and comes back here, and VDISK= then leads to
// kAddDrGroupSource. COMMENT= uses record_dr_comment, where the other kinds of object use
// check_comment.
constexpr GrammarNode kAddDrGroupOptions[] = {
    {kEquals, nullptr, kAddDrGroupAccessMode, "ACCESSMODE"},
    {kEqualsQuoted, record_dr_comment, kAddDrGroupOptions, "COMMENT"},
    {kEqualsName, nullptr, kAddDrGroupDestinationDiskGroup, "DESTINATION_DISK_GROUP"},
    {kEqualsName, nullptr, kAddDrGroupDestinationSystem, "DESTINATION_SYSTEM"},
    {kEqualsName, nullptr, kAddDrGroupDestinationVdisk, "DESTINATION_VDISK_NAME"},
    {kEquals, nullptr, kAddDrGroupLinkDown, "LINK_DOWN_AUTOSUSPEND"},
    {kEqualsName, nullptr, kAddDrGroupLogDestination, "LOG_DESTINATION_DISK_GROUP"},
    {kEqualsName, nullptr, kAddDrGroupLogSource, "LOG_SOURCE_DISK_GROUP"},
    {kEquals, nullptr, kAddDrGroupMaxLogSize, "MAX_LOG_SIZE"},
    {kEquals, nullptr, kTargetRedundancy<kAddDrGroupOptions>, "TARGETREDUNDANCY"},
    {kEqualsName, nullptr, kAddDrGroupSource, "VDISK"},
    {kEquals | kLast, nullptr, kAddDrGroupWriteMode, "WRITEMODE"},
};

constexpr GrammarNode kAddDrGroupName[] = {
    {kValue | kLast, object_path<"objectname">, kAddDrGroupOptions, kDrGroupNameHelp},
};

// ADD FOLDER path [COMMENT=]
constexpr GrammarNode kAddFolderName[] = {
    {kValue | kLast, object_path<"Name">, kCommentOnly, "Name of folder"},
};

// ADD HOST name { COMMENT= | IP= | OPERATING_SYSTEM= | WORLD_WIDE_NAME= }*
extern const GrammarNode kAddHostOptions[];

constexpr GrammarNode kAddHostIp[] = {
    {kValue | kLast, checked<put_value<"StorageClientIP">>, kAddHostOptions, kIpHelp},
};

// Each adapter name is pushed under the same property and the slot leads back to the options, so a
// host with two adapters is written with WORLD_WIDE_NAME= twice. SET HOST takes one adapter per
// command, as its table ends there.
constexpr GrammarNode kAddHostAdapter[] = {
    {kValue | kLast, checked<push_value<"StorageClientAdapterID">>, kAddHostOptions, kNodeWwnHelp},
};

// OPERATING_SYSTEM= can take one step more than the other options: OPERATING_SYSTEM=CUSTOM=mask
// passes kOperatingSystem and kHostMask before it comes back here. If it is left out, the mode
// that record_default_host_mode set at the HOST row stands.
constexpr GrammarNode kAddHostOptions[] = {
    {kEqualsQuoted, check_comment, kAddHostOptions, "COMMENT"},
    {kEquals, nullptr, kAddHostIp, "IP"},
    {kEquals, nullptr, kOperatingSystem<kAddHostOptions>, "OPERATING_SYSTEM"},
    {kEqualsName | kLast, nullptr, kAddHostAdapter, "WORLD_WIDE_NAME"},
};

constexpr GrammarNode kAddHostName[] = {
    {kValue | kLast, object_path<"Name">, kAddHostOptions, kHostNameHelp},
};

// ADD LUN number { HOST= | VDISK= }*
extern const GrammarNode kAddLunOptions[];

constexpr GrammarNode kAddLunHost[] = {
    {kValue | kLast, store<&A::host_name>, kAddLunOptions, kHostNameHelp, ObjectKind::Hosts},
};

// kPresentableVdisks narrows the names to virtual disks that a LUN can present. The sources of
// copies, snapshots and new DR groups use kActiveVdisks instead.
constexpr GrammarNode kAddLunVdisk[] = {
    {kValue | kLast, store<&A::vdisk_name>, kAddLunOptions, kVdiskNameHelp, kPresentableVdisks},
};

// HOST= and VDISK= fill separate arguments, host_name and vdisk_name, so their order does not
// matter. STORAGE= shares the slot of VDISK=.
constexpr GrammarNode kAddLunOptions[] = {
    {kEqualsName, nullptr, kAddLunHost, "HOST"},
    {kEqualsName | kHidden, nullptr, kAddLunVdisk, "STORAGE"},
    {kEqualsName | kLast, nullptr, kAddLunVdisk, "VDISK"},
};

// A new LUN has a number where other objects have a name, so the slot itself carries NODE_DECIMAL
// and gives no object kind: in ADD LUN 5 the 5 is recorded by record_lun_number and not stored as
// object_name.
constexpr GrammarNode kAddLunNumber[] = {
    {kValue | NODE_DECIMAL | kLast, record_lun_number, kAddLunOptions, "Logical Unit Number"},
};

// ADD SNAPSHOT name { ALLOCATION_POLICY= | OS_UNIT_ID= | REDUNDANCY= | VDISK= | WORLD_WIDE_LUN_NAME= }*
extern const GrammarNode kAddSnapshotOptions[];

// The property takes digits as text: DEMAND records spaceefficiency=0 and FULLY records
// spaceefficiency=1.
constexpr GrammarNode kAddSnapshotAllocation[] = {
    {0, put<"spaceefficiency", "0">, kAddSnapshotOptions, "DEMAND"},
    {kLast, put<"spaceefficiency", "1">, kAddSnapshotOptions, "FULLY"},
};

constexpr GrammarNode kAddSnapshotSource[] = {
    {kValue | kLast, store<&A::source_vdisk>, kAddSnapshotOptions, kVdiskNameHelp, kActiveVdisks},
};

constexpr GrammarNode kAddSnapshotLunWwn[] = {
    {kValue | kLast, checked<push_value<"lunwwn">>, kAddSnapshotOptions, kLunWwnHelp},
};

// There is no WAIT_FOR_COMPLETION pair here, and the SNAPSHOT row of kAdd puts no creationmode
// either. A snapshot also has no DISK_GROUP= or CONTAINER= option, as ADD COPY has.
constexpr GrammarNode kAddSnapshotOptions[] = {
    {kEquals, nullptr, kAddSnapshotAllocation, "ALLOCATION_POLICY"},
    {kEqualsDecimal, check_os_unit_id, kAddSnapshotOptions, "OS_UNIT_ID"},
    {kEquals, nullptr, kRedundancyType<kAddSnapshotOptions>, "REDUNDANCY"},
    {kEqualsName | kHidden, nullptr, kAddSnapshotSource, "STORAGE"},
    {kEqualsName, nullptr, kAddSnapshotSource, "VDISK"},
    {kEquals | kLast, nullptr, kAddSnapshotLunWwn, "WORLD_WIDE_LUN_NAME"},
};

constexpr GrammarNode kAddSnapshotName[] = {
    {kValue | kLast, object_path<"Name">, kAddSnapshotOptions, "Name of snapshot"},
};

// ADD SYSTEM name { COMMENT= | CONSOLE_LUN_ID= | DEVICE_COUNT= | DISKGROUP_DISKTYPE= | SPARE_POLICY= }*
extern const GrammarNode kAddSystemOptions[];

// CONSOLE_LUN_ID= goes through the same check_os_unit_id as OS_UNIT_ID= of virtual disks, copies
// and snapshots, so a change to that callback affects this option as well. DEVICE_COUNT= and
// SPARE_POLICY= record the same properties as for ADD DISK_GROUP.
constexpr GrammarNode kAddSystemOptions[] = {
    {kEqualsQuoted, check_comment, kAddSystemOptions, "COMMENT"},
    {kEqualsDecimal, check_os_unit_id, kAddSystemOptions, "CONSOLE_LUN_ID"},
    {kEqualsDecimal, put_number<"DeviceCount">, kAddSystemOptions, "DEVICE_COUNT"},
    {kEquals, nullptr, kDiskType<"scdisktype", kAddSystemOptions>, "DISKGROUP_DISKTYPE"},
    {kEquals | kLast, nullptr, kSparePolicy<kAddSystemOptions>, "SPARE_POLICY"},
};

// Uses put_name where the objects kept in folders use object_path, since a system is not inside a
// folder.
constexpr GrammarNode kAddSystemName[] = {
    {kValue | kLast, put_name<"Name">, kAddSystemOptions, kSystemNameHelp},
};

// ADD VDISK name { COMMENT= | DISK_GROUP= | [NO]MIRRORED_WRITEBACK | MIRRORCACHE= | WRITECACHE= | OS_UNIT_ID=
//                  | PREFERRED_PATH= | NOPREFERRED_PATH | [NO]READ_CACHE | REDUNDANCY= | SIZE=
//                  | [NO]WAIT_FOR_COMPLETION | WORLD_WIDE_LUN_NAME= | [NO]WRITE_PROTECT }*
extern const GrammarNode kAddVdiskOptions[];

constexpr GrammarNode kAddVdiskDiskGroup[] = {
    {kValue | kLast, store<&A::disk_group_name>, kAddVdiskOptions, kGroupNameHelp, ObjectKind::DiskGroups},
};

constexpr GrammarNode kAddVdiskLunWwn[] = {
    {kValue | kLast, checked<push_value<"lunwwn">>, kAddVdiskOptions, kLunWwnHelp},
};

// The two hidden MIRRORED_WRITEBACK forms each set two properties. MIRRORED_WRITEBACK equals
// WRITECACHE=WRITEBACK MIRRORCACHE=MIRRORED. The NO in NOMIRRORED_WRITEBACK denies only the
// mirroring: it still puts writecache=writeback, along with mirrorcache=notmirrored. To ask for
// write-through, WRITECACHE=WRITETHROUGH is needed.
constexpr GrammarNode kAddVdiskOptions[] = {
    {kEqualsQuoted, check_comment, kAddVdiskOptions, "COMMENT"},
    {kEqualsName, nullptr, kAddVdiskDiskGroup, "DISK_GROUP"},
    {kEqualsName | kHidden, nullptr, kAddVdiskDiskGroup, "GROUP"},
    {kHidden, then<put<"writecache", "writeback">, put<"mirrorcache", "mirrored">>, kAddVdiskOptions,
     "MIRRORED_WRITEBACK"},
    {kHidden, then<put<"writecache", "writeback">, put<"mirrorcache", "notmirrored">>, kAddVdiskOptions,
     "NOMIRRORED_WRITEBACK"},
    {kEquals, nullptr, kMirrorCache<kAddVdiskOptions>, "MIRRORCACHE"},
    {kEquals, nullptr, kWriteCache<kAddVdiskOptions>, "WRITECACHE"},
    {kEqualsDecimal, check_os_unit_id, kAddVdiskOptions, "OS_UNIT_ID"},
    {kEquals, nullptr, kPreferredPath<kAddVdiskOptions>, "PREFERRED_PATH"},
    {0, record_preferred_path<PreferredPath::NO_PREFERENCE>, kAddVdiskOptions, "NOPREFERRED_PATH"},
    {0, put<"ReadCache", "On">, kAddVdiskOptions, "READ_CACHE"},
    {0, put<"ReadCache", "Off">, kAddVdiskOptions, "NOREAD_CACHE"},
    {kEquals, nullptr, kRedundancyType<kAddVdiskOptions>, "REDUNDANCY"},
    {kEqualsDecimal, record_vdisk_size, kAddVdiskOptions, "SIZE"},
    {0, put<"creationmode", "synchronous">, kAddVdiskOptions, "WAIT_FOR_COMPLETION"},
    {0, put<"creationmode", "asynchronous">, kAddVdiskOptions, "NOWAIT_FOR_COMPLETION"},
    {kEquals, nullptr, kAddVdiskLunWwn, "WORLD_WIDE_LUN_NAME"},
    {0, put<"WriteProtect", "YES">, kAddVdiskOptions, "WRITE_PROTECT"},
    {kLast, put<"WriteProtect", "NO">, kAddVdiskOptions, "NOWRITE_PROTECT"},
};

constexpr GrammarNode kAddVdiskName[] = {
    {kValue | kLast, object_path<"Name">, kAddVdiskOptions, kVdiskNameHelp},
};

// Each row chains the lists that go stale, then any defaults, then the operation. Defaults stand
// here, before the name and options, so that an option can put the same property later:
// creationmode starts as synchronous for VDISK and asynchronous for COPY. Containers, copies and
// snapshots count as virtual disks and use changes_vdisks. A new LUN drops the LUN list alone,
// since it renames neither its host nor its disk.
constexpr GrammarNode kAdd[] = {
    {kHidden, then<changes_everything, choose<add_system>>, kAddSystemName, "CELL"},
    {0, then<changes_vdisks, choose<add_container>>, kAddContainerName, "CONTAINER"},
    {0, then<changes_vdisks, put<"creationmode", "asynchronous">, choose<add_copy>>, kAddCopyName, "COPY"},
    {0, then<changes_disk_groups, choose<add_disk_group>>, kAddDiskGroupName, "DISK_GROUP"},
    {0, then<changes_dr_copies, seed_add_dr_group, choose<add_dr_group>>, kAddDrGroupName, "DR_GROUP"},
    {0, then<changes_paths, choose<add_folder>>, kAddFolderName, "FOLDER"},
    {kHidden, then<changes_disk_groups, choose<add_disk_group>>, kAddDiskGroupName, "GROUP"},
    {0, then<changes<K::Hosts>, record_default_host_mode, choose<add_host>>, kAddHostName, "HOST"},
    {0, then<changes<K::Luns>, choose<add_lun>>, kAddLunNumber, "LUN"},
    {0, then<changes_vdisks, choose<add_snapshot>>, kAddSnapshotName, "SNAPSHOT"},
    {kHidden, then<changes_vdisks, put<"creationmode", "synchronous">, choose<add_vdisk>>, kAddVdiskName,
     "STORAGE"},
    {0, then<changes_everything, choose<add_system>>, kAddSystemName, "SYSTEM"},
    {kLast, then<changes_vdisks, put<"creationmode", "synchronous">, choose<add_vdisk>>, kAddVdiskName,
     "VDISK"},
};

// ---- CAPTURE ------------------------------------------------------------------------------------------

// CAPTURE CONFIGURATION [file { SAVE_ALL_WORLD_WIDE_LUN_NAME | SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME
//                               | START_AT= }*]
extern const GrammarNode kCaptureOptions[];

// The steps are keywords and not a number, because 1A, 1B and 1C could not be told apart by a
// decimal value. START_AT therefore uses plain kEquals with this table as its choices.
constexpr GrammarNode kCaptureStartAt[] = {
    {0, record_capture_start<STEP_1A>, kCaptureOptions, "1A"},
    {0, record_capture_start<STEP_1B>, kCaptureOptions, "1B"},
    {0, record_capture_start<STEP_1C>, kCaptureOptions, "1C"},
    {0, record_capture_start<STEP_2>, kCaptureOptions, "2"},
    {kLast, record_capture_start<STEP_3>, kCaptureOptions, "3"},
};

// The two SAVE_ keywords go through one recorder with different modes, so they are alternatives
// for a single setting and not two switches to be combined.
constexpr GrammarNode kCaptureOptions[] = {
    {0, record_capture_wwn_mode<WWN_SAVE_ALL>, kCaptureOptions, "SAVE_ALL_WORLD_WIDE_LUN_NAME"},
    {0, record_capture_wwn_mode<WWN_SAVE_DIFFERENT>, kCaptureOptions, "SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME"},
    {kEquals | kLast, nullptr, kCaptureStartAt, "START_AT"},
};

// The options hang below the file name, so START_AT= and the SAVE_ keywords can be reached only
// once a file has been given.
constexpr GrammarNode kCaptureFile[] = {
    {kFileName | kLast, record_capture_file_name, kCaptureOptions, kCaptureFileHelp},
};

// CAPTURE VALIDATE file
constexpr GrammarNode kValidateFile[] = {
    {kFileName | kLast, then<record_capture_file_name, choose<validate_capture>>, nullptr, kCaptureFileHelp},
};

// CONFIGURATION names its operation at the keyword because the file is optional: CAPTURE
// CONFIGURATION alone is already a complete command. VALIDATE needs its file, so its operation is
// chosen in the file slot, and CAPTURE VALIDATE alone has nothing to run.
constexpr GrammarNode kCapture[] = {
    {0, choose<capture_in_command_language>, kCaptureFile, "CONFIGURATION"},
    {kLast, nullptr, kValidateFile, "VALIDATE"},
};

// ---- DEBUG --------------------------------------------------------------------------------------------

// DEBUG { ARE_YOU_SURE | VEXA_FLAGS= | DEBUG | DUMP | NODUMP | RETRYINFO | RETRYNOINFO | INFORMATION }*
// Maintenance keywords: never listed, never abbreviated.
extern const GrammarNode kDebugOptions[];

// The flags are recorded first and then applied, and only the second step is held back while
// checking. The slot carries kDebugOnly as well, so that its help text stays as hidden as its
// keyword.
constexpr GrammarNode kDebugVexaFlags[] = {
    {kValue | kDebugOnly | kLast, then<record_vexa_flags, unless_checking<apply_vexa_flags>>, kDebugOptions,
     "Vexa flags to pass"},
};

// ARE_YOU_SURE asks and INFORMATION prints, so both are wrapped in unless_checking; the DUMP and
// RETRY keywords only set or clear a session flag and are not. The DEBUG keyword names
// debug_check, although the root's DEBUG row has already named debug_command, so DEBUG DEBUG
// passes two choices on one path.
constexpr GrammarNode kDebugOptions[] = {
    {kDebugOnly, unless_checking<ask_are_you_sure>, kDebugOptions, "ARE_YOU_SURE"},
    {kEquals | kDebugOnly, nullptr, kDebugVexaFlags, "VEXA_FLAGS"},
    {kDebugOnly, choose<debug_check>, kDebugOptions, "DEBUG"},
    {kDebugOnly, set_session_flag<DUMP_TRAFFIC>, kDebugOptions, "DUMP"},
    {kDebugOnly, clear_session_flag<DUMP_TRAFFIC>, kDebugOptions, "NODUMP"},
    {kDebugOnly, set_session_flag<RETRY_INFO>, kDebugOptions, "RETRYINFO"},
    {kDebugOnly, clear_session_flag<RETRY_INFO>, kDebugOptions, "RETRYNOINFO"},
    {kDebugOnly | kLast, unless_checking<print_version_information>, kDebugOptions, "INFORMATION"},
};

// ---- DELETE -------------------------------------------------------------------------------------------

constexpr GrammarNode kDeleteDiskGroupName[] = {
    {kValue | kLast, store<&A::object_name>, nullptr, kGroupNameHelp, ObjectKind::DiskGroups},
};

// Each kind has a name table of its own, although all of them store into object_name, because the
// kind in the last field is part of the slot. One shared table could not tell whose names it
// takes. No table follows, so a name ends the command; DELETE VDISK is the exception.
constexpr GrammarNode kDeleteDrGroupName[] = {
    {kValue | kLast, store<&A::object_name>, nullptr, kDrGroupNameHelp, ObjectKind::DrGroups},
};

constexpr GrammarNode kDeleteFolderName[] = {
    {kValue | kLast, store<&A::object_name>, nullptr, "Name of folder", ObjectKind::Folders},
};

constexpr GrammarNode kDeleteHostName[] = {
    {kValue | kLast, store<&A::object_name>, nullptr, kHostNameHelp, ObjectKind::Hosts},
};

// The help text is the same as for ADD LUN, but this slot names an existing LUN: it takes the
// names of ObjectKind::Luns, has no NODE_DECIMAL and stores into object_name.
constexpr GrammarNode kDeleteLunName[] = {
    {kValue | kLast, store<&A::object_name>, nullptr, "Logical Unit Number", ObjectKind::Luns},
};

constexpr GrammarNode kDeleteSystemName[] = {
    {kValue | kLast, store<&A::object_name>, nullptr, kSystemNameHelp, ObjectKind::Systems},
};

// DELETE VDISK name { WAIT_FOR_COMPLETION | NOWAIT_FOR_COMPLETION }*
extern const GrammarNode kDeleteVdiskOptions[];

// Both keywords put the deletionmode that the VDISK and STORAGE rows of kDelete have already put
// as asynchronous, so WAIT_FOR_COMPLETION is the one that changes anything.
constexpr GrammarNode kDeleteVdiskOptions[] = {
    {0, put<"deletionmode", "synchronous">, kDeleteVdiskOptions, "WAIT_FOR_COMPLETION"},
    {kLast, put<"deletionmode", "asynchronous">, kDeleteVdiskOptions, "NOWAIT_FOR_COMPLETION"},
};

constexpr GrammarNode kDeleteVdiskName[] = {
    {kValue | kLast, store<&A::object_name>, kDeleteVdiskOptions, kVdiskNameHelp, ObjectKind::Vdisks},
};

// One delete_object serves all kinds but systems, with for_kind telling it which; systems have
// delete_system. Virtual disks are deleted asynchronously unless told otherwise, although ADD
// VDISK creates them synchronously. Deleting a host drops the LUN list too, and deleting a folder
// drops the lists of all kinds whose paths may run through it.
constexpr GrammarNode kDelete[] = {
    {kHidden, then<changes_everything, choose<delete_system>>, kDeleteSystemName, "CELL"},
    {0, then<changes_disk_groups, choose<for_kind<delete_object, K::DiskGroups>>>, kDeleteDiskGroupName,
     "DISK_GROUP"},
    {0, then<changes_dr_groups, choose<for_kind<delete_object, K::DrGroups>>>, kDeleteDrGroupName,
     "DR_GROUP"},
    {0, then<changes_paths, choose<for_kind<delete_object, K::Folders>>>, kDeleteFolderName, "FOLDER"},
    {kHidden, then<changes_disk_groups, choose<for_kind<delete_object, K::DiskGroups>>>, kDeleteDiskGroupName,
     "GROUP"},
    {0, then<changes_hosts_and_luns, choose<for_kind<delete_object, K::Hosts>>>, kDeleteHostName, "HOST"},
    {0, then<changes<K::Luns>, choose<for_kind<delete_object, K::Luns>>>, kDeleteLunName, "LUN"},
    {kHidden,
     then<changes_vdisks, put<"deletionmode", "asynchronous">, choose<for_kind<delete_object, K::Vdisks>>>,
     kDeleteVdiskName, "STORAGE"},
    {0, then<changes_everything, choose<delete_system>>, kDeleteSystemName, "SYSTEM"},
    {kLast,
     then<changes_vdisks, put<"deletionmode", "asynchronous">, choose<for_kind<delete_object, K::Vdisks>>>,
     kDeleteVdiskName, "VDISK"},
};

// ---- EXERCISE_DISK ------------------------------------------------------------------------------------

constexpr GrammarNode kExerciseDiskStart[] = {
    {0, choose<start_disk_exercise_all>, nullptr, "ALL"},
    {kValue | kLast, choose<start_disk_exercise_listed>, nullptr,
     "List of fully qualified disk names to exercise, comma separated"},
};

// START has no callback because its operation depends on the next word: ALL chooses
// start_disk_exercise_all, while a list of disks chooses start_disk_exercise_listed. STOP and
// SUMMARY end the command at once and name their operations here.
constexpr GrammarNode kExerciseDisk[] = {
    {0, nullptr, kExerciseDiskStart, "START"},
    {0, choose<stop_disk_exercise>, nullptr, "STOP"},
    {kLast, choose<disk_exercise_summary>, nullptr, "SUMMARY"},
};

// ---- FILE ---------------------------------------------------------------------------------------------

constexpr GrammarNode kFile[] = {
    {kFileName | kLast, choose<run_script_file>, nullptr, "Script filename containing Tolvix commands"},
};

// ---- FIND ---------------------------------------------------------------------------------------------

constexpr GrammarNode kFindHostWwn[] = {
    {kValue | kLast, checked<append_value<"findfcadapterportwwn">>, kXmlChoice,
     "Host adapter WWN to search for in the form nnnn-nnnn-nnnn-nnnn."},
};

// One row per thing to search by. A further criterion for hosts would be another row here with its
// own value table, while the operation stays the one chosen in kFind.
constexpr GrammarNode kFindHost[] = {
    {kEquals | kLast, nullptr, kFindHostWwn, "ADAPTER_WWN"},
};

// The value becomes a search property, not an object name, so no kind is given. FIND VDISK
// LUNWWID=w XML appends findlunwwid with w and then sets CMD_XML through kXmlChoice.
constexpr GrammarNode kFindVdiskWwid[] = {
    {kValue | kLast, checked<append_value<"findlunwwid">>, kXmlChoice,
     "Virtual disk Lun WWID to search for in the form nnnn-nnnn-nnnn-nnnn-nnnn-nnnn-nnnn-nnnn."},
};

constexpr GrammarNode kFindVdisk[] = {
    {kEquals | kLast, nullptr, kFindVdiskWwid, "LUNWWID"},
};

// The search is by the node name of the storage system, four groups of four digits, and not by a
// LUN's name with its eight groups.
constexpr GrammarNode kFindSystemWwn[] = {
    {kValue | kLast, checked<append_value<"findnodewwname">>, kXmlChoice,
     "Storage system node WWN to search for in the form nnnn-nnnn-nnnn-nnnn."},
};

constexpr GrammarNode kFindSystem[] = {
    {kEquals | kLast, nullptr, kFindSystemWwn, "SYSTEM_WWN"},
};

// All three rows name the same show_found_objects for a different kind, and the search property
// appended further down tells what to look for. The operation is therefore already named before
// the value has been read.
constexpr GrammarNode kFind[] = {
    {0, choose<for_kind<show_found_objects, K::Hosts>>, kFindHost, "HOST"},
    {0, choose<for_kind<show_found_objects, K::Vdisks>>, kFindVdisk, "VDISK"},
    {kLast, choose<for_kind<show_found_objects, K::Systems>>, kFindSystem, "SYSTEM"},
};

// ---- LOCATE -------------------------------------------------------------------------------------------

constexpr GrammarNode kLocateLight[] = {
    {0, set_flag<CMD_ON>, nullptr, "ON"},
    {kLast, clear_flag<CMD_ON>, nullptr, "OFF"},
};

// The name slot leads to kLocateLight, where ON sets CMD_ON and OFF clears it. LOCATE DISK d ON
// thus leaves d in object_name and the wanted state of the light in the flag.
constexpr GrammarNode kLocateDiskName[] = {
    {kValue | kLast, store<&A::object_name>, kLocateLight, "Name of object to locate", ObjectKind::Disks},
};

// DISK is the only row, yet the operation goes through for_kind, so another kind can be added with
// a row and a name table of its own.
constexpr GrammarNode kLocate[] = {
    {kLast, choose<for_kind<locate_by_name, K::Disks>>, kLocateDiskName, "DISK"},
};

// ---- LS -----------------------------------------------------------------------------------------------

constexpr GrammarNode kLs[] = {
    {kHidden, choose<for_kind<ls_objects, K::Systems>>, kListSelector<ObjectKind::Systems>, "CELL"},
    {0, choose<for_kind<ls_objects, K::Cabinet>>, kListSelector<ObjectKind::Cabinet>, "CABINET"},
    {0, choose<for_kind<ls_objects, K::Container>>, kListSelector<ObjectKind::Container>, "CONTAINER"},
    {0, choose<for_kind<ls_objects, K::Controller>>, kListSelector<ObjectKind::Controller>, "CONTROLLER"},
    {0, choose<for_kind<ls_objects, K::Disks>>, kListSelector<ObjectKind::Disks>, "DISK"},
    {kHidden | NODE_EXACT, choose<for_kind<show_objects, K::DiskEvents>>, kListSelector<>, "DISK_EVENT"},
    {0, choose<for_kind<ls_objects, K::DiskGroups>>, kListSelector<ObjectKind::DiskGroups>, "DISK_GROUP"},
    {0, choose<for_kind<ls_objects, K::DiskShelf>>, kListSelector<ObjectKind::DiskShelf>, "DISKSHELF"},
    {0, choose<for_kind<ls_objects, K::DrGroups>>, kDrGroupListSelector, "DR_GROUP"},
    {0, choose<for_kind<ls_objects, K::Folders>>, kListSelector<ObjectKind::Folders>, "FOLDER"},
    {kHidden, choose<for_kind<ls_objects, K::DiskGroups>>, kListSelector<ObjectKind::DiskGroups>, "GROUP"},
    {0, choose<for_kind<ls_objects, K::Hosts>>, kListSelector<ObjectKind::Hosts>, "HOST"},
    {0, choose<for_kind<ls_objects, K::Luns>>, kListSelector<ObjectKind::Luns>, "LUN"},
    {kHidden | NODE_EXACT, choose<for_kind<show_objects, K::ManagementEvents>>, nullptr, "MANAGEMENT_EVENT"},
    {0, choose<show_manager>, kShowSelector<>, "MANAGER"},
    {kHidden, choose<for_kind<show_objects, K::Monitors>>, kShowSelector<>, "MONITOR"},
    {0, choose<show_options>, nullptr, "OPTIONS"},
    {kHidden, choose<for_kind<show_objects, K::Power>>, kShowSelector<>, "POWER"},
    {0, choose<for_kind<ls_objects, K::Snapshot>>, kListSelector<ObjectKind::Snapshot>, "SNAPSHOT"},
    {kHidden, choose<for_kind<ls_objects, K::Vdisks>>, kListSelector<ObjectKind::Vdisks>, "STORAGE"},
    {0, choose<for_kind<ls_objects, K::Systems>>, kListSelector<ObjectKind::Systems>, "SYSTEM"},
    {0, choose<show_time>, nullptr, "TIME"},
    {0, choose<for_kind<ls_objects, K::Vdisks>>, kListSelector<ObjectKind::Vdisks>, "VDISK"},
    {kLast, choose<for_kind<show_objects, K::WorldWideNames>>, nullptr, "WORLD_WIDE_NAME"},
};

// ---- PAUSE --------------------------------------------------------------------------------------------

constexpr GrammarNode kPause[] = {
    {kValue | kLast, choose<pause_command>, nullptr,
     "Time to pause the execution of Tolvix, or a script, in seconds."},
};

// ---- REGRESSION ---------------------------------------------------------------------------------------

constexpr GrammarNode kRegressionCapture[] = {
    {0, choose<end_regression_capture>, nullptr, "EXIT"},
    {kFileName | kLast, then<refuse_running_regression, choose<start_regression_capture>>, nullptr,
     "Name of regression file to create"},
};

// The check for a running regression comes first in the chain, ahead of the choice, just as it
// does when a capture is started. CAPTURE EXIT goes without it, because ending a capture has to be
// possible while one is running.
constexpr GrammarNode kRegressionTest[] = {
    {kFileName | kLast, then<refuse_running_regression, choose<run_regression_test>>, nullptr,
     "Name of regression file to run"},
};

// Neither row has a callback, as the child tables choose the operation. In the CAPTURE table EXIT
// stands above the file slot, so REGRESSION CAPTURE EXIT ends a capture and does not start one
// into a file of that name.
constexpr GrammarNode kRegression[] = {
    {0, nullptr, kRegressionCapture, "CAPTURE"},
    {kLast, nullptr, kRegressionTest, "TEST"},
};

// ---- RESTART and SHUTDOWN -----------------------------------------------------------------------------

constexpr GrammarNode kControllerPeers[] = {
    {0, put<"Coupled", "YES">, nullptr, "ALL_PEERS"},
    {kLast, put<"Coupled", "NO">, nullptr, "NOALL_PEERS"},
};

// Shared by RESTART and SHUTDOWN, which differ only in the Restart property put at the root.
// SHUTDOWN c ALL_PEERS records Restart=NO, c as object_name and Coupled=YES. The slot takes
// controller names although the operation is set_object for K::Power, so the two kinds are not
// meant to match.
constexpr GrammarNode kControllerName[] = {
    {kValue | kLast, store<&A::object_name>, kControllerPeers, "Name of controller object",
     ObjectKind::Controller},
};

// ---- SELECT -------------------------------------------------------------------------------------------

// SELECT MANAGER address { PASSWORD= | USERNAME= }*
extern const GrammarNode kSelectManagerOptions[];

// The one slot flagged as a password; the user name next to it is an ordinary value. A further
// slot for something secret needs kPassword too, since the flag is how a node says that its value
// is of this sort.
constexpr GrammarNode kSelectManagerPassword[] = {
    {kPassword | kLast, record_password, kSelectManagerOptions, "Password for SAN access"},
};

constexpr GrammarNode kSelectManagerUserName[] = {
    {kValue | kLast, record_user_name, kSelectManagerOptions, "Username for SAN access"},
};

// Both values lead back here, so the password and the user name can come in either order after the
// address.
constexpr GrammarNode kSelectManagerOptions[] = {
    {kEquals, nullptr, kSelectManagerPassword, "PASSWORD"},
    {kEquals | kLast, nullptr, kSelectManagerUserName, "USERNAME"},
};

// The lists are dropped and the operation is chosen in the address slot, not at MANAGER, so both
// happen only once an address has been given. Everything goes because the lists describe what the
// former manager knew. The slot gives no kind, as an address is not the name of an object.
constexpr GrammarNode kSelectManagerAddress[] = {
    {kValue | kLast, then<changes_everything, store<&A::object_name>, choose<select_manager>>,
     kSelectManagerOptions, "IP address of managing appliance"},
};

// The same chain as for a manager, but the slot takes the names of known systems, and no options
// follow. CELL and SYSTEM both lead here.
constexpr GrammarNode kSelectSystemName[] = {
    {kValue | kLast, then<changes_everything, store<&A::object_name>, choose<select_system>>, nullptr,
     kSystemNameHelp, ObjectKind::Systems},
};

constexpr GrammarNode kSelect[] = {
    {kHidden, nullptr, kSelectSystemName, "CELL"},
    {0, nullptr, kSelectManagerAddress, "MANAGER"},
    {kLast, nullptr, kSelectSystemName, "SYSTEM"},
};

// ---- SET ----------------------------------------------------------------------------------------------

// Every SET other than SET OPTIONS changes exactly one property: its tables end the command.

// SET DISK_GROUP name ADD= | COMMENT= | DELETE= | NAME= | OCCUPANCY_ALARM= | SPARE_POLICY=
constexpr GrammarNode kSetDiskGroupDisk[] = {
    {kValue | kLast, then<store<&A::disk_name>, changes<K::Disks>>, nullptr, "Name of disk",
     ObjectKind::Disks},
};

// ADD= and DELETE= are not mirror images. ADD=2 is a count and records AddDiskCount=2, whereas
// DELETE= takes the name of one particular disk. Both drop the disk list, but only NAME= drops the
// list of groups. ADD= carries NODE_NEEDS_VALUE on top of kEqualsDecimal, which the other number
// options do not.
constexpr GrammarNode kSetDiskGroupOptions[] = {
    {kEqualsDecimal | NODE_NEEDS_VALUE, then<put_number<"AddDiskCount">, changes<K::Disks>>, nullptr, "ADD"},
    {kEqualsQuoted, check_comment, nullptr, "COMMENT"},
    {kEqualsName, nullptr, kSetDiskGroupDisk, "DELETE"},
    {kEqualsName, nullptr, kNewName<changes_disk_groups>, "NAME"},
    {kEqualsDecimal, record_occupancy_alarm, nullptr, "OCCUPANCY_ALARM"},
    {kEquals | kLast, nullptr, kSparePolicy<nullptr>, "SPARE_POLICY"},
};

constexpr GrammarNode kSetDiskGroupName[] = {
    {kValue | kLast, store<&A::object_name>, kSetDiskGroupOptions, kGroupNameHelp, ObjectKind::DiskGroups},
};

// SET DR_GROUP name ACCESSMODE= | ADD_VDISK= ... | COMMENT= | DELETE_VDISK= | DETACH_VDISK= | FAILOVER...
//                   | [NO]FAILSAFE | FORCEFULLCOPY | LINK_DOWN_AUTOSUSPEND= | MAX_LOG_SIZE= | NAME=
//                   | [NO]SUSPEND | WRITEMODE=
extern const GrammarNode kSetDrGroupMemberOptions[];

constexpr GrammarNode kSetDrGroupMemberDiskGroup[] = {
    {kValue | kLast, store<&A::destination_disk_group>, kSetDrGroupMemberOptions, kVdiskNameHelp},
};

constexpr GrammarNode kSetDrGroupMemberRemoteName[] = {
    {kValue | kLast, checked<append_value<"remotevirtualdiskname">>, kSetDrGroupMemberOptions,
     kVdiskNameHelp},
};

// This table loops although SET changes one thing at a time: its options describe the one member
// that ADD_VDISK= brings in. They can be reached only through that member's name.
constexpr GrammarNode kSetDrGroupMemberOptions[] = {
    {kEqualsName, nullptr, kSetDrGroupMemberDiskGroup, "DESTINATION_DISK_GROUP"},
    {kEqualsName, nullptr, kSetDrGroupMemberRemoteName, "DESTINATION_VDISK_NAME"},
    {kEquals | kLast, nullptr, kTargetRedundancy<kSetDrGroupMemberOptions>, "TARGETREDUNDANCY"},
};

constexpr GrammarNode kSetDrGroupAddedMember[] = {
    {kValue | kLast, store<&A::vdisk_name>, kSetDrGroupMemberOptions, kVdiskNameHelp, ObjectKind::Vdisks},
};

// Shared by DELETE_VDISK= and DETACH_VDISK=. The slot stores the member alike for both; what tells
// them apart is begin_member_delete or begin_member_detach, run at the keyword before the name is
// read.
constexpr GrammarNode kSetDrGroupRemovedMember[] = {
    {kValue | kLast, store<&A::vdisk_name>, nullptr, kVdiskNameHelp, ObjectKind::Vdisks},
};

constexpr GrammarNode kSetDrGroupAccessMode[] = {
    {0, append<"accessmode", "presentonly">, nullptr, "PRESENTONLY"},
    {0, append<"accessmode", "readonly">, nullptr, "READONLY"},
    {kLast, append<"accessmode", "disable">, nullptr, "DISABLE"},
};

constexpr GrammarNode kSetDrGroupLinkDown[] = {
    {0, append<"linkdownautosuspend", "enable">, nullptr, "ENABLE"},
    {kLast, append<"linkdownautosuspend", "disable">, nullptr, "DISABLE"},
};

constexpr GrammarNode kSetDrGroupMaxLogSize[] = {
    {kValue | kLast, record_max_log_size, nullptr, kMaxLogSizeHelp},
};

// kNewName cannot serve here, since it records the new name as Name. A DR group's goes into
// objectname through append_property, and the lists are marked after it has been recorded.
constexpr GrammarNode kSetDrGroupNewName[] = {
    {kValue | kLast, then<new_name<"objectname", append_property>, changes_dr_groups>, nullptr, kNewNameHelp},
};

constexpr GrammarNode kSetDrGroupWriteMode[] = {
    {0, append<"writemode", "asynchronous">, nullptr, "ASYNCHRONOUS"},
    {kLast, append<"writemode", "synchronous">, nullptr, "SYNCHRONOUS"},
};

// FAILOVER is a hidden second spelling of FAILOVER_RESUME: both append sitefailover=resume. The
// suspend in FAILOVER_SUSPEND belongs to sitefailover, while SUSPEND and NOSUSPEND use a property
// of their own, suspend=suspend and suspend=resume. Only changes to the name, the members or the
// failover side drop lists; modes, comment and log size leave names and ids alone.
constexpr GrammarNode kSetDrGroupOptions[] = {
    {kEquals, nullptr, kSetDrGroupAccessMode, "ACCESSMODE"},
    {kEqualsName, then<begin_member_add, changes_dr_copies>, kSetDrGroupAddedMember, "ADD_VDISK"},
    {kEqualsQuoted, record_dr_comment, nullptr, "COMMENT"},
    {kEqualsName, then<begin_member_delete, changes_dr_groups>, kSetDrGroupRemovedMember, "DELETE_VDISK"},
    {kEqualsName, then<begin_member_detach, changes_dr_groups>, kSetDrGroupRemovedMember, "DETACH_VDISK"},
    {kHidden, then<append<"sitefailover", "resume">, changes_dr_groups>, nullptr, "FAILOVER"},
    {0, then<append<"sitefailover", "resume">, changes_dr_groups>, nullptr, "FAILOVER_RESUME"},
    {0, then<append<"sitefailover", "suspend">, changes_dr_groups>, nullptr, "FAILOVER_SUSPEND"},
    {0, append<"failsafe", "enable">, nullptr, "FAILSAFE"},
    {0, append<"forcefullcopy", "">, nullptr, "FORCEFULLCOPY"},
    {kEquals, nullptr, kSetDrGroupLinkDown, "LINK_DOWN_AUTOSUSPEND"},
    {kEquals, nullptr, kSetDrGroupMaxLogSize, "MAX_LOG_SIZE"},
    {0, append<"failsafe", "disable">, nullptr, "NOFAILSAFE"},
    {kEqualsName, nullptr, kSetDrGroupNewName, "NAME"},
    {0, append<"suspend", "suspend">, nullptr, "SUSPEND"},
    {0, append<"suspend", "resume">, nullptr, "NOSUSPEND"},
    {kEquals | kLast, nullptr, kSetDrGroupWriteMode, "WRITEMODE"},
};

constexpr GrammarNode kSetDrGroupName[] = {
    {kValue | kLast, store<&A::object_name>, kSetDrGroupOptions, kDrGroupNameHelp, ObjectKind::DrGroups},
};

// SET DISKSHELF name COMMENT=
constexpr GrammarNode kSetDiskShelfName[] = {
    {kValue | kLast, store<&A::object_name>, kCommentOnly, kSetObjectHelp, ObjectKind::DiskShelf},
};

// SET HOST name ADD_WORLD_WIDE_NAME= | COMMENT= | DELETE_WORLD_WIDE_NAME= | IP= | NAME= | OPERATING_SYSTEM=
constexpr GrammarNode kSetHostAdapter[] = {
    {kValue | kLast, checked<push_value<"StorageClientAdapterID">>, nullptr, kNodeWwnHelp},
};

constexpr GrammarNode kSetHostIp[] = {
    {kValue | kLast, checked<put_value<"StorageClientIP">>, nullptr, kIpHelp},
};

// ADD_WORLD_WIDE_NAME= and DELETE_WORLD_WIDE_NAME= lead to the same slot, so the adapter is
// recorded alike for both. The Operation property put at the keyword, addAdapterID or
// deleteAdapterID, is all that says which was meant. Only a new name drops lists, those of hosts
// and LUNs.
constexpr GrammarNode kSetHostOptions[] = {
    {kEqualsName, put<"Operation", "addAdapterID">, kSetHostAdapter, "ADD_WORLD_WIDE_NAME"},
    {kEqualsQuoted, check_comment, nullptr, "COMMENT"},
    {kEqualsName, put<"Operation", "deleteAdapterID">, kSetHostAdapter, "DELETE_WORLD_WIDE_NAME"},
    {kEquals, nullptr, kSetHostIp, "IP"},
    {kEqualsName, nullptr, kNewName<changes_hosts_and_luns>, "NAME"},
    {kEquals | kLast, nullptr, kOperatingSystem<nullptr>, "OPERATING_SYSTEM"},
};

constexpr GrammarNode kSetHostName[] = {
    {kValue | kLast, store<&A::object_name>, kSetHostOptions, kSetObjectHelp, ObjectKind::Hosts},
};

// SET OPTIONS { COMMAND_DELAY= | NOCOMMAND_DELAY | DISPLAY_WIDTH= | ON_ERROR= | RETRIES= | NORETRIES
//               | SAFE_DELETE | NOSAFE_DELETE }*
extern const GrammarNode kSetOptions[];

// Each policy leads back to kSetOptions, so another option can follow it, as in SET OPTIONS
// ON_ERROR=CONTINUE RETRIES=3.
constexpr GrammarNode kSetOptionsOnError[] = {
    {0, stage_on_error<ErrorPolicy::CONTINUE>, kSetOptions, "CONTINUE"},
    {0, stage_on_error<ErrorPolicy::EXIT_ON_ERROR>, kSetOptions, "EXIT_ON_ERROR"},
    {kLast, stage_on_error<ErrorPolicy::HALT_ON_ERROR>, kSetOptions, "HALT_ON_ERROR"},
};

// The one SET table that loops over independent settings. Its callbacks stage their values, and
// the OPTIONS row of kSet has stage_options where the other rows have a choose. COMMAND_DELAY= and
// RETRIES= take a number, while their NO forms stand alone without a '='.
constexpr GrammarNode kSetOptions[] = {
    {kEqualsDecimal, stage_command_delay, kSetOptions, "COMMAND_DELAY"},
    {0, stage_no_command_delay, kSetOptions, "NOCOMMAND_DELAY"},
    {kEqualsDecimal, stage_display_width, kSetOptions, "DISPLAY_WIDTH"},
    {kEquals, nullptr, kSetOptionsOnError, "ON_ERROR"},
    {kEqualsDecimal, stage_retries, kSetOptions, "RETRIES"},
    {0, stage_no_retries, kSetOptions, "NORETRIES"},
    {0, stage_safe_delete, kSetOptions, "SAFE_DELETE"},
    {kLast, stage_no_safe_delete, kSetOptions, "NOSAFE_DELETE"},
};

// SET SYSTEM name COMMENT= | CONSOLE_LUN_ID= | MANAGE | NAME=
constexpr GrammarNode kSetSystemOptions[] = {
    {kEqualsQuoted, check_comment, nullptr, "COMMENT"},
    {kEqualsDecimal, check_os_unit_id, nullptr, "CONSOLE_LUN_ID"},
    {0, put<"assumemanagement", "true">, nullptr, "MANAGE"},
    {kEqualsName | kLast, nullptr, kNewName<changes<K::Systems>>, "NAME"},
};

// Below this name only NAME= marks the list of systems as stale. MANAGE takes no value and records
// assumemanagement=true.
constexpr GrammarNode kSetSystemName[] = {
    {kValue | kLast, store<&A::object_name>, kSetSystemOptions, kSetObjectHelp, ObjectKind::Systems},
};

// SET VDISK name COMMENT= | CHANGE_INTO_CONTAINER | [NO]MIRRORED_WRITEBACK | MIRRORCACHE= | WRITECACHE=
//                | NAME= | OS_UNIT_ID= | PREFERRED_PATH= | NOPREFERRED_PATH | [NO]READ_CACHE | SIZE=
//                | WORLD_WIDE_LUN_NAME= | [NO]WRITE_PROTECT
constexpr GrammarNode kSetVdiskLunWwn[] = {
    {kValue | kLast, checked<push_value<"lunwwn">>, nullptr, kLunWwnHelp},
};

// Largely the keywords of ADD VDISK, but with no table after them, so the shared templates get
// nullptr as Next. DISK_GROUP= and REDUNDANCY= have no row, so they can be given only on creation.
// MIRRORED_WRITEBACK still puts two properties. The lists are dropped only for NAME= and for
// CHANGE_INTO_CONTAINER, which turns a virtual disk into another kind of object.
constexpr GrammarNode kSetVdiskOptions[] = {
    {kEqualsQuoted, check_comment, nullptr, "COMMENT"},
    {0, then<put<"changeintocontainer", "true">, changes_vdisks>, nullptr, "CHANGE_INTO_CONTAINER"},
    {kHidden, then<put<"writecache", "writeback">, put<"mirrorcache", "mirrored">>, nullptr,
     "MIRRORED_WRITEBACK"},
    {kHidden, then<put<"writecache", "writeback">, put<"mirrorcache", "notmirrored">>, nullptr,
     "NOMIRRORED_WRITEBACK"},
    {kEquals, nullptr, kMirrorCache<nullptr>, "MIRRORCACHE"},
    {kEquals, nullptr, kWriteCache<nullptr>, "WRITECACHE"},
    {kEqualsName, nullptr, kNewName<changes_vdisks>, "NAME"},
    {kEqualsDecimal, check_os_unit_id, nullptr, "OS_UNIT_ID"},
    {kEquals, nullptr, kPreferredPath<nullptr>, "PREFERRED_PATH"},
    {0, record_preferred_path<PreferredPath::NO_PREFERENCE>, nullptr, "NOPREFERRED_PATH"},
    {0, put<"ReadCache", "On">, nullptr, "READ_CACHE"},
    {0, put<"ReadCache", "Off">, nullptr, "NOREAD_CACHE"},
    {kEqualsDecimal, record_vdisk_size, nullptr, "SIZE"},
    {kEquals, nullptr, kSetVdiskLunWwn, "WORLD_WIDE_LUN_NAME"},
    {0, put<"WriteProtect", "YES">, nullptr, "WRITE_PROTECT"},
    {kLast, put<"WriteProtect", "NO">, nullptr, "NOWRITE_PROTECT"},
};

constexpr GrammarNode kSetVdiskName[] = {
    {kValue | kLast, store<&A::object_name>, kSetVdiskOptions, kVdiskNameHelp, ObjectKind::Vdisks},
};

// Unlike in kAdd and kDelete, no row here says which lists go stale: that stands with the single
// options further down, because a new comment or size changes no name. Disk groups, DR groups,
// systems and virtual disks have operations of their own; the other objects share set_object
// through for_kind. DR_GROUP runs its seed before the choice, so what the options append comes
// after it.
constexpr GrammarNode kSet[] = {
    {0, choose<for_kind<set_object, K::Cabinet>>, kSetObjectCommentOrName<ObjectKind::Cabinet>, "CABINET"},
    {kHidden, choose<set_system>, kSetSystemName, "CELL"},
    {0, choose<for_kind<set_object, K::Controller>>, kSetObjectCommentOrName<ObjectKind::Controller>,
     "CONTROLLER"},
    {0, choose<for_kind<set_object, K::Disks>>, kSetObjectCommentOrName<ObjectKind::Disks>, "DISK"},
    {0, choose<set_disk_group>, kSetDiskGroupName, "DISK_GROUP"},
    {0, then<seed_set_dr_group, choose<set_dr_group>>, kSetDrGroupName, "DR_GROUP"},
    {0, choose<for_kind<set_object, K::DiskShelf>>, kSetDiskShelfName, "DISKSHELF"},
    {0, choose<for_kind<set_object, K::Folders>>, kSetObjectCommentOrName<ObjectKind::Folders, changes_paths>,
     "FOLDER"},
    {kHidden, choose<set_disk_group>, kSetDiskGroupName, "GROUP"},
    {0, choose<for_kind<set_object, K::Hosts>>, kSetHostName, "HOST"},
    {0, stage_options, kSetOptions, "OPTIONS"},
    {kHidden, choose<set_vdisk>, kSetVdiskName, "STORAGE"},
    {0, choose<set_system>, kSetSystemName, "SYSTEM"},
    {kLast, choose<set_vdisk>, kSetVdiskName, "VDISK"},
};

// ---- SHOW ---------------------------------------------------------------------------------------------

constexpr GrammarNode kShow[] = {
    {kHidden, choose<for_kind<show_objects, K::Systems>>, kShowSelector<ObjectKind::Systems>, "CELL"},
    {0, choose<for_kind<show_objects, K::Disks>>, kShowSelector<ObjectKind::Disks>, "DISK"},
    {kHidden | NODE_EXACT, choose<for_kind<show_objects, K::DiskEvents>>, kShowSelector<>, "DISK_EVENT"},
    {0, choose<for_kind<show_objects, K::DiskGroups>>, kShowSelector<ObjectKind::DiskGroups>, "DISK_GROUP"},
    {0, choose<for_kind<show_objects, K::DrGroups>>, kDrGroupShowSelector, "DR_GROUP"},
    {0, choose<for_kind<show_objects, K::Folders>>, kShowSelector<ObjectKind::Folders>, "FOLDER"},
    {kHidden, choose<for_kind<show_objects, K::DiskGroups>>, kShowSelector<ObjectKind::DiskGroups>, "GROUP"},
    {0, choose<for_kind<show_objects, K::Hosts>>, kShowSelector<ObjectKind::Hosts>, "HOST"},
    {0, choose<for_kind<show_objects, K::Luns>>, kShowSelector<ObjectKind::Luns>, "LUN"},
    {kHidden | NODE_EXACT, choose<for_kind<show_objects, K::ManagementEvents>>, nullptr, "MANAGEMENT_EVENT"},
    {0, choose<show_manager>, kShowSelector<>, "MANAGER"},
    {0, choose<for_kind<show_objects, K::Monitors>>, kShowSelector<>, "MONITOR"},
    {0, choose<show_options>, nullptr, "OPTIONS"},
    {0, choose<for_kind<show_objects, K::Power>>, kShowSelector<>, "POWER"},
    {kHidden, choose<for_kind<show_objects, K::Vdisks>>, kShowSelector<ObjectKind::Vdisks>, "STORAGE"},
    {0, choose<for_kind<show_objects, K::Systems>>, kShowSelector<ObjectKind::Systems>, "SYSTEM"},
    {kHidden | NODE_EXACT, choose<show_time>, nullptr, "TIME"},
    {0, choose<for_kind<show_objects, K::Vdisks>>, kShowSelector<ObjectKind::Vdisks>, "VDISK"},
    {kLast, choose<for_kind<show_objects, K::WorldWideNames>>, nullptr, "WORLD_WIDE_NAME"},
};

// ---- The root -----------------------------------------------------------------------------------------

constexpr GrammarNode kRoot[] = {
    {0, nullptr, kAdd, "ADD"},
    {0, nullptr, kCapture, "CAPTURE"},
    {kDebugOnly, choose<debug_command>, kDebugOptions, "DEBUG"},
    {0, nullptr, kDelete, "DELETE"},
    {0, choose<show_em_version>, nullptr, "EMVERSION"},
    {0, nullptr, kExerciseDisk, "EXERCISE_DISK"},
    {0, choose<exit_command>, nullptr, "EXIT"},
    {0, nullptr, kFile, "FILE"},
    {0, nullptr, kFind, "FIND"},
    {0, choose<help_command>, nullptr, "HELP"},
    {0, nullptr, kLocate, "LOCATE"},
    {0, nullptr, kLs, "LS"},
    {0, nullptr, kPause, "PAUSE"},
    {0, then<changes<K::Systems>, choose<rediscover_systems>>, nullptr, "REDISCOVER"},
    {0, then<changes_everything, choose<refresh_system>>, nullptr, "REFRESH"},
    {kHidden, nullptr, kRegression, "REGRESSION"},
    {0, then<put<"Restart", "YES">, choose<for_kind<set_object, K::Power>>>, kControllerName, "RESTART"},
    {0, nullptr, kSelect, "SELECT"},
    {0, nullptr, kSet, "SET"},
    {kHidden, nullptr, kShow, "SHOW"},
    {kLast, then<put<"Restart", "NO">, choose<for_kind<set_object, K::Power>>>, kControllerName, "SHUTDOWN"},
};

}  // namespace

// The way to the tables from other files, as kRoot itself is local to this one. The result points
// to the first node of a constant array that lives as long as the program: the caller frees
// nothing, and has to find the end by NODE_LAST, since the length is lost in the pointer.
const GrammarNode* command_grammar_root() {
  return kRoot;
}

// What CAPTURE CONFIGURATION chooses. It adds the grammar's root to the call, which a callback
// taking only the context could not otherwise pass on. kCapture refers to it above this
// definition, so its declaration has to come from an included header.
int capture_in_command_language(CommandContext& ctx) {
  return capture_configuration(ctx, kRoot);
}

}  // namespace tolvix
