// Real-time scheduling for the threads that feed the sound card (SDL's
// audio thread and the program's thread), as desktop sound programs have
// it: SCHED_FIFO directly where the process may (root, CAP_SYS_NICE, or an
// RLIMIT_RTPRIO such as the audio group's), else RealtimeKit over D-Bus
// through SDL, else a better nice value (RLIMIT_NICE, or RealtimeKit's).
#pragma once

#include <sys/resource.h>

namespace pc {

enum class ThreadPriority {
  None,      // the thread runs as it was
  Nice,      // a better nice value, no real-time class
  Realtime,  // SCHED_FIFO or SCHED_RR
};

// Which thread asks: the audio thread is put above the program's thread,
// which hands it the speaker's changes.
enum class PriorityRole { Audio, Program };

// The real-time priorities asked for, at most what RLIMIT_RTPRIO allows; a
// little above a PulseAudio server's own (5) and well below the kernel's
// threads.
inline constexpr int kAudioRealtimePriority = 12;
inline constexpr int kProgramRealtimePriority = 11;

// The real-time priority a thread asks for: `wanted`, or less where the
// soft RLIMIT_RTPRIO `limit` (RLIM_INFINITY: none) is lower.  A limit of 0
// leaves `wanted`: then only a privileged process (root, CAP_SYS_NICE) is
// granted anything, and it is not held to the limit.
int PriorityWithin(int wanted, rlim_t limit);

// The calling thread: raised as far as the system lets it, in the order
// above; what it got.  Safe to call once SDL's audio is up (RealtimeKit is
// asked through SDL's D-Bus).
ThreadPriority RaiseThisThread(PriorityRole role);

// Before SDL starts: whether a thread of this process may take a
// real-time class directly, found by a short-lived thread that tries it.
// RealtimeKit is not asked here: its grants are counted and limited.
bool RealtimeDirectlyAllowed();

// Any thread, after each RaiseThisThread: once the program's thread and
// the audio thread have both been refused everything, one line on stderr
// says so (once per process).
void ReportPriority(ThreadPriority got);

}  // namespace pc
