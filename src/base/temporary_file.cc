#include "base/temporary_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tolvix {

OwnedFile OpenTemporaryFile(std::string& name, const char* mode) {
  errno = 0;
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return nullptr;
  OwnedFile file(fdopen(descriptor, mode));
  if (!file) {
    const int saved = errno;
    close(descriptor);
    unlink(name.c_str());
    errno = saved;
  }
  return file;
}

}  // namespace tolvix
