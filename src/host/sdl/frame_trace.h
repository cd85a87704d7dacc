// Timestamps for the benchmark and the tests: when EGGCATCH_TRACE names a
// file, the window appends to it "K <ns> <scancode>\n" for each key press
// that reaches it and, for each frame it presents, "F <ns> <width>
// <height>\n" (the window's pixels) and the frame's 64000 pixel bytes; the
// program's thread appends "S <ns> <ps> <divisor>\n" for each change of the
// speaker (due at host time ns, machine time ps, divisor 0 when it falls
// silent), and at the program's end "A <stalls> <late changes> <out of step>
// <dropped changes> <drift>\n", what the sound stream counted (drift: the
// card's rate against the host's, less 1).  A keystroke dropped because the
// program had not yet taken the ones before it is "D <ns> <character>
// <scan code>\n".  ns: CLOCK_MONOTONIC.  Unset,
// each call costs one test.
#pragma once

#include <cstdint>

#include "pc/machine/machine_time.h"
#include "pc/machine/screen.h"

namespace pc {

// Main thread.
void TraceKey(int scancode);
void TracePresented(const Screen& screen, int width, int height);
void TraceKeyDropped(std::uint8_t character, std::uint8_t scan);

// Program's thread.
void TraceSpeaker(HostTime due, MachineTime time, std::uint32_t divisor);
void TraceSound(std::uint64_t stalls, std::uint64_t lateChanges, std::uint64_t outOfStep,
                std::uint64_t dropped, double drift);

}  // namespace pc
