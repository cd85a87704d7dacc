// Figures of the headless machine (machine time unpaced): one DrawBitFile of
// the background, a whole perfect game, and the tone edges of the rendered
// speaker against machine time.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "bench/tone_edges.h"
#include "bitfile/bitfile.h"
#include "game/game.h"
#include "platform/headless/headless_face.h"
#include "tests/support/players.h"
#include "timing/timing.h"

#include <graph.h>

namespace bench {
namespace {

pc::HeadlessConfig HeadlessOnData() {
  pc::HeadlessConfig config;
  config.folder = DataFolder();
  return config;
}

void DrawBitFileFigure() {
  constexpr int kDraws = 300;
  std::vector<double> us;
  pc::HeadlessMachine m(HeadlessOnData());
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
  Figure f =
      NewFigure("drawbitfile_background_us", Median(us), code == 0 && !us.empty(), "<= 200", 1);
  f.met = f.measured && f.value <= 200;
  char d[200];
  std::snprintf(d, sizeof d,
                "the game's DrawBitFile of backgrnd.bit on the headless machine (the plotter and "
                "the run-time's file reading): median of %zu draws; p10 %.1f, p90 %.1f us",
                us.size(), Percentile(us, 0.1), Percentile(us, 0.9));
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
    pc::HeadlessMachine m(HeadlessOnData());
    testing_support::Player player(m.face, testing_support::PlayerStyle::Perfect());
    m.face.onCollect = [&](pc::MachineTime now) { player(now); };
    const int code = m.Run(eggCatchProgram);
    const std::int64_t t1 = NowNs();
    seconds.push_back(static_cast<double>(t1 - t0) / 1e9);
    allWon = allWon && code == 0 && game.score == 1000 && game.misses == 0;
    machineSeconds = pc::ToMilliseconds(m.machine.Now()) / 1e3;
    frames = static_cast<std::size_t>(m.face.FramesShown());
  }
  Figure f = NewFigure("headless_perfect_game_s", Median(seconds), allWon, "<= 2", 3);
  f.met = f.measured && f.value <= 2.0;
  char d[200];
  std::snprintf(d, sizeof d,
                "a perfect player's whole game on the headless machine, unpaced: median of %d "
                "games to 1000 (%.0f s of machine time, %zu frames each)%s",
                kGames, machineSeconds, frames, allWon ? "" : "; a game was NOT won");
  f.detail = d;
  Report(f);
}

void ToneEdgeFigure() {
  // The click, the step beep and the fanfare, as the game's own routines
  // sound them, on the headless machine.
  pc::HeadlessMachine m(HeadlessOnData());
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
}

}  // namespace bench
