#pragma once
// Injected faults, for tests of the program's resilience: "[OPERATION@]WHEN:WHAT".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

/// What a fault rule does to the answer of a matching request.
enum class FaultKind {
  kStatus,
  kDoctype,
  kEmpty,
  kUnauthorized,
  kDelay,
  kSplit,
  kClose,
  kDropIdle,
  kBanner,
  kChunked,
  kLoseAnswer,
  kCut,
  kLatin1,
};

/// One rule: which requests (by operation and by count) and what happens to them.
struct FaultRule {
  std::string operation;  ///< empty: every operation
  std::uint64_t first = 1;
  std::uint64_t last = 0;  ///< 0: no end ("all")
  FaultKind kind = FaultKind::kStatus;
  int value = 0;  ///< status code, milliseconds or bytes
  std::uint64_t seen = 0;
};

/// Reads one rule; false with a message when it is not a valid rule.
bool parse_fault(std::string_view text, FaultRule& rule, std::string& error);

/// What the rules decided for one request.
struct FaultPlan {
  /// kStatus, kDoctype, kEmpty, kUnauthorized, kClose, kBanner, kLoseAnswer or kCut replace the answer
  std::optional<FaultKind> answer;
  int status = 0;
  int cut_bytes = 0;  ///< kCut: how much of the HTTP answer goes out
  int delay_ms = 0;
  bool split = false;
  bool chunked = false;
  /// The answer's characters U+0080..U+00FF sent as single Latin-1 bytes, as an older manager writes them.
  bool latin1 = false;
  int drop_idle_ms = 0;
  std::string rule;  ///< the text of the answer-replacing rule, for the request log
};

/// The rules of a run, applied in order; each counts the requests that match its operation.
class FaultRules {
 public:
  void add(const FaultRule& rule, std::string text);
  /// Counts the request against every rule and collects what the matching ones do.
  FaultPlan plan(const std::string& operation);

 private:
  std::vector<std::pair<FaultRule, std::string>> rules_;
};

}  // namespace sim
