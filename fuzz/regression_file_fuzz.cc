// REGRESSION TEST over a reference file someone else wrote: its commands are run again on a session with
// the fake management server and their output compared with the file's. The session must come out of it
// as the driver promises (see FuzzSession), with the differences counted, none below zero.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fuzz_session.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (fuzz::could_fill_request_area(bytes)) return 0;
  fuzz::ScratchDirectory scratch;
  fuzz::write_file("reference.txt", fuzz::confined(bytes));
  fuzz::FuzzSession session;
  session.run("REGRESSION TEST reference.txt");
  if (session.state().program.regression_differences < 0)
    fuzz::report_fault("REGRESSION TEST counted no differences");
  return 0;
}
