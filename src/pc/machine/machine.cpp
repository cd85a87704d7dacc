// The emulated PC's processor, ports, speaker, keyboard interrupt and stops,
// and machine time as the program's work and waits move it.
#include "pc/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/machine/io_ports.h"

#include <system.h>

namespace pc {
namespace {

Machine* current = nullptr;

// Port 61h's refresh bit toggles with every DRAM refresh cycle, about every
// 15 µs.
constexpr MachineTime kRefreshPeriod = std::chrono::microseconds(15);

}  // namespace

Machine::Machine(Face& face, MachineConfig config) : face_(face), config_(config) {}

namespace {
[[noreturn, gnu::cold, gnu::noinline]] void NoMachine() {
  std::fputs("eggcatch: the PC was called with no program running on it\n", stderr);
  std::abort();
}
}  // namespace

Machine& CurrentMachine() {
  if (current == nullptr) [[unlikely]] {
    NoMachine();
  }
  return *current;
}

void Machine::Spin(std::uint32_t turns) {
  ShowFrameIfChanged();
  now_ += std::int64_t{turns} * config_.costs.spinTurn;
  HearSpeaker();
  PassRefreshes();
  face_.PaceTo(now_);
  if (InterruptsEnabled()) ServiceInterrupts();
}

void Machine::AfterCharge() {
  HearSpeaker();
  if (now_ >= nextRefresh_) Refresh();
  Reschedule();
}

void Machine::Refresh() {
  // The picture as it stands, so that it builds up on the screen as it is
  // drawn; shown only if it changed, so that refreshing costs nothing else.
  ShowFrameIfChanged();
  PassRefreshes();
  face_.PaceTo(now_);
  // Drawing leaves interrupts enabled: keys go into the BIOS's buffer.
  if (InterruptsEnabled()) ServiceInterrupts();
}

void Machine::EnableInterrupts() {
  flags_ |= kInterruptFlag;
  ServiceInterrupts();
}

void Machine::SetFlags(std::uint16_t flags) {
  flags_ = static_cast<std::uint16_t>(flags | 0x0002);
  if (InterruptsEnabled()) ServiceInterrupts();
}

void Machine::ServiceInterrupts() { face_.CollectInput(now_, *this); }

void Machine::Key(KeyStroke key) {
  // A full buffer drops the key, as the BIOS does.
  bios_.Store(key);
}

void Machine::Break() { breakPending_ = true; }

std::uint8_t Machine::ReadPort(std::uint16_t port) {
  switch (port) {
    case io::kTimer2: return timer_.ReadData(now_);
    case io::kSystemControl: {
      std::uint8_t v = port61_ & io::port61::kWritable;
      if ((now_ / kRefreshPeriod) & 1) v |= io::port61::kRefresh;
      if (timer_.Output(now_)) v |= io::port61::kTimer2Out;
      return v;
    }
    default: return 0xFF;
  }
}

std::uint8_t Machine::In(std::uint16_t port) {
  const std::uint8_t value = ReadPort(port);
  Charge(config_.costs.portAccess);
  return value;
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  WritePort(port, value);
  Charge(config_.costs.portAccess);
}

void Machine::WritePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case io::kTimer2: timer_.WriteData(value, now_); break;
    case io::kTimerControl:
      // Only channel 2 is the program's; words for channels 0 and 1 and the
      // read-back command are not modelled and change nothing.
      if (io::ChannelOf(value) == 2) timer_.WriteControl(value, now_);
      break;
    case io::kSystemControl:
      port61_ = value;
      timer_.SetGate((value & io::port61::kTimer2Gate) != 0, now_);
      break;
    default: return;
  }
  UpdateSpeaker();
}

void Machine::UpdateSpeaker() {
  SpeakerState s;
  // The speaker follows channel 2's output while port 61h bit 1 is set; it
  // sounds a tone while the channel runs its square wave with the gate open.
  s.sounding = (port61_ & io::port61::kSpeakerOn) == io::port61::kSpeakerOn &&
               timer_.Mode() == PitMode::SquareWave && timer_.Loaded();
  s.divisor = s.sounding ? timer_.Reload() : 0;
  if (s == speaker_) return;
  speaker_ = s;
  HearSpeaker();
  settle_.Change(speaker_, now_);
  Reschedule();
}

