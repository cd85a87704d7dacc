// The run-time's text files, text screen, random generator and program end,
// as the game-facing header system.h declares them; each call takes the
// machine time the machine's cost model gives it.
#include <algorithm>
#include <cstring>

#include "pc/machine/machine.h"

#include <system.h>

namespace pc::detail {

std::uint16_t inOutRes = 0;

void RunError(std::uint16_t code, const CodePlace& where) {
  inOutRes = 0;
  CurrentMachine().RunError(code, where);
}

// Run-time error codes beside the operating system's.
constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kFileNotOpen = 103;
constexpr std::uint16_t kFileNotOpenForInput = 104;

namespace {

// The period run-time's own buffer of a text file: it asks DOS for the next
// 128 bytes whenever it has used up the last.  The host's file is read in
// larger blocks, but each of those reads of DOS is charged where it came.
constexpr std::size_t kRunTimeBuffer = 128;

// Whether the machine charges for reading a text file (the period PC).
bool ReadingCharged(const pc::CostModel& costs) {
  return costs.readChar != pc::MachineTime::zero() || costs.eofTest != pc::MachineTime::zero() ||
         costs.bufferRefill != pc::MachineTime::zero();
}

// Fills the buffer from the host file; false at the end or on an error.
// Finding the end is the run-time's last read of DOS, and is charged.
bool Refill(TextFile& f) {
  if (f.atEnd) return false;
  Machine& machine = CurrentMachine();
  const long n = machine.face().Files().Read(f.handle, f.buffer, TextFile::kBufferSize);
  if (n < 0) {
    machine.Charge(machine.Costs().bufferRefill);
    inOutRes = static_cast<std::uint16_t>(-n);
    return false;
  }
  if (n == 0) {
    machine.Charge(machine.Costs().bufferRefill);
    f.atEnd = true;
    return false;
  }
  f.pos = 0;
  f.end = static_cast<std::size_t>(n);
  f.machineOnly.filledTo = 0;
  f.machineOnly.inlineEnd = ReadingCharged(machine.Costs()) ? 0 : f.end;
  return true;
}

// Makes buffer[pos] ready to take, filling the buffer when it is used up;
// false at the end of the file, on an error or when the file is not open.
bool Ready(TextFile& f) {
  if (f.pos >= f.end) {
    if (!f.open) {
      inOutRes = kFileNotOpenForInput;
      return false;
    }
    if (!Refill(f)) return false;
  }
  if (f.pos >= f.machineOnly.filledTo) {
    // The run-time's next 128 bytes from DOS.
    CurrentMachine().Charge(CurrentMachine().Costs().bufferRefill);
    f.machineOnly.filledTo = (f.pos / kRunTimeBuffer + 1) * kRunTimeBuffer;
  }
  return true;
}

// A character from the buffer.
char ReadChar(TextFile& f) { return Ready(f) ? static_cast<char>(f.buffer[f.pos++]) : 26; }

// Whether the file ends here or a 26 is next.
bool AtEnd(TextFile& f) { return !Ready(f) || f.buffer[f.pos] == 26; }

}  // namespace

}  // namespace pc::detail

using pc::CurrentMachine;
using pc::detail::inOutRes;

// Read and Eof on a file whose reading the machine charges, or whose buffer
// is used up (the rest take their character straight from the buffer,
// inline): a character that has come in from DOS (as nearly every one
// has) straight from the buffer, the rest by way of Ready.
char pc::detail::ReadByRunTime(TextFile& f) {
  pc::Machine& machine = CurrentMachine();
  const char c = f.pos < f.end && f.pos < f.machineOnly.filledTo
                     ? static_cast<char>(f.buffer[f.pos++])
                     : pc::detail::ReadChar(f);
  machine.Charge(machine.Costs().readChar);
  return c;
}

bool pc::detail::EofByRunTime(TextFile& f) {
  pc::Machine& machine = CurrentMachine();
  const bool atEnd = f.pos < f.end && f.pos < f.machineOnly.filledTo ? f.buffer[f.pos] == 26
                                                                     : pc::detail::AtEnd(f);
  machine.Charge(machine.Costs().eofTest);
  return atEnd;
}

void Assign(TextFile& f, std::string_view name) {
  f.nameLength = std::min(name.size(), TextFile::kNameLimit);
  std::memcpy(f.name, name.data(), f.nameLength);
  f.name[f.nameLength] = '\0';
  f.open = false;
  f.handle = -1;
  f.pos = f.end = f.machineOnly.filledTo = f.machineOnly.inlineEnd = 0;
  f.atEnd = false;
}

void Reset(TextFile& f) {
  pc::HostFiles& files = CurrentMachine().face().Files();
  if (f.open) {
    files.Close(f.handle);
    f.open = false;
  }
  f.pos = f.end = f.machineOnly.filledTo = f.machineOnly.inlineEnd = 0;
  f.atEnd = false;
  const int handle = files.Open(std::string_view(f.name, f.nameLength));
  CurrentMachine().Charge(CurrentMachine().Costs().fileOpen);
  if (handle < 0) {
    inOutRes = static_cast<std::uint16_t>(-handle);
    f.handle = -1;
    return;
  }
  f.handle = handle;
  f.open = true;
}

void Close(TextFile& f) {
  if (!f.open) {
    inOutRes = pc::detail::kFileNotOpen;
    return;
  }
  CurrentMachine().face().Files().Close(f.handle);
  f.open = false;
  f.handle = -1;
  f.pos = f.end = f.machineOnly.filledTo = f.machineOnly.inlineEnd = 0;
  CurrentMachine().Charge(CurrentMachine().Costs().fileClose);
}

namespace {
// A text for the screen; a write the host refused is the run-time's disk
// write error, for the I/O check that follows.
void WriteScreen(std::string_view cp866) {
  if (!CurrentMachine().WriteText(cp866)) inOutRes = pc::detail::kDiskWriteError;
}
}  // namespace

void Write(std::string_view cp866) { WriteScreen(cp866); }

void WriteLn(std::string_view cp866) {
  // One text and its line end go out as one write.
  char line[512];
  if (cp866.size() + 2 <= sizeof line) {
    std::memcpy(line, cp866.data(), cp866.size());
    line[cp866.size()] = '\r';
    line[cp866.size() + 1] = '\n';
    WriteScreen(std::string_view(line, cp866.size() + 2));
    return;
  }
  WriteScreen(cp866);
  WriteScreen("\r\n");
}

void WriteLn() { WriteScreen("\r\n"); }

namespace {
// The generator: a 32-bit linear congruential sequence (multiplier from
// L'Ecuyer's tables of good multipliers for 2^32, odd increment).
std::uint32_t NextSeed(std::uint32_t seed) { return seed * 2891336453u + 12345u; }
}  // namespace

void Randomize() {
  const pc::TimeOfDay t = CurrentMachine().GetTime();
  CurrentMachine().RandSeed() =
      ((static_cast<std::uint32_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

std::uint16_t Random(std::uint16_t range) {
  if (range == 0) return 0;
  pc::Machine& machine = CurrentMachine();
  std::uint32_t& seed = machine.RandSeed();
  machine.Charge(machine.Costs().random);
  // Draw again above the largest multiple of the range, so that every value
  // is equally likely; take the high bits, the best of the sequence.
  const std::uint32_t limit = static_cast<std::uint32_t>(0x10000u - 0x10000u % range);
  for (;;) {
    seed = NextSeed(seed);
    const std::uint32_t v = seed >> 16;
    if (v < limit) return static_cast<std::uint16_t>(v % range);
  }
}

void Halt(std::uint8_t code) { CurrentMachine().Halt(code); }
