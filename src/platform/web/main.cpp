// The browser program: the egg catcher on the emulated PC with the web face.
// It runs once, as one run of the program is one game, and tells the page
// its exit code.
#include "game/game.h"
#include "platform/machine/machine.h"
#include "platform/web/web_face.h"

int main() {
  static pc::web::WebFace face;
  static pc::Machine machine(face);
  const int code = pc::RunProgram(machine, eggCatchProgram);
  face.Finish(machine.Now(), code);
  return code;
}
