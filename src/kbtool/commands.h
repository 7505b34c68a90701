// The subcommands of quimbrel-kb, each given its own arguments (after the subcommand's
// name) and giving the process's exit code.
#pragma once

#include "kbtool/common/exit_codes.h"

int CheckCommand(int argc, char** argv);
int GraphCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int TestCommand(int argc, char** argv);
int ExploreCommand(int argc, char** argv);
int PublishCommand(int argc, char** argv);
