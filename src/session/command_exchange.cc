#include "session/command_exchange.h"

#include "session/checks.h"
#include "session/session.h"

namespace tolvix {

namespace {

/// Systems are read before any is selected; every other kind belongs to the selected system.
int require_selection(CommandContext& ctx, ObjectKind kind) {
  return kind == ObjectKind::Systems ? require_manager(ctx) : require_system(ctx);
}

}  // namespace

ExchangeSettings exchange_settings(const SessionState& session) {
  const ProgramValues& program = session.program;
  return ExchangeSettings{program.retries_minutes,
                          (session.flags & DUMP_TRAFFIC) != 0,
                          (session.flags & RETRY_INFO) != 0,
                          session.vexa_flags,
                          program.output_stream,
                          program.standard_output,
                          &program.sleep_milliseconds,
                          &program.send_command};
}

CommandExchange command_exchange(CommandContext& ctx) {
  SessionState& session = ctx.state();
  CommandArea& area = session.command_area;
  return CommandExchange{area.request,
                         area.answer_text,
                         area.answer_tokens,
                         area.list_label,
                         session.request_target(),
                         session.system_id,
                         exchange_settings(session),
                         session.program.last_exchange_error};
}

int send_request(CommandContext& ctx) {
  SessionState& session = ctx.state();
  return send_request(exchange_settings(session), session.command_area.request.text,
                      session.command_area.answer_text, session.program.last_exchange_error);
}

int parse_soap_answer(CommandContext& ctx, std::string_view answer, AnswerToken& root) {
  return parse_soap_answer(ctx.out(), ctx.area().list_label, answer, root);
}

int evaluate_status(CommandContext& ctx, bool tolerate) {
  return evaluate_status(ctx.out(), ctx.area().answer_tokens.get(), tolerate);
}

int fetch_objects(CommandContext& ctx, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return 1;
  CommandExchange exchange = command_exchange(ctx);
  return fetch_objects(exchange, kind, id);
}

int fetch_properties(CommandContext& ctx, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return 1;
  CommandExchange exchange = command_exchange(ctx);
  return fetch_properties(exchange, kind, id);
}

int set_locate(CommandContext& ctx, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return 1;
  CommandExchange exchange = command_exchange(ctx);
  return set_locate(exchange, kind, id, (ctx.area().command_flags & CMD_ON) != 0);
}

int find_objects(CommandContext& ctx, ObjectKind kind) {
  if (require_manager(ctx) != 0) return 1;
  CommandExchange exchange = command_exchange(ctx);
  return find_objects(exchange, kind);
}

}  // namespace tolvix
