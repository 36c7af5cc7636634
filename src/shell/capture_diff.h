#pragma once
// tolvix --diff OLD NEW: what changed between two captures, object by object, without a server.

#include <cstdio>
#include <string>

#include "session/session.h"

namespace tolvix {

/// Compares the captures `old_name` and `new_name`: each an existing step file (one that begins with the
/// checksum start), or a capture name standing for the step files its capture writes (lisbon.txt for the
/// lisbon_Step*.txt that exist). Every step file is validated first (a modified one or one that is no
/// capture gets a warning on standard error and is compared all the same), then every line is read with
/// the command language as --check reads it; unreadable lines are reported as --check reports them. The
/// report goes to standard output, as one JSON object when the run writes JSON. As diff(1): 0 no differences,
/// 1 differences, 2 trouble (no step files, a file that cannot be read, an unreadable line), when no report
/// is written. Warnings and trouble go to `messages` (standard error). The session's checking_only must be
/// set.
int diff_captures(CommandContext& ctx, const std::string& old_name, const std::string& new_name,
                  std::FILE* messages);

}  // namespace tolvix
