// The built quimbrel-kb run as a process, as a user or a script runs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolRun {
  int ExitCode = -1;
  std::string Out, Err;
};

// Runs quimbrel-kb with Arguments in Directory (the source tree's top when empty), Input
// as its standard input (a file, not a terminal); InChild runs in its process just before.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input = "",
                const std::string& directory = "", const std::function<void()>& inChild = {});

// The text of a file; a path of the test process's own; a fresh such file holding Text.
std::string FileText(const std::string& path);
std::string TempPath(const std::string& name);
std::string TempFile(const std::string& name, const std::string& text);
