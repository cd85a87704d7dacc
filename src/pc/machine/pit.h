// Channel 2 of the 8253/8254 programmable interval timer as a pure model:
// the control words, count bytes and gate that the program writes go in with
// the machine time at which they happen, the count and the output come out.
// Channel 2 is the one wired to port 61h (gate) and to the PC speaker.
#pragma once

#include <cstdint>

#include "pc/machine/machine_time.h"

namespace pc {

// The counting modes, from bits 3-1 of the control word (6 and 7 are the
// chip's other names for 2 and 3).
enum class PitMode : std::uint8_t {
  InterruptOnTerminalCount = 0,
  HardwareOneShot = 1,
  RateGenerator = 2,
  SquareWave = 3,
  SoftwareStrobe = 4,
  HardwareStrobe = 5,
};

class PitChannel {
 public:
  // How the count is read and written, from bits 5-4 of the control word.
  enum class Access : std::uint8_t { LowByte = 1, HighByte = 2, LowThenHigh = 3 };

  // A control word addressed to this channel (bits 7-6 already decoded).
  // Bits 5-4 of 00 latch the count; otherwise the word sets the access mode,
  // the counting mode (bits 3-1) and BCD (bit 0), and
  // stops the counter until a new count is written.
  void WriteControl(std::uint8_t controlWord, MachineTime t);
  // A byte written to the channel's data port.  The count is loaded, and
  // counting starts, when its last byte arrives.
  void WriteData(std::uint8_t value, MachineTime t);
  // A byte read from the channel's data port: the latched count while one is
  // held (released once all of its bytes are read), else the running count.
  std::uint8_t ReadData(MachineTime t);
  // The gate input.  Low holds the count; a rising edge reloads the count
  // and starts a new period (modes 2 and 3).
  void SetGate(bool high, MachineTime t);

  // The count as the counter holds it (65536 reads as 0).
  std::uint16_t Count(MachineTime t) const;
  // The output pin.
  bool Output(MachineTime t) const;

  PitMode Mode() const { return mode_; }
  bool Bcd() const { return bcd_; }
  bool Gate() const { return gate_; }
  // A count has been loaded and the counter runs (or would, with the gate up).
  bool Loaded() const { return loaded_; }
  // The loaded count, 1 to 65536.
  std::uint32_t Reload() const { return reload_; }

 private:
  // Input clock edges counted since the counter last (re)started.
  std::int64_t Elapsed(MachineTime t) const;
  void Start(MachineTime t);

  Access access_ = Access::LowThenHigh;
  PitMode mode_ = PitMode::InterruptOnTerminalCount;
  bool bcd_ = false;
  bool gate_ = false;

  bool loaded_ = false;
  std::uint32_t reload_ = 65536;
  std::uint8_t pendingLow_ = 0;
  bool writeHighNext_ = false;  // LowThenHigh: the low byte has been written
  bool readHighNext_ = false;   // LowThenHigh: the low byte has been read

  // The counter runs from startEdges_ (edges seen by the start time) while
  // the gate is high; with the gate low it holds heldCount_.
  std::int64_t startEdges_ = 0;
  bool running_ = false;
  std::uint32_t heldCount_ = 0;  // 0 = nothing loaded yet

  bool latched_ = false;
  std::uint16_t latch_ = 0;
  bool latchHighNext_ = false;
};

}  // namespace pc
