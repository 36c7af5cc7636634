// The script reader over arbitrary file contents: the input is a script that FILE runs on a fresh session
// (real grammar, fake management server, no waits). Its lines may run other scripts, which mostly do not
// exist; after the FILE command the session must be as the driver promises, and nothing may end the
// program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_session.h"
#include "support/fuzz_support.h"

namespace {

constexpr char kScriptName[] = "script.tlx";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzz::could_fill_request_area(bytes)) return 0;
  fuzz::ScratchDirectory scratch;
  fuzz::write_file(kScriptName, fuzz::confined(bytes));
  fuzz::FuzzSession session;
  session.run(std::string("FILE ") + kScriptName);
  return 0;
}
