// quimbrel-kb when things go wrong around the user's files: a kill in the middle of a
// write, a full disk, two runs that meet, files that are no regular files, output that
// cannot be written, workers that cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tool_process.h"

namespace {

const std::string Umbrella = std::string(QUIMBREL_SOURCE_DIR) + "/examples/umbrella.rules";

// Cases that all fail, and the same cases as --update rewrites them; Padding lines of
// comment after them make the file as large as a test needs.
std::string FailingCases(int cases, int padding = 0, const std::string& end = "\n") {
  // The rules answer sky = clear with "leave it at home", so "wrong" fails. A case takes four line
  // ends, the last for a blank line. The padding stands between two lines of a single !, which
  // open and close a comment; at 101 bytes a line, 50,000 of them make about 5 MB.
  std::string text;
  for (int i = 0; i < cases; ++i)
    text += "case: c" + std::to_string(i) + end + "  sky = clear" + end + "  expect: umbrella = wrong" + end + end;
  if (padding) text += "!" + end;
  for (int i = 0; i < padding; ++i) text += std::string(100, 'x') + end;
  if (padding) text += "!" + end;
  return text;
}

std::string Updated(std::string text) {
  for (std::size_t at; (at = text.find("= wrong")) != std::string::npos;)
    text.replace(at, 7, "= leave it at home");
  return text;
}

// Quimbrel-kb in the background, its output thrown away.
pid_t Start(std::vector<std::string> arguments) {
  // The caller has to pass the pid to Wait, or the child stays a zombie. The arguments are a copy,
  // so argv can point straight at their characters, which live until execv.
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    std::string program = QUIMBREL_KB_BINARY;
    argv.push_back(program.data());
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Not exit: when execv fails, the child must not run the test program's own exit handlers or
    // flush its buffers a second time. Wait then gives 127.
    _exit(127);
  }
  return pid;
}

// A signal is told as a shell tells it, 128 plus its number: SIGTERM, 15, gives 143, apart from
// the tool's own codes.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A temporary lies beside the file, its name being a dot, the file's name, another dot and
// something more: for killed.cases, .killed.cases.123.tmp goes while killed.cases itself stays.
void RemoveTemporaries(const std::string& file) {
  const std::filesystem::path path(file);
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    if (entry.path().filename().string().rfind("." + path.filename().string() + ".", 0) == 0)
      std::filesystem::remove(entry.path());
}

TEST(FileSafety, AKillDuringAnUpdateLeavesTheOldFileOrTheNewOneWhole) {
  const std::string old = FailingCases(3, 50000);  // 5 MB
  const std::string updated = Updated(old);
  const std::string file = TempFile("killed.cases", old);
  const auto start = std::chrono::steady_clock::now();
  // An undisturbed run comes first: it shows that the update works and gives the time over which
  // the kills are spread.
  ASSERT_EQ(Wait(Start({"test", Umbrella, file, "--update"})), 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(FileText(file), updated);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    TempFile("killed.cases", old);
    const pid_t tool = Start({"test", Umbrella, file, "--update"});
    // Round 0 kills at once, round 7 after about the time of a whole run, the others in between. A
    // tool that has already ended stays a zombie until Wait, so the kill cannot hit another
    // process.
    std::this_thread::sleep_for(whole * round / 7);
    kill(tool, SIGKILL);
    Wait(tool);
    const std::string now = FileText(file);
    EXPECT_TRUE(now == old || now == updated) << now.size() << " bytes of " << old.size();
  }
  // What a killed run left beside the file goes with the next run that writes it.
  TempFile("killed.cases", old);
  const std::filesystem::path path(file);
  const std::filesystem::path left = path.parent_path() / ("." + path.filename().string() + ".123.tmp");
  // The stream is a temporary and is closed at the end of this statement, so the leftover is
  // complete before the tool starts.
  std::ofstream(left) << "left";
  ASSERT_EQ(Wait(Start({"test", Umbrella, file, "--update"})), 0);
  EXPECT_FALSE(std::filesystem::exists(left));
  RemoveTemporaries(file);
}

