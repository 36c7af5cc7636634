#pragma once
// What the end-to-end tests of the disk group and virtual disk commands share: helmgate-sim started on a
// loopback address of its own with the state tests/e2e/data/storage.json (systems "Braga" and
// "Faro") and a request log, and the ids of the two systems.

#include <string>

#include "e2e/envelope_forms.h"
#include "e2e/program_text.h"
#include "e2e/sim_server.h"

namespace storage_e2e {

/// helmgate-sim with the storage state (never saved) in the envelope form, and a request log; stopped when
/// the object goes.
class StorageSim : public e2e::SimServer {
 public:
  explicit StorageSim(const e2e::EnvelopeForm& form = e2e::envelope_forms().front())
      : SimServer({"--state", form.state(e2e::state_file("storage.json"))}, "tolvix-storage") {}
};

inline constexpr const char* kBragaId = "4508600000000000000000000000000000000001";
inline constexpr const char* kFaroId = "4508600000000000000000000000000000000025";

}  // namespace storage_e2e
