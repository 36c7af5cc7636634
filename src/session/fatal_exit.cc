#include "session/fatal_exit.h"

#include <cstdio>
#include <cstdlib>

namespace tolvix {

void fatal_stop(std::FILE* out, std::FILE* in, std::string_view message, std::string_view note) {
  std::fwrite(message.data(), 1, message.size(), out);
  std::fwrite(note.data(), 1, note.size(), out);
  std::fputs("\n\nPress return to exit", out);
  // Everything printed so far is seen before the wait, whichever stream it went to.
  std::fflush(nullptr);
  std::fgetc(in);
  std::exit(1);
}

void fatal_exit(SessionState& session, std::string_view message) {
  if (session.program.before_fatal_stop) session.program.before_fatal_stop();
  fatal_stop(session.program.output_stream, session.program.standard_input, message,
             session.command_area.fatal_stop_note);
}

FatalExit session_fatal_exit(SessionState& session) {
  return [&session](std::string_view message) { fatal_exit(session, message); };
}

}  // namespace tolvix
