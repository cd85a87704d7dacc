// The game-facing calls of graph.h, crt.h, dos.h and ports.h, each handed to
// the machine the program runs on.
#include "pc/machine/io_ports.h"
#include "pc/machine/machine.h"

#include <crt.h>
#include <dos.h>
#include <graph.h>
#include <ports.h>

using pc::CurrentMachine;
namespace port61 = pc::io::port61;

namespace {

// Sound's divisor is this, 1193181, over the frequency: one less than the
// timer's input clock of 1193182 Hz, the run-time's own rounding of it, and
// so its pitches (14550 for 82 Hz, where the true clock would give 14551).
constexpr std::uint32_t kSoundDivisorClock = pc::kPitClockHz - 1;
// Control word: channel 2, low byte then high byte, mode 3 (square wave),
// binary.
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
// Frequencies up to this change nothing: their divisors (66287 for 18 Hz)
// do not fit the channel's 16-bit count.
constexpr std::uint16_t kHighestSilentHz = 18;

}  // namespace

// --- Processor and ports -------------------------------------------------

std::uint8_t PortIn(std::uint16_t port) { return CurrentMachine().In(port); }
void PortOut(std::uint16_t port, std::uint8_t value) { CurrentMachine().Out(port, value); }
void DisableInterrupts() { CurrentMachine().DisableInterrupts(); }
void EnableInterrupts() { CurrentMachine().EnableInterrupts(); }
CpuFlags SaveFlags() { return CurrentMachine().Flags(); }
void RestoreFlags(CpuFlags flags) { CurrentMachine().SetFlags(flags); }
void SpinLoop(std::uint32_t turns) { CurrentMachine().Spin(turns); }

// --- Keyboard and speaker ------------------------------------------------

bool KeyPressed() { return CurrentMachine().KeyPressed(); }
char ReadKey() { return static_cast<char>(CurrentMachine().ReadKey()); }

void Sound(std::uint16_t hz) {
  if (hz <= kHighestSilentHz) return;
  const std::uint8_t port = PortIn(pc::io::kSystemControl);
  if ((port & port61::kSpeakerOn) == 0) {
    // Speaker off: gate it on and set channel 2 to a square wave.
    PortOut(pc::io::kSystemControl, port | port61::kSpeakerOn);
    PortOut(pc::io::kTimerControl, kChannel2SquareWave);
  }
  const auto divisor = static_cast<std::uint16_t>(kSoundDivisorClock / hz);
  PortOut(pc::io::kTimer2, static_cast<std::uint8_t>(divisor & 0xFF));
  PortOut(pc::io::kTimer2, static_cast<std::uint8_t>(divisor >> 8));
}

void NoSound() {
  PortOut(pc::io::kSystemControl,
          PortIn(pc::io::kSystemControl) & static_cast<std::uint8_t>(~port61::kSpeakerOn));
}

// --- Time of day ---------------------------------------------------------

void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths) {
  const pc::TimeOfDay t = CurrentMachine().GetTime();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.hundredths;
}

// --- Graphics ------------------------------------------------------------

std::int16_t InstallUserDriver(std::string_view name, DetectRoutine) {
  return CurrentMachine().Graphics().InstallUserDriver(name);
}
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path) {
  CurrentMachine().Graphics().InitGraph(driver, mode, path);
}
void SetTextStyle(std::int16_t font, std::int16_t direction, std::uint16_t size) {
  CurrentMachine().Graphics().SetTextStyle(font, direction, size);
}
void SetColor(std::uint16_t colour) { CurrentMachine().Graphics().SetColor(colour); }
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour) {
  CurrentMachine().Graphics().SetFillStyle(pattern, colour);
}
void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  CurrentMachine().Graphics().Bar(x1, y1, x2, y2);
}
void PutPixel(std::int16_t x, std::int16_t y, std::uint16_t colour) {
  CurrentMachine().Graphics().PutPixel(x, y, colour);
}
void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text) {
  CurrentMachine().Graphics().OutTextXY(x, y, text);
}
void CloseGraph() { CurrentMachine().Graphics().CloseGraph(); }
