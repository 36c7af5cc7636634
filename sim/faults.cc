#include "faults.h"

#include "text.h"

namespace sim {

namespace {

std::optional<std::uint64_t> count(std::string_view text) {
  auto n = parse_decimal(text);
  if (!n || *n == 0) return std::nullopt;
  return n;
}

// A single number becomes a range of one: "3" gives 3 and 3, "2-5" gives 2 and 5, and "5-2" is
// refused. Zero can mark "no end" because count refuses it as a written bound.
bool parse_when(std::string_view when, FaultRule& rule) {
  if (when == "all") {
    rule.first = 1;
    rule.last = 0;
    return true;
  }
  std::size_t dash = when.find('-');
  auto first = count(when.substr(0, dash));
  auto last = dash == std::string_view::npos ? first : count(when.substr(dash + 1));
  if (!first || !last || *last < *first) return false;
  rule.first = *first;
  rule.last = *last;
  return true;
}

bool parse_what(std::string_view what, FaultRule& rule) {
  std::size_t equals = what.find('=');
  std::string_view name = what.substr(0, equals);
  std::string_view argument = equals == std::string_view::npos ? std::string_view() : what.substr(equals + 1);
  struct Plain {
    std::string_view name;
    FaultKind kind;
  };
  static constexpr Plain kPlain[] = {{"doctype", FaultKind::kDoctype},
                                     {"empty", FaultKind::kEmpty},
                                     {"unauthorized", FaultKind::kUnauthorized},
                                     {"split", FaultKind::kSplit},
                                     {"close", FaultKind::kClose},
                                     {"banner", FaultKind::kBanner},
                                     {"chunked", FaultKind::kChunked},
                                     {"lose-answer", FaultKind::kLoseAnswer},
                                     {"latin1", FaultKind::kLatin1}};
  for (const Plain& p : kPlain) {
    if (name == p.name && equals == std::string_view::npos) {
      rule.kind = p.kind;
      return true;
    }
  }
  static constexpr Plain kValued[] = {{"status", FaultKind::kStatus},
                                      {"delay", FaultKind::kDelay},
                                      {"drop-idle", FaultKind::kDropIdle},
                                      {"cut", FaultKind::kCut}};
  for (const Plain& p : kValued) {
    if (name != p.name || equals == std::string_view::npos) continue;
    auto n = parse_decimal(argument);
    constexpr std::uint64_t kMaxValue = 2147483647;
    if (!n || *n > kMaxValue || (p.kind == FaultKind::kStatus && *n == 0)) return false;
    rule.kind = p.kind;
    rule.value = static_cast<int>(*n);
    return true;
  }
  return false;
}

}  // namespace

bool parse_fault(std::string_view text, FaultRule& rule, std::string& error) {
  rule = FaultRule{};
  std::string_view rest = text;
  std::size_t at = rest.find('@');
  if (at != std::string_view::npos) {
    rule.operation = std::string(rest.substr(0, at));
    rest = rest.substr(at + 1);
    if (rule.operation.empty()) {
      error = "fault rule '" + std::string(text) + "' names an empty operation";
      return false;
    }
  }
  std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || !parse_when(rest.substr(0, colon), rule) ||
      !parse_what(rest.substr(colon + 1), rule)) {
    error = "invalid fault rule '" + std::string(text) +
            "' (expected [OPERATION@]N|N-M|all:status=CODE|doctype|empty|unauthorized|delay=MS|split|close|"
            "drop-idle=MS|banner|chunked|lose-answer|cut=BYTES|latin1)";
    return false;
  }
  return true;
}

void FaultRules::add(const FaultRule& rule, std::string text) {
  rules_.emplace_back(rule, std::move(text));
}

FaultPlan FaultRules::plan(const std::string& operation) {
  FaultPlan plan;
  for (auto& [rule, text] : rules_) {
    if (!rule.operation.empty() && rule.operation != operation) continue;
    std::uint64_t n = ++rule.seen;
    if (n < rule.first || (rule.last != 0 && n > rule.last)) continue;
    switch (rule.kind) {
      case FaultKind::kDelay:
        plan.delay_ms += rule.value;
        break;
      case FaultKind::kSplit:
        plan.split = true;
        break;
      case FaultKind::kChunked:
        plan.chunked = true;
        break;
      case FaultKind::kLatin1:
        plan.latin1 = true;
        break;
      case FaultKind::kDropIdle:
        plan.drop_idle_ms = rule.value;
        break;
      default:
        // The first rule that replaces the answer wins.
        if (!plan.answer) {
          plan.answer = rule.kind;
          if (rule.kind == FaultKind::kCut) {
            plan.cut_bytes = rule.value;
          } else {
            plan.status = rule.value;
          }
          plan.rule = text;
        }
        break;
    }
  }
  return plan;
}

}  // namespace sim
