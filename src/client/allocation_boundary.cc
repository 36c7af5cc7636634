#include "client/allocation_boundary.h"

namespace tolvix {

namespace {

/// Entry points running on this thread; a test's own server thread is never inside one.
thread_local int entry_points_running = 0;

}  // namespace

bool InsideClientLibrary() {
  return entry_points_running > 0;
}

ClientLibraryScope::ClientLibraryScope() {
  ++entry_points_running;
}

ClientLibraryScope::~ClientLibraryScope() {
  --entry_points_running;
}

}  // namespace tolvix
