/*
 * Returns exit code 0 at once, whatever the arguments.
 */
#include "shell/drovex_main.h"

int drovex_main(int, char**) { return 0; }
