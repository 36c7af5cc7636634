#pragma once
// The values an action hands down, made from the session once: whom its requests go to and how, the
// selected system, and how its objects are shown. Nothing below the actions reads the session itself.

#include <cstdint>

#include "requests/reply.h"
#include "requests/send_request.h"

namespace tolvix {

struct SessionState;

/// How objects are shown: the display width, the FULL and XML keywords of the command, and whether values
/// that change from run to run are shown as "##IGNORE##" (while a regression capture records them).
struct DisplayOptions {
  uint32_t width = 80;
  bool full = false;
  bool xml = false;
  bool ignore_changing_values = false;
};

/// The exchange settings the session's options and flags give, with the run's client library.
ExchangeSettings exchange_settings(const SessionState& session);
/// The session's manager, credentials and selection, its exchange settings, and the command's fatal exit
/// should a request outgrow its area or an answer be inconsistent.
ServerAccess server_access(const SessionState& session);
/// The selected storage system's id; absent while none is selected.
SystemId selected_system(const SessionState& session);
/// The display options of the session's options and the command's keywords.
DisplayOptions display_options(const SessionState& session);

}  // namespace tolvix
