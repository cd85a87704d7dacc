// Figures of the paced machine: the window's own face (SDL's dummy video and
// audio drivers, so no display or sound card is needed) paces machine time
// to the host clock; the pass loop and the waits are timed on it.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/bench.h"
#include "game/game.h"
#include "host/sdl/sdl_run.h"
#include "timing/timing.h"

#include <crt.h>

namespace bench {
namespace {

// Runs a program on the window's face as the program itself runs (the
// program on its own thread, this one handling SDL's events), on the period
// PC unless told otherwise; returns its exit code.
int RunOnSdlFace(const std::function<void()>& program, pc::MachineConfig machine = {}) {
  pc::SdlSession session;
  return session.Run(program, machine);
}

constexpr int kPassRuns = 3;
constexpr int kPasses = 2000;

// Runs of kPasses passes of the pass loop without eggs: wall time over the
// machine time they take.  `before` runs first.
std::vector<double> PassPaces(const std::function<void()>& before) {
  std::vector<double> pace;
  before();
  for (int r = 0; r < kPassRuns; ++r) {
    // Timed from the end of one Pause(10) to the end of another: each ends
    // the same 2 ms ahead of its deadline.
    Pause(10);
    const std::int64_t t0 = NowNs();
    const pc::MachineTime m0 = pc::CurrentMachine().Now();
    for (int i = 0; i < kPasses; ++i) {
      RunPass();
      // No eggs: no chute ever gathers the passes for a step.
      for (int k = 1; k <= 4; ++k) game.stepCounter[k] = 0;
    }
    Pause(10);
    const double machineNs = pc::ToMilliseconds(pc::CurrentMachine().Now() - m0) * 1e6;
    pace.push_back(static_cast<double>(NowNs() - t0) / machineNs);
  }
  return pace;
}

void PacedGameFigures() {
  // The program runs up to a few milliseconds ahead of the host's clock and
  // sleeps once it is further ahead: a single short pause may pass at once
  // or last a few milliseconds.  Every timing starts and ends right after a
  // pause of 10 ms or more, which always ends the same 2 ms ahead of its
  // deadline.
  constexpr int kPauseRuns = 30, kPausesInRun = 10, kPauses100 = 10;
  std::vector<double> pause1, pause100, pace, idealPace;
  const int code = RunOnSdlFace(ProgramOf([&] {
    TimingStartUp();
    StartUp();
    Pause(50);  // the pacer is in step from here on
    for (int i = 0; i < kPauseRuns; ++i) {
      const std::int64_t t0 = NowNs();
      for (int k = 0; k < kPausesInRun; ++k) Pause(1);
      Pause(10);
      pause1.push_back(static_cast<double>(NowNs() - t0) / ((kPausesInRun + 10) * 1e6));
    }
    for (int i = 0; i < kPauses100; ++i) {
      const std::int64_t t0 = NowNs();
      Pause(100);
      pause100.push_back(static_cast<double>(NowNs() - t0) / 100e6);
    }
    pace = PassPaces([] {});
  }));
  const int idealCode = RunOnSdlFace(ProgramOf([&] {
                                       idealPace = PassPaces([] {
                                         TimingStartUp();
                                         StartUp();
                                         Pause(50);
                                       });
                                     }),
                                     pc::MachineConfig{pc::kIdealPc});
  const bool ok = code == 0;
  char d[300];
  constexpr const char* kPath = "the window's face and pacer with SDL's dummy video and sound";

  Figure f = NewFigure("pace_ratio", Median(pace), ok && !pace.empty(), "<= 1.002", 5);
  f.met = f.measured && f.value <= 1.002;
  std::snprintf(d, sizeof d,
                "the period PC: host time over machine time, on %s: median of %d runs of %d "
                "passes and a Pause(10) (some 4.5 s each); min %.5f, max %.5f",
                kPath, kPassRuns, kPasses, Percentile(pace, 0), Percentile(pace, 1));
  f.detail = d;
  Report(f);

  f = NewFigure("pace_ratio_ideal", Median(idealPace), idealCode == 0 && !idealPace.empty(),
                "<= 1.002", 5);
  f.met = f.measured && f.value <= 1.002;
  std::snprintf(d, sizeof d,
                "the ideal machine: the same, median of %d runs of %d passes (4 s each); min "
                "%.5f, max %.5f",
                kPassRuns, kPasses, Percentile(idealPace, 0), Percentile(idealPace, 1));
  f.detail = d;
  Report(f);

  f = NewFigure("pause_ratio_1ms", Median(pause1), ok && !pause1.empty(), "0.998-1.002", 5);
  f.met = f.measured && f.value >= 0.998 && f.value <= 1.002;
  std::snprintf(d, sizeof d,
                "on %s: median of %d runs of %d Pause(1) and a Pause(10), each run's host time "
                "over its 20 ms; p10 %.4f, p90 %.4f",
                kPath, kPauseRuns, kPausesInRun, Percentile(pause1, 0.1), Percentile(pause1, 0.9));
  f.detail = d;
  Report(f);

  f = NewFigure("pause_ratio_100ms", Median(pause100), ok && !pause100.empty(), "0.998-1.002", 5);
  f.met = f.measured && f.value >= 0.998 && f.value <= 1.002;
  std::snprintf(d, sizeof d, "on %s: median of %d Pause(100); min %.5f, max %.5f", kPath,
                kPauses100, Percentile(pause100, 0), Percentile(pause100, 1));
  f.detail = d;
  Report(f);
}

}  // namespace

void MeasurePaced() {
  // No display and no sound card needed: SDL's dummy drivers, unless the
  // caller chose others.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  // The window is to open on a driver that shows nothing.
  setenv(pc::kAllowHiddenVideoVariable, "1", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    Note(std::string("SDL did not start: ") + SDL_GetError());
  }
  // The window's face reads the game's files from the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(DataFolder());
  PacedGameFigures();
  std::filesystem::current_path(before);
  SDL_Quit();
}

}  // namespace bench
