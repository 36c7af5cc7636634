// Targets enter a scratch directory while an input runs, and a crash is written while they are in it:
// without a prefix of the caller's choosing, libFuzzer's artifacts go to the directory it was started in.

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  bool prefix_given = false;
  for (int index = 0; index < *argc; ++index) {
    const std::string_view argument((*argv)[index]);
    prefix_given = prefix_given || argument.starts_with("-artifact_prefix=") ||
                   argument.starts_with("-exact_artifact_path=");
    arguments.emplace_back(argument);
  }
  if (prefix_given) return 0;
  std::vector<char> directory(4096);
  if (getcwd(directory.data(), directory.size()) == nullptr) return 0;
  // The prefix must stand before the corpus directories, with the other flags.
  arguments.insert(arguments.begin() + 1, "-artifact_prefix=" + std::string(directory.data()) + "/");
  for (std::string& argument : arguments)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
  return 0;
}
