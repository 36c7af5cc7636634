#pragma once
// Maintenance operations: disk exercise, the element manager's version, rediscovery.

#include <optional>
#include <string>
#include <string_view>

#include "requests/client_link.h"
#include "session/session.h"

namespace tolvix {

/// EMVERSION: the element manager's version and build.
int show_em_version(CommandContext& ctx);
/// EXERCISE_DISK START ALL.
int start_disk_exercise_all(CommandContext& ctx);
/// EXERCISE_DISK START disk,disk,...
int start_disk_exercise_listed(CommandContext& ctx);
/// EXERCISE_DISK STOP.
int stop_disk_exercise(CommandContext& ctx);
/// EXERCISE_DISK SUMMARY.
int disk_exercise_summary(CommandContext& ctx);
/// REDISCOVER: the manager looks for storage systems again.
int rediscover_systems(CommandContext& ctx);
/// REFRESH: the manager rediscovers the selected system.
int refresh_system(CommandContext& ctx);

}  // namespace tolvix
