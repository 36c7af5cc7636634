/*
 * Answers a session's requests from an in-process model. A request is cut down to its body, read,
 * and passed to the element manager, whose index is checked after each answer. A request that
 * cannot be read returns an error code before reaching the model and leaves the payload untouched.
 */
#include "support/sim_peer.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "request.h"
#include "support/fuzz_support.h"

namespace fuzz {
namespace {

constexpr int kInvalidServerResponse = 203;

}  // namespace

sim::Manager demo_manager() {
  static const sim::Manager demo = [] {
    std::ifstream file(TOLVIX_FUZZ_SIM_STATES "/demo.json");
    std::stringstream text;
    text << file.rdbuf();
    sim::Manager manager;
    std::string error;
    if (!sim::load_state(text.str(), manager, error)) report_fault("the demo state does not load", error);
    return manager;
  }();
  return demo;
}

int SimPeer::answer(const char* request, std::string& payload) {
  // The composer's record of the request: its header lines, an empty line, then the text the library wraps.
  std::string_view text(request);
  const size_t body = text.find("\n\n");
  // Without an empty line the whole text is taken as the body.
  if (body != text.npos) text.remove_prefix(body + 2);
  sim::Request inner;
  std::string error;
  if (!sim::read_request(text, inner, error)) return kInvalidServerResponse;
  payload = element_manager_.answer(inner).inner;
  check_index();
  return 0;
}

void SimPeer::check_index() const {
  if (!element_manager_.index_in_step()) report_fault("the model's index differs from the model");
}

}  // namespace fuzz
