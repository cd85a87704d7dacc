// Figures of the paced machine: the window's own face (SDL's dummy video and
// audio drivers, so no display or sound card is needed) paces machine time
// to the host clock; the pass loop, the waits and their CPU are timed on it.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/bench.h"
#include "game/game.h"
#include "platform/sdl/sdl_run.h"
#include "timing/timing.h"

#include <crt.h>

namespace bench {
namespace {

std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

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
    Pause(5);
    const std::int64_t t0 = NowNs();
    const pc::MachineTime m0 = pc::CurrentMachine().Now();
    for (int i = 0; i < kPasses; ++i) {
      RunPass();
      // No eggs: no chute ever gathers the passes for a step.
      for (int k = 1; k <= 4; ++k) game.stepCounter[k] = 0;
    }
    const double machineNs = pc::ToMilliseconds(pc::CurrentMachine().Now() - m0) * 1e6;
    pace.push_back(static_cast<double>(NowNs() - t0) / machineNs);
  }
  return pace;
}

void PacedGameFigures() {
  constexpr int kPauses1 = 300, kPauses100 = 10, kLongWaits = 3;
  std::vector<double> pause1, pause100, cpu, programCpu, pace, idealPace;
  const int code = RunOnSdlFace(ProgramOf([&] {
    TimingStartUp();
    StartUp();
    Pause(50);  // the pacer is in step from here on
    for (int i = 0; i < kPauses1; ++i) {
      const std::int64_t t0 = NowNs();
      Pause(1);
      pause1.push_back(static_cast<double>(NowNs() - t0) / 1e6);
    }
    for (int i = 0; i < kPauses100; ++i) {
      const std::int64_t t0 = NowNs();
      Pause(100);
      pause100.push_back(static_cast<double>(NowNs() - t0) / 100e6);
    }
    for (int i = 0; i < kLongWaits; ++i) {
      const std::int64_t c0 = ProcessCpuNs(), p0 = ThreadCpuNs();
      Pause(2000);
      const std::int64_t c1 = ProcessCpuNs(), p1 = ThreadCpuNs();
      cpu.push_back(static_cast<double>(c1 - c0) / 2e9);
      programCpu.push_back(static_cast<double>(p1 - p0) / 2e9);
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
  char d[200];

  Figure f = NewFigure("pace_ratio", Median(pace), ok && !pace.empty(), "<= 1.002", 5);
  f.met = f.measured && f.value <= 1.002;
  std::snprintf(d, sizeof d,
                "the period PC: wall over machine time, median of %d runs of %d passes (some 4.5 s "
                "each); min %.5f, max %.5f",
                kPassRuns, kPasses, Percentile(pace, 0), Percentile(pace, 1));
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
  std::snprintf(d, sizeof d, "median of %d Pause(1) one after another; p10 %.4f, p90 %.4f",
                kPauses1, Percentile(pause1, 0.1), Percentile(pause1, 0.9));
  f.detail = d;
  Report(f);

  f = NewFigure("pause_ratio_100ms", Median(pause100), ok && !pause100.empty(), "0.998-1.002", 5);
  f.met = f.measured && f.value >= 0.998 && f.value <= 1.002;
  std::snprintf(d, sizeof d, "median of %d Pause(100); min %.5f, max %.5f", kPauses100,
                Percentile(pause100, 0), Percentile(pause100, 1));
  f.detail = d;
  Report(f);

  f = NewFigure("wait_cpu_fraction", Median(cpu), ok && !cpu.empty(), "<= 0.05", 4);
  f.met = f.measured && f.value <= 0.05;
  std::snprintf(d, sizeof d,
                "median of %d Pause(2000), whole process (window, sound, program threads); the "
                "program's thread alone %.5f",
                kLongWaits, Median(programCpu));
  f.detail = d;
  Report(f);
}

}  // namespace

void MeasurePaced() {
  // No display and no sound card needed: SDL's dummy drivers, unless the
  // caller chose others.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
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
