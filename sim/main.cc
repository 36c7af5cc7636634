#include <cstdio>

// The substitute management server is not built yet; this entry only says so.
int main() {
  std::fputs("helmgate-sim: not yet available in this build\n", stderr);
  return 2;
}
