// Whole games through the keyboard, in machine time, on the ideal machine
// and on the period PC, whose timing differs and whose rules and tunes do
// not: a player who never presses a key, a perfect player (one game in
// full, and twenty from other starts without a miss), losing at a
// milestone, and a game that repeats exactly from the same start.
#include <gtest/gtest.h>

#include "game/game.h"
#include "support/cp866_bytes.h"
#include "support/epilogue.h"
#include "support/game_fixture.h"
#include "support/players.h"
#include "support/tunes.h"

namespace {

using testing_support::CheckTuneAtEnd;
using testing_support::Cp866;
using testing_support::Ending;
using testing_support::EpilogueText;
using testing_support::GameTest;
using testing_support::kLossTune;
using testing_support::kWinTune;
using testing_support::Player;
using testing_support::PlayerStyle;

// The epilogue's bytes as the text screen receives them.
std::string EpilogueBytes(Ending ending) { return Cp866(EpilogueText(ending, "\r\n")); }

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Counts fanfares in a speaker record: six chirps of 1000 and 700 Hz, each
// sounding 100 ms and the two port accesses between Sound and NoSound, the
// 1000 Hz ones five more until the 700 Hz one that follows at once.
int CountFanfares(const std::vector<pc::ToneSegment>& tones, const pc::CostModel& costs) {
  int n = 0;
  for (std::size_t i = 0; i + 5 < tones.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < 6; ++k) {
      match = match && tones[i + k].divisor == 1193181u / (k % 2 ? 700 : 1000) &&
              tones[i + k].length == pc::Milliseconds(100) + (k % 2 ? 2 : 7) * costs.portAccess;
    }
    if (match) {
      ++n;
      i += 5;
    }
  }
  return n;
}

class WholeGameTest : public GameTest, public ::testing::WithParamInterface<pc::CostModel> {
 protected:
  WholeGameTest() : GameTest(GetParam()) {}
  const pc::CostModel& Costs() { return GetParam(); }
};

TEST_P(WholeGameTest, APlayerWhoNeverPressesAKeyLosesWithTheLossTuneAndVerdict) {
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(game.misses, 4);
  EXPECT_LT(game.score, 200);  // only the eggs of chute 3 fall into the basket
  EXPECT_EQ(M().face.Text(), EpilogueBytes(Ending::Loss));
  EXPECT_EQ(CheckTuneAtEnd(M().face.Tones(), kLossTune, M().machine.Now(), Costs()), "");
  EXPECT_EQ(CountFanfares(M().face.Tones(), Costs()), 0);
  // The loss verdict shows as the last two lines of the terminal.
  const std::string text = M().face.TerminalUtf8();
  EXPECT_TRUE(EndsWith(text, "ОБРАЩАЕТСЯ?!\nУВОЛЕН" + std::string(39, '!') + "\n"));
}

TEST_P(WholeGameTest, APerfectPlayerWinsWithTwoFanfaresTheWinTuneAndVerdict) {
  Player player(M().face, PlayerStyle::Perfect());
  M().face.onCollect = [&](pc::MachineTime now) { player(now); };
  pc::Screen lastGameScreen;
  M().face.onFrame = [&](const pc::Screen& s, pc::MachineTime) { lastGameScreen = s; };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(game.score, 1000);
  EXPECT_EQ(game.misses, 0);
  EXPECT_EQ(player.Misses(), 0);
  EXPECT_EQ(CountFanfares(M().face.Tones(), Costs()), 2);
  EXPECT_EQ(CheckTuneAtEnd(M().face.Tones(), kWinTune, M().machine.Now(), Costs()), "");
  EXPECT_EQ(M().face.Text(), EpilogueBytes(Ending::Win));
  // The last frame shows 1000 in the score area, as a catch draws it.
  NewMachine();
  ASSERT_EQ(RunAfterStartUp([] {
              game.score = 999;
              game.wolfPos = 1;
              ResolveEgg(1);
            }),
            0);
  for (int y = 0; y <= 15; ++y) {
    for (int x = 249; x <= 319; ++x) {
      ASSERT_EQ(lastGameScreen.At(x, y), Screen().At(x, y)) << x << "," << y;
    }
  }
}

