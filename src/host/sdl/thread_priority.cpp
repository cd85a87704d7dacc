// Raising the threads that feed the sound card: the system's ways, in turn.
#include "host/sdl/thread_priority.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace pc {
namespace {

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

// The nice values asked for where there is no real-time class.
constexpr int kAudioNice = -15;
constexpr int kProgramNice = -10;

// SCHED_FIFO for the calling thread, its children (none) back to normal.
bool TakeFifo(int priority) {
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) limit.rlim_cur = RLIM_INFINITY;
  sched_param param{};
  param.sched_priority = PriorityWithin(priority, limit.rlim_cur);
  return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

pid_t ThisThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

std::atomic<int> asked{0}, granted{0};  // threads that asked, and got something
std::atomic<bool> reported{false};

}  // namespace

int PriorityWithin(int wanted, rlim_t limit) {
  if (limit == RLIM_INFINITY || limit == 0) return wanted;
  return static_cast<int>(std::min(static_cast<rlim_t>(wanted), limit));
}

bool RealtimeDirectlyAllowed() {
  bool allowed = false;
  std::thread probe([&] { allowed = TakeFifo(1); });
  probe.join();
  return allowed;
}

ThreadPriority RaiseThisThread(PriorityRole role) {
  const bool audio = role == PriorityRole::Audio;
  if (TakeFifo(audio ? kAudioRealtimePriority : kProgramRealtimePriority)) {
    return ThreadPriority::Realtime;
  }
  const pid_t tid = ThisThreadId();
  // RealtimeKit, through SDL: it asks for SCHED_RR with RLIMIT_RTTIME set as
  // RealtimeKit wants it.
  if (SDL_LinuxSetThreadPriorityAndPolicy(
          tid, audio ? SDL_THREAD_PRIORITY_TIME_CRITICAL : SDL_THREAD_PRIORITY_HIGH, SCHED_RR) ==
      0) {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy & ~SCHED_RESET_ON_FORK) != SCHED_OTHER) {
      return ThreadPriority::Realtime;
    }
  }
  // A better nice value: directly (RLIMIT_NICE), else RealtimeKit's.
  if (SDL_LinuxSetThreadPriority(tid, audio ? kAudioNice : kProgramNice) == 0) {
    return ThreadPriority::Nice;
  }
  return ThreadPriority::None;
}

void ReportPriority(ThreadPriority got) {
  if (got != ThreadPriority::None) granted.fetch_add(1);
  // Once both the program's thread and the first audio thread have asked,
  // in whichever order.
  if (asked.fetch_add(1) + 1 < 2 || granted.load() > 0 || reported.exchange(true)) return;
  std::fputs(
      "eggcatch: the sound runs without real-time priority or a better nice value (none was "
      "granted: RLIMIT_RTPRIO, RealtimeKit); under load a tone may break\n",
      stderr);
}

}  // namespace pc
