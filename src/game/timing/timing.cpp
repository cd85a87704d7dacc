// Calibration of the spin loop against timer channel 2, the waits built on
// it, the tones, and number text.
#include "timing.h"

#include <crt.h>
#include <ports.h>

std::uint16_t loopsPerMicrosecond = 0;

namespace {

constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kTimerChannel2 = 0x42;
constexpr std::uint16_t kSystemControl = 0x61;

// Turns of the spin loop that the measurement times.
constexpr std::uint32_t kMeasuredTurns = 262144;  // 40000h
// kMeasuredTurns x 1.193182 timer ticks per microsecond, fraction dropped:
// divided by the measured ticks it gives turns per microsecond.
constexpr std::uint32_t kTurnsTimesTicksPerMicrosecond = 312785;
constexpr std::uint32_t kMicrosecondsPerMillisecond = 1000;

}  // namespace

std::uint16_t MeasureSpin() {
  // Open channel 2's gate, speaker off.
  PortOut(kSystemControl, (PortIn(kSystemControl) & 0xFC) | 0x01);
  // Channel 2, low byte then high byte, mode 2 (rate generator), binary.
  PortOut(kTimerControl, 0xB4);
  PortOut(kTimerChannel2, 0);  // low byte of the count
  std::uint32_t counter = kMeasuredTurns;
  DisableInterrupts();
  // The high byte: the count 0 stands for 65536, and the channel counts down
  // from it from now on.
  PortOut(kTimerChannel2, 0);
  SpinLoop(counter);
  PortOut(kTimerControl, 0x80);  // latch channel 2's count
  const std::uint8_t low = PortIn(kTimerChannel2);
  const std::uint8_t high = PortIn(kTimerChannel2);
  EnableInterrupts();
  // Gate closed, speaker off.
  PortOut(kSystemControl, PortIn(kSystemControl) & 0xFC);

  const std::uint16_t count = static_cast<std::uint16_t>(low | (high << 8));
  std::uint16_t elapsed = static_cast<std::uint16_t>((65536u - count) % 65536u);
  if (elapsed == 0) elapsed = 1;
  return elapsed;
}

void TimingStartUp() {
  const std::uint32_t elapsed = MeasureSpin();
  // Only the low 16 bits of the quotient are kept.
  loopsPerMicrosecond = static_cast<std::uint16_t>(kTurnsTimesTicksPerMicrosecond / elapsed);
}

void SpinDelay(std::uint32_t ms) {
  std::uint32_t count = ms * kMicrosecondsPerMillisecond;
  count = count * loopsPerMicrosecond;  // the high part of the product drops
  const CpuFlags flags = SaveFlags();
  DisableInterrupts();
  SpinLoop(count);
  RestoreFlags(flags);
}

void Pause(std::uint16_t ms) { SpinDelay(ms); }

void Beep(std::uint16_t frequency, std::uint16_t ms) {
  Sound(frequency);
  Pause(ms);
  NoSound();
}

std::string IntToStr(std::int16_t n) {
  // Widened first, so that -32768 has a positive counterpart.
  std::int32_t v = n;
  const bool negative = v < 0;
  if (negative) v = -v;
  char digits[6];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::string text;
  if (negative) text += '-';
  while (count > 0) text += digits[--count];
  return text;
}
