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
  // the monitor: the earliest that the arrival times of the pieces after
  // it allow, since no sample arrives before the sink has played it.
  // A sink that renders ahead of its clock hands samples to the monitor
  // that much before they are due to be heard.
  double HostTimeOf(double index) const;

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
  // (samples received in all, host time of the arrival) for each read.
  struct Arrival {
    std::int64_t count;
    std::int64_t hostNs;
  };
  std::vector<Arrival> arrivals_;
  std::string partial_;  // bytes of a sample split between two reads
};

// CLOCK_MONOTONIC in nanoseconds, the clock of the recorder, the pacer and
// the program's trace.
std::int64_t MonotonicNs();

}  // namespace testing_support
