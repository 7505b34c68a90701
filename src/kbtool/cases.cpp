/*
 * Answers the test command with a message and the usage exit code, running nothing.
 */
#include <cstdio>

#include "kbtool/commands.h"

int TestCommand(int, char**) {
  std::fputs("quimbrel-kb: not built yet\n", stderr);
  return UsageExitCode;
}
