#pragma once
// REGRESSION CAPTURE and REGRESSION TEST: recording a command session and replaying it for comparison.

#include "session/session.h"

namespace tolvix {

/// The file-name slots of REGRESSION CAPTURE and TEST: one regression at a time. 0, or 1 after the message.
int refuse_running_regression(CommandContext& ctx);

/// REGRESSION CAPTURE file: records everything printed, with the commands, into the file.
int start_regression_capture(CommandContext& ctx);
/// REGRESSION CAPTURE EXIT: ends the recording.
int end_regression_capture(CommandContext& ctx);
/// REGRESSION TEST file: replays the file's commands and compares their output.
int run_regression_test(CommandContext& ctx);

}  // namespace tolvix
