// Renders whole screens of the game to PNG with the game's own routines on
// the headless machine: the start screen, each wolf pose, eggs at every
// position of every chute, broken eggs with hen icons, a busy screen, and
// on the period PC the background as the display shows it half built and a
// pose change with the wolf's field cleared and the new wolf half drawn.
//
//   preview DATA_FOLDER OUT_FOLDER
//
// Each screen is written twice: NAME.png at 320 x 200 and NAME-4x3.png at
// 1600 x 1200, each pixel 5 wide and 6 high as a monitor of the time shows it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bitfile/bitfile.h"
#include "game/game.h"
#include "host/common/screen_png.h"
#include "host/headless/headless_face.h"
#include "pc/machine/machine.h"
#include "timing/timing.h"

#include <graph.h>

namespace {

std::string outFolder;
bool ok = true;

void Save(const std::string& name) {
  const pc::Screen& screen = pc::CurrentMachine().Graphics().screen();
  const std::string base = outFolder + "/" + name;
  if (!pc::SaveScreenPng(screen, base + ".png") ||
      !pc::SaveScreenPng(screen, base + "-4x3.png", 5, 6)) {
    std::fprintf(stderr, "preview: cannot write %s.png\n", base.c_str());
    ok = false;
  }
}

// The game as it stands after start-up and `passes` passes without eggs.
void Begin(int passes) {
  TimingStartUp();
  StartUp();
  for (int i = 0; i < passes; ++i) {
    // No egg enters while the chutes' slots keep them unarmed.
    for (int k = 1; k <= 4; ++k) game.stepCounter[k] = 0;
    RunPass();
  }
}

void Start() {
  Begin(501);
  Save("start");
}

void Poses() {
  Begin(1);
  const struct {
    unsigned char key;
    const char* name;
  } poses[] = {{71, "pose-1-upper-left"},
               {79, "pose-2-lower-left"},
               {81, "pose-3-lower-right"},
               {73, "pose-4-upper-right"}};
  for (const auto& p : poses) {
    SetWolfPose(p.key);
    Save(p.name);
  }
}

void Eggs() {
  Begin(1);
  for (int position = 1; position <= 4; ++position) {
    for (int chute = 1; chute <= 4; ++chute) StepChute(chute);
    Save("eggs-position-" + std::to_string(position));
  }
}

void Misses() {
  Begin(1);
  game.wolfPos = 0;  // turned away from every chute
  ResolveEgg(1);
  ResolveEgg(2);
  ResolveEgg(3);
  Save("misses");
}

void Busy() {
  Begin(501);
  game.score = 122;
  game.wolfPos = 1;
  ResolveEgg(1);  // a catch: the score shows 123
  SetWolfPose(73);
  StepChute(1);
  StepChute(2);
  StepChute(2);
  StepChute(3);
  StepChute(3);
  StepChute(3);
  StepChute(4);
  StepChute(4);
  StepChute(4);
  StepChute(4);
  game.wolfPos = 0;
  ResolveEgg(4);  // a miss on the right
  game.wolfPos = 4;
  Save("busy");
}

// Saves the frame that the display shows at `part` of the way through
// `draw` on the period PC, after the start-up's first steps (`startUp`).
bool SaveFrameDuring(const std::string& data, const std::string& name, double part,
                     void (*startUp)(), void (*draw)()) {
  pc::HeadlessConfig config;
  config.folder = data;
  config.startTime = {12, 34, 55, 0};
  pc::HeadlessMachine m(config, pc::MachineConfig{pc::kPeriodPc});
  std::vector<std::pair<pc::MachineTime, pc::Screen>> frames;
  pc::MachineTime begun{}, done{};
  const int code = m.Run([&] {
    ZeroGameVariables();
    startUp();
    m.face.onFrame = [&](const pc::Screen& s, pc::MachineTime at) { frames.emplace_back(at, s); };
    begun = m.machine.Now();
    draw();
    done = m.machine.Now();
  });
  const pc::MachineTime at = begun + pc::MachineTime{static_cast<std::int64_t>(
                                         static_cast<double>((done - begun).count()) * part)};
  const pc::Screen* shown = nullptr;
  for (const auto& [time, screen] : frames) {
    if (time <= at) shown = &screen;
  }
  if (code != 0 || !shown) {
    std::fprintf(stderr, "preview: no frame shown during %s\n", name.c_str());
    return false;
  }
  const std::string base = outFolder + "/" + name;
  if (!pc::SaveScreenPng(*shown, base + ".png") ||
      !pc::SaveScreenPng(*shown, base + "-4x3.png", 5, 6)) {
    std::fprintf(stderr, "preview: cannot write %s.png\n", base.c_str());
    return false;
  }
  return true;
}

void OpenGraphics() {
  TimingStartUp();
  game.graphDriver = InstallUserDriver("svga256", nullptr);
  InitGraph(game.graphDriver, game.graphMode, "");
}

void DrawBackground() { DrawBitFile(0, 0, "backgrnd.bit"); }

void StartUpAndPause() {
  TimingStartUp();
  StartUp();
  Pause(1);
}

void TurnToUpperRight() { SetWolfPose(73); }

int Render(const std::string& data, void (*screen)()) {
  pc::HeadlessConfig config;
  config.folder = data;
  config.startTime = {12, 34, 55, 0};
  pc::HeadlessMachine m(config);
  return m.Run([screen] {
    ZeroGameVariables();
    screen();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: preview DATA_FOLDER OUT_FOLDER\n");
    return 2;
  }
  outFolder = argv[2];
  std::filesystem::create_directories(outFolder);
  for (void (*screen)() : {Start, Poses, Eggs, Misses, Busy}) {
    const int code = Render(argv[1], screen);
    if (code != 0) {
      std::fprintf(stderr, "preview: the game stopped with exit code %d\n", code);
      return 1;
    }
  }
  ok = SaveFrameDuring(argv[1], "building", 0.5, OpenGraphics, DrawBackground) && ok;
  ok = SaveFrameDuring(argv[1], "turning", 0.3, StartUpAndPause, TurnToUpperRight) && ok;
  return ok ? 0 : 1;
}
