#pragma once
// The road of every composed request: sent to the management server, its answer read into a token list
// of its own and judged. What the road needs comes in as arguments; what it read comes back as a Reply.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/exchange.h"
#include "xml/xnode.h"

namespace tolvix {

/// Whom a request goes to and how: the manager and credentials it carries, the exchange's settings, and
/// what ends the run should a request outgrow its area (unset: the composer's own exit).
struct ServerAccess {
  RequestTarget target;
  ExchangeSettings settings;
  FatalExit on_overflow;
};

/// The storage system a request addresses: its id, or absent while none is selected.
using SystemId = std::optional<std::string_view>;
/// The system id that stands for every storage system of the manager: a list not bound to one system, a
/// discovery of them all.
inline constexpr std::string_view kAllSystemsId = "0000000000000000000000000000000000000000";

/// Which reader an answer needs: object-interface and version 3.2 answers, or version 4.00 answers.
enum class AnswerForm { Soap, Bridge };

/// How an answer is judged.
enum class Verdict {
  /// A failure report fails the request.
  FailureReport,
  /// A failure report with status "600054" is printed and still passes: the object's id stood in for the
  /// system's.
  FailureReportTolerated,
  /// A change: exactly one of "SuccessMsg" and "NotSuccessMsg" (evaluate_change).
  Change,
};

/// What one request brought back.
struct Reply {
  /// 0, or 1 after the message (an unreadable version 4.00 answer fails without one).
  int status = 1;
  /// The client library's code when the exchange itself failed, else 0.
  int client_error = 0;
  /// The answer text.
  std::string text;
  /// The answer's token list (what a failing reader read so far).
  std::unique_ptr<AnswerToken> tokens;
  /// Version 4.00 answers: the NsaServerOperationResponse element of the one parse, for the display.
  NodeHandle response;
  /// Change verdicts: what the server said.
  ChangeOutcome change = ChangeOutcome::None;

  bool ok() const { return status == 0; }
};

/// Sends the composed request, reads its answer with the reader of `form` and judges it. The SOAP reader
/// reads and writes `list_label`, the command's list label (none: one of the request's own).
Reply send_and_evaluate(const ExchangeSettings& settings, const std::string& request, AnswerForm form,
                        Verdict verdict, std::optional<std::string>* list_label = nullptr);

}  // namespace tolvix
