// A whole game through a private sound server, recorded and compared (see
// the header).
#include "support/pulse_game.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

#include "support/geometry.h"
#include "support/processes.h"
#include "support/pulse_recorder.h"
#include "support/tone_finder.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a short command to its end; its standard output.
std::string Output(const std::vector<std::string>& argv, const fs::path& scratch,
                   const std::string& display) {
  SpawnOptions options;
  options.env = {{"DISPLAY", display}};
  options.out = scratch / "command.out";
  const pid_t pid = Spawn(argv, options);
  if (pid < 0) return {};
  Reap(pid, std::chrono::seconds(20));
  return ReadAll(options.out);
}

// The cores this process may run on: all the machine's, or those it is
// pinned to (taskset), which its children share.
long UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

// Loops that keep every core busy at normal priority, one a core this
// process may use, each for at most `limit`, and ended with the test
// process if it dies first.
class BusyCores {
 public:
  explicit BusyCores(std::chrono::seconds limit) {
    const long cores = UsableCores();
    for (long i = 0; i < cores; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const auto end = Clock::now() + limit;
        volatile std::uint64_t x = 0;
        while (Clock::now() < end) {
          for (int k = 0; k < 100000; ++k) x = x + 1;
        }
        _exit(0);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyCores() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The number of microseconds after the first `label` in pactl's text; 0
// when there is none.
double UsecAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + label.size());
}

double Ms(double samples) { return samples * 1000.0 / kRate; }
double Ms(pc::MachineTime t) { return pc::ToMilliseconds(t); }
double Ms(pc::HostTime t) { return pc::ToMilliseconds(t); }

using Piece = RecordedPiece;

}  // namespace

