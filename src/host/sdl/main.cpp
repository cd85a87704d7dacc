// The egg catcher on the player's desktop: the game on the emulated PC, in
// an SDL window with the speaker on the sound card.  It runs with its data
// folder as the current folder, with the player's settings: those of the
// settings file, then the options on its command line.  The machine is the
// options', else EGGCATCH_MACHINE's, else the file's (the period PC unless
// one says "ideal"); a game played back, the one it was recorded on.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "host/common/game_record.h"
#include "host/common/machine_choice.h"
#include "host/common/settings.h"
#include "host/common/standard_streams.h"
#include "host/sdl/sdl_run.h"
#include "host/sdl/settings_file.h"

int main(int argc, char** argv) {
  // First of all: a standard stream closed by whoever started the program
  // must not be taken by the display's connection or a file.
  pc::OpenClosedStandardStreams();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: eggcatch [OPTION]...\n%s", pc::OptionsUsage().c_str());
    return 0;
  }
  pc::Settings settings;
  std::vector<std::string> problems;
  pc::LoadSettingsFile(pc::SettingsFilePath(), settings, problems);
  // A line that is not good is left out; the game starts all the same.
  for (const std::string& p : problems) std::fprintf(stderr, "eggcatch: %s\n", p.c_str());
  const std::optional<std::string> fileMachine = std::exchange(settings.machine, std::nullopt);
  if (const std::optional<std::string> bad = pc::ApplyOptions(settings, args)) {
    std::fprintf(stderr, "eggcatch: %s\nusage: eggcatch [OPTION]...\n%s", bad->c_str(),
                 pc::OptionsUsage().c_str());
    return 64;
  }
  const char* variable = std::getenv(pc::kMachineVariable);
  pc::MachineConfig machine =
      settings.machine ? pc::ChooseMachine(settings.machine->c_str()).config
      : variable && *variable
          ? pc::MachineFromEnvironment()
          : pc::ChooseMachine(fileMachine ? fileMachine->c_str() : nullptr).config;
  std::optional<pc::GameRecording> replay;
  if (!settings.replay.empty()) {
    // A recorded game plays on the machine it was played on.
    std::string error = "it cannot be read";
    std::ifstream in(settings.replay);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.good() || in.eof()) replay = pc::ParseRecording(text, &error);
    if (!replay) {
      std::fprintf(stderr, "eggcatch: %s: %s\n", settings.replay.c_str(), error.c_str());
      return 66;
    }
    machine = pc::ChooseMachine(replay->period ? pc::kPeriodPc.name : pc::kIdealPc.name).config;
  }
  return pc::RunWithSdl(eggCatchProgram, machine, settings, replay ? &*replay : nullptr);
}
