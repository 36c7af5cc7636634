#include "shell/drovex_main.h"

int main(int argc, char** argv) {
  return drovex_main(argc, argv);
}
