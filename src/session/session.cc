#include "session/session.h"

#include <algorithm>

namespace tolvix {

RequestTarget SessionState::request_target() const {
  // The views point into the session's own texts, so the target is good only while those stay
  // unchanged.
  return RequestTarget{manager_address ? std::string_view(*manager_address) : std::string_view(),
                       user_name ? std::string_view(*user_name) : std::string_view(),
                       password ? std::string_view(*password) : std::string_view()};
}

void flush_output(const RunSettings& program) {
  std::fflush(program.output_stream);
  if (program.standard_output != program.output_stream) std::fflush(program.standard_output);
}

bool shows_text(const SessionState& session) {
  return !session.program.writes_json() || (session.flags & (REGRESSION_CAPTURE | REGRESSION_TEST)) != 0;
}

ResultValue* json_result(SessionState& session) {
  return session.program.writes_json() ? &session.command_area.result : nullptr;
}

std::string prompt_name(const SessionState& session) {
  if (session.flags & (REGRESSION_CAPTURE | REGRESSION_TEST)) return "RegressionTest";
  if (session.system_name) return *session.system_name;
  return "NoSystemSelected";
}

void print_text(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

void print_caret_line(std::FILE* out, int width) {
  std::fprintf(out, "%*s^", width, "");
}

// With a 6-character password at offset 20 and a 4-character mask, offset 22 shows at 20 and
// offset 30 at 28.
size_t shown_offset(const CommandContext& ctx, size_t offset) {
  size_t shift_right = 0;
  size_t shift_left = 0;
  for (const auto& [begin, length] : ctx.masked_spans) {
    if (offset < begin) break;
    if (offset < begin + length) return begin + shift_right - shift_left;
    shift_right += kPasswordMask.size();
    shift_left += length;
  }
  return offset + shift_right - shift_left;
}

void print_caret_under(const CommandContext& ctx, long long offset) {
  // The prompt is the prompt name, '>' and a blank, behind the echo's indent.
  const long long prompt_length =
      static_cast<long long>(ctx.echo_indent + prompt_name(ctx.state()).size()) + 2;
  const long long column =
      offset < 0 ? offset : static_cast<long long>(shown_offset(ctx, static_cast<size_t>(offset)));
  print_caret_line(ctx.out(), static_cast<int>(std::max(0LL, prompt_length + column)));
  ctx.area().caret_column = std::max(1LL, column + 1);
}

}  // namespace tolvix
