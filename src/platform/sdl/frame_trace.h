// Timestamps for the benchmark: when EGGCATCH_TRACE names a file, the window
// appends to it "K <ns> <scancode>\n" for each key press that reaches it and,
// for each frame it presents, "F <ns>\n" and the frame's 64000 pixel bytes
// (ns: CLOCK_MONOTONIC).  Unset, each call costs one test.  Main thread only.
#pragma once

#include "platform/machine/screen.h"

namespace pc {

void TraceKey(int scancode);
void TracePresented(const Screen& screen);

}  // namespace pc
