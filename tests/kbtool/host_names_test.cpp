// A rule file in a folder named in Cyrillic, with a euro sign in its name and its prompt:
// the tool opens it by the host's own bytes, and check tells what the screen will show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool_process.h"

namespace {

struct PriceFile {
  PriceFile() {
    std::filesystem::create_directories(Folder);
    std::ofstream(Path, std::ios::binary) << "goal (currency)\n"
                                             "prompt (price) = Is the price in \u20AC or in dollars?\n"
                                             "if price = euro then currency = euro.\n"
                                             "if price = dollars then currency = dollar.\n"
                                             "! a comment's \u20AC is never shown !\n";
  }
  ~PriceFile() { std::filesystem::remove_all(Folder); }
  const std::string Folder = TempPath("\u043F\u0440\u0430\u0432\u0438\u043B\u0430");  // правила
  const std::string Path = Folder + "/price \u20AC.rules";
};

TEST(HostNames, CheckOpensTheFileAndTellsWhatTheScreenShows) {
  PriceFile f;
  const ToolRun r = RunTool({"check", f.Path});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')),
            f.Path + ":2:34: warning: \"\u20AC\" is not in the screen's code page (437): the question for \"price\" is "
                     "shown as \"Is the price in \u25A0 or in dollars?\", with \"\u25A0\" in its place [code-page]");
  EXPECT_NE(r.Err.find("0 errors and 1 warning in 1 file"), std::string::npos) << r.Err;
}

TEST(HostNames, RunAsksTheWholeQuestion) {
  PriceFile f;
  const ToolRun r = RunTool({"run", f.Path, "--answer", "price = euro"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "Is the price in \u25A0 or in dollars?\n  price = euro\nResult ==> currency = euro\n");
}

}  // namespace
