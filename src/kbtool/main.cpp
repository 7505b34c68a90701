// quimbrel-kb: the knowledge engineer's tool. Names the subcommand and hands over to it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "kbtool/commands.h"
#include "version.h"

namespace {

struct Subcommand {
  const char* Name;
  int (*Run)(int argc, char** argv);
  const char* Summary;
};

constexpr Subcommand Subcommands[] = {
    {"check", CheckCommand, "report what the program will make of rule files"},
    {"graph", GraphCommand, "draw a knowledge base as a Graphviz graph or a tree"},
    {"run", RunCommand, "hold a consultation with answers given by value"},
    {"test", TestCommand, "run the cases of case files against a knowledge base"},
    {"explore", ExploreCommand, "walk every consultation a knowledge base allows"},
    {"publish", PublishCommand, "write a web page that holds a knowledge base and consults it"},
};

void Usage(std::FILE* to) {
  std::fputs("usage: quimbrel-kb COMMAND [ARGUMENTS]\n\ncommands:\n", to);
  for (const Subcommand& s : Subcommands) std::fprintf(to, "  %-7s %s\n", s.Name, s.Summary);
  std::fputs("\n'quimbrel-kb COMMAND --help' describes each; 'man quimbrel-kb' all of them.\n", to);
}

// A closed standard stream gets /dev/null for reading in its place: writes to it fail, as
// they would have, and no file the tool opens can take its number and receive its output.
void KeepStandardStreamsTaken() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int null = open("/dev/null", O_RDONLY);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return UsageExitCode;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
    Usage(stdout);
    return 0;
  }
  if (std::strcmp(name, "--version") == 0) {
    std::puts("quimbrel-kb " QUIMBREL_VERSION);
    return 0;
  }
  for (const Subcommand& s : Subcommands)
    if (std::strcmp(name, s.Name) == 0) return s.Run(argc - 2, argv + 2);
  std::fprintf(stderr, "quimbrel-kb: '%s' is not a command\n", name);
  Usage(stderr);
  return UsageExitCode;
}

// Code, or WriteFailedExitCode when what the tool wrote did not all reach its streams.
int OutputChecked(int code) {
  // A write that failed earlier has left its mark, and its reason is gone by now.
  if (std::ferror(stdout)) {
    std::fputs("quimbrel-kb: cannot write standard output\n", stderr);
    code = WriteFailedExitCode;
  } else if (std::fclose(stdout) != 0) {
    std::fprintf(stderr, "quimbrel-kb: cannot write standard output: %s\n", std::strerror(errno));
    code = WriteFailedExitCode;
  }
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) code = WriteFailedExitCode;
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardStreamsTaken();
  int code;
  try {
    code = Dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quimbrel-kb: out of memory\n", stderr);
    code = OutOfMemoryExitCode;
  }
  return OutputChecked(code);
}
