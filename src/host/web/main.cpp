// The browser program: the egg catcher on the emulated PC with the web face.
// It runs once, as one run of the program is one game, and tells the page
// its exit code.  The machine is the one the page's address asks for
// (eggcatch.html?machine=ideal), else the one EGGCATCH_MACHINE in the
// module's environment names, else the player's setting, else the period
// PC.  The player's settings (keys, speaker, machine) come from the page's
// storage as web/controls.js keeps them; a bad one is named on the console
// and the rest apply.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "game/game.h"
#include "host/common/machine_choice.h"
#include "host/web/page_settings.h"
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
// The machine chosen, for a person at the console (or a test).
EM_JS(void, page_machine_chosen, (const char* name), {
  Module.eggcatch.machineChosen(UTF8ToString(name));
});
// clang-format on

pc::MachineConfig ChosenMachine(const pc::Settings& settings) {
  char parameter[32] = {};
  pc::MachineConfig config;
  if (page_machine_parameter(parameter, sizeof parameter) != 0) {
    const pc::MachineChoice choice = pc::ChooseMachine(parameter);
    if (!choice.warning.empty()) std::fprintf(stderr, "eggcatch: %s\n", choice.warning.c_str());
    config = choice.config;
  } else if (std::getenv(pc::kMachineVariable) != nullptr || !settings.machine) {
    config = pc::MachineFromEnvironment();
  } else {
    config = pc::ChooseMachine(settings.machine->c_str()).config;
  }
  page_machine_chosen(config.costs.name);
  return config;
}

}  // namespace

int main() {
  static const pc::Settings settings = pc::web::ReadPageSettings();
  static pc::web::WebFace face(settings);
  static pc::Machine machine(face, ChosenMachine(settings));
  const int code = pc::RunProgram(machine, eggCatchProgram);
  face.Finish(machine.Now(), code);
  return code;
}
