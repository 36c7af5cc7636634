#pragma once
// Memory exhaustion: the program's global operator new and new[] end the run on the fatal path when the
// system has no memory left, except inside the client library's entry points, where the failure is the
// library's to report (302) and the run goes on.

#include <cstddef>

#include "requests/composer.h"

namespace tolvix {

/// What the fatal path names where the failing caller is not known.
inline constexpr char kUnknownAllocationModule[] = "operator new";
inline constexpr int kUnknownAllocationLine = 0;

/// While it lives, a failed allocation ends the run through `fatal_exit`, the run's fatal exit that the
/// driver owns (the session's output stream, the command's fatal stop note, its standard input); without
/// one the path uses standard output and standard input. It holds the reserve block that the path gives
/// back first, so that printing and reading the one character find the memory they need. One lives at a
/// time, and `fatal_exit` outlives it; calling it must allocate nothing.
class MemoryExhaustionWatch {
 public:
  explicit MemoryExhaustionWatch(const FatalExit& fatal_exit);
  ~MemoryExhaustionWatch();
  MemoryExhaustionWatch(const MemoryExhaustionWatch&) = delete;
  MemoryExhaustionWatch& operator=(const MemoryExhaustionWatch&) = delete;
};

/// The fatal path of an allocation of `size` bytes that failed: gives the reserve back, prints "\nError:
/// Could not allocate %zu bytes for Drovex use in module operator new, line 0", then ends the run as every
/// fatal condition does. Allocates nothing.
[[noreturn]] void end_for_want_of_memory(size_t size);

}  // namespace tolvix
