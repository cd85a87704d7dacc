// Xlib's error and I/O error handlers.
#include "host/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

std::atomic<StopNowFunction> stopNowFunction{nullptr};
std::atomic<bool> watching{false};
std::atomic<bool> lost{false};
std::atomic<bool> connectionLost{false};

int OnError(Display* display, XErrorEvent* error) {
  // SDL wakes the main thread by an event sent to the window over a
  // connection of its own; one sent just before the window was destroyed
  // can still reach the server after the destruction on the other
  // connection.  It had nobody left to wake.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (!watching.load() || lost.exchange(true)) return 0;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  std::fprintf(
      stderr, "eggcatch: %s (X: %s, request %d.%d)\n",
      gone ? "the window was destroyed by another program" : "the window system refused a request",
      text, error->request_code, error->minor_code);
  std::fflush(stderr);
  return 0;
}

int OnConnectionLost(Display* display) {
  // The first thread to find it out ends the process; any other waits for
  // that, since returning would let Xlib end it with exit 1.
  if (connectionLost.exchange(true)) {
    for (;;) pause();
  }
  const char* name = display ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "eggcatch: the connection to the display %s is lost\n",
               name && *name ? name : "(unnamed)");
  std::fflush(stderr);
  const StopNowFunction stopNow = stopNowFunction.load();
  std::_Exit(stopNow ? stopNow() : 255);
}

}  // namespace

void InstallX11ErrorHandlers(StopNowFunction stopNow) {
  stopNowFunction.store(stopNow);
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnConnectionLost);
}

void X11WatchWindow(bool open) { watching.store(open); }

bool X11WindowLost() {
  static bool stopped = false;
  if (stopped || !lost.load()) return false;
  stopped = true;
  return true;
}

}  // namespace pc
