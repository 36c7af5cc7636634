#pragma once
// What each capture step writes: the objects it visits, in the order a replay needs them, and the
// emitters it hands them to.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "capture/capture_source.h"
#include "capture/emitters.h"
#include "requests/system_id.h"

namespace tolvix {

/// The step under way: what it reads through, where its lines go, what its emitters share, and its progress.
struct CaptureRun {
  CaptureSource& source;
  /// The storage system captured, and its name.
  SystemId system;
  std::string_view system_name;
  EmitterState& emitters;
  /// Standard output, where the progress dots go.
  std::FILE* console;
  /// Dots show the progress only while a step file is written; on the console they would mix with the
  /// script.
  bool to_file = false;
  size_t visited = 0;
};

/// Writes the step's lines through the run's emitters: the options line, then (the names of every kind
/// decided first) the lines of the objects the step captures. 0, or 1 after the message.
int capture_step_body(CaptureRun& run, uint32_t step);

}  // namespace tolvix
