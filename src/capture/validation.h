#pragma once
// CAPTURE VALIDATE: the action that checks a step file against its checksum.

#include "session/session.h"

namespace tolvix {

/// CAPTURE VALIDATE file: checks a step script against its checksum.
int validate_capture(CommandContext& ctx);

}  // namespace tolvix
