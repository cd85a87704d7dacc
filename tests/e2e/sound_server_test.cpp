// The real program heard as a player hears it: build/eggcatch in a window
// on a virtual display, its sound through a private PulseAudio server by
// SDL's `pulseaudio` driver, the server's null sink recorded with parec.
// Whole games, one left to its loss and one played with pose keys (played
// again until it has caught an egg), must come out tone for tone as the
// program sounded them: every tone its length within 0.25 ms and its
// divisor's pitch, whole (no dropout split it, none merged with the next),
// every silence of a click or a tune within 1 ms, and the last note of the
// loss tune to its end.
//
// The rule for a tone that is not so: the sound stream counts each stall
// (the program's thread or the card stopped for 20 ms or more, which only
// a busy host does) with its times on the host's clock, and the program
// writes them to its trace.  A tone broken, or a tone recorded where the
// program sounded none, within kStallReachMs (100 ms) of a stall is the
// host's: reported, not a failure.  Any other is a fault of the stream:
// none is allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/epilogue.h"
#include "support/pulse_game.h"
#include "support/tunes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PlaySoundGame;
using testing_support::SoundGame;
using testing_support::SoundGameOptions;

fs::path Scratch(const char* what) {
  std::random_device rd;
  return fs::temp_directory_path() /
         ("eggcatch-sound-" + std::string(what) + "-" + std::to_string(rd()));
}

// The last tones of the game are the loss tune, each heard (whole, if
// `whole`).
std::string CheckLossTuneHeard(const SoundGame& game, bool whole) {
  const auto& tune = testing_support::kLossTune;
  std::size_t sounded = 0;
  for (const auto& step : tune) sounded += step.frequency != 0;
  if (game.tones.size() < sounded) return "too few tones";
  std::size_t i = game.tones.size() - sounded;
  for (const auto& step : tune) {
    if (step.frequency == 0) continue;
    const auto& t = game.tones[i++];
    // On the period PC a tone sounds a few port accesses over its wait.
    if (t.sounded.divisor != 1193181u / step.frequency ||
        std::abs(pc::ToMilliseconds(t.sounded.length) - step.ms) > 0.01) {
      return "the game did not end with the loss tune";
    }
    if (t.pieces == 0) return "a note of the loss tune was not heard";
    if (whole && !t.clean) return "a note of the loss tune was not heard whole";
  }
  return {};
}

constexpr int kKeyedGames = 6;
// How far the tones' delay to the sink may come off the one before, once
// the sound has come back or moved (the median of each), and from when on
// after the event every tone must be heard.  A 70 Hz frame: a new stream's
// buffer fills as the server's scheduling allows, and on a busy machine it
// settled 3.9 and 7.5 ms off the old one's; a stream that kept sound queued
// from before the event, or lost its place in the game's time, is off by
// the server's queue ahead of its sink (22.5 ms of its 30) and more.  A
// null sink started afresh plays nothing for its first two seconds (it
// rendered them ahead before any stream came), so the sound is back about
// 2 s after the server answers, whatever the program does: from a second
// after that every tone must be heard.
constexpr double kInTimeMs = 14.0;
constexpr double kBackWithinMs = 3000.0;

