// The program's thread paced to the host's monotonic clock: machine time t
// is due at the epoch's host time plus t, and the program may run a few
// milliseconds ahead of that before it sleeps, so that it wakes a few
// hundred times a second rather than at every 1 ms pause, while waits
// never add up errors.  Sound is placed by machine time, so running ahead
// only hands it its changes earlier.  A key that arrives while the program
// sleeps wakes it at once.  A host stall (the window dragged, the laptop
// suspended) moves the epoch instead of being caught up in a burst.  A
// pause of the player's ends a wait early (StopWaitingFor), and when it is
// over the epoch moves by its length (Shift), so machine time stands still
// for as long as it lasted.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "pc/machine/machine_time.h"

namespace pc {

// The host's clock as the pacer sees it: its time, and sleeping.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual HostTime Now() = 0;
  // Sleeps until the clock reads `deadline`, or less once Wake() has been
  // called: from then on no wait sleeps at all.  A Nudge() ends the wait
  // it comes in (or the next one): then the answer is true.
  virtual bool WaitUntil(HostTime deadline) = 0;
  virtual void Wake() = 0;
  virtual void Nudge() = 0;
};

// The monotonic clock (steady_clock, CLOCK_MONOTONIC), with waits on a
// condition variable so that Wake() and Nudge() end a wait early.  The first
// wait on a thread lowers that thread's timer slack to 1 ns, so that a wait
// ends within some hundredths of a millisecond of its deadline.
class SteadyHostClock final : public HostClock {
 public:
  static HostTime Monotonic();
  HostTime Now() override { return Monotonic(); }
  bool WaitUntil(HostTime deadline) override;
  void Wake() override;
  void Nudge() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool nudged_ = false;
};

class ThreadPacer {
 public:
  // A deadline missed by more than this is a stall, not a delay to catch
  // up: the epoch moves.
  static constexpr HostTime kStall = std::chrono::milliseconds(75);
  // How far machine time may run ahead of the host's clock before the
  // program sleeps (to the deadline itself): in a run of 1 ms pauses it
  // wakes every 4 ms.  A key is read in machine time as late as the program
  // is ahead when it comes, so its sound starts at most 4 ms later; its
  // picture, drawn at once after the nudge, no later at all.
  static constexpr HostTime kLead = std::chrono::milliseconds(3);
  // After a nudge the program runs this much further before it sleeps
  // again: past the next pause to the keyboard's poll.
  static constexpr HostTime kInputRun = std::chrono::milliseconds(2);
  // A sleep longer than kLongSleep (a tone's or a tune's pause) ends
  // kEarlyWake before its deadline, so that the speaker's next change
  // reaches the sound stream that much ahead of its time: a host that is
  // slow to wake the program then does not make it late.
  static constexpr HostTime kLongSleep = std::chrono::milliseconds(5);
  static constexpr HostTime kEarlyWake = std::chrono::milliseconds(2);

  explicit ThreadPacer(HostClock& clock, HostTime stall = kStall) : clock_(clock), stall_(stall) {}

  // Program's thread: holds it while machine time `t` is due more than
  // kLead ahead (kLead + kInputRun after a nudge), and `stop` (see
  // StopWaitingFor) does not stand.
  void PaceTo(MachineTime t);
  // Before the program's thread starts: a wait ends as soon as it is
  // nudged while `stop` is true.
  void StopWaitingFor(const std::atomic<bool>& stop) { stop_ = &stop; }
  // Program's thread: the machine time due at host time `host` (the epoch
  // set).
  MachineTime MachineTimeAt(HostTime host) const;
  // Program's thread: every machine time is due `by` later from now on,
  // and the clock has just been read.
  void Shift(HostTime by);
  // Program's thread: the host time machine time `t` is (or was) due at.
  // The first call of either sets the epoch: `t` is due now.
  HostTime HostTimeOf(MachineTime t);

  // Any thread: the program is to reach its end at once; no more waits.
  void Hurry();
  bool Hurrying() const { return hurry_.load(std::memory_order_relaxed); }
  // How often a stall has moved the epoch.
  std::uint64_t Stalls() const { return stalls_; }

 private:
  // Sets the epoch at the first call; true if it did.
  bool Start(MachineTime t);

  HostClock& clock_;
  HostTime stall_;
  bool started_ = false;
  HostTime epochHost_{};
  MachineTime epochTime_{};
  std::uint64_t stalls_ = 0;
  HostTime lastRead_{};  // the clock when last read
  HostTime inputRun_{};  // kInputRun after a nudge, until the next sleep
  std::atomic<bool> hurry_{false};
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace pc
