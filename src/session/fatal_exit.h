#pragma once
// The run's fatal exit: the message, the note and the wait for return, then exit status 1.

#include <cstdio>
#include <string_view>

#include "session/session.h"

namespace tolvix {

/// Ends the run after a fatal condition: prints `message`, `note` and "\n\nPress return to exit" on `out`,
/// flushes every stream, reads one character from `in` and exits with 1. Allocates nothing.
[[noreturn]] void fatal_stop(std::FILE* out, std::FILE* in, std::string_view message, std::string_view note);
/// fatal_stop on the session's output stream and standard input, with the command's fatal stop note.
[[noreturn]] void fatal_exit(SessionState& session, std::string_view message);
/// fatal_exit on the session as a handler: the one the driver makes for the run and hands down, to the
/// request areas and the watch over memory exhaustion. Calling it allocates nothing.
FatalExit session_fatal_exit(SessionState& session);

}  // namespace tolvix
