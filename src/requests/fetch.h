#pragma once
// Ready-made reads of the server's objects: fetch by id or all of a kind, the locate switch and FIND.
// Each checks the selection, sets the caller's pending properties aside (all but find_objects),
// sends, reads the answer into the session's answer tokens and evaluates its failure report.
// 0 on success (the answer stays in the answer tokens), or 1 after a message.

#include <string_view>

#include "requests/composer.h"

struct CommandContext;

/// Object request "Get" (all of the kind for an empty id), or version 3.2 "getproperties" for one
/// virtual disk or DR group.
int fetch_objects(CommandContext& ctx, ObjectKind kind, std::string_view id);
/// Version 4.00 "getproperties" for one object, or "getobjectlist" for an empty id.
int fetch_properties(CommandContext& ctx, ObjectKind kind, std::string_view id);
/// Version 4.00 "setproperties" with "locate" on (CMD_ON) or off.
int set_locate(CommandContext& ctx, ObjectKind kind, std::string_view id);
/// Version 4.00 "findobject" with the pending search properties.
int find_objects(CommandContext& ctx, ObjectKind kind);
