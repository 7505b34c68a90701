// Each subcommand's --help: its own table of exit codes ends with those every one shares.
#include <gtest/gtest.h>

#include "tool_process.h"

namespace {

// The search text for codes 71 and 74 begins with a line end and holds both lines, so they must
// stand next to each other, each on its own line.
TEST(ToolHelp, EverySubcommandListsTheSharedExitCodes) {
  for (const char* command : {"check", "graph", "run", "test", "explore", "publish"}) {
    SCOPED_TRACE(command);
    const ToolRun help = RunTool({command, "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("exit codes:\n"), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("\n  71 out of memory\n  74 standard output or error"), std::string::npos)
        << help.Out;
  }
}

// The whole message is compared, so a subcommand that named another one, or left out the hint,
// would fail.
TEST(ToolHelp, AUsageErrorNamesTheSubcommandAndItsHelp) {
  for (const char* command : {"check", "graph", "run", "test", "explore", "publish"}) {
    SCOPED_TRACE(command);
    const ToolRun r = RunTool({command, "--no-such-option"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, std::string("quimbrel-kb ") + command + ": unknown option --no-such-option\n" +
                         "try 'quimbrel-kb " + command + " --help'\n");
  }
}

}  // namespace
