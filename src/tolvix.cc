/*
 * Passes the command line to run_program and returns its result.
 */
#include "shell/driver.h"

int main(int argc, char** argv) {
  return tolvix::run_program(argc, argv);
}
