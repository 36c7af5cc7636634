#pragma once
// A C stream that closes itself: every file the program opens is opened for one use and closed when that
// use ends, whichever way it ends.

#include <cstdio>
#include <memory>

namespace tolvix {

/// Closes a C stream.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// An open C stream, closed when it goes.
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

/// Opens `name` for writing a file that may hold traffic or commands: one it creates gets mode 0600, so that
/// only its owner may read it, and a symbolic link in its place is never followed, so that no one can
/// point the writes at another file (the open then fails with ELOOP). `append`: writes go to the end;
/// else the file is emptied. Null with errno set when it cannot be opened.
OwnedFile OpenPrivateFile(const char* name, bool append);

}  // namespace tolvix