void Machine::HearSpeaker(bool all) {
  SpeakerSettle::Heard heard[2];
  const std::size_t n = settle_.Take(now_, all, heard);
  if (n == 0) return;
  Reschedule();
  for (std::size_t i = 0; i < n; ++i) {
    // Paced first, so that a paced face hears the change when it is due, as
    // after a wait, also when the program has run ahead while it drew.
    face_.PaceTo(heard[i].at);
    face_.SpeakerChanged(heard[i].state, heard[i].at);
  }
}

bool Machine::KeyPressed() {
  if (InterruptsEnabled()) ServiceInterrupts();
  const bool pressed = breakPending_ || crt_.KeyPressed();
  Charge(config_.costs.keyPressed);
  return pressed;
}

std::uint8_t Machine::ReadKey() {
  // The BIOS waits for a key with interrupts enabled.
  ServiceInterrupts();
  if (breakPending_) CtrlBreakStop();
  while (!crt_.KeyPressed()) {
    Settle();
    now_ = face_.Idle(now_);
    PassRefreshes();
    ServiceInterrupts();
    if (breakPending_) CtrlBreakStop();
  }
  const std::uint8_t key = crt_.ReadKey();
  keysRead_.push_back(static_cast<char>(key));
  Charge(config_.costs.readKey);
  return key;
}

bool Machine::WriteText(std::string_view cp866) {
  if (InterruptsEnabled()) ServiceInterrupts();
  if (breakPending_) CtrlBreakStop();
  face_.WriteText(cp866);
  Charge(config_.costs.textWrite +
         static_cast<std::int64_t>(cp866.size()) * config_.costs.textChar);
  return !face_.TextFailed();
}

TimeOfDay Machine::GetTime() {
  const TimeOfDay t = face_.TimeOfDayAt(now_);
  Charge(config_.costs.getTime);
  return t;
}

void Machine::CtrlBreakStop() {
  breakPending_ = false;
  face_.WriteStopText("^C\r\n");
  Halt(255);
}

void Machine::ShowFrameIfChanged() {
  if (graphics_.TakeChanged()) face_.ShowFrame(graphics_.screen(), now_);
  if (!keysRead_.empty()) [[unlikely]] {
    face_.KeysAnswered(keysRead_, graphics_.screen(), now_);
    keysRead_.clear();
  }
}

void Machine::Settle() {
  ShowFrameIfChanged();
  HearSpeaker(true);
}

void Machine::Halt(int code) {
  Settle();
  throw ProgramHalt{code};
}

std::uint32_t ErrorPlace(const CodePlace& where) {
  // The unit: a 16-bit hash of the source file's own name; the offset: the
  // line.  Stable from build to build, and it points a maintainer at the
  // call that failed.
  std::string_view file = where.file;
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t h = 2166136261u;
  for (const char c : file) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  const std::uint32_t unit = (h ^ (h >> 16)) & 0xFFFF;
  return (unit << 16) | (where.line & 0xFFFF);
}

void Machine::RunError(std::uint16_t code, const CodePlace& where) {
  const std::uint32_t place = ErrorPlace(where);
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n",
                static_cast<unsigned>(code % 1000), static_cast<unsigned>(place >> 16),
                static_cast<unsigned>(place & 0xFFFF));
  // The message goes out whatever else is pending.
  face_.WriteStopText(text);
  Halt(code);
}

void Machine::GraphicsNotInitialized() {
  face_.WriteStopText("BGI Error: Graphics not initialized (use InitGraph)\r\n");
  Halt(1);
}

int RunProgram(Machine& machine, const std::function<void()>& program) {
  // The machine is current while the program runs, and the one before it
  // again however the run ends.
  struct CurrentFor {
    Machine* const previous = current;
    explicit CurrentFor(Machine& m) { current = &m; }
    ~CurrentFor() { current = previous; }
    CurrentFor(const CurrentFor&) = delete;
    CurrentFor& operator=(const CurrentFor&) = delete;
  } guard(machine);
  pc::detail::inOutRes = 0;
  try {
    program();
    machine.Settle();
  } catch (const ProgramHalt& halt) {
    return halt.code;
  }
  return 0;
}

}  // namespace pc
