// What keeps the threads that wake the main thread apart from the window's
// end.  SDL wakes a main thread that waits for events by sending an X event
// to one of its windows, from whichever thread queues an event, over a
// connection of its own; nothing in SDL stops a window from being destroyed
// while another thread is on its way to sending one to it (the send then
// reads the window's freed data, and X answers BadWindow).  Every call
// into SDL from another thread that can queue an event (SDL_PushEvent, a
// read of the pads) passes through the gate, and the main thread destroys
// a window only while it holds the gate: so no thread is between choosing
// the window and sending to it then, and none starts until the window is
// gone, when SDL has no window to send to.
#pragma once

#include <mutex>

namespace pc {

// Held for the length of such a call, or of the window's destruction.
[[nodiscard]] std::unique_lock<std::mutex> EnterWakeGate();

}  // namespace pc
