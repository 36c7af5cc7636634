#pragma once
// A new file of a name no one can guess or take first, for output that is written before it is kept.

#include <string>

#include "base/owned_file.h"

namespace tolvix {

/// Creates a file of mode 0600 from `name`, a pattern ending in "XXXXXX" that becomes the file's name, and
/// opens it with `mode` ("w", "w+"). Null with errno set when it cannot be made; a file made but not opened
/// is removed again.
OwnedFile OpenTemporaryFile(std::string& name, const char* mode);

}  // namespace tolvix
