#include "session/command_exchange.h"

#include "session/checks.h"
#include "session/session.h"

namespace tolvix {

namespace {

/// Systems are read before any is selected; every other kind belongs to the selected system.
int require_selection(CommandContext& ctx, ObjectKind kind) {
  // Looks at the session's selection, not at the `system` argument a read was given.
  return kind == ObjectKind::Systems ? require_manager(ctx) : require_system(ctx);
}

/// A read refused before anything was sent.
Reply refused() {
  // A default Reply has status 1, no tokens and client error 0; the selection check has already
  // printed why.
  return Reply{};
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
                          program.client};
}

ServerAccess server_access(const CommandContext& ctx) {
  const SessionState& session = ctx.state();
  return ServerAccess{session.request_target(), exchange_settings(session),
                      session.command_area.request.on_overflow};
}

SystemId selected_system(const CommandContext& ctx) {
  const Text& id = ctx.state().system_id;
  // The result views the session's own string, so it must not be used after system_id is replaced
  // or cleared.
  return id ? SystemId(*id) : SystemId();
}

ExchangeResult send_request(CommandContext& ctx) {
  return tolvix::send_request(exchange_settings(ctx.state()), ctx.area().request.text);
}

Reply send_command_request(CommandContext& ctx, AnswerForm form, Verdict verdict) {
  CommandArea& area = ctx.area();
  Reply reply =
      send_and_evaluate(exchange_settings(ctx.state()), area.request.text, form, verdict, &area.list_label);
  // An answer that said neither leaves both flags alone; the reply's status is then already 1.
  if (verdict == Verdict::Change && reply.change != ChangeOutcome::None) record_change(ctx, reply.change);
  return reply;
}

int record_change(CommandContext& ctx, ChangeOutcome outcome) {
  switch (outcome) {
    case ChangeOutcome::Success:
      ctx.area().command_flags |= CMD_SUCCESS;
      return 0;
    case ChangeOutcome::Failure:
      ctx.area().command_flags |= CMD_FAILURE;
      return 0;
    case ChangeOutcome::None:
      break;
  }
  // Reached only for None.
  return 1;
}

Reply fetch_objects(CommandContext& ctx, SystemId system, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return refused();
  return fetch_objects(server_access(ctx), system, kind, id, ctx.area().list_label);
}

Reply fetch_properties(CommandContext& ctx, SystemId system, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return refused();
  return fetch_properties(server_access(ctx), system, kind, id);
}

Reply set_locate(CommandContext& ctx, SystemId system, ObjectKind kind, std::string_view id) {
  if (require_selection(ctx, kind) != 0) return refused();
  return set_locate(server_access(ctx), system, kind, id, (ctx.area().command_flags & CMD_ON) != 0);
}

Reply find_objects(CommandContext& ctx, ObjectKind kind) {
  if (require_manager(ctx) != 0) return refused();
  // Composed in the command's own request area, since the search criteria are pending there; the
  // other reads build an area of their own.
  return find_objects(server_access(ctx), ctx.area().request, kind);
}

}  // namespace tolvix
