// The player's recorded games: the recorded games of the tests read and
// written back the same, a game written and read back the same, the
// lines that are not good named by number, and the time of day counted on
// and back by machine time round midnight.
#include "host/common/game_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pc {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(GameRecording, EveryRecordedGameOfTheTestsReadsAndWritesBackTheSame) {
  // The tests' recorded games are the player's format with lines of their
  // own: each must read as a game, and written out and read again, give
  // the same game, Ctrl-Break and all.
  int games = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(EGGCATCH_SOURCE_DIR "/tests/golden/games")) {
    SCOPED_TRACE(entry.path().filename().string());
    std::string error;
    const std::optional<GameRecording> game = ParseRecording(Read(entry.path()), &error);
    ASSERT_TRUE(game.has_value()) << error;
    EXPECT_FALSE(game->keys.empty());
    const std::optional<GameRecording> back = ParseRecording(FormatRecording(*game), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->period, game->period);
    // The start, as the file writes it.
    EXPECT_EQ(FormatRecording(*back), FormatRecording(*game));
    EXPECT_EQ(back->keys, game->keys);
    EXPECT_EQ(back->breakAt, game->breakAt);
    ++games;
  }
  EXPECT_GT(games, 0);
}

TEST(GameRecording, AGameWrittenReadsBackTheSame) {
  GameRecording game;
  game.period = true;
  game.start = {23, 59, 58, 7};
  game.keys = {{MachineTime{124524288000}, {0, 71}}, {MachineTime{906524288000}, {27, 1}}};
  game.breakAt = MachineTime{1000000000000};
  std::string error;
  const std::optional<GameRecording> back = ParseRecording(FormatRecording(game), &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_TRUE(back->period);
  EXPECT_EQ(back->start.hour, 23);
  EXPECT_EQ(back->start.hundredths, 7);
  EXPECT_EQ(back->keys, game.keys);
  EXPECT_EQ(back->breakAt, game.breakAt);
}

TEST(GameRecording, ALineThatIsNotGoodIsNamedByItsNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"start 10:00:00.00\nkey 5 0\n", "line 2: "},
      {"# a game\nmachine fast\n", "line 2: "},
      {"start 25:00:00.00\n", "line 1: "},
      {"key 10 0 71\nkey 5 0 79\n", "line 2: "},
      {"key 10 0 300\n", "line 1: "},
      {"keys 10 0 71\n", "line 1: "},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRecording(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << error;
  }
}

TEST(GameRecording, TheTimeOfDayCountsOnAndBackRoundMidnight) {
  const TimeOfDay start{23, 59, 59, 50};
  const TimeOfDay on = TimeOfDayAfter(start, std::chrono::milliseconds(1234));
  EXPECT_EQ(on.hour, 0);
  EXPECT_EQ(on.minute, 0);
  EXPECT_EQ(on.second, 0);
  EXPECT_EQ(on.hundredths, 73);
  const TimeOfDay back = TimeOfDayBefore(on, std::chrono::milliseconds(1230));
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.second, 59);
  EXPECT_EQ(back.hundredths, 50);
}

}  // namespace
}  // namespace pc
