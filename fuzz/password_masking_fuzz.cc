// A marker secret given as the value of a PASSWORD word, written in every abbreviation the masking covers,
// in any case, with blanks and control characters around its '=', among other words: it must reach none of
// what the program shows or keeps. Checked are the echo and output of the line at the prompt as a regression
// capture records them, the regression file itself, the report of `tolvix --check` on a script holding the
// line, the line as the history keeps it, and the program's argument list and echo after `tolvix LINE`.

#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "language/matcher.h"
#include "session/session.h"
#include "shell/command_grammar.h"
#include "shell/driver.h"
#include "shell/script_check.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr std::string_view kMarker = "Zq7Mk9Hidden";
constexpr std::string_view kPassword = "PASSWORD";
/// Where blanks and control characters may stand: every byte below the blank but the line's end and NUL.
constexpr std::string_view kSeparators = " \t\v\f\r\x01\x02\x03\x1b\x1f\x7f";
constexpr size_t kMostWordsText = 200;

std::string read_file(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void must_not_hold(std::string_view where, std::string_view text, const std::string& line) {
  if (text.find(kMarker) != text.npos) fuzz::report_fault(std::string(where) + " shows the password", line);
}

/// The input's bytes as separators: each byte chooses one.
std::string separators(std::string_view bytes) {
  std::string text;
  for (char c : bytes)
    text += kSeparators[static_cast<unsigned char>(c) % kSeparators.size()];
  return text;
}

/// Words around the password that open no quote or parenthesis (which would take it into a value) and
/// start no PAUSE (which would sleep for real in the argument run).
std::string plain_words(std::string_view bytes) {
  std::string text;
  for (char c : bytes.substr(0, kMostWordsText)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ' ||
        c == '=' || c == '.' || c == '\\') {
      text += c;
    }
  }
  return text;
}

bool names_a_pause(std::string_view words) {
  for (size_t at = 0; at + 1 < words.size(); ++at) {
    const bool word_start = at == 0 || words[at - 1] == ' ' || words[at - 1] == '=';
    if (word_start && (words[at] | 0x20) == 'p' && (words[at + 1] | 0x20) == 'a') return true;
  }
  return false;
}

/// The line: the input's first byte chooses the form (after SELECT MANAGER, where every abbreviation of
/// PASSWORD counts, or after other words, where it takes at least "PAS"), the abbreviation's length and
/// its case; the next four the separators around '='; then the words before and after.
std::string planted_line(std::string_view bytes) {
  const uint8_t form = static_cast<uint8_t>(bytes[0]);
  const std::vector<std::string> parts = fuzz::split_lines(bytes.substr(5), 2);
  const std::string before = plain_words(parts[0]);
  const std::string after = parts.size() > 1 ? plain_words(parts[1]) : std::string();
  if (names_a_pause(before) || names_a_pause(after)) return {};
  // The marker stands only where it is the password.
  if ((before + " " + after).find(kMarker.substr(0, 4)) != std::string::npos) return {};
  const bool select_manager = (form & 1) != 0;
  const size_t shortest = select_manager ? 1 : 3;
  const size_t length = shortest + (form >> 1) % (kPassword.size() - shortest + 1);
  std::string keyword(kPassword.substr(0, length));
  for (size_t i = 0; i < keyword.size(); ++i) {
    if ((form >> (4 + i % 4)) & 1) keyword[i] = static_cast<char>(keyword[i] | 0x20);
  }
  const bool quoted = (form & 0x80) != 0;
  std::string line = select_manager ? "SELECT MANAGER 127.0.0.1 USERNAME=admin " + before : before;
  line += separators(bytes.substr(1, 2)) + keyword + separators(bytes.substr(3, 1)) + "=" +
          separators(bytes.substr(4, 1));
  line += quoted ? "\"" + std::string(kMarker) + "\"" : std::string(kMarker);
  return line + " " + after;
}

/// The echo and output of the line and of the program's argument list after `tolvix LINE`, with standard
/// output going to a file of the scratch directory.
void check_argument_run(const std::string& line) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  std::FILE* captured = std::fopen("stdout.txt", "w");
  if (saved < 0 || captured == nullptr) fuzz::report_fault("cannot catch standard output");
  dup2(fileno(captured), STDOUT_FILENO);
  std::string argument = line;
  char program_name[] = "tolvix";
  char* argv[] = {program_name, argument.data(), nullptr};
  run_program(2, argv);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(captured);
  // The program keeps its memory from core files and debuggers; the leak check after every input needs it.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  must_not_hold("the argument list", argument, line);
  must_not_hold("the argument run's output", read_file("stdout.txt"), line);
}

void check_script_check(const std::string& line) {
  fuzz::write_file("script.txt", line + "\n");
  char* text = nullptr;
  size_t size = 0;
  std::FILE* report = open_memstream(&text, &size);
  SessionState state;
  state.program.output_stream = report;
  state.program.standard_output = report;
  state.program.standard_input = fuzz::empty_input_stream();
  state.program.checking_only = true;
  state.program.input_mode = INPUT_SCRIPT;
  state.vexa_flags = std::string();
  CommandContext ctx;
  ctx.session = &state;
  check_scripts(ctx, {"script.txt"});
  std::fclose(report);
  const std::string shown(text, size);
  std::free(text);
  must_not_hold("the script check", shown, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const std::string line = planted_line(std::string_view(reinterpret_cast<const char*>(data), size));
  if (line.empty() || line.size() >= kMaxLineLength) return 0;
  fuzz::ScratchDirectory scratch;
  {
    fuzz::FuzzSession session;
    session.run("REGRESSION CAPTURE regression.txt");
    session.run(line);
    session.run("REGRESSION CAPTURE EXIT");
  }
  must_not_hold("the regression file", read_file("regression.txt"), line);
  must_not_hold("the history", mask_passwords(command_grammar_root(), line), line);
  check_script_check(line);
  check_argument_run(line);
  return 0;
}
