/*
 * Runs the tool as a child process and hands a test its exit code and everything it wrote. Input
 * and output go through temporary files, not pipes, so long output cannot block the child while
 * the parent waits for it. Each run in a process uses the same three file names and overwrites the
 * last run's, so the results are read into strings before RunTool returns.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tests run in parallel processes: each names its files by its process.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& input,
                const std::string& directory, const std::function<void()>& inChild) {
  const std::string in = TempFile("tool.in", input);
  const std::string out = TempPath("tool.out");
  const std::string err = TempPath("tool.err");
  std::vector<char*> argv;
  std::string program = QUIMBREL_KB_BINARY;
  argv.push_back(program.data());
  // execv takes pointers to writable characters, so argv points into this copy, which must stay
  // alive and unchanged until then.
  std::vector<std::string> args = arguments;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string cwd = directory.empty() ? QUIMBREL_SOURCE_DIR : directory;
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(cwd.c_str()) != 0)
      _exit(127);
    // Runs in the child after the redirections and the change of directory, so what it sets up is
    // in force when the tool starts.
    if (inChild) inChild();
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ToolRun run;
  // A tool ended by signal 9 gives 137. An exit code of 127 can mean that the child failed before
  // the tool started.
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Out = FileText(out);
  run.Err = FileText(err);
  return run;
}
