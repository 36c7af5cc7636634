#include "requests/reply.h"

#include <utility>

namespace tolvix {

std::string_view missing_selection(const ServerAccess& server, ObjectKind kind) {
  if (!server.manager_selected) return kNoManagerSelected;
  if (kind != ObjectKind::Systems && !server.selected_system) return kNoSystemSelected;
  return {};
}

Reply refused_reply(std::string_view message) {
  Reply reply;
  reply.message = std::string(message);
  return reply;
}

Reply read_answer(std::string text, AnswerForm form, Verdict verdict, ListLabel list_label) {
  Reply reply;
  reply.text = std::move(text);
  reply.tokens = std::make_unique<AnswerToken>();
  int read = 0;
  if (form == AnswerForm::Soap) {
    read = parse_soap_answer(reply.text, list_label, *reply.tokens, reply.message);
  } else {
    read = convert_bridge_answer(reply.text, *reply.tokens, reply.response);
  }
  reply.list_label = std::move(list_label);
  if (read != 0) return reply;
  if (verdict == Verdict::Change) {
    reply.change = evaluate_change(reply.tokens.get(), reply.message);
    reply.status = reply.change == ChangeOutcome::None ? 1 : 0;
  } else {
    reply.status =
        evaluate_status(reply.tokens.get(), verdict == Verdict::FailureReportTolerated, reply.message);
  }
  return reply;
}

Reply send_and_evaluate(const ExchangeSettings& settings, const std::string& request, AnswerForm form,
                        Verdict verdict, ListLabel list_label) {
  ExchangeResult exchange = send_request(settings, request);
  if (exchange.status != 0) {
    Reply reply;
    reply.client_error = exchange.client_error;
    reply.message = std::move(exchange.message);
    reply.text = std::move(exchange.answer);
    reply.list_label = std::move(list_label);
    return reply;
  }
  return read_answer(std::move(exchange.answer), form, verdict, std::move(list_label));
}

}  // namespace tolvix
