// The soak: games back to back on the headless machine until ten hours of
// machine time have passed, played by seeded players of every kind (good,
// poor, careless, quitting with Esc) who also hit stray keys.  At every
// interrupt window of every pass every counter of the game state must lie
// in its range and the keyboard buffer hold at most 15 keys; each game must
// end as its counters say, with the right tune, epilogue and exit code 0;
// and the memory must stay flat from game to game and within a game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "game/game.h"
#include "support/epilogue.h"
#include "support/game_fixture.h"
#include "support/memory.h"
#include "support/players.h"
#include "support/tunes.h"

namespace {

using pc::MachineTime;
using testing_support::Ending;

constexpr MachineTime kSoakLength = std::chrono::hours(10);

// Whether every counter lies in its range; `wolfPos` only once start-up has
// set it.
bool CountersInRange(bool started) {
  bool ok = game.score <= 1000 && game.misses <= 4 && game.clockPasses <= 500 &&
            game.milestoneGiven <= 1 && game.hour <= 23 && game.minute <= 59 && game.second <= 59 &&
            game.hundredths <= 99;
  for (int k = 1; k <= 4; ++k) {
    ok = ok && game.stepCounter[k] <= 500 && game.eggStep[k] <= 4 && game.slot[k] >= 0 &&
         game.slot[k] <= 4;
  }
  if (started) ok = ok && game.wolfPos >= 1 && game.wolfPos <= 4;
  return ok;
}

// The counters as text, for the report of a fault.
std::string Counters() {
  std::ostringstream out;
  out << "score " << game.score << ", misses " << +game.misses << ", clockPasses "
      << game.clockPasses << ", milestoneGiven " << +game.milestoneGiven << ", wolfPos "
      << +game.wolfPos << ", time " << game.hour << ":" << game.minute << ":" << game.second << "."
      << game.hundredths;
  for (int k = 1; k <= 4; ++k) {
    out << ", chute " << k << ": stepCounter " << game.stepCounter[k] << " eggStep "
        << +game.eggStep[k] << " slot " << +game.slot[k];
  }
  return out.str();
}

struct GameRecord {
  int code = -1;
  Ending ending = Ending::Esc;
  MachineTime length{};
  std::string fault;
};

TEST(Soak, TenHoursOfRandomGamesKeepTheStateInRangeEndRightAndUseNoMoreMemory) {
  testing_support::GameFolder folder;
  std::mt19937_64 rng(20240611);
  MachineTime total{};
  int games = 0, wins = 0, losses = 0, escapes = 0;
  std::uint64_t windows = 0;
  // Heap in use before and after each game, and resident memory after it;
  // kept without allocating in the loop and checked at the end.
  struct MemorySample {
    std::size_t heapBefore, heapAfter;
    long residentKb;
  };
  std::vector<MemorySample> memory;
  memory.reserve(100000);
  long heapGrowthMax = 0;
  const auto realStart = std::chrono::steady_clock::now();

  while (total < kSoakLength) {
    // One game of a style drawn at random.
    testing_support::PlayerStyle style;
    const int kind = static_cast<int>(rng() % 4);
    switch (kind) {
      case 0:  // a good player who only hits keys that turn nothing
        style.skill = 1.0;
        style.strayEvery = pc::Milliseconds(1500);
        break;
      case 1:  // a fair player, stray pose keys too
        style.skill = 0.6 + 0.4 * std::uniform_real_distribution<double>(0, 1)(rng);
        style.strayEvery = pc::Milliseconds(4000);
        style.strayPoses = true;
        break;
      case 2:  // a good player who gives up at some score
        style.skill = 1.0;
        style.missFromScore = static_cast<std::uint16_t>(rng() % 700);
        style.strayEvery = pc::Milliseconds(2500);
        break;
      default:  // a player who quits with Esc
        style.skill = 0.8 + 0.2 * std::uniform_real_distribution<double>(0, 1)(rng);
        style.strayEvery = pc::Milliseconds(1000);
        style.strayPoses = rng() % 2 == 0;
        style.escAt = std::chrono::seconds(rng() % (3 * 60));
        break;
    }
    pc::HeadlessConfig config;
    config.folder = folder.path().string();
    config.startTime = {
        static_cast<std::uint16_t>(rng() % 24), static_cast<std::uint16_t>(rng() % 60),
        static_cast<std::uint16_t>(rng() % 60), static_cast<std::uint16_t>(rng() % 100)};
    const std::size_t heapBefore = testing_support::HeapInUse();
    GameRecord record;
    {
      pc::HeadlessMachine m(config);
      testing_support::Player player(m.face, style, rng());
      bool started = false;
      MachineTime nextSample = std::chrono::seconds(600);
      const std::size_t heapAtStart = testing_support::HeapInUse();
      m.face.onCollect = [&](MachineTime now) {
        ++windows;
        // Start-up is over once it has set the wolf's position; before, the
        // period PC takes keys in while it draws the background.
        started = started || game.wolfPos != 0;
        if (record.fault.empty()) {
          if (!CountersInRange(started)) record.fault = "a counter out of range: " + Counters();
          if (m.machine.Bios().Size() > pc::BiosKeyboard::kCapacity)
            record.fault = "keyboard buffer overfull";
        }
        if (testing_support::kMemoryIsMeasurable && now >= nextSample) {
          // Within a game only the face's record of tones may grow.
          nextSample = now + std::chrono::seconds(600);
          const long growth =
              static_cast<long>(testing_support::HeapInUse()) - static_cast<long>(heapAtStart) -
              static_cast<long>(m.face.Tones().capacity() * sizeof(pc::ToneSegment));
          heapGrowthMax = std::max(heapGrowthMax, growth);
        }
        player(now);
      };
      record.code = m.Run(eggCatchProgram);
      record.length = m.machine.Now();
      record.ending = game.misses > 3 ? Ending::Loss : game.score > 999 ? Ending::Win : Ending::Esc;
      if (record.fault.empty() && record.ending == Ending::Esc && game.lastKey != 27) {
        record.fault = "the game ended without a bound passed or an Esc";
      }
      if (record.fault.empty()) {
        record.fault = testing_support::CheckEpilogue(m.face.TerminalUtf8(), record.ending);
      }
      if (record.fault.empty() && record.ending != Ending::Esc) {
        record.fault = testing_support::CheckTuneAtEnd(
            m.face.Tones(),
            record.ending == Ending::Loss ? testing_support::kLossTune : testing_support::kWinTune,
            m.machine.Now(), m.machine.Costs());
      }
      if (record.fault.empty() && m.face.DisplayOpen()) record.fault = "graphics left open";
    }
    ASSERT_EQ(record.code, 0) << "game " << games;
    ASSERT_EQ(record.fault, "") << "game " << games << " (kind " << kind << ", "
                                << testing_support::EndingName(record.ending) << ")";
    if (!style.escAt) {
      ASSERT_NE(record.ending, Ending::Esc) << "game " << games << ": no Esc was pressed";
    }
    if (kind == 0) {
      EXPECT_EQ(record.ending, Ending::Win) << "game " << games << ": a good player wins";
    }
    if (testing_support::kMemoryIsMeasurable) {
      memory.push_back({heapBefore, testing_support::HeapInUse(), testing_support::ResidentKb()});
    }
    total += record.length;
    ++games;
    wins += record.ending == Ending::Win;
    losses += record.ending == Ending::Loss;
    escapes += record.ending == Ending::Esc;
  }
  const double realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  std::printf(
      "soak: %.2f machine hours, %d games (%d won, %d lost, %d quit), %llu interrupt windows "
      "checked, %.1f s real time\n",
      std::chrono::duration<double, std::ratio<3600>>(total).count(), games, wins, losses, escapes,
      static_cast<unsigned long long>(windows), realSeconds);
  EXPECT_GT(wins, 0);
  EXPECT_GT(losses, 0);
  EXPECT_GT(escapes, 0);
  if (testing_support::kMemoryIsMeasurable && !memory.empty()) {
    // The first game loads what the C library keeps for good (its time zone,
    // the first files' buffers).  From then on the heap in use after a game stays where
    // the first left it, give or take the few blocks that the allocator's
    // per-thread cache holds back (they count as in use).  With that cache
    // turned off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as CTest runs
    // this test) the heap must come back to within a few blocks: a leak of
    // even 16 bytes a game would add up to more over the games.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const long allowed = tunables && std::strstr(tunables, "tcache_count=0") ? 256 : 8192;
    long rssMax = 0, heapDrift = 0;
    for (std::size_t g = 1; g < memory.size(); ++g) {
      heapDrift = std::max(heapDrift, std::labs(static_cast<long>(memory[g].heapAfter) -
                                                static_cast<long>(memory[0].heapAfter)));
      rssMax = std::max(rssMax, memory[g].residentKb);
    }
    std::printf(
        "soak: heap in use after the first game %zu bytes, later games within %ld bytes of it\n",
        memory[0].heapAfter, heapDrift);
    EXPECT_LE(heapDrift, allowed) << "the heap grew from game to game";
    std::printf(
        "soak: resident %ld kB after the first game, at most %ld kB after later ones; heap "
        "growth within a game beyond the tone record at most %ld bytes\n",
        memory[0].residentKb, rssMax, heapGrowthMax);
    EXPECT_LE(rssMax - memory[0].residentKb, 1024) << "resident memory grew from game to game";
    EXPECT_LE(heapGrowthMax, 4096) << "heap grew within a game";
  }
}

}  // namespace
