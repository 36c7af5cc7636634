#pragma once
// CAPTURE CONFIGURATION and CAPTURE VALIDATE: the capture options and the two capture actions.

#include <cstdint>

#include "shell/drovex_session.h"

/// The capture steps, in the order they run; START_AT selects where to begin.
enum CaptureStep : uint32_t {
  STEP_1A = 0,
  STEP_1B = 1,
  STEP_1C = 2,
  STEP_2 = 3,
  STEP_3 = 4,
};

/// Which world wide LUN names the captured commands keep.
enum CaptureWwnMode : uint32_t {
  WWN_NONE = 0,
  WWN_SAVE_DIFFERENT = 1,
  WWN_SAVE_ALL = 2,
};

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

/// CAPTURE CONFIGURATION [file ...]: writes the selected system's configuration as step scripts.
int capture_configuration(CommandContext& ctx);
/// CAPTURE VALIDATE file: checks a step script against its checksum.
int validate_capture(CommandContext& ctx);
