// Standard descriptors found closed at start are taken by /dev/null, the
// right way round (read on 0, write on 1 and 2); open ones are left alone.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/standard_streams.h"

namespace pc {
namespace {

// The descriptors this process has open.
int OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (readdir(dir)) ++n;
  closedir(dir);
  return n;
}

// In a child process: closes `closed`, opens the others on a file of their
// own, takes the streams, then checks each descriptor.  Returns a bit for
// each descriptor found wrong (8 when the child itself went wrong).
int Faults(const std::vector<int>& closed) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    struct stat null {};
    if (::stat("/dev/null", &null) != 0) _exit(8);
    char scratch[] = "/tmp/eggcatch-streams-XXXXXX";
    const int file = mkstemp(scratch);
    if (file < 0) _exit(8);
    unlink(scratch);
    struct stat mine {};
    fstat(file, &mine);
    for (int fd = 0; fd <= 2; ++fd) dup2(file, fd);
    close(file);
    for (const int fd : closed) close(fd);
    const int before = OpenDescriptors();
    OpenClosedStandardStreams();
    int faults = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      bool wasClosed = false;
      for (const int c : closed) wasClosed |= c == fd;
      struct stat st {};
      const int flags = fcntl(fd, F_GETFL);
      if (fstat(fd, &st) != 0 || flags < 0) {
        faults |= 1 << fd;
        continue;
      }
      const bool isNull = S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
      const bool isMine = st.st_dev == mine.st_dev && st.st_ino == mine.st_ino;
      const int mode = flags & O_ACCMODE;
      const bool ok = wasClosed ? isNull && mode == (fd == 0 ? O_RDONLY : O_WRONLY) : isMine;
      if (!ok) faults |= 1 << fd;
    }
    // Nothing else was left open by the taking.
    if (OpenDescriptors() != before + static_cast<int>(closed.size())) faults |= 8;
    _exit(faults);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 8;
}

TEST(StandardStreams, ClosedOnesAreTakenByDevNullTheRightWayRound) {
  const std::vector<std::vector<int>> cases = {
      {}, {0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2},
  };
  for (const std::vector<int>& closed : cases) {
    std::string name = "closed:";
    for (const int fd : closed) name += " " + std::to_string(fd);
    EXPECT_EQ(Faults(closed), 0) << name;
  }
}

}  // namespace
}  // namespace pc
