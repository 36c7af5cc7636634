// helmgate-sim's state loader over arbitrary state documents. A state it accepts must save as a document
// that loads to the same state (saved again, the same text), and answer a list of its systems with its index
// in step with the model.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model.h"
#include "support/fuzz_support.h"
#include "support/sim_peer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::Manager manager;
  std::string error;
  if (!sim::load_state(text, manager, error)) {
    if (error.empty()) fuzz::report_fault("a state refused without a message");
    return 0;
  }
  const std::string saved = sim::save_state(manager);
  sim::Manager again;
  if (!sim::load_state(saved, again, error)) fuzz::report_fault("a saved state does not load", error);
  if (sim::save_state(again) != saved) fuzz::report_fault("a saved state loads as another");
  fuzz::SimPeer peer(std::move(manager));
  std::string answer;
  peer.answer(fuzz::kListStorageSystems, answer);
  return 0;
}
