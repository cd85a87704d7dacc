// The emulated PC: processor (interrupt flag, spin loop, machine time), I/O
// ports with timer channel 2 and port 61h, the speaker they drive, the BIOS
// keyboard, the graphics device and the run-time's error stops.  A Face
// connects it to the host.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/machine/cost_model.h"
#include "pc/machine/face.h"
#include "pc/machine/graphics_device.h"
#include "pc/machine/keyboard.h"
#include "pc/machine/machine_time.h"
#include "pc/machine/pit.h"
#include "pc/machine/speaker_settle.h"

#include <system.h>

namespace pc {

struct MachineConfig {
  // What every call costs: the period PC, or the ideal machine of today.
  CostModel costs = kPeriodPc;
};

// Thrown to end the program; caught by RunProgram only.
struct ProgramHalt {
  int code;
};

class Machine final : private KeyboardInput {
 public:
  static constexpr std::uint16_t kInterruptFlag = 0x0200;

  explicit Machine(Face& face, MachineConfig config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Face& face() { return face_; }
  const MachineConfig& config() const { return config_; }
  const CostModel& Costs() const { return config_.costs; }

  // Processor.
  MachineTime Now() const { return now_; }
  void Spin(std::uint32_t turns);
  // A call's work done, its cost passes.  While the program works, the
  // display's refreshes come round: at each the screen is shown as it
  // stands, the face paces the program, and the keyboard's interrupt comes
  // in if interrupts are enabled.  Nothing happens for a cost of nothing.
  void Charge(MachineTime cost) {
    // A cost of nothing leaves machine time alone: the ideal machine's calls
    // then make no chain of stores and loads of it as they draw.
    if (cost == MachineTime::zero()) return;
    now_ += cost;
    if (now_ >= nextEvent_) AfterCharge();
  }
  bool InterruptsEnabled() const { return (flags_ & kInterruptFlag) != 0; }
  void DisableInterrupts() { flags_ &= static_cast<std::uint16_t>(~kInterruptFlag); }
  void EnableInterrupts();
  std::uint16_t Flags() const { return flags_; }
  void SetFlags(std::uint16_t flags);

  // I/O ports.
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);
  const PitChannel& Timer() const { return timer_; }
  std::uint8_t Port61() const { return port61_; }
  const SpeakerState& Speaker() const { return speaker_; }

  // Keyboard, as the run-time's KeyPressed and ReadKey.
  bool KeyPressed();
  std::uint8_t ReadKey();
  BiosKeyboard& Bios() { return bios_; }
  bool BreakPending() const { return breakPending_; }

  // Text screen: code page 866 bytes.  A pending Ctrl-Break stops first.
  // False when the text did not reach the host (a write error).
  bool WriteText(std::string_view cp866);

  GraphicsDevice& Graphics() { return graphics_; }
  // Hands the screen to the face if it changed since it was last shown.
  void ShowFrameIfChanged();
  // Hands the face all that waits: the screen if it changed, the speaker's
  // last change.
  void Settle();

  // DOS's time of day, as the game's GetTime and Randomize read it.
  TimeOfDay GetTime();
  std::uint32_t& RandSeed() { return randSeed_; }

  // Program end: Halt ends with a code; RunError is the run-time's error
  // stop ("Runtime error NNN at SSSS:OOOO."), GraphicsError the library's.
  [[noreturn]] void Halt(int code);
  [[noreturn]] void RunError(std::uint16_t code, const CodePlace& where);
  [[noreturn]] void GraphicsNotInitialized();

 private:
  void Key(KeyStroke key) override;
  void Break() override;
  void ServiceInterrupts();
  void AfterCharge();
  void Refresh();
  std::uint8_t ReadPort(std::uint16_t port);
  void WritePort(std::uint16_t port, std::uint8_t value);
  // The first refresh after now: the next at which Charge shows the screen.
  void PassRefreshes() {
    nextRefresh_ = (now_ / kDisplayRefresh + 1) * kDisplayRefresh;
    Reschedule();
  }
  // The next machine time at which Charge has something to do: a refresh,
  // or a tone's start to hand on.
  void Reschedule() {
    nextEvent_ = settle_.Waiting() ? std::min(nextRefresh_, settle_.StandsBy()) : nextRefresh_;
  }
  void UpdateSpeaker();
  // Hands the face what is heard of the speaker and stands by now, or all
  // that waits with `all`.
  void HearSpeaker(bool all = false);
  [[noreturn]] void CtrlBreakStop();

  Face& face_;
  MachineConfig config_;
  MachineTime now_{};
  MachineTime nextRefresh_ = kDisplayRefresh;
  MachineTime nextEvent_ = kDisplayRefresh;
  std::uint16_t flags_ = 0x0202;  // interrupts enabled
  PitChannel timer_;
  std::uint8_t port61_ = 0;
  SpeakerState speaker_;  // as channel 2 and port 61h drive it
  SpeakerSettle settle_;  // as it is heard
  BiosKeyboard bios_;
  CrtKeyboard crt_{bios_};
  bool breakPending_ = false;
  // The bytes ReadKey gave since the screen was last looked at, for the
  // face's KeysAnswered.
  std::string keysRead_;
  GraphicsDevice graphics_{*this};
  std::uint32_t randSeed_ = 0;
};

// The machine the running program talks to.  Called with no program
// running, it stops the process with a message: there is no machine to
// answer.
Machine& CurrentMachine();

// Runs a program on a machine: any callable, such as a whole Program (which
// zeroes its variables, then runs its main body) or a test's few calls.
// Returns its exit code (0 at a normal end).  Whatever way it ends (an
// exception other than the program's end passes on), the machine that was
// current before is current again.
int RunProgram(Machine& machine, const std::function<void()>& program);

// The place an error stop names: a unit number from the source file's name
// and the line, as two 16-bit numbers.
std::uint32_t ErrorPlace(const CodePlace& where);

}  // namespace pc
