#pragma once
// CAPTURE CONFIGURATION: its options, and the driver that runs the capture steps into their step files.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "capture/emitters.h"
#include "capture/step_file.h"
#include "language/grammar_node.h"
#include "session/session.h"

namespace tolvix {

/// The capture output file name as typed.
int record_capture_file_name(CommandContext& ctx);

/// START_AT=<step>.
template <CaptureStep Step>
int record_capture_start(CommandContext& ctx) {
  ctx.area().capture_start_step = Step;
  return 0;
}

/// SAVE_DIFFERENT_WORLD_WIDE_LUN_NAME and SAVE_ALL_WORLD_WIDE_LUN_NAME.
template <CaptureWwnMode Mode>
int record_capture_wwn_mode(CommandContext& ctx) {
  ctx.area().capture_wwn_mode = Mode;
  return 0;
}

/// The capture date: the local time as in "Mon Dec 21 10:40:18 2026".
std::string capture_date_text(std::time_t when);

/// CAPTURE CONFIGURATION [file ...]: writes the selected system's configuration as step scripts, every
/// line proved against `language`, the command language its replay is read with.
int capture_configuration(CommandContext& ctx, const GrammarNode* language);
/// CAPTURE CONFIGURATION with the capture date given, so that the headers can be compared whole.
int capture_configuration_dated(CommandContext& ctx, const GrammarNode* language,
                                std::string_view capture_date);

}  // namespace tolvix
