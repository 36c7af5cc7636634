#include "session/session.h"

namespace tolvix {

RequestTarget SessionState::request_target() const {
  return RequestTarget{manager_address ? std::string_view(*manager_address) : std::string_view(),
                       user_name ? std::string_view(*user_name) : std::string_view(),
                       password ? std::string_view(*password) : std::string_view()};
}

std::string prompt_name(const SessionState& session) {
  if (session.flags & (REGRESSION_CAPTURE | REGRESSION_TEST)) return "RegressionTest";
  if (session.system_name) return *session.system_name;
  return "NoSystemSelected";
}

void print_caret_line(std::FILE* out, int width) {
  std::fprintf(out, "%*s^", width, "");
}

}  // namespace tolvix