// A full disk: a small file system of the test's own where it may mount one, and always a
// file size limit, under which a write fails as on a full disk.
class FullDisk {
 public:
  // Mounting needs privileges. Where it fails, Mounted stays false and Folder is an ordinary
  // folder, which the test passes over in its mounted round.
  explicit FullDisk(bool mounted) {
    Folder = TempPath(mounted ? "full-tmpfs" : "full-limit");
    std::filesystem::create_directory(Folder);
    if (mounted && mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=256k") == 0) Mounted = true;
  }
  // Unmounted first: the folder cannot be removed while a file system is mounted on it.
  ~FullDisk() {
    if (Mounted) umount(Folder.c_str());
    std::filesystem::remove_all(Folder);
  }
  // Fills the disk but for a few bytes, or limits the tool's files to the case file's size.
  std::function<void()> Fill(const std::string& caseFile) {
    if (Mounted) {
      std::FILE* f = std::fopen((Folder + "/filler").c_str(), "wb");
      const std::string block(4096, 'f');
      // Flushed after each block so that a full disk shows here at once and not when the file is
      // closed. The empty function returned afterwards means that the tool needs no limit of its
      // own.
      while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
      }
      std::fclose(f);
      return {};
    }
    // The size is captured by value because the function runs after Fill has returned, for the
    // tool's process. An ignored signal and a resource limit both outlive exec; without SIG_IGN,
    // SIGXFSZ would kill the tool at a write past the limit instead of letting that write fail
    // with EFBIG.
    const rlim_t size = std::filesystem::file_size(caseFile);
    return [size] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{size, size};
      setrlimit(RLIMIT_FSIZE, &limit);
    };
  }
  std::string Folder;
  bool Mounted = false;
};

TEST(FileSafety, AFullDiskLeavesTheCaseFileAsItWas) {
  for (bool mounted : {true, false}) {
    FullDisk disk(mounted);
    if (mounted && !disk.Mounted) {
      std::printf("no tmpfs of the test's own here: the file size limit stands in for it\n");
      continue;
    }
    SCOPED_TRACE(mounted ? "a full tmpfs" : "a file size limit");
    const std::string file = disk.Folder + "/full.cases";
    const std::string old = FailingCases(200, 500);  // larger than what the tool says of it
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
    // Only after the case file is written: Fill takes the room that is left, or takes the file's
    // size as the limit. The file is about 61 KB and so fits in the 256 KB of the tmpfs.
    const std::function<void()> limit = disk.Fill(file);
    const struct {
      const char* Name;
      std::vector<std::string> Args;
    } writes[] = {
        {"--update", {"test", Umbrella, file, "--update"}},
        {"--record", {"run", Umbrella, "--answer", "sky = clear", "--record", file}},
    };
    for (const auto& w : writes) {
      SCOPED_TRACE(w.Name);
      const ToolRun r = RunTool(w.Args, "", "", limit);
      EXPECT_EQ(r.ExitCode, 74);
      EXPECT_NE(r.Err.find(mounted ? "No space left on device" : "File too large"), std::string::npos)
          << r.Err;
      EXPECT_NE(r.Err.find("as it was"), std::string::npos) << r.Err;
      EXPECT_EQ(FileText(file), old);
    }
    RemoveTemporaries(file);
  }
}

TEST(FileSafety, TwoUpdatesAtOnceTakeTurns) {
  const std::string old = FailingCases(1000);
  const std::string file = TempFile("twice.cases", old);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    TempFile("twice.cases", old);
    const pid_t first = Start({"test", Umbrella, file, "--update", "-j2"});
    // Both run at once on one file. An update of updated cases has nothing left to change, so in
    // whatever order they go the file has to be Updated(old); writes that mix would give something
    // else.
    const pid_t second = Start({"test", Umbrella, file, "--update", "-j2"});
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    EXPECT_EQ(FileText(file), Updated(old));
  }
}

