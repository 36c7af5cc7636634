#pragma once
// Actions whose work with the management server or with capture and regression files is still to come.

#include <cstdio>

#include "session/session.h"

/// Prints "\nError: <command words> is not yet available in this build" and fails the command.
inline int not_yet_available(CommandContext& ctx, const char* command_words) {
  std::fprintf(ctx.out(), "\nError: %s is not yet available in this build", command_words);
  return 1;
}
