// A program as the machine starts it: its variables are zeroed, then its
// main body runs; its end (normal, or through Halt and the error stops)
// gives the exit code.  The machine runs any callable as a program; this is
// the shape of a whole program, such as the game.
#pragma once

struct Program {
  void (*zeroVariables)();
  void (*main)();
  void operator()() const {
    zeroVariables();
    main();
  }
};
