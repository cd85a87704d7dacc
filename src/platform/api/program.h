// A program as the machine starts it: its variables are zeroed, then its
// main body runs; its end (normal, or through Halt and the error stops)
// gives the exit code.
#pragma once

struct Program {
  void (*zeroVariables)();
  void (*main)();
};
