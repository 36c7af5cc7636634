#include "allocation/operator_new.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "client/allocation_boundary.h"
#include "session/fatal_exit.h"

namespace tolvix {

namespace {

/// Enough for what the way out takes from the heap: the buffer of a standard input never read before and
/// what the C library's exit handlers ask for.
constexpr size_t kReserveSize = 64 * 1024;
constexpr size_t kMessageSize = 160;

struct ReleaseBlock {
  void operator()(char* block) const { std::free(block); }
};

/// What the fatal path works with. operator new takes no argument, so the watch leaves the driver's fatal
/// exit here for it.
struct ExhaustionState {
  const FatalExit* fatal_exit = nullptr;
  std::unique_ptr<char, ReleaseBlock> reserve;
  /// Set once the path is taken: a second failure on the way out (an exit handler) ends at once.
  bool ending = false;
};

// Constant-initialized: an allocation made while other files are still being initialized finds it ready.
constinit ExhaustionState exhaustion;

void* allocate_or_end(size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  if (InsideClientLibrary()) throw std::bad_alloc();
  end_for_want_of_memory(size);
}

}  // namespace

MemoryExhaustionWatch::MemoryExhaustionWatch(const FatalExit& fatal_exit) {
  exhaustion.fatal_exit = &fatal_exit;
  exhaustion.reserve.reset(static_cast<char*>(std::malloc(kReserveSize)));
}

MemoryExhaustionWatch::~MemoryExhaustionWatch() {
  exhaustion.fatal_exit = nullptr;
  exhaustion.reserve.reset();
}

void end_for_want_of_memory(size_t size) {
  if (exhaustion.ending) std::_Exit(1);
  exhaustion.ending = true;
  exhaustion.reserve.reset();
  char message[kMessageSize];
  std::snprintf(message, sizeof message,
                "\nError: Could not allocate %zu bytes for Drovex use in module %s, line %d", size,
                kUnknownAllocationModule, kUnknownAllocationLine);
  if (exhaustion.fatal_exit != nullptr && *exhaustion.fatal_exit) (*exhaustion.fatal_exit)(message);
  fatal_stop(stdout, stdin, message, "");
}

}  // namespace tolvix

// The program's allocation functions, on top of malloc and free so that the sanitizers still see every
// block. How a failure ends: while one of the client library's entry points runs, the throwing forms throw
// std::bad_alloc, which that entry point turns into 302 and which nothing else catches; anywhere else they
// take the fatal path at once, so that no exception travels through the rest of the program. The nothrow
// forms return null either way.
void* operator new(std::size_t size) {
  return tolvix::allocate_or_end(size);
}

void* operator new[](std::size_t size) {
  return tolvix::allocate_or_end(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete[](void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
