#include "shell/driver.h"

int main(int argc, char** argv) {
  return drovex_main(argc, argv);
}
