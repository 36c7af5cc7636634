#pragma once
// The generic SET and DELETE of one object: their requests, and the safe-delete rules that protect systems
// with virtual disks and virtual disks presented as LUNs. The actions that name the object, confirm and
// send are the commands' (commands/object_commands.h).

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "objects/lookup.h"
#include "requests/composer.h"
#include "requests/reply.h"

namespace tolvix {

/// How a guarded deletion is decided: refused while SAFE_DELETE is on; with it off, confirmed by `confirm`
/// when `ask` (at the interactive prompt), and let through unasked otherwise (scripts, program arguments).
struct DeletePolicy {
  bool safe_delete = true;
  bool ask = false;
  /// Prints the warning and asks; true when the user confirmed.
  std::function<bool(std::string_view warning)> confirm;
};

/// A system still holding virtual disks may be deleted only as the policy allows: lists the system's
/// virtual disks first. False after the message on `out`. The command's list label goes in and comes out.
bool system_may_be_deleted(const ListAccess& access, std::FILE* out, SystemId system,
                           const DeletePolicy& policy, ListLabel& list_label);
/// A virtual disk presented as a LUN may be deleted only as the policy allows: reads the disk `id` first.
/// False after the message on `out`.
bool vdisk_may_be_deleted(const ServerAccess& server, std::FILE* out, SystemId system, const std::string& id,
                          const DeletePolicy& policy, ListLabel& list_label);

/// The delete of the object `id` of the kind in the storage system `system`, composed into `request` with
/// the properties pending there.
void compose_delete(RequestArea& request, const RequestTarget& target, SystemId system, ObjectKind kind,
                    const std::string& id);
/// The set of the object `id` of the kind in `system`, composed into `request` with its pending properties.
void compose_set(RequestArea& request, const RequestTarget& target, SystemId system, ObjectKind kind,
                 const std::string& id);

}  // namespace tolvix