TEST(FileSafety, ARecordDuringAnUpdateIsKept) {
  const std::string old = FailingCases(2000);
  const std::string file = TempFile("met.cases", old);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    TempFile("met.cases", old);
    const pid_t update = Start({"test", Umbrella, file, "--update"});
    // The record starts 0, 100, 200 and 300 ms after the update, to meet it at different stages.
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * round));
    const pid_t record =
        Start({"run", Umbrella, "--answer", "sky = grey", "--answer", "forecast = rain", "--record",
               file, "--name", "recorded"});
    EXPECT_EQ(Wait(update), 0);
    EXPECT_EQ(Wait(record), 0);
    const ToolRun after = RunTool({"test", Umbrella, file});
    EXPECT_EQ(after.ExitCode, 0);
    EXPECT_NE(after.Out.find("ok   " + file), std::string::npos);
    EXPECT_NE(after.Out.find(": recorded\n"), std::string::npos) << after.Out.substr(0, 200);
    // 2000 cases from the update and 1 from the record: if either run wrote over the other's work,
    // the count or the failures would show it.
    EXPECT_NE(after.Out.find("2001 cases: 2001 ok, 0 failed\n"), std::string::npos);
  }
}

TEST(FileSafety, ExclamationMarksInNamesAndValuesReadBack) {
  const std::string rules = TempFile("marks.rules",
                                     "goal (advice)\n"
                                     "if mood = calm then advice = go on.\n"
                                     "if mood = angry then advice = stop now!.\n");
  const std::string file = TempFile("marks.cases",
                                    "case: angry\n  mood = angry\n  expect: advice = go on\n");
  const ToolRun update = RunTool({"test", rules, file, "--update"});
  EXPECT_EQ(update.ExitCode, 0) << update.Err;
  EXPECT_EQ(FileText(file), "case: angry\n  mood = angry\n  expect: advice = stop now!\n");
  // A ! can open a comment in a case file, so the name x ! y !z is written as x \! y \!z and read
  // back without the backslashes. The mark at the end of "stop now!" stays bare.
  const ToolRun record = RunTool(
      {"run", rules, "--answer", "mood = calm", "--record", file, "--name", "x ! y !z"});
  EXPECT_EQ(record.ExitCode, 0) << record.Err;
  EXPECT_NE(FileText(file).find("case: x \\! y \\!z\n"), std::string::npos) << FileText(file);
  const ToolRun after = RunTool({"test", rules, file});
  EXPECT_EQ(after.ExitCode, 0) << after.Out;
  EXPECT_NE(after.Out.find(":5: x ! y !z\n2 cases: 2 ok, 0 failed\n"), std::string::npos) << after.Out;
}

TEST(FileSafety, AnUpdateKeepsCrLfAndCodePage437) {
  // The same é comes in two encodings, in the rules as this source holds it and in the cases as
  // the byte 82h, and the two have to match. The update may change tea to coffee and no other
  // byte. In C++ \x takes in every hex digit after it, so none may directly follow \x82.
  const std::string rules = TempFile("cafe.rules",
                                     "goal (drink)\nif place = café then drink = coffee.\n"
                                     "if place = bar then drink = beer.\n");
  // Code page 437: 82h is é.
  const std::string file = TempFile(
      "cafe.cases", "! caf\x82 !\r\ncase: caf\x82\r\n  place = caf\x82\r\n  expect: drink = tea\r\n");
  EXPECT_EQ(RunTool({"test", rules, file, "--update"}).ExitCode, 0);
  EXPECT_EQ(FileText(file),
            "! caf\x82 !\r\ncase: caf\x82\r\n  place = caf\x82\r\n  expect: drink = coffee\r\n");
  EXPECT_EQ(RunTool({"test", rules, file}).ExitCode, 0);
}

TEST(FileSafety, AnUpdateKeepsTheModeTheOwnerAndASymbolicLinksTarget) {
  const std::string target = TempFile("linked.cases", FailingCases(1));
  chmod(target.c_str(), 0640);
  // Only a process that may give files away can show the owner kept.
  const bool mayGiveAway = chown(target.c_str(), 4321, 4321) == 0;
  const std::string link = TempPath("link.cases");
  std::filesystem::remove(link);
  std::filesystem::create_symlink(target, link);
  // The update is given the link, but the target has to get the new text: putting a new file in
  // the place of the link would leave the target as it was.
  EXPECT_EQ(RunTool({"test", Umbrella, link, "--update"}).ExitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(FileText(target), Updated(FailingCases(1)));
  struct stat st {};
  stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (mayGiveAway) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
}

TEST(FileSafety, AnUpdateOfAPipeAsTheShellGivesItIsRefused) {
  // <(cat FILE): the case file is the read end of a pipe, named /dev/fd/N.
  const ToolRun r = RunTool({"test", Umbrella, "/dev/fd/10", "--update"}, "", "", [] {
    int ends[2];
    // A descriptor made by dup2 stays open across exec, so the tool finds 10 open. The one case
    // fits in the pipe's buffer, so the write ends before anyone reads, and closing the write end
    // lets a reader come to the end.
    if (pipe(ends) != 0 || dup2(ends[0], 10) < 0) _exit(127);
    const std::string cases = FailingCases(1);
    if (write(ends[1], cases.data(), cases.size()) < 0) _exit(127);
    close(ends[1]);
  });
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err,
            "quimbrel-kb test: /dev/fd/10: not a regular file but a pipe (FIFO): it cannot be "
            "replaced safely\ntry 'quimbrel-kb test --help'\n");
}

