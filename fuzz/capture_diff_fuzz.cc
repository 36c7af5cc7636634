// `tolvix --diff` over step files of unknown origin: the input holds two step files parted at its first
// NUL byte (without one, the same bytes twice), compared as the program compares them, in text and in
// JSON. A capture compared with itself shows no difference; the counts line agrees with the objects the
// report lists; the JSON form is one JSON line that holds as many objects of each change; comparing the
// other way round swaps what was added and removed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/library.h"
#include "requests/client_link.h"
#include "session/session.h"
#include "shell/capture_diff.h"
#include "shell/json_lines.h"
#include "support/fuzz_support.h"
#include "support/json_check.h"

using namespace tolvix;

namespace {

constexpr char kOldFile[] = "old.tlx";
constexpr char kNewFile[] = "new.tlx";
constexpr int kTrouble = 2;

struct Comparison {
  int exit_code;
  /// What went to standard output: the report, or with trouble the lines that could not be read.
  std::string output;
};

/// What the report's text lists, and what its last line counts.
struct Counts {
  unsigned added = 0;
  unsigned removed = 0;
  unsigned changed = 0;
  bool operator==(const Counts&) const = default;
};

/// Where the comparison's warnings go: nowhere, or standard error when TOLVIX_FUZZ_OUTPUT is set.
std::FILE* messages() {
  static std::FILE* const stream = std::getenv("TOLVIX_FUZZ_OUTPUT") ? stderr : fuzz::discarding_stream();
  return stream;
}

Comparison compare(const std::string& old_name, const std::string& new_name, bool json_output) {
  ClientLibrary library;
  ClientLink client(library, [](const char* request, std::string&) -> int {
    fuzz::report_fault("the comparison sent a request", request);
  });
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  JsonLines json(out, messages());
  SessionState state;
  state.program.output_stream = json_output ? fuzz::discarding_stream() : out;
  state.program.standard_output = json_output ? fuzz::discarding_stream() : out;
  state.program.standard_input = fuzz::empty_input_stream();
  state.program.client = &client;
  state.program.sleep_milliseconds = [](uint32_t) { fuzz::report_fault("the comparison paused"); };
  if (json_output) state.program.json_lines = &json;
  state.program.checking_only = true;
  state.program.input_mode = INPUT_SCRIPT;
  state.vexa_flags = std::string();
  CommandContext ctx;
  ctx.session = &state;
  Comparison comparison{diff_captures(ctx, old_name, new_name, messages()), {}};
  std::fclose(out);
  comparison.output.assign(text, size);
  std::free(text);
  if (comparison.exit_code < 0 || comparison.exit_code > kTrouble) fuzz::report_fault("an exit code past 2");
  return comparison;
}

/// The objects the text report lists, checked against its last line.
Counts listed_counts(const Comparison& report) {
  if (report.output == "No differences\n") {
    if (report.exit_code != 0) fuzz::report_fault("no differences, yet exit code 1");
    return {};
  }
  if (report.exit_code != 1) fuzz::report_fault("differences, yet exit code 0", report.output);
  Counts listed;
  size_t start = 0;
  size_t end = report.output.find('\n');
  for (; end != std::string::npos && end + 1 < report.output.size(); end = report.output.find('\n', start)) {
    const std::string_view line = std::string_view(report.output).substr(start, end - start);
    if (line.starts_with("+ ")) {
      ++listed.added;
    } else if (line.starts_with("- ")) {
      ++listed.removed;
    } else if (line.starts_with("~ ")) {
      ++listed.changed;
    } else if (!line.starts_with("    ")) {
      fuzz::report_fault("a report line that is neither an object nor a property", line);
    }
    start = end + 1;
  }
  Counts counted;
  const std::string last = report.output.substr(start);
  char rest = 0;
  if (std::sscanf(last.c_str(), "%u added, %u removed, %u changed%c", &counted.added, &counted.removed,
                  &counted.changed, &rest) != 4 ||
      rest != '\n' || last.back() != '\n' || last.find('\n') != last.size() - 1)
    fuzz::report_fault("the report does not end in its counts line", report.output);
  if (listed != counted)
    fuzz::report_fault("the counts line disagrees with the objects listed", report.output);
  if (listed == Counts{}) fuzz::report_fault("a report of differences that lists none", report.output);
  return listed;
}

/// The objects of each change the JSON report holds.
Counts json_counts(const Comparison& report) {
  const fuzz::Json json = fuzz::parse_json_line(report.output);
  Counts counts;
  for (const auto& [member, count] :
       {std::pair{"added", &counts.added}, std::pair{"removed", &counts.removed},
        std::pair{"changed", &counts.changed}}) {
    if (!json.contains(member) || !json[member].is_array())
      fuzz::report_fault("a JSON report without its lists");
    *count = static_cast<unsigned>(json[member].size());
  }
  return counts;
}

/// With trouble, nothing but whole JSON lines of the lines that could not be read.
void check_json_trouble(const std::string& output) {
  for (size_t start = 0; start < output.size();) {
    const size_t end = output.find('\n', start);
    if (end == std::string::npos) fuzz::report_fault("a JSON output that ends inside a line", output);
    fuzz::parse_json_line(std::string_view(output).substr(start, end + 1 - start));
    start = end + 1;
  }
}

void check_with_itself(const std::string& name) {
  const Comparison text = compare(name, name, false);
  if (text.exit_code == kTrouble) return;
  if (text.exit_code != 0 || text.output != "No differences\n")
    fuzz::report_fault("a capture compared with itself shows differences", text.output);
  const Comparison json = compare(name, name, true);
  if (json.exit_code != 0 || json_counts(json) != Counts{})
    fuzz::report_fault("a capture compared with itself shows differences in JSON", json.output);
}

/// The file with each line the comparison reported (as "FILE:N: ...") made a comment, as an administrator
/// mends them, so that the comparison of the rest is reached by inputs with a broken line or two.
std::string with_reported_lines_mended(const std::string& name, std::string_view bytes,
                                       const std::string& report) {
  std::vector<size_t> reported;
  const std::string prefix = name + ":";
  for (size_t at = 0; at < report.size(); at = report.find('\n', at) + 1) {
    if (report.compare(at, prefix.size(), prefix) == 0)
      reported.push_back(std::strtoul(report.c_str() + at + prefix.size(), nullptr, 10));
    if (report.find('\n', at) == std::string::npos) break;
  }
  std::string mended;
  size_t number = 1;
  for (size_t start = 0; start <= bytes.size(); ++number) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    const bool was_reported = std::find(reported.begin(), reported.end(), number) != reported.end();
    mended += was_reported ? std::string_view("!") : bytes.substr(start, end - start);
    if (end < bytes.size()) mended += '\n';
    start = end + 1;
  }
  return mended;
}