void HearRecording(const std::vector<TracedTone>& sounded, std::vector<Piece>& pieces,
                   const std::vector<TracedStall>& stalls, SoundGame& game) {
  // Whether host times [fromMs, toMs] come within kStallReachMs of a stall.
  const auto nearStall = [&](double fromMs, double toMs) {
    const auto host = [](double ms) {
      return std::chrono::duration_cast<pc::HostTime>(
          std::chrono::duration<double, std::milli>(ms));
    };
    return NearStall(stalls, host(fromMs), host(toMs));
  };
  // The delay from a tone's due time to its first sample at the monitor:
  // the median over tones of their nearest recorded start of the same pitch.
  std::vector<double> delays;
  for (const TracedTone& t : sounded) {
    for (const Piece& p : pieces) {
      const double d = p.hostMs - Ms(t.due);
      if (d >= 0 && d < 200 && std::abs(p.tone.Hz(kRate) - t.Hz()) < 0.005 * t.Hz()) {
        delays.push_back(d);
        break;
      }
    }
  }
  if (delays.empty()) {
    game.broken = static_cast<int>(sounded.size());
    game.faults = "no tone of the game found in the recording\n";
    return;
  }
  const auto middle = delays.begin() + static_cast<std::ptrdiff_t>(delays.size() / 2);
  std::nth_element(delays.begin(), middle, delays.end());
  double delay = *middle;

  std::size_t next = 0;
  for (std::size_t i = 0; i < sounded.size(); ++i) {
    const TracedTone& t = sounded[i];
    HeardTone heard;
    heard.sounded = t;
    // Its pieces: recorded tones of its pitch that start inside its span,
    // with 10 ms of slack on either side, but no further than half-way
    // into the silence that parts it from a neighbour of the same pitch.
    const double start = Ms(t.due) + delay, end = start + Ms(t.length);
    double from = start - 10, to = end + 10;
    auto samePitch = [&](const TracedTone& other) {
      return std::abs(other.Hz() - t.Hz()) < 0.005 * t.Hz();
    };
    if (i > 0 && samePitch(sounded[i - 1])) {
      const TracedTone& b = sounded[i - 1];
      from = std::max(from, (Ms(b.due) + delay + Ms(b.length) + start) / 2);
    }
    if (i + 1 < sounded.size() && samePitch(sounded[i + 1])) {
      to = std::min(to, (end + Ms(sounded[i + 1].due) + delay) / 2);
    }
    auto pitched = [&](const Piece& p) {
      return !p.used && std::abs(p.tone.Hz(kRate) - t.Hz()) < 0.005 * t.Hz();
    };
    while (next < pieces.size() && pieces[next].hostMs < from) ++next;
    std::vector<Piece*> mine;
    for (std::size_t k = next; k < pieces.size() && pieces[k].hostMs < to; ++k) {
      if (pitched(pieces[k])) mine.push_back(&pieces[k]);
    }
    // Whether recorded piece `p` starts where a later tone of this pitch
    // belongs, with the slack of this one's own span: then it is that
    // tone's.  (A tone that began while no sink played, the card coming
    // back in its middle, has only its rest heard, or nothing where a
    // recording begins with it; it must not take the next tone's piece,
    // and with it the delay of every tone after.)
    const auto whereALaterToneBelongs = [&](const Piece& p) {
      for (std::size_t j = i + 1; j < sounded.size(); ++j) {
        const double later = Ms(sounded[j].due) + delay;
        if (later > p.hostMs + 10) break;
        if (samePitch(sounded[j]) && std::abs(p.hostMs - later) <= 10) return true;
      }
      return false;
    };
    if (mine.empty()) {
      // Not where the tones before put it: the sound may have moved (a
      // stall); the nearest tone of its pitch within 300 ms takes up the
      // count from there, and the silence before it shows the move.
      Piece* nearest = nullptr;
      for (Piece& p : pieces) {
        if (pitched(p) && std::abs(p.hostMs - start) < 300 && !whereALaterToneBelongs(p) &&
            (!nearest || std::abs(p.hostMs - start) < std::abs(nearest->hostMs - start))) {
          nearest = &p;
        }
      }
      if (nearest) {
        mine.push_back(nearest);
        delay = nearest->hostMs - Ms(t.due);
        for (next = 0; next < pieces.size() && &pieces[next] != nearest;) ++next;
      }
    }
    heard.pieces = static_cast<int>(mine.size());
    char line[300];
    if (!mine.empty()) {
      const FoundTone& f = mine.front()->tone;
      heard.startMs = Ms(f.start);
      heard.hostMs = mine.front()->hostMs;
      heard.recording = mine.front()->recording;
      heard.lengthMs = Ms(f.stop - f.start);
      heard.hz = f.Hz(kRate);
      for (Piece* p : mine) p->used = true;
      const double lengthError = std::abs(heard.lengthMs - Ms(t.length));
      const double pitchError = std::abs(heard.hz - t.Hz()) / t.Hz();
      heard.clean =
          mine.size() == 1 && lengthError <= kToneLengthLimitMs && pitchError <= kPitchLimit;
      if (heard.clean) {
        game.worstLengthErrorMs = std::max(game.worstLengthErrorMs, lengthError);
        game.worstPitchError = std::max(game.worstPitchError, pitchError);
        // Follows the delay, should the sink's clock drift.
        delay = mine.front()->hostMs - Ms(t.due);
      }
    }
    // The silence before it, where both it and the tone before are whole.
    if (heard.clean && !game.tones.empty() && game.tones.back().clean &&
        game.tones.back().recording == heard.recording) {
      const HeardTone& before = game.tones.back();
      const double silence = heard.startMs - (before.startMs + before.lengthMs);
      const double machine = Ms(t.start - (before.sounded.start + before.sounded.length));
      heard.silenceErrorMs = silence - machine;
      // Silences inside a click or a tune are under a second and keep
      // their length within kSilenceLimitMs; a longer one may follow the
      // sound card's clock by a part in a thousand.
      const double limit = machine < 1000 ? kSilenceLimitMs : machine * 1e-3 + 0.1;
      if (std::abs(heard.silenceErrorMs) > limit) {
        heard.clean = false;
        std::snprintf(line, sizeof line,
                      "the %.3f ms silence before the tone at %.3f s came out %.3f ms\n", machine,
                      Ms(t.start) / 1000, silence);
        game.faults += line;
      } else if (machine < 1000) {
        game.worstSilenceErrorMs =
            std::max(game.worstSilenceErrorMs, std::abs(heard.silenceErrorMs));
      }
    }
    if (!heard.clean) {
      ++game.broken;
      // The tone and the silence before it, on the host's clock.
      const double since = i > 0 ? Ms(sounded[i - 1].due) + Ms(sounded[i - 1].length) : Ms(t.due);
      const bool inStall = nearStall(since, Ms(t.due) + Ms(t.length));
      game.brokenInStalls += inStall;
      std::snprintf(line, sizeof line,
                    "%s%.2f Hz for %.3f ms at %.3f s:", inStall ? "(in a stall) " : "", t.Hz(),
                    Ms(t.length), Ms(t.start) / 1000);
      game.faults += line;
      if (mine.empty()) game.faults += " not heard";
      for (const Piece* p : mine) {
        std::snprintf(line, sizeof line, " [%.3f ms at %.2f Hz]", Ms(p->tone.stop - p->tone.start),
                      p->tone.Hz(kRate));
        game.faults += line;
      }
      game.faults += "\n";
    }
    game.tones.push_back(heard);
  }
  for (const Piece& p : pieces) {
    if (p.used) continue;
    ++game.extra;
    // Due, by the delay the tones around it had, about here.
    const double dueMs = p.hostMs - delay;
    const bool inStall = nearStall(dueMs, dueMs + Ms(p.tone.stop - p.tone.start));
    game.extraInStalls += inStall;
    char line[200];
    std::snprintf(line, sizeof line, "%sa tone the game did not sound: %.3f ms at %.2f Hz\n",
                  inStall ? "(in a stall) " : "", Ms(p.tone.stop - p.tone.start), p.tone.Hz(kRate));
    game.faults += line;
  }
  if (!game.tones.empty()) {
    // What is missing of the last tone; less than half a sample at its
    // end (a part of a half period too short to show) is nothing.
    const HeardTone& last = game.tones.back();
    const double cut =
        last.pieces == 0 ? Ms(last.sounded.length) : Ms(last.sounded.length) - last.lengthMs;
    game.lastNoteCutMs = cut > Ms(0.5) ? cut : 0.0;
  }
}

