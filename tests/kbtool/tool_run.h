// Running the built quimbrel-kb as a process, as a user or a script does.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct ToolRun {
  int ExitCode = -1;
  std::string Out, Err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// quimbrel-kb with Arguments (each quoted for the shell) after Environment's assignments,
// standard input empty, its standard output and error caught in files of this process.
inline ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& environment = "") {
  const std::string stem = testing::TempDir() + "kbtool_" + std::to_string(getpid());
  const std::string out = stem + "_out.txt", err = stem + "_err.txt";
  std::string command = environment + " '" + QUIMBREL_KB_BINARY + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " >'" + out + "' 2>'" + err + "' </dev/null";
  const int status = std::system(command.c_str());
  ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}
