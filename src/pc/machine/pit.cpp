// Channel 2 of the 8253/8254 timer: counting, latching and the output pin.
#include "pc/machine/pit.h"

namespace pc {

void PitChannel::WriteControl(std::uint8_t controlWord, MachineTime t) {
  const int access = (controlWord >> 4) & 3;
  if (access == 0) {
    // Counter latch command: a second latch before the first is read is
    // ignored, as on the chip.
    if (!latched_) {
      latch_ = Count(t);
      latched_ = true;
      latchHighNext_ = false;
    }
    return;
  }
  access_ = static_cast<Access>(access);
  const int mode = (controlWord >> 1) & 7;
  // 6 and 7 are the chip's aliases of 2 and 3.
  mode_ = static_cast<PitMode>(mode >= 6 ? mode - 4 : mode);
  bcd_ = (controlWord & 1) != 0;
  loaded_ = false;
  running_ = false;
  heldCount_ = 0;
  writeHighNext_ = false;
  readHighNext_ = false;
  latched_ = false;
}

void PitChannel::WriteData(std::uint8_t value, MachineTime t) {
  std::uint32_t count = 0;
  switch (access_) {
    case Access::LowByte: count = value; break;
    case Access::HighByte: count = static_cast<std::uint32_t>(value) << 8; break;
    case Access::LowThenHigh:
      if (!writeHighNext_) {
        pendingLow_ = value;
        writeHighNext_ = true;
        // In mode 0 writing the first byte stops the count until the second.
        return;
      }
      writeHighNext_ = false;
      count = pendingLow_ | (static_cast<std::uint32_t>(value) << 8);
      break;
  }
  if (count == 0) count = bcd_ ? 10000 : 65536;
  reload_ = count;
  loaded_ = true;
  heldCount_ = count;
  if (gate_ || mode_ == PitMode::InterruptOnTerminalCount || mode_ == PitMode::SoftwareStrobe) {
    // Modes 0 and 4 count with the gate high only, but a write starts them.
    Start(t);
    if (!gate_) running_ = false;
  } else {
    running_ = false;
  }
}

void PitChannel::Start(MachineTime t) {
  running_ = true;
  startEdges_ = PitEdgesBy(t);
}

std::int64_t PitChannel::Elapsed(MachineTime t) const {
  const std::int64_t e = PitEdgesBy(t) - startEdges_;
  return e < 0 ? 0 : e;
}

void PitChannel::SetGate(bool high, MachineTime t) {
  if (high == gate_) return;
  if (!high) {
    // Falling edge: the counter stops where it stands.
    if (loaded_ && running_) heldCount_ = Count(t) == 0 ? 65536 : Count(t);
    running_ = false;
    gate_ = false;
    return;
  }
  gate_ = true;
  if (!loaded_) return;
  if (mode_ == PitMode::RateGenerator || mode_ == PitMode::SquareWave ||
      mode_ == PitMode::HardwareOneShot || mode_ == PitMode::HardwareStrobe) {
    // Rising edge: a new period from the full count.
    heldCount_ = reload_;
    Start(t);
  } else {
    // Modes 0 and 4 carry on from the held count: restart the count-down
    // from there by making the held value the start value.
    reload_ = heldCount_;
    Start(t);
  }
}

std::uint16_t PitChannel::Count(MachineTime t) const {
  if (!loaded_) return 0;
  if (!running_) return static_cast<std::uint16_t>(heldCount_);
  const std::int64_t n = reload_;
  const std::int64_t e = Elapsed(t);
  switch (mode_) {
    case PitMode::RateGenerator: {
      // N, N-1, ..., 1, then N again.
      return static_cast<std::uint16_t>(n - e % n);
    }
    case PitMode::SquareWave: {
      // Each half of the period starts from N with its low bit cleared and
      // falls by 2 every clock; the output is high for the first half.  An
      // odd N makes that half one clock longer, and in that clock the
      // count stands at 0 before the low half reloads it.
      const std::int64_t high = (n + 1) / 2;
      const std::int64_t p = e % n;
      const std::int64_t k = p < high ? p : p - high;
      return static_cast<std::uint16_t>((n & ~std::int64_t{1}) - 2 * k);
    }
    default:
      // Modes 0, 1, 4, 5: one count-down that wraps through 0.
      return static_cast<std::uint16_t>((n - e) & 0xFFFF);
  }
}

bool PitChannel::Output(MachineTime t) const {
  switch (mode_) {
    case PitMode::RateGenerator:
      if (!loaded_ || !running_) return true;
      return Count(t) != 1;
    case PitMode::SquareWave: {
      if (!loaded_ || !running_) return true;
      const std::int64_t n = reload_;
      return Elapsed(t) % n < (n + 1) / 2;
    }
    case PitMode::InterruptOnTerminalCount:
      if (!loaded_) return false;
      if (!running_) return heldCount_ == 0;
      return Elapsed(t) >= reload_;
    default: return true;
  }
}

std::uint8_t PitChannel::ReadData(MachineTime t) {
  auto byteOf = [this](std::uint16_t value, bool& highNext) -> std::uint8_t {
    switch (access_) {
      case Access::LowByte: return static_cast<std::uint8_t>(value);
      case Access::HighByte: return static_cast<std::uint8_t>(value >> 8);
      case Access::LowThenHigh: break;
    }
    const bool high = highNext;
    highNext = !highNext;
    return static_cast<std::uint8_t>(high ? value >> 8 : value);
  };
  if (latched_) {
    const bool wasHigh = latchHighNext_;
    const std::uint8_t b = byteOf(latch_, latchHighNext_);
    if (access_ != Access::LowThenHigh || wasHigh) latched_ = false;
    return b;
  }
  return byteOf(Count(t), readHighNext_);
}

}  // namespace pc
