/*
 * Refuses a regression command while a capture or test flag is set; the three actions print an
 * error and return 1.
 */
#include "shell/drovex_regression.h"

#include <cstdio>

#include "shell/drovex_unavailable.h"

int refuse_running_regression(CommandContext& ctx) {
  if ((ctx.state().flags & (REGRESSION_CAPTURE | REGRESSION_TEST)) == 0) return 0;
  // Standard output: during a capture the output stream is the reference file itself.
  std::fprintf(ctx.state().program.standard_output, "\nError: Regression in some form is already running");
  return 1;
}

int start_capture(CommandContext& ctx) {
  // Sets no flag, so this call never makes refuse_running_regression refuse a later command.
  return not_yet_available(ctx, "REGRESSION CAPTURE");
}
int end_capture(CommandContext& ctx) {
  return not_yet_available(ctx, "REGRESSION CAPTURE EXIT");
}
int run_regression_test(CommandContext& ctx) {
  return not_yet_available(ctx, "REGRESSION TEST");
}
