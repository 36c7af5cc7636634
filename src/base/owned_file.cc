#include "base/owned_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tolvix {

OwnedFile OpenPrivateFile(const char* name, bool append) {
  constexpr mode_t kOwnerOnly = 0600;
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int descriptor = ::open(name, flags, kOwnerOnly);
  if (descriptor < 0) return nullptr;
  OwnedFile file(::fdopen(descriptor, append ? "a" : "w"));
  if (!file) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
  }
  return file;
}

}  // namespace tolvix
