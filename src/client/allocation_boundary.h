#pragma once
// The library's entry points are the one place where a failed allocation is caught. While one of them runs,
// the program's operator new throws std::bad_alloc when the system has no memory left, and the entry point
// hands back 302: the command fails and the run goes on. Outside them a failed allocation is the program's
// own fatal condition and nothing is thrown.

#include <new>

#include "client/errors.h"

namespace tolvix {

/// Whether one of the library's entry points is running on this thread.
bool InsideClientLibrary();

/// Marks an entry point as running for as long as it lives; entry points may call one another.
class ClientLibraryScope {
 public:
  ClientLibraryScope();
  ~ClientLibraryScope();
  ClientLibraryScope(const ClientLibraryScope&) = delete;
  ClientLibraryScope& operator=(const ClientLibraryScope&) = delete;
};

/// Runs an entry point's work inside a ClientLibraryScope; a std::bad_alloc thrown by the work is reported
/// as 302 in `log`. What the work held is given back as the exception unwinds it.
template <typename Work>
EMClientAPIError GuardAllocations(DebugLog& log, Work&& work) {
  const ClientLibraryScope scope;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return ReportError(log, EMClientAPIError::EMCLIENTAPI_ALLOCATION_ERROR);
  }
}

}  // namespace tolvix
