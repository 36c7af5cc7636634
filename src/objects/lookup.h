#pragma once
// Filling the session's object cache from the server's lists, and looking the names users type up in it.

#include <string>
#include <string_view>
#include <vector>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/reply.h"
#include "session/object_cache.h"

namespace tolvix {

struct CommandContext;

/// The disk group every initialized system has, by its full path: where a container goes when none is
/// named, and the one the replayed ADD SYSTEM creates itself.
inline constexpr std::string_view kDefaultDiskGroupName = "\\Disk Groups\\Default Disk Group";

/// Removes the entries of the kind; All removes every entry; Vdisks, container, snapshot and snapclone
/// are one family and go together.
void cache_drop_kind(CommandContext& ctx, ObjectKind kind);
/// Appends an entry; a name the kind already holds becomes "name{n}", counted per command. An empty name
/// is an inconsistent server answer and ends the run.
void cache_add(CommandContext& ctx, ObjectKind kind, std::string_view name, std::string_view id);
/// True when an entry of exactly this kind exists.
bool cache_has_kind(const CommandContext& ctx, ObjectKind kind);
/// Rebuilds the kind's entries from the list of elements of the answer `tokens`. 0, or 1 after the
/// missing-name-or-id message and the token list.
int cache_refresh(CommandContext& ctx, ObjectKind kind, const AnswerToken* tokens);

/// The list below `root`, read for `system`, into the cache as a list request puts it there, when the cache
/// takes it without a message or a fatal stop: every element has a name and an id, and no name is empty.
/// False, with the cache as it was, otherwise.
bool cache_refresh_quietly(CommandContext& ctx, SystemId system, ObjectKind kind, const AnswerToken& root);
/// True when the cache holds a whole list of the kind, read by a list request for the manager (systems) or
/// for `system` (every other kind) and not dropped since.
bool cache_holds_list(const CommandContext& ctx, SystemId system, ObjectKind kind);
/// Every object of the scope once, in cache order, by a name the lookups find it by in that scope: its last
/// path component (a virtual disk's without "\ACTIVE", a folder's without its closing backslash), or, where
/// that picks another object or more than one, its path without those, or its full path (LUNs always go by
/// their full path).
std::vector<std::string> lookup_names(const CommandContext& ctx, const NameScope& scope);

/// What a name typed for an object picks among the objects of a scope.
struct NameMatches {
  /// The object picked: the first one the name equals, or else the only one it matches; null otherwise.
  const CacheEntry* entry = nullptr;
  /// When no object is named so exactly: every object the name matches, in cache order.
  std::vector<const CacheEntry*> matches;

  bool ambiguous() const { return entry == nullptr && matches.size() > 1; }
};

/// The one rule by which a typed name picks an object. A name equal to a cached name (numbered duplicates
/// such as "x{1}" included) is that object at once; otherwise an object matches when the name equals, or
/// follows a backslash at the end of, one of its forms: its cached name, a virtual disk family member's
/// name without a final "\ACTIVE", a folder's name without its final backslash. LUNs go by their full path
/// only. An empty name picks nothing. `family`: a scope of Vdisks also takes containers, snapshots and
/// snapclones.
NameMatches cache_match(const CommandContext& ctx, const NameScope& scope, std::string_view name,
                        bool family);
/// The entry of exactly the kind that `name` picks; null when it picks none or more than one. Prints nothing.
const CacheEntry* cache_find(const CommandContext& ctx, ObjectKind kind, std::string_view name);
/// cache_find in a scope, where Vdisks also takes containers, snapshots and snapclones.
const CacheEntry* cache_find_family(const CommandContext& ctx, const NameScope& scope, std::string_view name);
/// The object the matches picked, or null after the message: "\nError: %s not found" (unless `quiet`), or
/// "\nError: %s matches more than one object:" with each full path on a line of its own.
const CacheEntry* report_name_matches(CommandContext& ctx, ObjectKind kind, std::string_view name,
                                      const NameMatches& found, bool quiet);
/// cache_find, printing the not-found or more-than-one message when it picks no object.
const CacheEntry* find_or_report(CommandContext& ctx, ObjectKind kind, std::string_view name);
/// cache_find_family, printing the more-than-one message, and the not-found message unless `quiet`.
const CacheEntry* find_family_or_report(CommandContext& ctx, const NameScope& scope, std::string_view name,
                                        bool quiet);

/// How a list went: 0, or 1 after a message; and the client library's code should its exchange have failed.
struct ListResult {
  int status = 0;
  int client_error = 0;
};

// The lists and lookups read the kind's objects of the storage system `system`.

/// Lists the kind through the object interface into the cache.
ListResult list_objects(CommandContext& ctx, SystemId system, ObjectKind kind);
/// Lists the kind through the bridge interface into the cache.
ListResult list_objects_bridge(CommandContext& ctx, SystemId system, ObjectKind kind);
/// The kind's list that a lookup by name reads. While a script run is open, a list of the kind read in
/// the run for the same system (the manager, for systems) through the same interface serves as it stands,
/// and so does one the run set aside while it read the kind of another system (a DR destination's disk
/// groups, between the source's) or through the other interface; otherwise the list is read as
/// list_objects or list_objects_bridge read it.
ListResult list_for_lookup(CommandContext& ctx, SystemId system, ObjectKind kind, ListInterface via);
/// list_for_lookup of the scope's kind through the object interface, then the name looked up in the scope
/// as find_or_report does: the entry, or null after a message.
const CacheEntry* lookup_object(CommandContext& ctx, SystemId system, const NameScope& scope,
                                std::string_view name);
/// list_for_lookup of the scope's kind through the bridge interface, then find_family_or_report: the
/// entry, or null (after a message, where `quiet` leaves out only the not-found one).
const CacheEntry* lookup_object_bridge(CommandContext& ctx, SystemId system, const NameScope& scope,
                                       std::string_view name, bool quiet);
/// Drops the lists of the kinds a command may change the names or ids of, so that no lookup uses a list
/// the command may have made stale: with Vdisks the whole family, with All every kind; lists set aside go
/// too.
void cache_drop_changed(CommandContext& ctx, KindSet changed);
/// Drops the lists of the kinds a command may change the names or ids of on systems other than `kept` (a
/// DR group's copies on its destination), those set aside included; the lists read for `kept` stay.
void cache_drop_changed_elsewhere(CommandContext& ctx, SystemId kept, KindSet changed);

}  // namespace tolvix