TEST(ThroughPulseAudio, WholeGamesKeepEveryToneAndSilence) {
  struct Case {
    const char* what;
    bool keys;
  };
  const Case cases[] = {{"an idle game to its loss", false},
                        {"a game with keys: clicks, catches and misses", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keyed game's player turns the wolf at random: it faces the chute
    // of a falling egg about one time in four, so about one game in three
    // ends with no egg caught.  It plays again, every game checked in full,
    // until one has caught an egg or kKeyedGames have been played.
    int catches = 0;
    for (int round = 1; round <= (c.keys ? kKeyedGames : 1) && catches == 0; ++round) {
      SoundGameOptions options;
      options.program = EGGCATCH_EXE;
      options.data = EGGCATCH_DATA_DIR;
      options.scratch = Scratch(c.keys ? "keys" : "idle");
      options.keys = c.keys;
      // In a sanitizer build the program's memory errors and leaks stop it
      // with a failing exit code; the leaks of the system's own libraries
      // under SDL are suppressed by name in the file named here.
      options.env["LSAN_OPTIONS"] =
          "suppressions=" EGGCATCH_LSAN_SUPPRESSIONS ":print_suppressions=0";
      const SoundGame game = PlaySoundGame(options);
      std::error_code ec;
      fs::remove_all(options.scratch, ec);
      ASSERT_TRUE(game.ran) << game.failure;
      EXPECT_EQ(game.exitCode, 0);
      EXPECT_EQ(testing_support::CheckEpilogue(game.output, testing_support::Ending::Loss), "")
          << game.output;
      EXPECT_EQ(game.misses, 4);
      if (c.keys) {
        EXPECT_GE(game.clicks, 5);
        catches += game.catches;
      }
      std::printf(
          "%s: %.1f s, %zu tones (%d clicks, %d catches, %d misses), %d not whole, %d extra; "
          "worst error of a tone's length %.4f ms, of a silence %.4f ms, of a pitch %.1e; "
          "stalls %llu (%d not whole and %d extra in them), late changes %llu, out of step "
          "%llu\n",
          c.what, game.seconds, game.tones.size(), game.clicks, game.catches, game.misses,
          game.broken, game.extra, game.worstLengthErrorMs, game.worstSilenceErrorMs,
          game.worstPitchError, static_cast<unsigned long long>(game.stats.stalls),
          game.brokenInStalls, game.extraInStalls,
          static_cast<unsigned long long>(game.stats.lateChanges),
          static_cast<unsigned long long>(game.stats.outOfStep));
#if EGGCATCH_SANITIZED
      // Under a sanitizer the program runs several times slower than a
      // player's: the run and its end are checked, the timing in the plain
      // build.
      EXPECT_EQ(CheckLossTuneHeard(game, false), "") << game.faults;
#else
      // The stream's faults: what no stall explains (the rule above).
      EXPECT_EQ(game.broken - game.brokenInStalls, 0) << game.faults;
      EXPECT_EQ(game.extra - game.extraInStalls, 0) << game.faults;
      EXPECT_LE(game.worstLengthErrorMs, testing_support::kToneLengthLimitMs);
      EXPECT_LE(game.worstSilenceErrorMs, testing_support::kSilenceLimitMs);
      EXPECT_LE(game.worstPitchError, testing_support::kPitchLimit);
      if (game.stats.stalls == 0) {
        EXPECT_EQ(CheckLossTuneHeard(game, true), "") << game.faults;
      }
      // The loss tune's last note, which the window's closing and the
      // program's end follow at once, plays its length and no more, with
      // the tolerance of every other tone.
      ASSERT_FALSE(game.tones.empty());
      const testing_support::HeardTone& last = game.tones.back();
      EXPECT_EQ(last.pieces, 1) << game.faults;
      EXPECT_NEAR(last.lengthMs, pc::ToMilliseconds(last.sounded.length),
                  testing_support::kToneLengthLimitMs)
          << game.faults;
#endif
    }
    if (c.keys) {
      EXPECT_GE(catches, 1) << "no egg caught in " << kKeyedGames << " games";
    }
  }
}

// The sound follows the desktop's server: killed mid-game and started again
// on the same socket, the game plays on silent, says so once, and its tones
// come back, as far behind their due times as before; a second sink made the default
// mid-game takes the sound, heard and in time.
TEST(ThroughPulseAudio, TheSoundFollowsTheServerAndItsDefaultSink) {
  using Event = SoundGameOptions::ServerEvent;
  struct Case {
    const char* what;
    Event event;
  };
  const Case cases[] = {{"the server restarted", Event::Restart},
                        {"a new default sink", Event::NewDefaultSink}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundGameOptions options;
    options.program = EGGCATCH_EXE;
    options.data = EGGCATCH_DATA_DIR;
    options.scratch = Scratch("follow");
    options.event = c.event;
    options.env["LSAN_OPTIONS"] =
        "suppressions=" EGGCATCH_LSAN_SUPPRESSIONS ":print_suppressions=0";
    const SoundGame game = PlaySoundGame(options);
    std::error_code ec;
    fs::remove_all(options.scratch, ec);
    ASSERT_TRUE(game.ran) << game.failure;
    EXPECT_EQ(game.exitCode, 0) << game.errors;
    EXPECT_EQ(testing_support::CheckEpilogue(game.output, testing_support::Ending::Loss), "");
    const std::string away = "the sound card went away";
    const auto said = game.errors.find(away);
    if (c.event == Event::Restart) {
      EXPECT_NE(said, std::string::npos) << game.errors;
      EXPECT_EQ(game.errors.find(away, said + 1), std::string::npos) << game.errors;
    } else {
      EXPECT_EQ(said, std::string::npos) << game.errors;
    }
    // Each tone's delay from its due time to the sink, before the event and
    // from kBackWithinMs after it.
    std::vector<double> before, afterDelays;
    int after = 0, afterWhole = 0, afterOnNewSink = 0;
    for (const auto& t : game.tones) {
      const double dueMs = pc::ToMilliseconds(t.sounded.due);
      if (dueMs < game.eventHostMs - 1000) {
        if (t.clean) before.push_back(t.hostMs - dueMs);
      } else if (dueMs >= game.eventHostMs + kBackWithinMs) {
        ++after;
        afterWhole += t.clean;
        afterOnNewSink += t.recording == 1;
        if (t.clean) afterDelays.push_back(t.hostMs - dueMs);
      }
    }
    ASSERT_GE(before.size(), 3u) << game.faults;
    ASSERT_GE(afterDelays.size(), 3u) << game.faults;
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::printf(
        "%s: %zu tones, %d from %.0f ms after it, %d whole, %d on the new recording; "
        "delay to the sink %.2f ms before, %.2f ms after; stalls %llu\n",
        c.what, game.tones.size(), after, kBackWithinMs, afterWhole, afterOnNewSink, median(before),
        median(afterDelays), static_cast<unsigned long long>(game.stats.stalls));
    EXPECT_GE(after, 5) << game.faults;
    // Every tone heard, on the sink's recording since the event (a dropout
    // of a busy machine may split one: the whole-game test counts those),
    // under a sanitizer too.
    EXPECT_EQ(afterOnNewSink, after) << game.faults;
    EXPECT_LE(std::abs(median(afterDelays) - median(before)), kInTimeMs) << game.faults;
  }
}

}  // namespace
