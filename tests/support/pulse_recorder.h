// Recording what a sound server's null sink plays: `parec` on the sink's
// monitor (32-bit float, mono), read through a pipe by a thread of ours
// that notes when each piece arrives, so that samples can be put on the
// host's monotonic clock.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pulse_server.h"

namespace testing_support {

// The recording's samples on the host's clock, from the times its pieces
// arrived: sample k reached the monitor no later than any piece that holds
// it arrived, less the samples after it in that piece at the recording's
// rate, since no sample arrives before the sink has played it.
class ArrivalClock {
 public:
  explicit ArrivalClock(int rate) : rate_(rate) {}
  // A piece arrived at host time `hostNs` (CLOCK_MONOTONIC), making
  // `count` samples received in all.
  void Add(std::int64_t count, std::int64_t hostNs) { arrivals_.push_back({count, hostNs}); }
  // The host time (ns) at which sample `index` reached the monitor: the
  // earliest that the pieces of the two seconds after it allow (no longer,
  // so that a slow drift of the sink's clock does not add up); infinity
  // before a piece holds it.
  double HostTimeOf(double index) const;
  // The sink kept its timing until host time `hostNs` (the program's
  // stream was still on it): a sink whose streams change may render
  // further ahead from then on (a null sink left with only the recorder
  // goes from the program's latency to the recorder's), and its later
  // pieces would put every sample of the two seconds before them early.
  // They time only the samples that had not arrived by then.
  void TimeUpTo(std::int64_t hostNs) { timedUpTo_ = hostNs; }

 private:
  double EarliestUpTo(double index, std::int64_t upTo) const;

  struct Arrival {
    std::int64_t count;
    std::int64_t hostNs;
  };
  int rate_;
  std::vector<Arrival> arrivals_;
  std::int64_t timedUpTo_ = INT64_MAX;
};

class MonitorRecorder {
 public:
  // Starts recording the monitor of `server`'s sink at `rate`; null, with
  // `why` set, when parec cannot record it.
  static std::unique_ptr<MonitorRecorder> Start(const SoundServer& server, int rate,
                                                std::string* why) {
    return Start(server, rate, {}, why);
  }
  // The same for another source of the server (another sink's monitor).
  static std::unique_ptr<MonitorRecorder> Start(const SoundServer& server, int rate,
                                                const std::string& source, std::string* why);
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;
  ~MonitorRecorder();

  // Ends the recording (parec stopped, its last pieces read).
  void Stop();
  // The samples so far (all of them after Stop).
  std::vector<float> Samples() const;
  std::size_t Count() const;
  int rate() const { return rate_; }

  // The host time (CLOCK_MONOTONIC, ns) at which sample `index` reached
  // the monitor (ArrivalClock).  A sink that renders ahead of its clock
  // hands samples to the monitor that much before they are due to be heard.
  double HostTimeOf(double index) const;
  // ArrivalClock::TimeUpTo.
  void TimeUpTo(std::int64_t hostNs);

 private:
  MonitorRecorder(pid_t pid, int fd, int rate);
  void Read();

  pid_t pid_;
  int fd_;
  int rate_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  ArrivalClock clock_;
  std::string partial_;  // bytes of a sample split between two reads
};

// CLOCK_MONOTONIC in nanoseconds, the clock of the recorder, the pacer and
// the program's trace.
std::int64_t MonotonicNs();

}  // namespace testing_support