/// Compares the two files as the program does, and checks what must hold of the reports; false when the
/// comparison ends in trouble.
bool compare_and_check(bool same_bytes, std::string& trouble_report) {
  const Comparison text = compare(kOldFile, kNewFile, false);
  const Comparison json = compare(kOldFile, kNewFile, true);
  if (json.exit_code != text.exit_code) fuzz::report_fault("the JSON report judges otherwise than the text");
  if (text.exit_code == kTrouble) {
    check_json_trouble(json.output);
    trouble_report = text.output;
    return false;
  }
  const Counts counts = listed_counts(text);
  if (same_bytes && counts != Counts{})
    fuzz::report_fault("two files of the same bytes show differences", text.output);
  if (json_counts(json) != counts)
    fuzz::report_fault("the JSON report counts otherwise than the text", json.output);
  const Comparison reverse = compare(kNewFile, kOldFile, false);
  if (reverse.exit_code == kTrouble) fuzz::report_fault("trouble only when compared the other way round");
  const Counts reversed = listed_counts(reverse);
  if (reversed.added != counts.removed || reversed.removed != counts.added ||
      reversed.changed != counts.changed)
    fuzz::report_fault("compared the other way round, added and removed do not swap", reverse.output);
  check_with_itself(kOldFile);
  if (!same_bytes) check_with_itself(kNewFile);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzz::could_fill_request_area(bytes)) return 0;
  fuzz::ScratchDirectory scratch;
  const size_t parting = bytes.find('\0');
  const bool same_bytes = parting == std::string_view::npos;
  // FILE lines are followed by the check of the lines: their names stay in the scratch directory.
  const std::string old_bytes = fuzz::confined(bytes.substr(0, parting));
  const std::string new_bytes = same_bytes ? old_bytes : fuzz::confined(bytes.substr(parting + 1));
  fuzz::write_file(kOldFile, old_bytes);
  fuzz::write_file(kNewFile, new_bytes);
  std::string trouble;
  if (compare_and_check(same_bytes, trouble)) return 0;
  fuzz::write_file(kOldFile, with_reported_lines_mended(kOldFile, old_bytes, trouble));
  fuzz::write_file(kNewFile, with_reported_lines_mended(kNewFile, new_bytes, trouble));
  compare_and_check(same_bytes, trouble);
  return 0;
}
