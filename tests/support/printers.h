// How the tests print the machine's own types and its times when a check
// fails: the timer's modes by number, and durations (machine time, host
// time) with their unit, rather than as raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "pc/machine/pit.h"

namespace pc {

inline void PrintTo(PitMode mode, std::ostream* out) { *out << "mode " << static_cast<int>(mode); }

}  // namespace pc

namespace testing::internal {

// std::chrono has no printing of its own here, and GoogleTest finds a
// PrintTo only in the type's namespace, so durations get a printer of
// their own.
template <typename Rep, typename Period>
class UniversalPrinter<std::chrono::duration<Rep, Period>> {
 public:
  static void Print(const std::chrono::duration<Rep, Period>& d, std::ostream* out) {
    if constexpr (std::is_arithmetic_v<Rep>) {
      *out << d.count();
    } else {
      *out << static_cast<long long>(d.count());  // the host clock's ticks
    }
    if constexpr (std::is_same_v<Period, std::pico>) {
      *out << " ps";
    } else if constexpr (std::is_same_v<Period, std::nano>) {
      *out << " ns";
    } else if constexpr (std::is_same_v<Period, std::micro>) {
      *out << " us";
    } else if constexpr (std::is_same_v<Period, std::milli>) {
      *out << " ms";
    } else {
      *out << " x " << Period::num << "/" << Period::den << " s";
    }
  }
};

}  // namespace testing::internal