// Each kind of file that is no regular file, or too large, as every file argument.
TEST(FileSafety, EveryFileArgumentRefusesWhatIsNoRegularFile) {
  const std::string cases = TempFile("good.cases", FailingCases(1));
  const std::string fifo = TempPath("fifo");
  std::filesystem::remove(fifo);
  mkfifo(fifo.c_str(), 0600);
  const std::string sparse = TempFile("sparse", "");
  std::filesystem::resize_file(sparse, std::uintmax_t{1} << 30);
  const std::string longLine = TempFile("long.cases", "case: " + std::string(70000, 'l') + "\n");
  const std::string folder = testing::TempDir();
  const struct {
    const char* Name;
    std::string Path, Message;
  } files[] = {
      {"a FIFO without a writer", fifo, "not a regular file but a pipe (FIFO)"},
      {"/dev/zero", "/dev/zero", "not a regular file but a device"},
      {"/dev/full", "/dev/full", "not a regular file but a device"},
      {"a sparse file of 1 GB", sparse, "larger than the 128 MiB the tool reads of a file"},
      {"a directory", folder, "Is a directory"},
  };
  for (const auto& f : files) {
    // Five files in eight uses make 40 runs. Only the rule file of run and that of test give 1;
    // the other uses give 2.
    const struct {
      const char* Name;
      std::vector<std::string> Args;
      int ExitCode;
    } uses[] = {
        {"check's rule file", {"check", f.Path}, 2},
        {"graph's rule file", {"graph", f.Path}, 2},
        {"run's rule file", {"run", f.Path}, 1},
        {"--answers", {"run", Umbrella, "--answers", f.Path}, 2},
        {"--record", {"run", Umbrella, "--answer", "sky = clear", "--record", f.Path}, 2},
        {"test's rule file", {"test", f.Path, cases}, 1},
        {"a case file", {"test", Umbrella, f.Path}, 2},
        {"a case file to update", {"test", Umbrella, f.Path, "--update"}, 2},
    };
    for (const auto& use : uses) {
      SCOPED_TRACE(std::string(f.Name) + " as " + use.Name);
      // A tool that hangs is ended after 10 s, and the row fails.
      const ToolRun r = RunTool(use.Args, "", "", [] { alarm(10); });
      EXPECT_EQ(r.ExitCode, use.ExitCode);
      EXPECT_NE(r.Err.find(f.Path + ": " + f.Message), std::string::npos) << r.Err;
    }
  }
  const ToolRun r = RunTool({"test", Umbrella, longLine});
  EXPECT_EQ(r.ExitCode, 2);
  // The line is 6 + 70,000 = 70,006 bytes long, and the message quotes only its first 80: "case: "
  // and 74 of the letters.
  EXPECT_NE(r.Err.find(longLine + ":1: a line longer than 65536 bytes, the most the tool reads: \"case: " +
                       std::string(74, 'l') + "...\"\n"),
            std::string::npos)
      << r.Err.substr(0, 300);
}

