// The egg catcher on the player's desktop: the game on the emulated PC, in
// an SDL window with the speaker on the sound card.  It takes no arguments
// and runs with its data folder as the current folder, on the machine that
// EGGCATCH_MACHINE chooses (the period PC unless it says "ideal").
#include "game/game.h"
#include "host/common/machine_choice.h"
#include "host/common/standard_streams.h"
#include "host/sdl/sdl_run.h"

int main() {
  // First of all: a standard stream closed by whoever started the program
  // must not be taken by the display's connection or a file.
  pc::OpenClosedStandardStreams();
  return pc::RunWithSdl(eggCatchProgram, pc::MachineFromEnvironment());
}
