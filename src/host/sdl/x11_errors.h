// X's errors as the program's own, where the window is on an X display.
// Xlib's own handlers end the process with exit 1, which is the graphics
// error's code: a display that dies, a window another program destroys or
// a connection another program kills must instead stop the game as its
// window closed does ("^C", 255), with a line on the standard error naming
// what happened.  The handlers are Xlib's, for the whole process: installed
// before SDL's video comes up, they are also what SDL hands on to the
// errors it does not handle itself, and what it puts back at its end.
#pragma once

namespace pc {

// The exit code with which to end the process at once (SdlFace::StopNow);
// it writes the stop's "^C" when the program has not yet ended.
using StopNowFunction = int (*)();

// Installs the handlers.  When the connection to the display is lost, the
// thread that finds it out says so on the standard error and ends the
// process with `stopNow`'s code (Xlib gives a lost connection no way
// back).  An error of a request says so once, and the main thread is to
// stop the program (X11WindowLost) while the window is open.
void InstallX11ErrorHandlers(StopNowFunction stopNow);

// Main thread: whether the window is open, so that X's errors about it
// mean that it has gone under the program.
void X11WatchWindow(bool open);
// Main thread: whether an error of X said that the window has gone (or
// another error came) while it was open; true once, for one stop.
bool X11WindowLost();

}  // namespace pc
