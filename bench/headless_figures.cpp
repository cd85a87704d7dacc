// Figures of the headless machine (machine time unpaced): one DrawBitFile of
// the background, a whole perfect game, and the tone edges of the rendered
// speaker against machine time; and in machine time, how long the period PC
// takes to draw the background and to run a pass.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "bench/tone_edges.h"
#include "bitfile/bitfile.h"
#include "game/game.h"
#include "host/headless/headless_face.h"
#include "tests/support/players.h"
#include "timing/timing.h"

#include <graph.h>

namespace bench {
namespace {

const pc::MachineConfig kPeriod{pc::kPeriodPc};
const pc::MachineConfig kIdeal{pc::kIdealPc};

pc::HeadlessConfig HeadlessOnData() {
  pc::HeadlessConfig config;
  config.folder = DataFolder();
  return config;
}

// Host time of DrawBitFile of the background, again and again on one
// screen, on a machine of `config`'s kind.
std::vector<double> DrawBitFileTimes(const pc::MachineConfig& config, int* exitCode) {
  constexpr int kDraws = 300;
  std::vector<double> us;
  pc::HeadlessMachine m(HeadlessOnData(), config);
  const int code = m.Run(ProgramOf([&] {
    game.graphDriver = InstallUserDriver("svga256", nullptr);
    InitGraph(game.graphDriver, game.graphMode, "");
    for (int i = 0; i < kDraws; ++i) {
      const std::int64_t t0 = NowNs();
      DrawBitFile(0, 0, "backgrnd.bit");
      const std::int64_t t1 = NowNs();
      us.push_back(static_cast<double>(t1 - t0) / 1e3);
    }
  }));
  *exitCode = code;
  return us;
}

void DrawBitFileFigure() {
  int code = 0, idealCode = 0;
  const std::vector<double> us = DrawBitFileTimes(kPeriod, &code);
  const std::vector<double> ideal = DrawBitFileTimes(kIdeal, &idealCode);
  Figure f = NewFigure("drawbitfile_background_us", Median(ideal), idealCode == 0 && !ideal.empty(),
                       "<= 200", 1);
  f.met = f.measured && f.value <= 200;
  char d[400];
  std::snprintf(d, sizeof d,
                "the game's DrawBitFile of backgrnd.bit on the headless ideal machine (the plotter "
                "and the run-time's file reading): median of %zu draws; p10 %.1f, p90 %.1f us; on "
                "the period PC, whose draw also hands the face the screen at each refresh it "
                "lasts: median %.1f, p10 %.1f, p90 %.1f us (exit %d)",
                ideal.size(), Percentile(ideal, 0.1), Percentile(ideal, 0.9), Median(us),
                Percentile(us, 0.1), Percentile(us, 0.9), code);
  f.detail = d;
  Report(f);
}

void PerfectGameFigure() {
  constexpr int kGames = 3;
  std::vector<double> seconds;
  bool allWon = true;
  double machineSeconds = 0;
  std::size_t frames = 0;
  for (int i = 0; i < kGames; ++i) {
    const std::int64_t t0 = NowNs();
    // The ideal machine, as this figure has always been taken: the period
    // PC's game is longer and shows more frames.
    pc::HeadlessMachine m(HeadlessOnData(), kIdeal);
    testing_support::Player player(m.face, testing_support::PlayerStyle::Perfect());
    m.face.onCollect = [&](pc::MachineTime now) { player(now); };
    const int code = m.Run(eggCatchProgram);
    const std::int64_t t1 = NowNs();
    seconds.push_back(static_cast<double>(t1 - t0) / 1e9);
    // No egg missed over the game: the player counts every miss as it
    // falls, also those a milestone forgives at 200 and 500.
    allWon = allWon && code == 0 && game.score == 1000 && game.misses == 0 && player.Misses() == 0;
    machineSeconds = pc::ToMilliseconds(m.machine.Now()) / 1e3;
    frames = static_cast<std::size_t>(m.face.FramesShown());
  }
  Figure f = NewFigure("headless_perfect_game_s", Median(seconds), allWon, "<= 2", 3);
  f.met = f.measured && f.value <= 2.0;
  char d[200];
  std::snprintf(d, sizeof d,
                "a perfect player's whole game on the headless machine, unpaced: median of %d "
                "games to 1000 (%.0f s of machine time, %zu frames each)%s",
                kGames, machineSeconds, frames,
                allWon ? ", no egg missed" : "; a game was NOT won without a miss");
  f.detail = d;
  Report(f);
}

// The background as the start-up draws it on the period PC, in machine time:
// from the opening of its file to its closing, and from power-on.
void BackgroundBuildFigure() {
  pc::HeadlessMachine m(HeadlessOnData(), kPeriod);
  pc::MachineTime begun{}, done{};
  int frames = 0;
  const int code = m.Run(ProgramOf([&] {
    TimingStartUp();
    game.graphDriver = InstallUserDriver("svga256", nullptr);
    InitGraph(game.graphDriver, game.graphMode, "");
    const int framesBefore = m.face.FramesShown();
    begun = m.machine.Now();
    DrawBitFile(0, 0, "backgrnd.bit");
    done = m.machine.Now();
    frames = m.face.FramesShown() - framesBefore;
  }));
  Figure f = NewFigure("background_build_ms_period", pc::ToMilliseconds(done - begun), code == 0,
                       "500-2000", 1);
  f.met = f.measured && f.value >= 500 && f.value <= 2000;
  char d[200];
  std::snprintf(d, sizeof d,
                "machine time of DrawBitFile of backgrnd.bit, shown in %d frames as it builds; "
                "complete %.1f ms after power-on (the ideal machine: 0 and 0.5 ms)",
                frames, pc::ToMilliseconds(done));
  f.detail = d;
  Report(f);
}

// Passes of the pass loop without eggs, as the paced figures run them, and
// one egg's steps, on each machine in machine time.
struct PassTimes {
  double passMs = 0, minMs = 0, maxMs = 0, stepMs = 0;
  bool ok = false;
};

PassTimes TimePasses(const pc::MachineConfig& config) {
  constexpr int kPasses = 2000;
  PassTimes t;
  std::vector<double> passes;
  std::vector<pc::MachineTime> beeps;
  pc::HeadlessMachine m(HeadlessOnData(), config);
  const int code = m.Run(ProgramOf([&] {
    TimingStartUp();
    StartUp();
    for (int i = 0; i < kPasses; ++i) {
      const pc::MachineTime t0 = m.machine.Now();
      RunPass();
      passes.push_back(pc::ToMilliseconds(m.machine.Now() - t0));
      for (int k = 1; k <= 4; ++k) game.stepCounter[k] = 0;
    }
    // An egg in chute 1 and none entering the others, until it has stepped
    // twice.
    game.eggStep[1] = 1;
    game.stepCounter[1] = 0;
    while (game.eggStep[1] < 3) {
      RunPass();
      for (int k = 2; k <= 4; ++k) {
        game.stepCounter[k] = 0;
        game.eggStep[k] = 0;
      }
    }
  }));
  for (const pc::ToneSegment& tone : m.face.Tones()) {
    if (tone.divisor == 1193181u / 400) beeps.push_back(tone.start);
  }
  t.ok = code == 0 && beeps.size() == 2;
  if (!t.ok) return t;
  double sum = 0;
  for (const double ms : passes) sum += ms;
  t.passMs = sum / static_cast<double>(passes.size());
  t.minMs = Percentile(passes, 0);
  t.maxMs = Percentile(passes, 1);
  t.stepMs = pc::ToMilliseconds(beeps[1] - beeps[0]);
  return t;
}

void PassFigure() {
  const PassTimes period = TimePasses(kPeriod);
  const PassTimes ideal = TimePasses(kIdeal);
  Figure f = NewFigure("pass_ms_period", period.passMs, period.ok && ideal.ok, "2.0-3.0", 4);
  f.met = f.measured && f.value >= 2.0 && f.value <= 3.0;
  char d[300];
  std::snprintf(d, sizeof d,
                "machine time, mean of 2000 passes without eggs (min %.4f, max %.4f); an egg "
                "steps every %.1f ms; the ideal machine: %.4f ms a pass, a step every %.1f ms",
                period.minMs, period.maxMs, period.stepMs, ideal.passMs, ideal.stepMs);
  f.detail = d;
  Report(f);
}

void ToneEdgeFigure() {
  // The click, the step beep and the fanfare, as the game's own routines
  // sound them, on the headless ideal machine: on the period PC the
  // fanfare's tones lie 3.2 us apart, which the edge finder takes for
  // tones of their own.
  pc::HeadlessMachine m(HeadlessOnData(), kIdeal);
  const int code = m.Run(ProgramOf([] {
    TimingStartUp();
    StartUp();
    Pause(30);
    SetWolfPose(71);  // Home: the click
    Pause(30);
    StepChute(1);  // an egg enters chute 1: the step beep
    Pause(30);
    game.score = 200;
    game.milestoneGiven = 0;
    CheckMilestone();  // the fanfare
    Pause(30);
  }));
  const ToneEdgeResult r = MeasureToneEdges(m.face.Tones());
  Figure f = NewFigure("tone_edge_error_ms", std::max(r.offlineErrorMs, r.streamErrorMs),
                       code == 0 && r.ok, "<= 0.25", 6);
  f.met = f.measured && f.value <= 0.25;
  f.detail = r.detail;
  Report(f);
}

}  // namespace

void MeasureHeadless() {
  DrawBitFileFigure();
  PerfectGameFigure();
  ToneEdgeFigure();
  BackgroundBuildFigure();
  PassFigure();
}

}  // namespace bench