TEST(FileSafety, OutputThatCannotBeWrittenIsAnError) {
  const std::string cases = std::string(QUIMBREL_SOURCE_DIR) + "/examples/umbrella.cases";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
  } commands[] = {
      {"check", {"check", "examples/car.rules", "--format=json"}},
      {"graph", {"graph", Umbrella}},
      {"run", {"run", Umbrella, "--answer", "sky = clear"}},
      {"test", {"test", Umbrella, cases}},
  };
  // Writes to /dev/full fail with ENOSPC, those to a closed descriptor with EBADF, so a full
  // output and an absent one are both covered.
  const struct {
    const char* Name;
    std::function<void()> Redirect;
  } outputs[] = {
      {">/dev/full", [] { dup2(open("/dev/full", O_WRONLY), 1); }},
      {">&-", [] { close(1); }},
  };
  for (const auto& c : commands)
    for (const auto& o : outputs) {
      SCOPED_TRACE(std::string(c.Name) + " " + o.Name);
      const ToolRun r = RunTool(c.Args, "", "", o.Redirect);
      EXPECT_EQ(r.ExitCode, 74);
      EXPECT_NE(r.Err.find("quimbrel-kb: cannot write standard output"), std::string::npos) << r.Err;
    }
  // Here the message itself has nowhere to go, so the exit code is all there is to check.
  const ToolRun r = RunTool({"check", Umbrella}, "", "", [] { dup2(open("/dev/full", O_WRONLY), 2); });
  EXPECT_EQ(r.ExitCode, 74) << "check's summary on a standard error that is full";
}

// The host's memory runs out, in a small address space. A sanitizer's allocator ends the
// program itself when operator new fails, so this holds only for a build without one.
TEST(FileSafety, RunningOutOfMemoryIsAMessageAndItsExitCode) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator cannot let operator new throw";
#endif
  const std::string large = TempFile("large.cases", "");
  // 100 MiB is below the 128 MiB the tool accepts of a file but above the 64 MiB of address space
  // allowed, so it is memory that runs out and not the size limit that refuses the file.
  std::filesystem::resize_file(large, std::uintmax_t{100} << 20);
  const ToolRun r = RunTool({"test", Umbrella, large}, "", "", [] {
    const rlimit space{64u << 20, 64u << 20};
    setrlimit(RLIMIT_AS, &space);
  });
  EXPECT_EQ(r.ExitCode, 71);
  EXPECT_EQ(r.Err, "quimbrel-kb: out of memory\n");
  std::filesystem::remove(large);
}

TEST(FileSafety, WorkersThatCannotStartEndTheRun) {
  const std::string file = TempFile("many.cases", FailingCases(32));
  // A limit of 12 leaves descriptors 0 to 11, too few for 32 workers. The run has to end with a
  // message rather than go on with fewer.
  const ToolRun r = RunTool({"test", Umbrella, file, "-j", "32"}, "", "", [] {
    const rlimit few{12, 12};
    setrlimit(RLIMIT_NOFILE, &few);
  });
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("quimbrel-kb test: cannot start worker process "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find(" of 32: Too many open files (fewer with -j)\n"), std::string::npos) << r.Err;
}

TEST(FileSafety, ASignalToTheRunEndsItsWorkers) {
  // Workers left behind by their parent come to this process, which can then see how they ended.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // So many cases keep the workers busy until the signal comes.
  const std::string file = TempFile("long.cases", FailingCases(20000));
  const pid_t tool = Start({"test", Umbrella, file, "-j4"});
  const std::string children = "/proc/" + std::to_string(tool) + "/task/" + std::to_string(tool) + "/children";
  long started = 0;
  for (int waited = 0; waited < 6000 && started < 4; ++waited) {  // its four workers, 60 s at most
    const std::string pids = FileText(children);
    // The kernel writes a blank after each pid, so the blanks count the children.
    started = std::count(pids.begin(), pids.end(), ' ');
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(tool, SIGTERM);
  // The tool is reaped here first, so that waitpid(-1) below gets only the workers it left; that
  // loop ends when no child remains and waitpid gives -1.
  EXPECT_EQ(Wait(tool), 128 + SIGTERM);
  int workers = 0, status = 0;
  // Killed with their parent, or (one just started) ending at once when it finds it gone:
  // never running its share to the end.
  for (pid_t pid; (pid = waitpid(-1, &status, 0)) > 0; ++workers)
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << pid << " ran on";
  // Undone before the assertion, which on failure would leave the test and carry the setting over
  // into later ones.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_EQ(started, 4) << "the workers did not start";
  EXPECT_EQ(workers, 4);
}

}  // namespace
