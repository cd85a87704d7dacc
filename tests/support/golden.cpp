// Recorded games: recording, replaying, comparing, and the text file.
//
// A recorded game is a text file, one item a line; machine times are
// picoseconds since power-on:
//
//   # what the game is (comment lines at the top, kept on re-recording)
//   machine period             the period PC; without this line the ideal
//                                machine
//   start 08:30:15.25          the time of day at power-on
//   player seed=1 skill=1 route=letter stray-ms=0 stray-poses=0
//          miss-from=1001 esc-ms=-1 break-ms=-1
//                              (one line) how the recorder plays it
//   key 5243288001 0 71        a keystroke at a machine time: character,
//                              scan code, as the BIOS stores them
//   break 15000000001          a Ctrl-Break at a machine time
//   exit 0                     the exit code
//   end 600123456789           machine time at the end of the program
//   text 812 0123456789abcdef  bytes written to the text screen, digest
//   frame 64 12000000  ...     frames shown: count, machine time of the
//   frames 1234 600000 ...       last, running digest; every 64th and
//                                (as "frames") after the last
//   tone 32 3000000 ...        tones sounded, likewise every 32nd and
//   tones 456 599000 ...         (as "tones") after the last
//   samples 2880000 ...        the sound of the first 60 s at 48 kHz:
//                                samples rendered offline, digest
//   stream 2886144 ...         the same through the live speaker stream
//
// Digests are 64-bit FNV-1a: of a frame its machine time, 64000 pixels and
// 768 palette bytes; of a tone its start, length and divisor; of the text
// its bytes; of samples their float bits.
#include "support/golden.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "host/common/host_key.h"
#include "support/speaker_audio.h"

namespace testing_support::golden {
namespace {

class Digest {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 1099511628211ull;
  }
  void Add(pc::MachineTime t) { Add(t.count()); }
  void Add(std::int64_t v) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
      bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
    Add(bytes, sizeof bytes);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

// A sequence digested item by item, with its checkpoints.
class Chain {
 public:
  explicit Chain(std::size_t every) : every_(every) {}
  Digest& Next(pc::MachineTime at) {
    ++count_;
    at_ = at;
    return digest_;
  }
  // After each item: a checkpoint when one is due.
  void Done(std::vector<Checkpoint>& out) const {
    if (count_ % every_ == 0) out.push_back({count_, at_, digest_.value()});
  }
  void Finish(std::vector<Checkpoint>& out) const { out.push_back({count_, at_, digest_.value()}); }

