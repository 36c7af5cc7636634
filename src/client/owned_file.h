#pragma once
// A C stream that closes itself: every file the program opens is opened for one use and closed when that
// use ends, whichever way it ends. The client library is the lowest module, so every layer reaches it.

#include <cstdio>
#include <memory>

namespace tolvix {

/// Closes a C stream.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// An open C stream, closed when it goes.
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace tolvix
