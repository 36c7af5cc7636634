// helmgate-sim's command line: the arguments (one a line) read as options, every --fault rule read and
// planned against a few requests, and --generate's counts read and generated into the demo state, whose
// systems are then listed and which must save as a state that loads again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "generate.h"
#include "model.h"
#include "options.h"
#include "support/fuzz_support.h"
#include "support/sim_peer.h"

namespace {

constexpr size_t kMostArguments = 24;
/// Generating thousands of objects takes longer than an input should: counts of three digits are passed by.
constexpr size_t kMostCountDigits = 2;

bool counts_small(std::string_view counts) {
  size_t digits = 0;
  for (char c : counts) {
    digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
    if (digits > kMostCountDigits) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> arguments =
      fuzz::split_lines(std::string_view(reinterpret_cast<const char*>(data), size), kMostArguments);
  sim::Options options;
  std::string error;
  if (!sim::parse_options(arguments, options, error)) {
    if (error.empty()) fuzz::report_fault("options refused without a message");
    return 0;
  }
  sim::FaultRules rules;
  for (const std::string& text : options.faults) {
    sim::FaultRule rule;
    if (sim::parse_fault(text, rule, error)) rules.add(rule, text);
  }
  for (const char* operation : {"getobjectlist", "Get", "getobjectlist", "Set", "Create"})
    rules.plan(operation);
  if (options.generate && counts_small(*options.generate)) {
    fuzz::SimPeer peer(fuzz::demo_manager());
    if (sim::generate_system(*options.generate, peer.manager(), error)) {
      sim::Manager loaded;
      if (!sim::load_state(sim::save_state(peer.manager()), loaded, error))
        fuzz::report_fault("a generated state does not load", error);
      std::string answer;
      peer.answer(fuzz::kListStorageSystems, answer);
    }
  }
  return 0;
}
