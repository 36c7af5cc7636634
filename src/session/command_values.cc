#include "session/command_values.h"

#include "session/session.h"

namespace tolvix {

ExchangeSettings exchange_settings(const SessionState& session) {
  const RunSettings& program = session.program;
  return ExchangeSettings{program.retries_minutes,
                          (session.flags & DUMP_TRAFFIC) != 0,
                          (session.flags & RETRY_INFO) != 0,
                          session.vexa_flags,
                          program.output_stream,
                          program.standard_output,
                          &program.sleep_milliseconds,
                          program.client};
}

ServerAccess server_access(const SessionState& session) {
  return ServerAccess{session.request_target(), session.manager_address.has_value(), selected_system(session),
                      exchange_settings(session), session.command_area.request.on_overflow};
}

SystemId selected_system(const SessionState& session) {
  const OptionalText& id = session.system_id;
  return id ? SystemId(*id) : SystemId();
}

DisplayOptions display_options(const SessionState& session) {
  const uint32_t command_flags = session.command_area.command_flags;
  return DisplayOptions{session.program.display_width, (command_flags & CMD_FULL) != 0,
                        (command_flags & CMD_XML) != 0, (session.flags & REGRESSION_CAPTURE) != 0};
}

}  // namespace tolvix
