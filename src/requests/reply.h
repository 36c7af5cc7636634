#pragma once
// The road of every composed request: sent to the management server, its answer read into a token list
// of its own and judged. What the road needs comes in as arguments; what it read, and what it has to say,
// comes back as a Reply, which the caller prints.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "requests/answer_reader.h"
#include "requests/composer.h"
#include "requests/object_kind.h"
#include "requests/outcome.h"
#include "requests/send_request.h"
#include "requests/system_id.h"
#include "xml/xnode.h"

namespace tolvix {

/// What a read says when the session has not selected what its kind needs.
inline constexpr std::string_view kNoManagerSelected =
    "\nError: Command not valid until a manager is selected (SELECT MANAGER)";
inline constexpr std::string_view kNoSystemSelected =
    "\nError: Command not valid until a system is selected (SELECT SYSTEM)";

/// Whom a request goes to and how: the manager and credentials it carries, what the session has selected,
/// the exchange's settings (with the run's client library), and the run's fatal exit, should a request
/// outgrow its area or an answer be inconsistent.
struct ServerAccess {
  RequestTarget target;
  /// Whether a manager is selected.
  bool manager_selected = false;
  /// The selected storage system's id, absent while none is selected.
  SystemId selected_system;
  ExchangeSettings settings;
  /// Unset: the composer's own exit.
  FatalExit fatal_exit;
};

/// The selection a read of the kind needs, missing: kNoManagerSelected or kNoSystemSelected; empty when the
/// session has it. Systems need a manager, every other kind a selected system.
std::string_view missing_selection(const ServerAccess& server, ObjectKind kind);

/// Which reader an answer needs: object-interface and version 3.2 answers, or version 4.00 answers.
enum class AnswerForm { Soap, Bridge };

/// How an answer is judged.
enum class Verdict {
  /// A failure report fails the request.
  FailureReport,
  /// A failure report with status "600054" is said and still passes: the object's id stood in for the
  /// system's.
  FailureReportTolerated,
  /// A change: exactly one of "SuccessMsg" and "NotSuccessMsg" (evaluate_change).
  Change,
};

/// What one request brought back. Its status is 1 until the answer is read and judged (an unreadable
/// version 4.00 answer fails without a message); a tolerated read still says its failure report.
struct Reply : RequestOutcome {
  Reply() { status = 1; }

  /// The answer text.
  std::string text;
  /// The answer's token list (what a failing reader read so far).
  std::unique_ptr<AnswerToken> tokens;
  /// Version 4.00 answers: the NsaServerOperationResponse element of the one parse, for the display.
  NodeHandle response;
  /// Change verdicts: what the server said.
  ChangeOutcome change = ChangeOutcome::None;
  /// The command's list label after the answer was read.
  ListLabel list_label;
};

/// A reply refused before anything was sent, with its message.
Reply refused_reply(std::string_view message);

/// Reads the answer text with the reader of `form` and judges it. The SOAP reader takes the command's list
/// label `list_label` and hands it on in the reply.
Reply read_answer(std::string text, AnswerForm form, Verdict verdict, ListLabel list_label);

/// Sends the composed request, then reads and judges its answer as read_answer does.
Reply send_and_evaluate(const ExchangeSettings& settings, const std::string& request, AnswerForm form,
                        Verdict verdict, ListLabel list_label = std::string());

}  // namespace tolvix
