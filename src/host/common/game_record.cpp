// Recorded games as text, and the time of day counted by machine time.
#include "host/common/game_record.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "pc/machine/cost_model.h"

namespace pc {
namespace {

using Hundredths = std::chrono::duration<std::int64_t, std::centi>;
constexpr std::int64_t kDay = 24 * 3600 * 100;

std::int64_t HundredthsOf(const TimeOfDay& t) {
  return ((std::int64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

TimeOfDay FromHundredths(std::int64_t h) {
  h = ((h % kDay) + kDay) % kDay;
  TimeOfDay t;
  t.hundredths = static_cast<std::uint16_t>(h % 100);
  const std::int64_t seconds = h / 100;
  t.second = static_cast<std::uint16_t>(seconds % 60);
  t.minute = static_cast<std::uint16_t>(seconds / 60 % 60);
  t.hour = static_cast<std::uint16_t>(seconds / 3600);
  return t;
}

}  // namespace

TimeOfDay TimeOfDayAfter(const TimeOfDay& start, MachineTime elapsed) {
  // The start plus machine time, in whole hundredths (the headless
  // machine's clock counts the day so).
  const MachineTime t =
      (std::chrono::duration_cast<MachineTime>(Hundredths(HundredthsOf(start))) + elapsed) %
      std::chrono::hours(24);
  return FromHundredths(std::chrono::duration_cast<Hundredths>(t).count());
}

TimeOfDay TimeOfDayBefore(const TimeOfDay& now, MachineTime elapsed) {
  return FromHundredths(HundredthsOf(now) -
                        std::chrono::duration_cast<Hundredths>(elapsed).count());
}

std::string FormatRecordingStart(const GameRecording& game) {
  std::string out;
  if (game.period) out += std::string("machine ") + kPeriodPc.name + "\n";
  char line[64];
  std::snprintf(line, sizeof line, "start %02u:%02u:%02u.%02u\n", game.start.hour,
                game.start.minute, game.start.second, game.start.hundredths);
  return out + line;
}

std::string FormatRecordingKeys(const GameRecording& game) {
  std::string out;
  char line[96];
  for (const GameRecording::Key& k : game.keys) {
    std::snprintf(line, sizeof line, "key %" PRId64 " %u %u\n", k.at.count(), k.key.character,
                  k.key.scan);
    out += line;
  }
  if (game.breakAt) {
    std::snprintf(line, sizeof line, "break %" PRId64 "\n", game.breakAt->count());
    out += line;
  }
  return out;
}

std::string FormatRecording(const GameRecording& game) {
  return "# a game of eggcatch as it was played: eggcatch --replay FILE plays it again\n" +
         FormatRecordingStart(game) + FormatRecordingKeys(game);
}

std::optional<GameRecording> ParseRecording(const std::string& text, std::string* error) {
  GameRecording game;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  const auto fail = [&](const std::string& why) -> std::optional<GameRecording> {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "machine") {
      std::string name;
      words >> name;
      if (name != kPeriodPc.name && name != kIdealPc.name) return fail("no machine " + name);
      game.period = name == kPeriodPc.name;
    } else if (word == "start") {
      unsigned h, m, s, c;
      std::string rest;
      words >> rest;
      if (std::sscanf(rest.c_str(), "%u:%u:%u.%u", &h, &m, &s, &c) != 4 || h > 23 || m > 59 ||
          s > 59 || c > 99) {
        return fail("a start time is hh:mm:ss.cc");
      }
      game.start = {static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(m),
                    static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(c)};
    } else if (word == "key") {
      long long ps = -1;
      unsigned character = 256, scan = 256;
      if (!(words >> ps >> character >> scan) || ps < 0 || character > 255 || scan > 255 ||
          (!game.keys.empty() && MachineTime{ps} < game.keys.back().at)) {
        return fail("a key is: machine time (in order), character, scan code");
      }
      game.keys.push_back({MachineTime{ps}, KeyStroke{static_cast<std::uint8_t>(character),
                                                      static_cast<std::uint8_t>(scan)}});
    } else if (word == "break") {
      long long ps = -1;
      if (!(words >> ps) || ps < 0) return fail("a break is at a machine time");
      game.breakAt = MachineTime{ps};
    } else if (word == "player" || word == "exit" || word == "end" || word == "text" ||
               word == "frame" || word == "frames" || word == "tone" || word == "tones" ||
               word == "samples" || word == "stream") {
      // What the tests' files say of their player and of the game's outcome.
      continue;
    } else {
      return fail("no such item: " + word);
    }
  }
  return game;
}

}  // namespace pc
