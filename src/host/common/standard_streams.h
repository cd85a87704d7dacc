// The process's standard input, output and error as the PC's text screen
// needs them: descriptors 0, 1 and 2 always taken, so that no file, socket
// or display connection opened later lands on one of them and receives the
// text meant for the terminal.
#pragma once

namespace pc {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (read
// only on 0, write only on 1 and 2).  To be called before anything else
// opens a file.  Uses only async-signal-safe calls.
void OpenClosedStandardStreams();

}  // namespace pc
