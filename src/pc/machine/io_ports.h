// The PC's I/O ports that the machine decodes, and the bits of port 61h:
// channel 2 of the timer chip (its data port and the chip's control port)
// and the system control port, which gates channel 2 and the speaker.
#pragma once

#include <cstdint>

namespace pc::io {

inline constexpr std::uint16_t kTimer2 = 0x42;        // channel 2's count
inline constexpr std::uint16_t kTimerControl = 0x43;  // the timer's control words
inline constexpr std::uint16_t kSystemControl = 0x61;

// Port 61h.  Bits 0 and 1 are written and read back; 4 and 5 are read only.
namespace port61 {
inline constexpr std::uint8_t kTimer2Gate = 0x01;   // channel 2 counts while set
inline constexpr std::uint8_t kSpeakerData = 0x02;  // the speaker follows channel 2's output
inline constexpr std::uint8_t kSpeakerOn = kTimer2Gate | kSpeakerData;
inline constexpr std::uint8_t kWritable = 0x0F;   // bits 2 and 3: parity checks, kept as written
inline constexpr std::uint8_t kRefresh = 0x10;    // toggles with every DRAM refresh cycle
inline constexpr std::uint8_t kTimer2Out = 0x20;  // channel 2's output pin
}  // namespace port61

// Control word fields (port 43h): bits 7-6 select the channel.
inline constexpr int ChannelOf(std::uint8_t controlWord) { return controlWord >> 6; }

}  // namespace pc::io
