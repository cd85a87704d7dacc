// The recorded games of tests/golden/games, replayed on the headless
// machine from their keys alone, each on the machine it was recorded on:
// each must end with the recorded exit code at the recorded machine time,
// write the same text, show the same frames and sound the same tones.  When the game is meant to
// change, record them again with golden-record (see docs/testing.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;
namespace golden = testing_support::golden;

const fs::path kGames = fs::path(EGGCATCH_SOURCE_DIR) / "tests" / "golden" / "games";

std::vector<std::string> GameNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kGames, ec)) {
    if (entry.path().extension() == ".game") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RecordedGame : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedGame, ReplaysAsRecorded) {
  std::ifstream in(kGames / (GetParam() + ".game"), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::string error;
  const std::optional<golden::RecordedGame> g = golden::Parse(text, &error);
  ASSERT_TRUE(g) << error;
  ASSERT_TRUE(g->recorded) << "a recipe without its recording: run golden-record";
  EXPECT_EQ(golden::Compare(g->outcome, golden::Replay(*g, EGGCATCH_DATA_DIR)), "");
  // It is played on the machine its name says, and ends as its name says.
  std::string name = GetParam();
  EXPECT_EQ(g->period, name.starts_with("period-"));
  if (g->period) name.erase(0, std::string("period-").size());
  if (name == "win") {
    EXPECT_EQ(game.score, 1000);
  } else if (name == "loss") {
    EXPECT_EQ(game.misses, 4);
  } else if (name == "esc") {
    EXPECT_EQ(game.lastKey, 27);
  } else if (name == "break") {
    EXPECT_EQ(g->outcome.exitCode, 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, RecordedGame, ::testing::ValuesIn(GameNames()),
                         [](const auto& game) {
                           std::string name = game.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RecordedGames, AreAWinALossEscAndCtrlBreakAndThreeOfThemOnThePeriodPc) {
  // The win passes both milestones on its way.
  EXPECT_EQ(GameNames(), (std::vector<std::string>{"break", "esc", "loss", "period-esc",
                                                   "period-loss", "period-win", "win"}));
}

}  // namespace
