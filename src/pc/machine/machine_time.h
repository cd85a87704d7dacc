// Time, in units that cannot be mixed up: machine time, the emulated PC's
// own clock in picoseconds since power-on, and the host's monotonic clock
// in nanoseconds.  Both are std::chrono durations, so a sum or a
// comparison converts between them exactly, and a plain number becomes
// either only by saying which.  Machine time moves forward as the processor
// spins its loop, idles for a key, and does the work of each call into the
// machine at the cost the machine's cost model gives it (cost_model.h).
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

using MachineTime = std::chrono::duration<std::int64_t, std::pico>;
// A reading of the host's monotonic clock (CLOCK_MONOTONIC), from its own
// epoch.
using HostTime = std::chrono::nanoseconds;

// The input clock of the 8253/8254 timer chip.
inline constexpr std::int64_t kPitClockHz = 1'193'182;

// Whole input clock edges of the timer from power-on up to time t.
constexpr std::int64_t PitEdgesBy(MachineTime t) {
  return static_cast<std::int64_t>(static_cast<__int128>(t.count()) * kPitClockHz /
                                   MachineTime::period::den);
}

// Machine time of the n-th input clock edge of the timer (rounded up, so that
// PitEdgesBy(PitEdgeTime(n)) == n).
constexpr MachineTime PitEdgeTime(std::int64_t n) {
  return MachineTime{static_cast<std::int64_t>(
      (static_cast<__int128>(n) * MachineTime::period::den + kPitClockHz - 1) / kPitClockHz)};
}

constexpr MachineTime Milliseconds(std::int64_t ms) { return std::chrono::milliseconds(ms); }

constexpr double ToMilliseconds(MachineTime t) {
  return std::chrono::duration<double, std::milli>(t).count();
}

}  // namespace pc