 private:
  std::size_t every_;
  std::size_t count_ = 0;
  pc::MachineTime at_{};
  Digest digest_;
};

std::uint64_t SamplesDigest(const std::vector<float>& samples) {
  Digest d;
  d.Add(samples.data(), samples.size() * sizeof(float));
  return d.value();
}

// A machine time in the file: whole picoseconds.
std::string Ps(pc::MachineTime t) { return std::to_string(t.count()); }
bool ReadPs(std::istream& in, pc::MachineTime& t) {
  long long ps = 0;
  if (!(in >> ps)) return false;
  t = pc::MachineTime{ps};
  return true;
}

std::string Hex(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

// Runs the game on a headless machine made by `setUp`, watching its frames.
template <typename SetUp>
Outcome Run(const RecordedGame& game, const std::string& dataFolder, std::string* list,
            SetUp setUp) {
  pc::HeadlessConfig config;
  config.folder = dataFolder;
  config.startTime = game.start;
  pc::HeadlessMachine m(config, pc::MachineConfig{game.period ? pc::kPeriodPc : pc::kIdealPc});
  Outcome out;
  Chain frames(kFrameCheckpointEvery);
  m.face.onFrame = [&](const pc::Screen& screen, pc::MachineTime now) {
    Digest& d = frames.Next(now);
    d.Add(now);
    d.Add(screen.pixels.data(), screen.pixels.size());
    d.Add(screen.palette.data(), screen.palette.size() * sizeof(pc::Rgb));
    frames.Done(out.frames);
    if (list) {
      Digest one;
      one.Add(screen.pixels.data(), screen.pixels.size());
      one.Add(screen.palette.data(), screen.palette.size() * sizeof(pc::Rgb));
      *list += "frame " + Ps(now) + " " + Hex(one.value()) + "\n";
    }
  };
  setUp(m);
  out.exitCode = m.Run(eggCatchProgram);
  out.end = m.machine.Now();
  frames.Finish(out.frames);

  Chain tones(kToneCheckpointEvery);
  for (const pc::ToneSegment& t : m.face.Tones()) {
    Digest& d = tones.Next(t.start);
    d.Add(t.start);
    d.Add(t.length);
    d.Add(static_cast<std::int64_t>(t.divisor));
    tones.Done(out.tones);
    if (list) {
      *list += "tone " + Ps(t.start) + " " + Ps(t.length) + " " + std::to_string(t.divisor) + "\n";
    }
  }
  tones.Finish(out.tones);

  std::vector<pc::SpeakerEvent> events;
  for (const pc::SpeakerEvent& e : SpeakerEventsOf(m.face.Tones())) {
    if (e.time < kAudioSpan) events.push_back(e);
  }
  const std::vector<float> offline = RenderSpeaker(
      events, kAudioRate,
      static_cast<std::size_t>(pc::SamplePositionOf(std::min(out.end, kAudioSpan), kAudioRate)));
  const std::vector<float> streamed = StreamSpeaker(events, kAudioRate, 256);
  out.samples = offline.size();
  out.samplesDigest = SamplesDigest(offline);
  out.streamSamples = streamed.size();
  out.streamDigest = SamplesDigest(streamed);

  const std::string& text = m.face.Text();
  Digest d;
  d.Add(text.data(), text.size());
  out.textBytes = text.size();
  out.textDigest = d.value();
  return out;
}

const char* RouteName(Route r) {
  switch (r) {
    case Route::Named: return "named";
    case Route::Keypad: return "keypad";
    case Route::ShiftedKeypad: return "shifted-keypad";
    case Route::Letter: return "letter";
    case Route::Any: break;
  }
  return "any";
}

std::optional<Route> RouteNamed(const std::string& name) {
  for (const Route r :
       {Route::Named, Route::Keypad, Route::ShiftedKeypad, Route::Letter, Route::Any}) {
    if (name == RouteName(r)) return r;
  }
  return std::nullopt;
}

// A machine time given in whole milliseconds; negative for none.
std::optional<pc::MachineTime> FromMs(long long ms) {
  if (ms < 0) return std::nullopt;
  return pc::Milliseconds(ms);
}
long long ToMs(pc::MachineTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}
long long ToMs(const std::optional<pc::MachineTime>& t) { return t ? ToMs(*t) : -1; }

bool ParseHex(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 16);
  return *end == '\0';
}

std::string FormatCheckpoint(const char* word, const Checkpoint& c) {
  return std::string(word) + " " + std::to_string(c.count) + " " + Ps(c.at) + " " + Hex(c.digest) +
         "\n";
}

}  // namespace

void Record(RecordedGame& game, const std::string& dataFolder) {
  game.keys.clear();
  game.breakAt = game.recipe.breakAt;
  game.recorded = true;
  game.outcome = Run(game, dataFolder, nullptr, [&](pc::HeadlessMachine& m) {
    // A key decided on in one interrupt window goes in a picosecond later,
    // so that it reaches the machine at the first window of a later machine
    // time, as it will when it is replayed by its time alone.
    auto player = std::make_shared<Player>(
        [&game, &m](pc::MachineTime at, const pc::HostKeyEvent& e) {
          const std::optional<pc::KeyStroke> stroke = pc::MapHostKey(e);
          if (!stroke) return;
          const pc::MachineTime later = at + pc::MachineTime{1};
          game.keys.push_back({later, *stroke});
          m.face.PressAt(later, *stroke);
        },
        game.recipe.style, game.recipe.seed);
    m.face.onCollect = [player](pc::MachineTime now) { (*player)(now); };
    if (game.breakAt) m.face.BreakAt(*game.breakAt);
  });
}

Outcome Replay(const RecordedGame& game, const std::string& dataFolder, std::string* list) {
  return Run(game, dataFolder, list, [&](pc::HeadlessMachine& m) {
    for (const RecordedKey& k : game.keys) m.face.PressAt(k.at, k.key);
    if (game.breakAt) m.face.BreakAt(*game.breakAt);
  });
}

std::string Compare(const Outcome& recorded, const Outcome& got) {
  std::ostringstream out;
  if (got.exitCode != recorded.exitCode) {
    out << "exit code " << got.exitCode << ", recorded " << recorded.exitCode << "\n";
  }
  if (got.end != recorded.end) {
    out << "ended at machine time " << got.end << " ps, recorded " << recorded.end << " ps\n";
  }
  if (got.textBytes != recorded.textBytes || got.textDigest != recorded.textDigest) {
    out << "the text screen differs (" << got.textBytes << " bytes, recorded " << recorded.textBytes
        << ")\n";
  }
  auto sequence = [&](const char* what, const std::vector<Checkpoint>& want,
                      const std::vector<Checkpoint>& have) {
    if (want == have) return;
    // The first checkpoint that differs bounds the first item that does.
    std::size_t i = 0;
    while (i < want.size() && i < have.size() && want[i] == have[i]) ++i;
    const std::size_t after = i == 0 ? 0 : want[i - 1].count;
    const pc::MachineTime since = i == 0 ? pc::MachineTime::zero() : want[i - 1].at;
    out << what << " differ after the first " << after << " (recorded up to machine time " << since
        << " ps): recorded " << want.back().count << " " << what << ", got " << have.back().count
        << "\n";
  };
  sequence("frames", recorded.frames, got.frames);
  sequence("tones", recorded.tones, got.tones);
  if (got.samples != recorded.samples || got.samplesDigest != recorded.samplesDigest) {
    out << "the sound rendered offline differs (" << got.samples << " samples, recorded "
        << recorded.samples << ")\n";
  }
  if (got.streamSamples != recorded.streamSamples || got.streamDigest != recorded.streamDigest) {
    out << "the sound through the stream differs (" << got.streamSamples << " samples, recorded "
        << recorded.streamSamples << ")\n";
  }
  return out.str();
}

std::string Format(const RecordedGame& game) {
  std::string out;
  for (const std::string& line : game.description) out += "#" + line + "\n";
  // The game as the player's recordings have it is written by the
  // program's own writer, with this file's player line between its parts.
  const pc::GameRecording played{game.period, game.start, game.keys, game.breakAt};
  out += pc::FormatRecordingStart(played);
  const PlayerStyle& s = game.recipe.style;
  std::ostringstream player;
  player << "player seed=" << game.recipe.seed << " skill=" << s.skill
         << " route=" << RouteName(s.route) << " stray-ms=" << ToMs(s.strayEvery)
         << " stray-poses=" << (s.strayPoses ? 1 : 0) << " miss-from=" << s.missFromScore
         << " esc-ms=" << ToMs(s.escAt) << " break-ms=" << ToMs(game.recipe.breakAt) << "\n";
  out += player.str();
  out += pc::FormatRecordingKeys(played);
  const Outcome& o = game.outcome;
  out += "exit " + std::to_string(o.exitCode) + "\n";
  out += "end " + Ps(o.end) + "\n";
  out += "text " + std::to_string(o.textBytes) + " " + Hex(o.textDigest) + "\n";
  for (std::size_t i = 0; i < o.frames.size(); ++i) {
    out += FormatCheckpoint(i + 1 == o.frames.size() ? "frames" : "frame", o.frames[i]);
  }
  for (std::size_t i = 0; i < o.tones.size(); ++i) {
    out += FormatCheckpoint(i + 1 == o.tones.size() ? "tones" : "tone", o.tones[i]);
  }
  out += "samples " + std::to_string(o.samples) + " " + Hex(o.samplesDigest) + "\n";
  out += "stream " + std::to_string(o.streamSamples) + " " + Hex(o.streamDigest) + "\n";
  return out;
}

std::optional<RecordedGame> Parse(const std::string& text, std::string* error) {
  // The game as the player's recordings have it (the machine, the start,
  // the keys and the Ctrl-Break) is read by the program's own reader; the
  // lines read here are this file's own: its description, its player and
  // what the game did.
  const std::optional<pc::GameRecording> played = pc::ParseRecording(text, error);
  if (!played) return std::nullopt;
  RecordedGame game;
  game.period = played->period;
  game.start = played->start;
  game.keys = played->keys;
  game.breakAt = played->breakAt;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool started = false, hasPlayer = false, hasExit = false, hasEnd = false, hasText = false;
  bool framesDone = false, tonesDone = false, hasSamples = false, hasStream = false;
  auto fail = [&](const std::string& why) -> std::optional<RecordedGame> {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (started) return fail("a comment after the game has started");
      game.description.push_back(line.substr(1));
      continue;
    }
    started = true;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "machine" || word == "start" || word == "key" || word == "break") {
      continue;  // read above
    } else if (word == "player") {
      hasPlayer = true;
      std::string setting;
      while (words >> setting) {
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos) return fail("a player setting is name=value: " + setting);
        const std::string name = setting.substr(0, eq), value = setting.substr(eq + 1);
        PlayerStyle& s = game.recipe.style;
        try {
          if (name == "seed") {
            game.recipe.seed = std::stoull(value);
          } else if (name == "skill") {
            s.skill = std::stod(value);
          } else if (name == "route") {
            const std::optional<Route> r = RouteNamed(value);
            if (!r) return fail("no route " + value);
            s.route = *r;
          } else if (name == "stray-ms") {
            s.strayEvery = FromMs(std::stoll(value)).value_or(pc::MachineTime::zero());
          } else if (name == "stray-poses") {
            s.strayPoses = value == "1";
          } else if (name == "miss-from") {
            s.missFromScore = static_cast<std::uint16_t>(std::stoul(value));
          } else if (name == "esc-ms") {
            s.escAt = FromMs(std::stoll(value));
          } else if (name == "break-ms") {
            game.recipe.breakAt = FromMs(std::stoll(value));
          } else {
            return fail("no player setting " + name);
          }
        } catch (const std::exception&) {
          return fail("not a number: " + setting);
        }
      }
    } else if (word == "exit") {
      hasExit = static_cast<bool>(words >> game.outcome.exitCode);
    } else if (word == "end") {
      hasEnd = ReadPs(words, game.outcome.end);
    } else if (word == "text") {
      std::string hex;
      if (!(words >> game.outcome.textBytes >> hex) || !ParseHex(hex, game.outcome.textDigest)) {
        return fail("the text is: bytes, digest");
      }
      hasText = true;
    } else if (word == "samples" || word == "stream") {
      std::string hex;
      std::size_t& count = word == "samples" ? game.outcome.samples : game.outcome.streamSamples;
      std::uint64_t& digest =
          word == "samples" ? game.outcome.samplesDigest : game.outcome.streamDigest;
      if (!(words >> count >> hex) || !ParseHex(hex, digest)) {
        return fail("the sound is: samples, digest");
      }
      (word == "samples" ? hasSamples : hasStream) = true;
    } else if (word == "frame" || word == "frames" || word == "tone" || word == "tones") {
      Checkpoint c;
      std::string hex;
      if (!(words >> c.count) || !ReadPs(words, c.at) || !(words >> hex)) {
        return fail("a checkpoint is: count, time, digest");
      }
      if (!ParseHex(hex, c.digest)) return fail("not a digest: " + hex);
      (word.starts_with("frame") ? game.outcome.frames : game.outcome.tones).push_back(c);
      if (word == "frames") framesDone = true;
      if (word == "tones") tonesDone = true;
    } else {
      return fail("no such item: " + word);
    }
  }
  if (!hasPlayer) return fail("no player line");
  // Without them the file is a recipe alone, which the recorder fills in.
  game.recorded =
      hasExit && hasEnd && hasText && framesDone && tonesDone && hasSamples && hasStream;
  return game;
}

}  // namespace testing_support::golden
