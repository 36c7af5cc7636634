#include "session/selection_checks.h"

#include "requests/reply.h"

namespace tolvix {

int require_manager(CommandContext& ctx) {
  if (ctx.state().manager_address) return 0;
  print_text(ctx.out(), kNoManagerSelected);
  return 1;
}

int require_system(CommandContext& ctx) {
  if (require_manager(ctx) != 0) return 1;
  if (ctx.state().system_id) return 0;
  print_text(ctx.out(), kNoSystemSelected);
  return 1;
}

}  // namespace tolvix
