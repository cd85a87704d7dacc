// Time, in units that cannot be mixed up: machine time, the emulated PC's
// own clock in picoseconds since power-on, and the host's monotonic clock
// in nanoseconds.  Both are std::chrono durations, so a sum or a
// comparison converts between them exactly, and a plain number becomes
// either only by saying which.  Only the processor's spin loop (and idling
// while it waits for a key) moves machine time forward; every other
// instruction of the game is taken to cost nothing.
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

// Machine time of one turn of the spin loop (decrement a 32-bit counter,
// jump back while it is not 0): 2 ns, so 500 turns a microsecond.  At that
// speed the 262144 turns that the start-up times last 625.57 timer ticks; the
// latched count gives 625 and 312785 div 625 = 500 (the true quotient is
// 500.456, half a turn away from either rounding edge).  The start-up times
// the spin from power-on, in step with the timer's clock; started more than
// 0.43 of a tick out of step it would count 626 ticks and find 499.  Every
// wait then lasts exactly what it asks, and the wait of 1000 ms (5e8 turns)
// stays far inside the 32-bit turn counter.
inline constexpr MachineTime kDefaultTurn = std::chrono::nanoseconds(2);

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
