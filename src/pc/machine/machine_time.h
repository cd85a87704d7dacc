// Time, on two clocks that cannot be mixed up: machine time, the emulated
// PC's own clock in picoseconds since power-on, and the host's monotonic
// clock in nanoseconds.  Both are std::chrono durations, but the host's
// counts its nanoseconds in HostTicks, an integer of its own that machine
// time does not take: a host time becomes a machine time only through
// MachineTimeOfHost (or a duration_cast naming MachineTime), never by
// assignment, sum or comparison, and the other way only through
// HostTimeOfMachine.  Each clock mixes freely with the standard durations
// (milliseconds, microseconds, ...) for its constants.  Machine time moves
// forward as the processor spins its loop, idles for a key, and does the
// work of each call into the machine at the cost the machine's cost model
// gives it (cost_model.h).
#pragma once

#include <chrono>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace pc {

using MachineTime = std::chrono::duration<std::int64_t, std::pico>;

// A count of the host clock's nanoseconds.  It comes from any integer and
// does all an integer does, but it turns back into one only when cast
// (static_cast<std::int64_t>(t.count())), so no duration of plain integers,
// machine time among them, takes it implicitly.
class HostTicks {
 public:
  HostTicks() = default;
  constexpr HostTicks(std::int64_t n) : n_(n) {}  // NOLINT: a count from any integer
  template <typename T>
  requires std::is_arithmetic_v<T>
  constexpr explicit operator T() const { return static_cast<T>(n_); }

  constexpr HostTicks operator-() const { return HostTicks{-n_}; }
  constexpr HostTicks operator+() const { return *this; }
  constexpr HostTicks& operator+=(HostTicks o) { return n_ += o.n_, *this; }
  constexpr HostTicks& operator-=(HostTicks o) { return n_ -= o.n_, *this; }
  constexpr HostTicks& operator*=(HostTicks o) { return n_ *= o.n_, *this; }
  constexpr HostTicks& operator/=(HostTicks o) { return n_ /= o.n_, *this; }
  constexpr HostTicks& operator%=(HostTicks o) { return n_ %= o.n_, *this; }
  constexpr HostTicks& operator++() { return ++n_, *this; }
  constexpr HostTicks& operator--() { return --n_, *this; }
  constexpr HostTicks operator++(int) { return HostTicks{n_++}; }
  constexpr HostTicks operator--(int) { return HostTicks{n_--}; }
  friend constexpr HostTicks operator+(HostTicks a, HostTicks b) { return HostTicks{a.n_ + b.n_}; }
  friend constexpr HostTicks operator-(HostTicks a, HostTicks b) { return HostTicks{a.n_ - b.n_}; }
  friend constexpr HostTicks operator*(HostTicks a, HostTicks b) { return HostTicks{a.n_ * b.n_}; }
  friend constexpr HostTicks operator/(HostTicks a, HostTicks b) { return HostTicks{a.n_ / b.n_}; }
  friend constexpr HostTicks operator%(HostTicks a, HostTicks b) { return HostTicks{a.n_ % b.n_}; }
  friend constexpr bool operator==(HostTicks a, HostTicks b) = default;
  friend constexpr auto operator<=>(HostTicks a, HostTicks b) = default;

 private:
  std::int64_t n_ = 0;
};

// A reading of the host's monotonic clock (CLOCK_MONOTONIC), from its own
// epoch, or a span of it.
using HostTime = std::chrono::duration<HostTicks, std::nano>;

// The named crossings between the clocks: exact one way, whole nanoseconds
// (rounded towards zero) the other.
constexpr MachineTime MachineTimeOfHost(HostTime t) {
  return MachineTime{static_cast<std::int64_t>(t.count()) * 1000};
}
constexpr HostTime HostTimeOfMachine(MachineTime t) { return HostTime{t.count() / 1000}; }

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
constexpr double ToMilliseconds(HostTime t) { return static_cast<double>(t.count()) / 1e6; }

}  // namespace pc

// A host count mixes with the standard integer durations as an integer, and
// with machine time not at all: no common type, so no sum, difference or
// comparison of the two compiles.
template <std::integral I>
struct std::common_type<pc::HostTicks, I> {
  using type = pc::HostTicks;
};
template <std::integral I>
struct std::common_type<I, pc::HostTicks> {
  using type = pc::HostTicks;
};
template <typename Period>
struct std::common_type<std::chrono::duration<pc::HostTicks, Period>, pc::MachineTime> {};
template <typename Period>
struct std::common_type<pc::MachineTime, std::chrono::duration<pc::HostTicks, Period>> {};
template <>
struct std::chrono::duration_values<pc::HostTicks> {
  static constexpr pc::HostTicks zero() noexcept { return 0; }
  static constexpr pc::HostTicks min() noexcept {
    return std::numeric_limits<std::int64_t>::lowest();
  }
  static constexpr pc::HostTicks max() noexcept { return std::numeric_limits<std::int64_t>::max(); }
};
