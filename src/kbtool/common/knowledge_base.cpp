#include "kbtool/common/knowledge_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "control/startup.h"
#include "kbtool/common/file_reads.h"
#include "kbtool/common/quiet_machine.h"
#include "platform/machine.h"
#include "reader/loader.h"

std::size_t ToolHeapLimit() { return HostHeapLimit(); }

LoadOutcome WithKnowledgeBase(const std::string& file, LoadListener* listener,
                              const std::function<void()>& work) {
  LoadOutcome outcome;
  SetLoadListener(listener);
  outcome.ExitCode = RunQuietly({file}, ToolHeapLimit(), [&] {
    StartValues();
    LoadRuleFile();
    if (work) work();
  });
  SetLoadListener(nullptr);
  outcome.Failure = LastLoadFailure;
  // The records went with the machine's heap; the index beside them gives its tables back
  // as start-up empties it, and the freed pieces of what loading held go to the host too.
  StartValues();
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  return outcome;
}

std::string UnreadableReason(const std::string& file) {
  // Non-blocking, so that a FIFO without a writer cannot hold the tool at the open.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  return directory ? std::strerror(EISDIR) : std::string();
}

std::string UnusableRuleFileReason(const std::string& file) {
  if (std::string reason = UnreadableReason(file); !reason.empty()) return reason;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return NotRegularReason(st.st_mode) + " (the program opens only those)";
  if (static_cast<std::uintmax_t>(st.st_size) > MaxInputBytes) return TooLargeReason();
  return "";
}
