// The egg catcher on the player's desktop: the game on the emulated PC, in
// an SDL window with the speaker on the sound card.  It takes no arguments
// and runs with its data folder as the current folder.
#include "game/game.h"
#include "platform/sdl/sdl_run.h"

int main() { return pc::RunWithSdl(eggCatchProgram); }
