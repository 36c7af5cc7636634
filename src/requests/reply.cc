/*
 * Takes a composed request through sending, reading into tokens and judging; status stays 1 until
 * a verdict replaces it, so each early return is a failure.
 */
#include "requests/reply.h"

#include <utility>

namespace tolvix {

Reply send_and_evaluate(const ExchangeSettings& settings, const std::string& request, AnswerForm form,
                        Verdict verdict, std::optional<std::string>* list_label) {
  Reply reply;
  ExchangeResult exchange = send_request(settings, request);
  reply.client_error = exchange.client_error;
  reply.text = std::move(exchange.answer);
  // The client error and any text are already in the reply here, but tokens stays null.
  if (exchange.status != 0) return reply;
  reply.tokens = std::make_unique<AnswerToken>();
  std::optional<std::string> own_label = std::string();
  int read = 0;
  if (form == AnswerForm::Soap) {
    read = parse_soap_answer(settings.out, list_label ? *list_label : own_label, reply.text, *reply.tokens);
  } else {
    read = convert_bridge_answer(reply.text, *reply.tokens, reply.response);
  }
  if (read != 0) return reply;
  if (verdict == Verdict::Change) {
    reply.change = evaluate_change(settings.out, reply.tokens.get());
    // A change the server reports as failed still gives status 0; callers tell the two apart by
    // `change`.
    reply.status = reply.change == ChangeOutcome::None ? 1 : 0;
  } else {
    reply.status =
        evaluate_status(settings.out, reply.tokens.get(), verdict == Verdict::FailureReportTolerated);
  }
  return reply;
}

}  // namespace tolvix
