// CAPTURE VALIDATE over arbitrary files, and the promise the checksum makes: a step file whose body is
// anything at all, closed with the trailer the capture writes, validates as unmodified, unless the body
// itself holds an end line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/owned_file.h"
#include "capture/checksum.h"
#include "support/fuzz_support.h"

using namespace tolvix;

namespace {

constexpr char kFileName[] = "step.tlx";

/// The two lines every step file begins with: the empty comment, then the start marker.
std::string step_file_header() {
  return "! \n! " + std::string(kChecksumStartMarker) + "\n";
}

void check_trailer_validates(std::string_view body) {
  if (body.find(kChecksumEndMarker) != std::string_view::npos) return;
  fuzz::write_file(kFileName, step_file_header() + std::string(body));
  {
    const OwnedFile step_file(std::fopen(kFileName, "r+b"));
    if (!step_file) fuzz::report_fault("cannot reopen the step file");
    if (!write_checksum_trailer(step_file.get(), fuzz::discarding_stream())) {
      fuzz::report_fault("the trailer was not written");
    }
  }
  if (validate_capture_script(kFileName, fuzz::discarding_stream()) != 0) {
    fuzz::report_fault("a step file closed with its trailer does not validate", body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::ScratchDirectory scratch;
  fuzz::write_file(kFileName, bytes);
  validate_capture_script(kFileName, fuzz::discarding_stream());
  check_trailer_validates(bytes);
  return 0;
}
