// The calibrated busy wait, the speaker tones and the decimal text of
// numbers.  All waiting in the game is this one spin loop, timed once at
// start-up against channel 2 of the timer chip.
#pragma once

#include <cstdint>
#include <string>

// Turns of the spin loop per microsecond, set once by the timing start-up.
extern std::uint16_t loopsPerMicrosecond;

// Times 262144 turns of the spin loop against timer channel 2; returns the
// ticks they took, 1 to 65535.
std::uint16_t MeasureSpin();
// Sets loopsPerMicrosecond: 312785 div the measured ticks.
void TimingStartUp();
// Spins ms x 1000 x loopsPerMicrosecond turns (32 bits) with interrupts
// masked, then puts the interrupt flag back as it was.
void SpinDelay(std::uint32_t ms);
// Waits ms milliseconds (0 to 65535).
void Pause(std::uint16_t ms);
// Sounds the speaker at `frequency` Hz for `ms` milliseconds, then silences it.
void Beep(std::uint16_t frequency, std::uint16_t ms);
// The decimal text of n: no leading zeros or spaces, "-" before a negative.
std::string IntToStr(std::int16_t n);
