// Reading, caching and listing a list answer of many objects must take well under a second of client CPU
// at 10,000 objects, and its cost per object must stay the same from 1,000 to 10,000. Each iteration is one
// command as the driver runs it: a fresh command area, the list request handed to the session's sender
// (which answers at once with a prepared list, so no network is involved), the answer read into tokens,
// the kind's cache entries rebuilt, and the name list printed to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "client/library.h"
#include "commands/object_commands.h"
#include "objects/display.h"
#include "objects/lookup.h"
#include "requests/client_link.h"
#include "session/command_values.h"
#include "session/session.h"

using namespace tolvix;

namespace {

/// The i-th virtual disk as helmgate-sim names the disks of a generated system.
std::string vdisk_name(int64_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "\\Virtual Disks\\vd%06lld\\ACTIVE", static_cast<long long>(i));
  return name;
}
std::string vdisk_id(int64_t i) {
  char id[64];
  std::snprintf(id, sizeof id, "5608100000000000000000000000000000%06llX", static_cast<long long>(i));
  return id;
}

/// An object-interface list ("Get" with an empty ID) as the management server writes it.
std::string object_interface_list(int64_t count) {
  std::string answer = "<SOAP:Envelope>\n<SOAP:Body>\n<m:getResponse xmlns:m=\"VEXA-URI\">\n";
  answer += "<ArrayOfString xsd:type=\"u:string[2," + std::to_string(count) + "]\">\n";
  for (int64_t i = 0; i < count; ++i)
    answer += "<Name>" + vdisk_name(i) + "</Name>\n<ID>" + vdisk_id(i) + "</ID>\n";
  return answer + "</ArrayOfString>\n</m:getResponse>\n</SOAP:Body>\n</SOAP:Envelope>\n";
}

/// A version 4.00 bridge getobjectlist answer as the management server writes it.
std::string bridge_list(int64_t count) {
  std::string answer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Envelope>\n<Header><version>4.00</version>"
      "<statuscode>0</statuscode><statusdescription>Success</statusdescription></Header>\n<Body>\n"
      "<NsaServerOperationResponse>\n<status><statuscode>0</statuscode><statusdescription>Success"
      "</statusdescription><nsatrace/></status>\n";
  for (int64_t i = 0; i < count; ++i)
    answer += "<object><objectid>" + vdisk_id(i) + "</objectid><objectname>" + vdisk_name(i) +
              "</objectname></object>\n";
  return answer + "</NsaServerOperationResponse>\n</Body>\n</Envelope>\n";
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

/// A session with a manager and a system selected whose sender answers every request with `answer`, and
/// whose messages go to /dev/null.
struct ListingSession {
  explicit ListingSession(std::string list_answer) : answer(std::move(list_answer)) {
    session.program.output_stream = null_output.get();
    session.program.standard_output = null_output.get();
    session.program.sleep_milliseconds = [](uint32_t) {};
    session.program.client = &client;
    // Only a name: the sender above answers in place of a server, so nothing listens or connects here.
    session.manager_address = "127.0.13.251";
    session.user_name = "demo";
    session.password = "helmgate-demo";
    session.system_name = "Scale";
    session.system_id = "4508100000000000000000000000000000000001";
    ctx.session = &session;
  }

  /// One LS or SHOW of the virtual disks, with the command area the driver gives every command.
  int run(int (*display)(CommandContext&, ObjectKind)) {
    session.command_area = CommandArea{};
    session.command_area.list_label = std::string();
    session.object_cache.restart_duplicate_numbers();
    const int result = display(ctx, ObjectKind::Vdisks);
    session.command_area = CommandArea{};
    return result;
  }

  std::string answer;
  File null_output{std::fopen("/dev/null", "w"), std::fclose};
  ClientLibrary library;
  ClientLink client{library, [this](const char*, std::string& payload) {
                      payload = answer;
                      return 0;
                    }};
  SessionState session;
  CommandContext ctx;
};

/// Time per object (`per_object`, CPU seconds), and the growth over the sizes (`_BigO`, `_RMS`).
void report(benchmark::State& state, const ListingSession& listing) {
  const int64_t count = state.range(0);
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["answer_KB"] = static_cast<double>(listing.answer.size()) / 1024.0;
}

/// SHOW VDISK: the object-interface list, read by parse_soap_answer, cached and printed as names.
void BM_ShowObjectInterfaceList(benchmark::State& state) {
  ListingSession listing(object_interface_list(state.range(0)));
  for (auto _ : state) {
    if (listing.run(show_objects) != 0) state.SkipWithError("SHOW VDISK failed");
  }
  report(state, listing);
}

/// LS VDISK: the version 4.00 bridge list, read by convert_bridge_answer, cached and printed as names.
void BM_ListBridgeList(benchmark::State& state) {
  ListingSession listing(bridge_list(state.range(0)));
  for (auto _ : state) {
    if (listing.run(ls_objects) != 0) state.SkipWithError("LS VDISK failed");
  }
  report(state, listing);
}

/// The steps alone, to tell which of them sets the cost: reading the object-interface list into tokens,
void BM_ReadObjectInterfaceList(benchmark::State& state) {
  ListingSession listing(object_interface_list(state.range(0)));
  for (auto _ : state) {
    AnswerToken root;
    std::string message;
    if (parse_soap_answer(listing.answer, listing.ctx.area().list_label, root, message) != 0)
      state.SkipWithError("answer not read");
  }
  report(state, listing);
}

/// converting the version 4.00 list into tokens,
void BM_ConvertBridgeList(benchmark::State& state) {
  ListingSession listing(bridge_list(state.range(0)));
  for (auto _ : state) {
    AnswerToken root;
    if (convert_bridge_answer(listing.answer, root) != 0) state.SkipWithError("answer not read");
  }
  report(state, listing);
}

/// and rebuilding the kind's cache entries from tokens read once.
void BM_CacheRefresh(benchmark::State& state) {
  ListingSession listing(object_interface_list(state.range(0)));
  CommandArea& area = listing.session.command_area;
  area.list_label = std::string();
  AnswerToken tokens;
  std::string message;
  if (parse_soap_answer(listing.answer, area.list_label, tokens, message) != 0)
    state.SkipWithError("answer not read");
  ObjectCache& cache = listing.session.object_cache;
  for (auto _ : state) {
    cache.restart_duplicate_numbers();
    if (!cache_refresh(cache, ObjectKind::Vdisks, &tokens).taken())
      state.SkipWithError("cache not refreshed");
  }
  report(state, listing);
}

/// The object-interface list read into tokens and shown whole by the property display.
void BM_PrintTokensOfObjectInterfaceList(benchmark::State& state) {
  ListingSession listing(object_interface_list(state.range(0)));
  CommandContext& ctx = listing.ctx;
  for (auto _ : state) {
    listing.session.command_area = CommandArea{};
    listing.session.command_area.list_label = std::string();
    AnswerToken root;
    std::string message;
    if (parse_soap_answer(listing.answer, ctx.area().list_label, root, message) != 0)
      state.SkipWithError("answer not read");
    print_tokens(ctx.out(), display_options(listing.session), &root, 0, ctx.area().list_label);
  }
  listing.session.command_area = CommandArea{};
  report(state, listing);
}

}  // namespace

BENCHMARK(BM_ShowObjectInterfaceList)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ListBridgeList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadObjectInterfaceList)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ConvertBridgeList)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CacheRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PrintTokensOfObjectInterfaceList)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
