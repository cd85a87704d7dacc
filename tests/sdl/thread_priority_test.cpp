// The real-time priority the sound's threads ask for under RLIMIT_RTPRIO
// (the audio group's way on many distributions): the priority chosen for
// each limit, and in a child process without privileges, whose soft limit
// is set at most to the hard limit it already has, what the thread really
// gets.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/sdl/thread_priority.h"

namespace pc {
namespace {

TEST(RealtimePriority, IsTheWantedOneCutToTheSoftLimit) {
  struct Case {
    rlim_t limit;
    int wanted, asked;
  };
  const Case cases[] = {
      {RLIM_INFINITY, kAudioRealtimePriority, kAudioRealtimePriority},
      // 0: only a privileged process gets anything, and all it wants.
      {0, kAudioRealtimePriority, kAudioRealtimePriority},
      {1, kAudioRealtimePriority, 1},
      {5, kProgramRealtimePriority, 5},
      {11, kAudioRealtimePriority, 11},
      {12, kAudioRealtimePriority, 12},
      {95, kAudioRealtimePriority, kAudioRealtimePriority},
      {95, kProgramRealtimePriority, kProgramRealtimePriority},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PriorityWithin(c.wanted, c.limit), c.asked)
        << "limit " << c.limit << ", wanted " << c.wanted;
  }
}

// What a child process without privileges (root's child turned into
// nobody) gets for its thread with the soft RLIMIT_RTPRIO `soft`: its exit
// status 0 when it got `expected` (real-time at `priority`, or anything
// but real-time), 1 for the wrong kind, 2 for the wrong priority, 77 when
// the limit or the user could not be set here.
int RaiseUnprivileged(rlim_t soft, PriorityRole role, bool realtime, int priority) {
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || soft > limit.rlim_max) _exit(77);
    limit.rlim_cur = soft;
    if (setrlimit(RLIMIT_RTPRIO, &limit) != 0) _exit(77);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    const ThreadPriority got = RaiseThisThread(role);
    if ((got == ThreadPriority::Realtime) != realtime) _exit(1);
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    if (realtime && param.sched_priority != priority) _exit(2);
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(RealtimePriority, AnUnprivilegedThreadGetsWhatItsSoftLimitAllows) {
  struct Case {
    rlim_t soft;
    PriorityRole role;
    bool realtime;
    int priority;
  };
  const Case cases[] = {
      {0, PriorityRole::Audio, false, 0},
      {0, PriorityRole::Program, false, 0},
      {1, PriorityRole::Audio, true, 1},
      {5, PriorityRole::Program, true, 5},
      {20, PriorityRole::Audio, true, kAudioRealtimePriority},
      {20, PriorityRole::Program, true, kProgramRealtimePriority},
  };
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &limit), 0);
  int skipped = 0;
  for (const Case& c : cases) {
    const int status = RaiseUnprivileged(c.soft, c.role, c.realtime, c.priority);
    if (status == 77) {
      ++skipped;
      continue;
    }
    EXPECT_EQ(status, 0) << "soft RLIMIT_RTPRIO " << c.soft << ", "
                         << (c.role == PriorityRole::Audio ? "audio" : "program")
                         << " thread: 1 the wrong kind of priority, 2 the wrong priority";
  }
  if (skipped > 0) {
    GTEST_SKIP() << skipped << " cases need a hard RLIMIT_RTPRIO above " << limit.rlim_max
                 << ", which this machine does not give";
  }
}

}  // namespace
}  // namespace pc
