// How long matching one command line takes, up to the longest line the prompt accepts (2047 characters). The
// time should grow linearly with the line: each token is scanned once and looked up in a table of fixed size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "language/matcher.h"

using namespace tolvix;

namespace {

// Times the matcher and the password search on lines of growing length, against a small grammar
// built here by hand. Each table row names the table to go on with, so "ADD VDISK db01 SIZE=10"
// runs from root through add_table and vdisk_name to vdisk_options. The option tables lead back to
// themselves, which lets a line repeat its options. The actions do next to nothing, leaving the
// matcher's own work to be timed.
constexpr size_t kLongestLine = 2047;

int keep(CommandContext& ctx) {
  benchmark::DoNotOptimize(ctx.value_length);
  return 0;
}

// vdisk_options and name_slot point at each other, so one has to be declared ahead; without extern
// a const array would need its initializer here.
extern const GrammarNode vdisk_options[];

const GrammarNode name_slot[] = {
    {NODE_VALUE | NODE_LAST, keep, vdisk_options, "Name of disk group"},
};

// Tables are passed as bare pointers, so NODE_LAST on the final row is what marks their end; a row
// added after it has to take the flag over. DISK_GROUP has no action itself: the value that
// follows it, matched in name_slot, runs keep.
const GrammarNode vdisk_options[] = {
    {NODE_EQUALS | NODE_QUOTED, keep, vdisk_options, "COMMENT"},
    {NODE_EQUALS, nullptr, name_slot, "DISK_GROUP"},
    {0, keep, vdisk_options, "MIRRORED_WRITEBACK"},
    {0, keep, vdisk_options, "NOMIRRORED_WRITEBACK"},
    {0, keep, vdisk_options, "READ_CACHE"},
    {0, keep, vdisk_options, "NOREAD_CACHE"},
    {NODE_EQUALS | NODE_DECIMAL, keep, vdisk_options, "SIZE"},
    {0, keep, vdisk_options, "WRITECACHE"},
    {NODE_LAST, keep, vdisk_options, "WRITE_PROTECT"},
};

const GrammarNode vdisk_name[] = {
    {NODE_VALUE | NODE_LAST, keep, vdisk_options, "Name of virtual disk"},
};

extern const GrammarNode manager_options[];

const GrammarNode password_slot[] = {
    {NODE_VALUE | NODE_PASSWORD | NODE_LAST, keep, manager_options, "Password for SAN access"},
};

const GrammarNode user_name_slot[] = {
    {NODE_VALUE | NODE_LAST, keep, manager_options, "Username for SAN access"},
};

const GrammarNode manager_options[] = {
    {NODE_EQUALS, nullptr, password_slot, "PASSWORD"},
    {NODE_EQUALS | NODE_LAST, nullptr, user_name_slot, "USERNAME"},
};

const GrammarNode manager_slot[] = {
    {NODE_VALUE | NODE_LAST, keep, manager_options, "IP address of managing appliance"},
};

const GrammarNode add_table[] = {
    {NODE_LAST, keep, vdisk_name, "VDISK"},
};

const GrammarNode select_table[] = {
    {NODE_LAST, nullptr, manager_slot, "MANAGER"},
};

const GrammarNode root[] = {
    {0, nullptr, add_table, "ADD"},
    {NODE_LAST, nullptr, select_table, "SELECT"},
};

/// `head` followed by whole copies of `repeat` while the line stays within `length`.
std::string repeated_line(const std::string& head, const std::string& repeat, size_t length) {
  // For a length of 128, the 14-character vdisk head and its 52-character repeat give two copies
  // and 118 characters; a third would make 170.
  std::string line = head;
  while (line.size() + repeat.size() <= length)
    line += repeat;
  return line;
}

void run_matcher(benchmark::State& state, const std::string& line) {
  SessionState session;
  std::FILE* sink = std::fopen("/dev/null", "w");
  session.program.output_stream = sink;
  CommandContext ctx;
  ctx.session = &session;
  for (auto _ : state) {
    // The context points into line without copying it, and cursor and remaining are set anew so
    // that each iteration matches the whole line.
    ctx.cursor = line.data();
    ctx.remaining = static_cast<uint32_t>(line.size());
    const int status = match_command(root, ctx);
    if (status != MATCH_OK) state.SkipWithError("the line did not match");
    benchmark::DoNotOptimize(status);
  }
  std::fclose(sink);
  state.SetComplexityN(static_cast<int64_t>(line.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

void BM_MatchRepeatedOptions(benchmark::State& state) {
  // WRITEC is the shortest form that tells WRITECACHE from WRITE_PROTECT.
  const std::string line =
      repeated_line("ADD VDISK db01", " SIZE=10 READ_CACHE DISK_GROUP=g1 COMMENT=\"c\" WRITEC",
                    static_cast<size_t>(state.range(0)));
  run_matcher(state, line);
}

void BM_MatchLongQuotedComment(benchmark::State& state) {
  const std::string head = "ADD VDISK db01 COMMENT=\"";
  const size_t length = static_cast<size_t>(state.range(0));
  // Head (24 characters), filling and closing quote add up to exactly length: 128 takes 103 x's. A
  // length below 25 would wrap the unsigned subtraction; the smallest used is 128.
  const std::string line = head + std::string(length - head.size() - 1, 'x') + "\"";
  run_matcher(state, line);
}

void BM_PasswordSpansOfRepeatedCredentials(benchmark::State& state) {
  const std::string line = repeated_line("SELECT MANAGER 10.0.0.1", " USERNAME=admin PASSWORD=(s3cr3t pass)",
                                         static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(password_spans(root, line));
  state.SetComplexityN(static_cast<int64_t>(line.size()));
}

// The sizes are 128, 256, 512, 1024 and 2047.
BENCHMARK(BM_MatchRepeatedOptions)
    ->RangeMultiplier(2)
    ->Range(128, kLongestLine)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_MatchLongQuotedComment)
    ->RangeMultiplier(2)
    ->Range(128, kLongestLine)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PasswordSpansOfRepeatedCredentials)
    ->RangeMultiplier(2)
    ->Range(128, kLongestLine)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
