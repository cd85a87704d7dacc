// Channel 2 of the 8253/8254 timer: counting, latching and the output pin.
#include "platform/machine/pit.h"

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
  mode_ = (controlWord >> 1) & 7;
  if (mode_ >= 6) mode_ -= 4;  // 6 and 7 are the chip's aliases of 2 and 3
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
  if (gate_ || mode_ == 0 || mode_ == 4) {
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
  if (mode_ == 2 || mode_ == 3 || mode_ == 1 || mode_ == 5) {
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
    case 2: {
      // N, N-1, ..., 1, then N again.
      return static_cast<std::uint16_t>(n - e % n);
    }
    case 3: {
      // The count falls by 2 every clock and starts again at each half of
      // the period; the output is high for the first (longer) half.
      const std::int64_t high = (n + 1) / 2;
      const std::int64_t p = e % n;
      const std::int64_t k = p < high ? p : p - high;
      const std::int64_t v = (n & ~std::int64_t{1}) - 2 * k;
      return static_cast<std::uint16_t>(v <= 0 ? 2 : v);
    }
    default:
      // Modes 0, 1, 4, 5: one count-down that wraps through 0.
      return static_cast<std::uint16_t>((n - e) & 0xFFFF);
  }
}

bool PitChannel::Output(MachineTime t) const {
  switch (mode_) {
    case 2:
      if (!loaded_ || !running_) return true;
      return Count(t) != 1;
    case 3: {
      if (!loaded_ || !running_) return true;
      const std::int64_t n = reload_;
      return Elapsed(t) % n < (n + 1) / 2;
    }
    case 0:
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
