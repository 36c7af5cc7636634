#pragma once
// What the memory exhaustion tests share: the address-space limit they run a process under and a request
// beyond it. The sanitizer build cannot run a program under such a limit (its shadow memory alone is far
// larger), so those tests skip there.

#include <sys/resource.h>

#include <cstddef>

namespace memory_limit {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

inline constexpr size_t kMegabyte = size_t{1} << 20;
/// The address space a limited process gets.
inline constexpr size_t kAddressSpace = 300 * kMegabyte;
/// More than a limited process can ever have.
inline constexpr size_t kBeyondTheLimit = 400 * kMegabyte;

/// Limits the calling process's address space to `bytes`; one system call, so safe between fork and exec.
inline bool limit_address_space(size_t bytes) {
  const rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace memory_limit