// Whether an egg stands at the end of each chute 1-4 in `frame` (index 0
// unused).
std::array<bool, 5> EggsAtChuteEnds(const std::vector<std::uint8_t>& frame) {
  std::array<bool, 5> at{};
  if (frame.size() != 320 * 200) return at;
  for (int chute = 1; chute <= 4; ++chute) {
    const Area& a = kChuteEnds[chute - 1];
    int shell = 0;
    for (int y = a.y1; y <= a.y2; ++y) {
      for (int x = a.x1; x <= a.x2; ++x) {
        shell += frame[static_cast<std::size_t>(y * 320 + x)] == kEggShellColour;
      }
    }
    at[static_cast<std::size_t>(chute)] = shell >= 5;
  }
  return at;
}

// Plays with pose keys until the program ends (or the time is up): watching
// the frames the program presents, it turns the wolf to each of the first
// eggs that stand at the end of their chute, in the order they came there,
// so that the game has catches whatever the eggs do; in between, and after
// those, it presses a pose key at random moments 300 ms to 1.2 s apart,
// always another than the last, so that the misses end the game.
void PlayWatching(pid_t pid, Clock::time_point started, const SoundGameOptions& o,
                  const std::string& display, const fs::path& trace) {
  const std::string pidText = std::to_string(pid);
  std::string window;
  while (window.empty() && Running(pid) && Clock::now() - started < std::chrono::seconds(20)) {
    window = Output({"xdotool", "search", "--onlyvisible", "--pid", pidText}, o.scratch, display);
    window = window.substr(0, window.find('\n'));
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!window.empty()) Output({"xdotool", "windowfocus", "--sync", window}, o.scratch, display);
  // The keys of wolf positions 1-4, and the position that catches each
  // chute's egg.
  const char* const poses[] = {"Home", "End", "Next", "Prior"};
  constexpr int kCatching[5] = {0, 1, 4, 2, 3};
  constexpr int kWatchedEggs = 2;
  std::mt19937 random(20261223);
  TraceFollower follower(trace);
  int pose = 2;  // the game's start pose
  int watched = 0;
  int held = 0;  // the chute whose egg the wolf waits for
  // When each chute's egg came to its end, by the order of their coming: the
  // first to come is the first to leave.
  std::array<int, 5> came{};
  int comings = 0;
  auto press = [&](int to) {
    pose = to;
    Output({"xdotool", "key", poses[to - 1]}, o.scratch, display);
  };
  auto nextRandom = Clock::now() + std::chrono::milliseconds(300 + random() % 900);
  while (Running(pid) && Clock::now() - started < o.limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    follower.Poll();
    const std::array<bool, 5> at = EggsAtChuteEnds(follower.LastFrame());
    int next = 0;
    for (std::size_t k = 1; k <= 4; ++k) {
      if (!at[k]) {
        came[k] = 0;
      } else if (came[k] == 0) {
        came[k] = ++comings;
      }
      if (came[k] != 0 && (next == 0 || came[k] < came[static_cast<std::size_t>(next)])) {
        next = static_cast<int>(k);
      }
    }
    if (next != held) {
      held = 0;
      if (next != 0 && watched < kWatchedEggs) {
        ++watched;
        held = next;
        if (pose != kCatching[next]) press(kCatching[next]);
      }
    }
    if (held != 0 || Clock::now() < nextRandom) continue;
    nextRandom = Clock::now() + std::chrono::milliseconds(300 + random() % 900);
    int to = 1 + static_cast<int>(random() % 4);
    if (to == pose) to = to % 4 + 1;
    press(to);
  }
}

