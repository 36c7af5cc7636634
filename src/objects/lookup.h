#pragma once
// Filling the session's object cache from the server's lists, and looking the names users type up in it.
// What a list or a lookup has to say comes back in its result, for the caller to print.

#include <string>
#include <string_view>
#include <vector>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/outcome.h"
#include "requests/reply.h"
#include "session/command_values.h"
#include "session/object_cache.h"

namespace tolvix {

/// The last component of an active virtual disk's path: the family's name stands before it.
inline constexpr std::string_view kActiveSuffix = "\\ACTIVE";

/// The disk group every initialized system has, by its full path: where a container goes when none is
/// named, and the one the replayed ADD SYSTEM creates itself.
inline constexpr std::string_view kDefaultDiskGroupName = "\\Disk Groups\\Default Disk Group";

/// Removes the entries of the kind; All removes every entry; Vdisks, container, snapshot and snapclone
/// are one family and go together.
void cache_drop_kind(ObjectCache& cache, ObjectKind kind);
/// Appends an entry; a name the kind already holds becomes "name{n}", numbered per command.
void cache_add(ObjectCache& cache, ObjectKind kind, std::string_view name, std::string_view id);
/// True when an entry of exactly this kind exists.
bool cache_has_kind(const ObjectCache& cache, ObjectKind kind);

/// What the cache made of a list offered to it.
struct CacheRefresh {
  enum class Outcome {
    /// Every element went in.
    Taken,
    /// An element has no name or no id: the elements before it went in. `message` says so.
    MissingNameOrId,
    /// An element has an empty name, an inconsistent answer that ends the run: the elements before it went
    /// in, and `message` is the fatal report.
    EmptyName,
  };
  Outcome outcome = Outcome::Taken;
  std::string message;

  bool taken() const { return outcome == Outcome::Taken; }
};
/// Drops the kind's entries, then adds the elements of the list below `root` (through `child`) in order,
/// up to the first one the cache cannot take.
CacheRefresh cache_refresh(ObjectCache& cache, ObjectKind kind, const AnswerToken* root);

/// What a list of the kind belongs to: systems to the manager of `target`, every other kind to `system`.
std::string_view list_scope(const RequestTarget& target, SystemId system, ObjectKind kind);
/// cache_refresh, and when the cache took the list, the note that the kind's entries are the whole list for
/// `scope` (list_scope), read through `via`: what every list read puts into the cache.
CacheRefresh cache_take_list(ObjectCache& cache, std::string_view scope, ObjectKind kind, ListInterface via,
                             const AnswerToken* root);
/// True when the cache holds a whole list of the kind for `scope` (list_scope), read by a list request and
/// not dropped since.
bool cache_holds_list(const ObjectCache& cache, std::string_view scope, ObjectKind kind);
/// Every object of the scope once, in cache order, by a name the lookups find it by in that scope: its last
/// path component (a virtual disk's without "\ACTIVE", a folder's without its closing backslash), or, where
/// that picks another object or more than one, its path without those, or its full path (LUNs always go by
/// their full path).
std::vector<std::string> lookup_names(const ObjectCache& cache, const NameScope& scope);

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
NameMatches cache_match(const ObjectCache& cache, const NameScope& scope, std::string_view name, bool family);
/// The entry of exactly the kind that `name` picks; null when it picks none or more than one.
const CacheEntry* cache_find(const ObjectCache& cache, ObjectKind kind, std::string_view name);
/// cache_find in a scope, where Vdisks also takes containers, snapshots and snapclones.
const CacheEntry* cache_find_family(const ObjectCache& cache, const NameScope& scope, std::string_view name);

/// What a lookup by name came to: the entry it picked, or what the caller prints.
struct Lookup {
  /// Valid until the kind is listed again.
  const CacheEntry* entry = nullptr;
  /// The client library's code should the list's exchange have failed, else 0.
  int client_error = 0;
  /// Without an entry: why (empty for a quiet not-found). The list's failure, "\nError: %s not found", or
  /// "\nError: %s matches more than one object:" with each full path on a line of its own.
  std::string message;
  /// The command's list label after the list was read.
  ListLabel list_label;

  bool found() const { return entry != nullptr; }
};
/// The object the matches picked, or why none: not found (said unless `quiet`) or more than one.
Lookup picked_entry(ObjectKind kind, std::string_view name, const NameMatches& found, bool quiet);
/// cache_find, with the not-found or more-than-one message when it picks no object.
Lookup find_named(const ObjectCache& cache, ObjectKind kind, std::string_view name);
/// cache_find_family, with the more-than-one message, and the not-found message unless `quiet`.
Lookup find_family_named(const ObjectCache& cache, const NameScope& scope, std::string_view name, bool quiet);

/// What the lists and lookups of a command read from and fill: the server access, the session's object
/// cache, and how a list the cache cannot take is shown in its message. An action makes it once.
struct ListAccess {
  ServerAccess server;
  ObjectCache& cache;
  DisplayOptions display;
};

/// How a list went. A failed list says the read's failure, or the missing-name-or-id message with the
/// list read.
struct ListResult : RequestOutcome {
  /// The command's list label after the list was read (and shown, in a failure's message).
  ListLabel list_label;
  /// The listed entries in the order of the answer, as the cache holds them: valid until the kind is
  /// listed again.
  std::vector<const CacheEntry*> entries;
};

// The lists and lookups read the kind's objects of the storage system `system`, and take the command's
// list label. Each refuses to read without the selection its kind needs (missing_selection).

/// Lists the kind through the object interface into the cache.
ListResult list_into_cache(const ListAccess& access, SystemId system, ObjectKind kind, ListLabel list_label);
/// Lists the kind through the bridge interface into the cache.
ListResult list_into_cache_bridge(const ListAccess& access, SystemId system, ObjectKind kind,
                                  ListLabel list_label);
/// The kind's list that a lookup by name reads. While a script run is open, a list of the kind read in
/// the run for the same system (the manager, for systems) through the same interface serves as it stands,
/// and so does one the run set aside while it read the kind of another system (a DR destination's disk
/// groups, between the source's) or through the other interface; otherwise the list is read as
/// list_into_cache or list_into_cache_bridge read it. A list that serves as it stands reads nothing: the list
/// label comes back as it went in.
ListResult list_for_lookup(const ListAccess& access, SystemId system, ObjectKind kind, ListInterface via,
                           ListLabel list_label);
/// list_for_lookup of the scope's kind through the object interface, then the name looked up in the scope
/// as find_named does.
Lookup lookup_object(const ListAccess& access, SystemId system, const NameScope& scope, std::string_view name,
                     ListLabel list_label);
/// list_for_lookup of the scope's kind through the bridge interface, then find_family_named (`quiet` leaves
/// out only the not-found message).
Lookup lookup_object_bridge(const ListAccess& access, SystemId system, const NameScope& scope,
                            std::string_view name, bool quiet, ListLabel list_label);
/// Drops the lists of the kinds a command may change the names or ids of, so that no lookup uses a list
/// the command may have made stale: with Vdisks the whole family, with All every kind; lists set aside go
/// too.
void cache_drop_changed(ObjectCache& cache, KindSet changed);
/// Drops the lists of the kinds a command may change the names or ids of on systems other than `kept` (a
/// DR group's copies on its destination), those set aside included; the lists read for `kept` stay.
void cache_drop_changed_elsewhere(ObjectCache& cache, SystemId kept, KindSet changed);

}  // namespace tolvix
