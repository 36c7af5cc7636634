#pragma once
// Start-up, the interactive and argument loops, the command driver and the end of the run.

#include <cstdint>
#include <cstdio>

#include "shell/drovex_session.h"

/// Runs one command line; `delay` is none or the script pause in seconds.
void run_command(CommandContext& ctx, const char* line, const uint32_t* delay);

/// Runs the lines of an open script until its end, EXIT or a halting failure.
void run_script_loop(CommandContext& ctx, std::FILE* script);

/// The program: banner, loop chosen by the arguments, end of run. Returns the exit code.
int drovex_main(int argc, char** argv);