// The perfect player misses nothing, counted as the eggs fall (a milestone
// forgives misses at 200 and 500, which the game's own count would hide),
// in games of many starts: each start draws other eggs.
TEST_P(WholeGameTest, APerfectPlayerMissesNoEggInTwentyGames) {
  constexpr int kGames = 20;
  for (int i = 0; i < kGames; ++i) {
    const pc::TimeOfDay start{
        static_cast<std::uint16_t>(7 + i % 12), static_cast<std::uint16_t>(i * 7 % 60),
        static_cast<std::uint16_t>(i * 13 % 60), static_cast<std::uint16_t>(i * 37 % 100)};
    SCOPED_TRACE(std::to_string(start.hour) + ":" + std::to_string(start.minute) + ":" +
                 std::to_string(start.second) + "." + std::to_string(start.hundredths));
    NewMachine(start);
    Player player(M().face, PlayerStyle::Perfect());
    M().face.onCollect = [&](pc::MachineTime now) { player(now); };
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(game.score, 1000);
    EXPECT_EQ(player.Misses(), 0);
  }
}

TEST_P(WholeGameTest, FourMissesAtAMilestoneLoseTheGame) {
  Player player(M().face, PlayerStyle::Perfect(200));
  M().face.onCollect = [&](pc::MachineTime now) { player(now); };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(game.score, 200);
  EXPECT_EQ(game.misses, 4);
  EXPECT_EQ(CountFanfares(M().face.Tones(), Costs()), 1);
  EXPECT_EQ(M().face.Text(), EpilogueBytes(Ending::Loss));
  EXPECT_EQ(CheckTuneAtEnd(M().face.Tones(), kLossTune, M().machine.Now(), Costs()), "");
}

// On the ideal machine, where the pass's polls come in the same instant.
class WholeIdealGameTest : public GameTest {};

TEST_F(WholeIdealGameTest, EscInThePassOfTheFourthMissStillLoses) {
  // A first game without keys finds the fourth miss: its tone starts in the
  // instant of its pass's polls, since nothing between takes machine time.
  ASSERT_EQ(RunGame(), 0);
  pc::MachineTime fourthMiss{-1};
  for (const pc::ToneSegment& t : M().face.Tones()) {
    if (t.divisor == 1193181u / 900) fourthMiss = t.start;
  }
  ASSERT_GE(fourthMiss, pc::MachineTime::zero());
  // The same game again, with an Esc read by the first poll of that pass.
  NewMachine();
  M().face.PressAt(fourthMiss, pc::KeyStroke{27, 1});
  bool escLatchedAtTheMiss = false;
  M().face.onCollect = [&](pc::MachineTime now) {
    if (now > fourthMiss && game.misses == 4) escLatchedAtTheMiss = game.lastKey == 27;
  };
  EXPECT_EQ(RunGame(), 0);
  EXPECT_TRUE(escLatchedAtTheMiss);
  EXPECT_EQ(game.misses, 4);
  EXPECT_EQ(M().face.Text(), EpilogueBytes(Ending::Loss));
  EXPECT_EQ(CheckTuneAtEnd(M().face.Tones(), kLossTune, M().machine.Now()), "");
}

TEST_P(WholeGameTest, TheSameStartAndKeysRepeatTheGameExactly) {
  auto play = [&](pc::TimeOfDay start) {
    NewMachine(start);
    Player player(M().face, PlayerStyle::Perfect(30));
    M().face.onCollect = [&](pc::MachineTime now) { player(now); };
    std::vector<std::uint64_t> frames;
    M().face.onFrame = [&](const pc::Screen& s, pc::MachineTime t) {
      std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(t.count());
      for (const std::uint8_t p : s.pixels) h = (h ^ p) * 1099511628211ull;
      frames.push_back(h);
    };
    EXPECT_EQ(RunGame(), 0);
    std::vector<std::tuple<pc::MachineTime, pc::MachineTime, std::uint32_t>> tones;
    for (const auto& t : M().face.Tones()) tones.emplace_back(t.start, t.length, t.divisor);
    return std::make_pair(frames, tones);
  };
  const auto first = play({8, 30, 15, 25});
  const auto again = play({8, 30, 15, 25});
  const auto other = play({8, 30, 15, 26});
  EXPECT_EQ(first.first, again.first);
  EXPECT_EQ(first.second, again.second);
  EXPECT_NE(first.second, other.second);
}

INSTANTIATE_TEST_SUITE_P(Machines, WholeGameTest, ::testing::Values(pc::kIdealPc, pc::kPeriodPc),
                         [](const auto& machine) { return std::string(machine.param.name); });

}  // namespace