SoundGame PlaySoundGame(const SoundGameOptions& o) {
  SoundGame game;
  std::error_code ec;
  fs::remove_all(o.scratch, ec);
  fs::create_directories(o.scratch, ec);
  VirtualDisplay display;
  if (display.name().empty()) {
    game.failure = "Xvfb did not start";
    return game;
  }
  SoundServer::Options serverOptions;
  serverOptions.kind = o.server;
  serverOptions.rate = kRate;
  serverOptions.realtime = o.serverRealtime;
  serverOptions.realtimeMainThread = o.serverMainThreadRealtime;
  std::optional<SoundServer> server =
      SoundServer::Start(o.scratch / "server", serverOptions, &game.failure);
  if (!server) return game;
  std::unique_ptr<MonitorRecorder> recorder = MonitorRecorder::Start(*server, kRate, &game.failure);
  if (!recorder) return game;
  std::optional<BusyCores> busy;
  if (o.loaded) {
    busy.emplace(o.limit + std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  const fs::path trace = o.scratch / "trace";
  SpawnOptions options;
  options.folder = o.data;
  options.env = server->ClientEnvironment();
  // A stream that names its sink stays on it: one that follows the default
  // is what a player's program has.
  if (o.event == SoundGameOptions::ServerEvent::NewDefaultSink) options.env.erase("PULSE_SINK");
  options.env["DISPLAY"] = display.name();
  options.env["SDL_VIDEODRIVER"] = "x11";
  options.env["SDL_AUDIODRIVER"] = "pulseaudio";
  options.env["EGGCATCH_TRACE"] = trace.string();
  // No settings of the developer's own: a settings folder that holds none.
  options.env["XDG_CONFIG_HOME"] = (trace.parent_path() / "no-settings").string();
  for (const auto& [name, value] : o.env) options.env[name] = value;
  options.out = o.scratch / "out.txt";
  options.err = o.scratch / "err.txt";
  const auto started = Clock::now();
  std::vector<std::string> argv = o.wrapper;
  argv.push_back(o.program);
  const pid_t pid = Spawn(argv, options);
  game.server = server->ThreadScheduling();
  if (pid < 0) {
    game.failure = "the program did not start";
    return game;
  }
  if (o.keys) {
    const std::string pidText = std::to_string(pid);
    std::string window;
    while (window.empty() && Running(pid) && Clock::now() - started < std::chrono::seconds(20)) {
      window = Output({"xdotool", "search", "--onlyvisible", "--pid", pidText}, o.scratch,
                      display.name());
      window = window.substr(0, window.find('\n'));
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window.empty())
      Output({"xdotool", "windowfocus", "--sync", window}, o.scratch, display.name());
    // The server asked about the stream once it plays.
    std::thread ask([&] {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      const std::optional<std::string> inputs = server->Tool("pactl list sink-inputs");
      const std::optional<std::string> sinks = server->Tool("pactl list sinks");
      game.serverBufferMs = UsecAfter(inputs.value_or(""), "Buffer Latency: ") / 1000.0;
      game.sinkConfiguredMs = UsecAfter(sinks.value_or(""), "configured ") / 1000.0;
    });
    PlayWatching(pid, started, o, display.name(), trace);
    ask.join();
  }
  std::vector<std::unique_ptr<MonitorRecorder>> more;
  if (o.event != SoundGameOptions::ServerEvent::None) {
    while (Running(pid) && Clock::now() - started < o.eventAt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string why;
    if (o.event == SoundGameOptions::ServerEvent::Restart) {
      server->Kill();
      std::this_thread::sleep_for(o.outage);
      if (!server->StartAgain(&why)) {
        game.failure = "the sound server did not start again: " + why;
      } else {
        game.eventHostMs = static_cast<double>(MonotonicNs()) / 1e6;
        more.push_back(MonitorRecorder::Start(*server, kRate, &why));
      }
    } else {
      // The old sink's recording ends here: a source made the default with
      // the new sink might otherwise take it along.
      recorder->Stop();
      const std::string sink = server->Sink() + "-new";
      if (!server->Tool("pactl load-module module-null-sink sink_name=" + sink +
                        " rate=48000 channels=1 format=float32le")) {
        game.failure = "no second null sink";
      } else {
        more.push_back(MonitorRecorder::Start(*server, kRate, sink + ".monitor", &why));
        game.eventHostMs = static_cast<double>(MonotonicNs()) / 1e6;
        if (!server->Tool("pactl set-default-sink " + sink)) game.failure = "no new default sink";
      }
    }
    if (!more.empty() && !more.back()) {
      game.failure = "the new recording did not start: " + why;
      more.pop_back();
    }
  }
  const ChildEnd end = Reap(pid, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     o.limit - (Clock::now() - started)));
  game.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  busy.reset();
  // The recording runs on until it holds the sound still on its way: 300
  // ms of it past the speaker's last change, by the samples' arrival on the
  // host's clock (10 s at most); after an event, the new sink's recording.
  {
    const MonitorRecorder& live = more.empty() ? *recorder : *more.back();
    const ProgramTrace sofar = ReadProgramTrace(trace);
    const double lastNs = sofar.speaker.empty()
                              ? static_cast<double>(MonotonicNs())
                              : static_cast<double>(sofar.speaker.back().due.count());
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && (live.Count() == 0 || live.HostTimeOf(static_cast<double>(
                                                             live.Count() - 1)) < lastNs + 300e6)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  recorder->Stop();
  for (auto& r : more) r->Stop();
  game.output = ReadAll(options.out);
  game.errors = ReadAll(options.err);
  if (!game.failure.empty()) return game;
  if (!end.code) {
    game.failure = "the program did not end within its time";
    return game;
  }
  game.exitCode = *end.code;
  game.ran = true;

  const ProgramTrace traced = ReadProgramTrace(trace);
  if (traced.sound) game.stats = *traced.sound;
  const std::vector<TracedTone> sounded = TonesOf(traced.speaker);
  std::vector<Piece> pieces;
  more.insert(more.begin(), std::move(recorder));
  for (std::size_t r = 0; r < more.size(); ++r) {
    // The program's stream leaves the sink as it ends.
    if (traced.sound && traced.sound->at != pc::HostTime{})
      more[r]->TimeUpTo(static_cast<std::int64_t>(traced.sound->at.count()));
    for (const FoundTone& f : FindTones(more[r]->Samples())) {
      pieces.push_back({f, more[r]->HostTimeOf(f.start) / 1e6, static_cast<int>(r)});
    }
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.hostMs < b.hostMs; });
  HearRecording(sounded, pieces, traced.stalls, game);
  for (const HeardTone& h : game.tones) {
    const double hz = h.sounded.Hz(), ms = Ms(h.sounded.length);
    game.clicks += std::abs(hz - 500.1) < 1 && std::abs(ms - 20) < 0.01;
    game.catches += std::abs(hz - 200.0) < 1 && std::abs(ms - 200) < 0.01;
    game.misses += std::abs(hz - 900.5) < 1 && std::abs(ms - 500) < 0.01;
  }
  // Key to click: the first click that the game took at once (within 5 ms
  // of the key) after each key.
  for (const TracedKey& key : traced.keys) {
    for (const HeardTone& h : game.tones) {
      if (h.sounded.due < key.at) continue;
      if (h.sounded.due - key.at > std::chrono::milliseconds(5)) break;
      if (std::abs(h.sounded.Hz() - 500.1) < 1 && h.clean) {
        // The recorded start on the host's clock.
        for (const Piece& p : pieces) {
          if (p.recording == h.recording && std::abs(Ms(p.tone.start) - h.startMs) < 1e-9) {
            game.clickLatencyMs.push_back(p.hostMs - Ms(key.at));
            game.clickReactionMs.push_back(Ms(h.sounded.due - key.at));
            break;
          }
        }
      }
      break;
    }
  }
  return game;
}

}  // namespace testing_support
