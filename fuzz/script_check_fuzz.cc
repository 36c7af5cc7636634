// `tolvix --check` over a tree of scripts: the input holds up to four script files (a.txt to d.txt, parted
// by NUL bytes) whose FILE lines may name each other, themselves or missing files. The check matches every
// line and runs nothing: no request may reach the server, and checking the same tree twice must report the
// same, with the same verdict.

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
#include "shell/script_check.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr size_t kMostFiles = 4;

struct Report {
  int verdict;
  std::string text;
};

Report check(const std::vector<std::string>& files) {
  ClientLibrary library;
  ClientLink client(library, [](const char* request, std::string&) -> int {
    fuzz::report_fault("the script check sent a request", request);
  });
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  SessionState state;
  state.program.output_stream = out;
  state.program.standard_output = out;
  state.program.standard_input = fuzz::empty_input_stream();
  state.program.client = &client;
  state.program.sleep_milliseconds = [](uint32_t) { fuzz::report_fault("the script check paused"); };
  state.program.checking_only = true;
  state.program.input_mode = INPUT_SCRIPT;
  state.vexa_flags = std::string();
  CommandContext ctx;
  ctx.session = &state;
  Report report{check_scripts(ctx, files), {}};
  std::fclose(out);
  report.text.assign(text, size);
  std::free(text);
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzz::could_fill_request_area(bytes)) return 0;
  fuzz::ScratchDirectory scratch;
  std::vector<std::string> files;
  while (files.size() < kMostFiles) {
    const std::string name(1, static_cast<char>('a' + files.size()));
    const size_t end = files.size() + 1 == kMostFiles ? bytes.npos : bytes.find('\0');
    fuzz::write_file(name + ".txt", fuzz::confined(bytes.substr(0, end)));
    files.push_back(name + ".txt");
    if (end == bytes.npos) break;
    bytes.remove_prefix(end + 1);
  }
  // The first file is the one named on the command line, and a missing one after it.
  const std::vector<std::string> named = {files.front(), "missing.txt"};
  const Report first = check(named);
  if (first.verdict != 0 && first.verdict != 1) fuzz::report_fault("a verdict other than 0 and 1");
  const Report again = check(named);
  if (again.verdict != first.verdict || again.text != first.text)
    fuzz::report_fault("the same scripts checked otherwise the second time");
  return 0;
}
