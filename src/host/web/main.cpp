// The browser program: the egg catcher on the emulated PC with the web face.
// It runs once, as one run of the program is one game, and tells the page
// its exit code.  The machine is the period PC unless the page's address
// asks for the ideal one (eggcatch.html?machine=ideal), or EGGCATCH_MACHINE
// in the module's environment does.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "game/game.h"
#include "host/common/machine_choice.h"
#include "host/web/web_face.h"
#include "pc/machine/machine.h"

namespace {

// clang-format off
// The page address's "machine" parameter as UTF-8 into the buffer; its
// length, 0 when there is none.
EM_JS(int, page_machine_parameter, (char* out, int size), {
  const value = new URLSearchParams(location.search).get("machine") || "";
  stringToUTF8(value, out, size);
  return lengthBytesUTF8(value);
});
// clang-format on

pc::MachineConfig ChosenMachine() {
  char parameter[32] = {};
  if (page_machine_parameter(parameter, sizeof parameter) == 0) {
    return pc::MachineFromEnvironment();
  }
  const pc::MachineChoice choice = pc::ChooseMachine(parameter);
  if (!choice.warning.empty()) std::fprintf(stderr, "eggcatch: %s\n", choice.warning.c_str());
  return choice.config;
}

}  // namespace

int main() {
  static pc::web::WebFace face;
  static pc::Machine machine(face, ChosenMachine());
  const int code = pc::RunProgram(machine, eggCatchProgram);
  face.Finish(machine.Now(), code);
  return code;
}
