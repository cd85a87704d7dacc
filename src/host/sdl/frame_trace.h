// Timestamps for the benchmark and the tests: when EGGCATCH_TRACE names a
// file, the window appends to it "K <ns> <scancode>\n" for each key press
// that reaches it and, for each frame it presents, "F <ns> <width>
// <height>\n" (the window's pixels) and the frame's 64000 pixel bytes,
// "P <ns> <pads>\n" as a gamepad is opened or closed (the pads open then),
// "W <ns>\n" as it sets out to open the window, and "D <ns> <character>
// <scan code>\n" for a keystroke dropped because the program had not yet
// taken the ones before it; the program's thread appends "S <ns> <ps>
// <divisor>\n" for each change of the speaker (due at host time ns, machine
// time ps, divisor 0 when it falls silent), "T <from ns> <to ns>\n" for
// each stall the sound stream counted (0 0 for one it no longer kept), and
// at the program's end, once its last sound has reached the sound server
// and before the card is closed, "A <ns> <stalls> <late changes> <out of
// step> <dropped changes> <drift>\n", what the sound stream counted
// (drift: the card's rate against the host's, less 1); for the keys the
// program read, at its first look at the screen after them, "R <ns>
// <count> <byte>...\n" (ReadKey's bytes) and the screen's 64000 pixel
// bytes as they stand then; "B <ns>\n" as a Ctrl-Break is taken (a break
// signal, the window closed).  ns: CLOCK_MONOTONIC.  Unset, each call
// costs one test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/machine/machine_time.h"
#include "pc/machine/screen.h"

namespace pc {

// Main thread.
void TraceKey(int scancode);
void TracePads(std::size_t open);
void TraceWindowOpening();
void TracePresented(const Screen& screen, int width, int height);
void TraceKeyDropped(std::uint8_t character, std::uint8_t scan);

// Program's thread.
void TraceKeysRead(std::string_view keys, const Screen& screen);

// Any thread: a Ctrl-Break taken (a break signal, the window closed).
void TraceBreak();
void TraceSpeaker(HostTime due, MachineTime time, std::uint32_t divisor);
void TraceStall(HostTime from, HostTime to);
void TraceSound(std::uint64_t stalls, std::uint64_t lateChanges, std::uint64_t outOfStep,
                std::uint64_t dropped, double drift);

}  // namespace pc
