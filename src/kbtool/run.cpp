#include <cstdio>

#include "kbtool/commands.h"

int RunCommand(int, char**) {
  std::fputs("quimbrel-kb: not built yet\n", stderr);
  return UsageExitCode;
}
