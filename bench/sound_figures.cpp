// Figures of the sound as a player hears it: whole games of the real
// program (build/eggcatch in a window on a virtual display) through a
// private PulseAudio server by SDL's `pulseaudio` driver, the server's null
// sink recorded with parec and held tone by tone against the speaker
// changes the program traced; once with the machine otherwise idle, then
// games one after the other for some minutes with every core kept busy by
// other processes at normal priority; both with the sound's threads
// real-time and without (the program run without the privileges that give
// it).  The same through PipeWire's PulseAudio service where it can run.
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "support/pulse_game.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using testing_support::SoundGame;
using testing_support::SoundServerKind;

std::string ProgramPath() {
  const char* env = std::getenv("EGGCATCH_PROGRAM");
  return env && *env ? env : EGGCATCH_PROGRAM;
}

// How the program is run: as it is (here, as root, the sound's threads are
// granted real-time priority), or under setpriv and prlimit without
// CAP_SYS_NICE, RLIMIT_RTPRIO and RLIMIT_NICE, as a user without them is.
struct Mode {
  std::string suffix;  // of the figures' names
  std::vector<std::string> wrapper;
  const char* what;
};

const Mode kRealtime{"", {}, "the program as it is: its sound threads real-time (SCHED_FIFO)"};
const Mode kNoRealtime{"_no_rt",
                       {"setpriv", "--bounding-set=-sys_nice", "--inh-caps=-sys_nice", "--",
                        "prlimit", "--rtprio=0", "--nice=0", "--"},
                       "the program without CAP_SYS_NICE, RLIMIT_RTPRIO 0 and RLIMIT_NICE 0 "
                       "(setpriv, prlimit): no real-time priority, no better nice value"};

// The private server's threads real-time as a desktop's are (the sink's
// thread SCHED_RR, the main thread nice -11), unless
// EGGCATCH_BENCH_SOUND_SERVER_RT says otherwise: 0 runs them at normal
// priority, `all` puts the main thread in SCHED_FIFO too (which no
// desktop does), to compare.
std::string ServerScheduling() {
  const char* set = std::getenv("EGGCATCH_BENCH_SOUND_SERVER_RT");
  const std::string s = set ? set : "";
  return s == "0" || s == "all" ? s : "desktop";
}
bool ServerRealtime() { return ServerScheduling() != "0"; }

SoundGame Play(SoundServerKind server, bool loaded, const Mode& mode, const std::string& what) {
  testing_support::SoundGameOptions options;
  options.serverRealtime = ServerRealtime();
  options.serverMainThreadRealtime = ServerScheduling() == "all";
  options.program = ProgramPath();
  options.wrapper = mode.wrapper;
  options.data = DataFolder();
  options.scratch =
      fs::temp_directory_path() / ("eggcatch-bench-sound-" + std::to_string(getpid()) + "-" + what);
  options.server = server;
  options.keys = true;
  options.loaded = loaded;
  // The idle game, which gives the click's latency, runs the ideal machine:
  // on the period PC the click follows the key by the turn's own drawing,
  // which is the game's time and not the sound's.  The loaded games run
  // the period PC, as players have it.
  if (!loaded) options.env["EGGCATCH_MACHINE"] = "ideal";
  SoundGame game = testing_support::PlaySoundGame(options);
  std::error_code ec;
  fs::remove_all(options.scratch, ec);
  if (std::getenv("EGGCATCH_BENCH_VERBOSE")) {
    std::printf("  %s: %s%s%s", what.c_str(), game.ran ? "" : game.failure.c_str(),
                game.faults.c_str(), game.errors.c_str());
  }
  return game;
}

// Loaded play, whole games one after the other, for at least `minutes`.
struct LoadedPlay {
  bool ran = false;
  std::string failure;
  int games = 0;
  double seconds = 0;
  int broken = 0, extra = 0, tones = 0;
  unsigned long long stalls = 0, late = 0;
  double worstLengthErrorMs = 0, worstSilenceErrorMs = 0, worstPitchError = 0;
  double lastNoteCutMs = 0;
  bool refusedSaid = false;  // the program said it had no real-time priority
  // The fewest of the server's threads seen real-time at a game's start.
  int serverRealtimeThreads = 1 << 20;
};

LoadedPlay PlayLoaded(SoundServerKind server, const Mode& mode, double minutes,
                      const std::string& what) {
  LoadedPlay play;
  while (play.seconds < minutes * 60) {
    const SoundGame g = Play(server, true, mode, what + "-" + std::to_string(play.games + 1));
    if (!g.ran) {
      play.failure = g.failure;
      return play;
    }
    ++play.games;
    play.seconds += g.seconds;
    play.broken += g.broken;
    play.extra += g.extra;
    play.tones += static_cast<int>(g.tones.size());
    play.stalls += g.stats.stalls;
    play.late += g.stats.lateChanges;
    play.worstLengthErrorMs = std::max(play.worstLengthErrorMs, g.worstLengthErrorMs);
    play.worstSilenceErrorMs = std::max(play.worstSilenceErrorMs, g.worstSilenceErrorMs);
    play.worstPitchError = std::max(play.worstPitchError, g.worstPitchError);
    play.lastNoteCutMs = std::max(play.lastNoteCutMs, g.lastNoteCutMs);
    play.refusedSaid = play.refusedSaid || g.errors.find("real-time") != std::string::npos;
    play.serverRealtimeThreads = std::min(play.serverRealtimeThreads, g.server.realtime);
  }
  play.ran = true;
  return play;
}

// The tones not heard whole (a dropout split one, or moved the silence
// before it) per minute of play.
double DropoutsPerMinute(int broken, int extra, double seconds) {
  return (broken + extra) / (seconds / 60.0);
}

std::string Counts(const LoadedPlay& p) {
  char text[400];
  std::snprintf(text, sizeof text,
                "%d games, %.0f s, %d tones, %d not whole and %d pieces over; the stream counted "
                "%llu stalls, %llu late changes; %d of the server's threads real-time in the game "
                "that had fewest",
                p.games, p.seconds, p.tones, p.broken, p.extra, p.stalls, p.late,
                p.games > 0 ? p.serverRealtimeThreads : 0);
  return text;
}

// The click's latency, and its parts: the game's (key to the click's due
// time), and the server's queue ahead of its sink as the server reports it.
std::string LatencyText(const SoundGame& g) {
  char text[400];
  std::snprintf(text, sizeof text,
                "median of %zu clicks (min %.2f, max %.2f); of that the game's share (key to "
                "the click's due time) median %.2f ms; the server held %.2f ms of the stream "
                "ahead of its sink, configured at %.2f ms",
                g.clickLatencyMs.size(), Percentile(g.clickLatencyMs, 0),
                Percentile(g.clickLatencyMs, 1), Median(g.clickReactionMs), g.serverBufferMs,
                g.sinkConfiguredMs);
  return text;
}

// The minutes of loaded play for each way of running: at least 5, unless
// EGGCATCH_BENCH_SOUND_MINUTES asks for another length.
double LoadedMinutes() {
  const char* set = std::getenv("EGGCATCH_BENCH_SOUND_MINUTES");
  const double m = set ? std::atof(set) : 0.0;
  return m > 0 ? m : 5.0;
}

// The figures of one server and one way of running it: an idle game and
// loaded play.
void ServerFigures(SoundServerKind server, const std::string& suffix, bool withGoals,
                   const Mode& mode, double minutes) {
  const char* name = server == SoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
  const SoundGame idle = Play(server, false, mode, suffix + mode.suffix + "-idle");
  const LoadedPlay loaded = PlayLoaded(server, mode, minutes, suffix + mode.suffix + "-loaded");
  const bool ran = idle.ran && loaded.ran;
  const std::string failure = !idle.ran ? idle.failure : loaded.failure;
  const char* asked = std::getenv("PULSE_LATENCY_MSEC");
  const std::string path =
      std::string("the real program, SDL's pulseaudio driver, ") + name +
      "'s null sink recorded with parec; " + mode.what + "; the program asked the server for " +
      (asked && *asked ? std::string(asked) + " ms (PULSE_LATENCY_MSEC)"
                       : std::string("the program's own latency")) +
      "; the server's threads " +
      (server == SoundServerKind::PipeWire
           ? std::string("as PipeWire sets them")
           : (ServerScheduling() == "all" ? "all real-time (EGGCATCH_BENCH_SOUND_SERVER_RT=all)"
              : ServerRealtime() ? "as a desktop's: the sink's real-time, the main one nice -11"
                                 : "at normal priority (EGGCATCH_BENCH_SOUND_SERVER_RT=0)") +
                 std::string(" (") + std::to_string(idle.server.realtime) + " of " +
                 std::to_string(idle.server.threads) + " real-time)");
  const bool goals = withGoals && mode.wrapper.empty();
  char d[1200];

  const double dropouts =
      loaded.ran ? DropoutsPerMinute(loaded.broken, loaded.extra, loaded.seconds) : 0.0;
  const double latency = Median(idle.clickLatencyMs);
  Figure f = NewFigure("tone_latency_ms_" + suffix + mode.suffix, latency,
                       ran && !idle.clickLatencyMs.empty(),
                       goals ? "<= 20, with no dropouts under load" : "report", 2);
  f.met = f.measured && (!goals || (f.value <= 20 && dropouts == 0));
  std::snprintf(d, sizeof d,
                "key press (as the window gets it) to the click's first sample at the sink; %s; "
                "%s; idle machine",
                ran ? LatencyText(idle).c_str() : failure.c_str(), path.c_str());
  f.detail = d;
  Report(f);
  if (server == SoundServerKind::PulseAudio && mode.wrapper.empty()) {
    // The real face's figure, on the path players use.
    Figure real = f;
    real.name = "tone_latency_ms";
    real.detail = "as tone_latency_ms_pulse: " + f.detail;
    Report(real);
  }

  const double length = std::max(idle.worstLengthErrorMs, loaded.worstLengthErrorMs);
  f = NewFigure("tone_length_error_ms_" + suffix + mode.suffix, length, ran,
                goals ? "<= 0.25" : "report", 4);
  f.met = f.measured && (!goals || f.value <= 0.25);
  std::snprintf(d, sizeof d,
                "largest |length - nominal| of the tones heard whole, idle and loaded; silences "
                "inside clicks and tunes off by %.4f ms at most, pitch by %.1e; %s",
                std::max(idle.worstSilenceErrorMs, loaded.worstSilenceErrorMs),
                std::max(idle.worstPitchError, loaded.worstPitchError), path.c_str());
  f.detail = d;
  Report(f);

  const std::string dropoutName = server == SoundServerKind::PulseAudio
                                      ? "dropouts_per_minute_loaded" + mode.suffix
                                      : "dropouts_per_minute_" + suffix + "_loaded" + mode.suffix;
  f = NewFigure(dropoutName, dropouts, loaded.ran, goals ? "0" : "report", 2);
  f.met = f.measured && (!goals || f.value == 0);
  std::snprintf(d, sizeof d,
                "every core busy at normal priority (a loop on each core the benchmark may run "
                "on), at least %.1f minutes of whole period-PC games with keys: %s; the program "
                "%s it had no real-time priority; idle: %.2f a minute; %s",
                minutes, loaded.ran ? Counts(loaded).c_str() : loaded.failure.c_str(),
                loaded.refusedSaid ? "said" : "did not say",
                idle.ran ? DropoutsPerMinute(idle.broken, idle.extra, idle.seconds) : 0.0,
                path.c_str());
  f.detail = d;
  Report(f);

  if (server == SoundServerKind::PulseAudio) {
    f = NewFigure("last_note_cut_ms" + mode.suffix,
                  std::max(idle.lastNoteCutMs, loaded.lastNoteCutMs), ran, "0", 3);
    f.met = f.measured && f.value == 0;
    std::snprintf(d, sizeof d,
                  "what is missing of the loss tune's last note in the recording, idle and "
                  "loaded; %s",
                  path.c_str());
    f.detail = d;
    Report(f);
  }
}

bool Installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    if (access((dirs.substr(at, colon - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = colon + 1;
  }
  return false;
}

// Which ways are measured: all of them (rt, no_rt, pipewire), or those
// EGGCATCH_BENCH_SOUND_WAYS names, comma-separated.
bool Measured(const std::string& way) {
  const char* set = std::getenv("EGGCATCH_BENCH_SOUND_WAYS");
  if (!set || !*set) return true;
  const std::string ways = std::string(",") + set + ",";
  return ways.find("," + way + ",") != std::string::npos;
}

}  // namespace

void MeasureSound() {
  if (!Installed("pulseaudio") || !Installed("parec")) {
    Note("no pulseaudio or parec: the sound figures are not measured");
    return;
  }
  const double minutes = LoadedMinutes();
  if (Measured("rt")) ServerFigures(SoundServerKind::PulseAudio, "pulse", true, kRealtime, minutes);
  if (!Measured("no_rt")) {
  } else if (Installed("setpriv") && Installed("prlimit")) {
    ServerFigures(SoundServerKind::PulseAudio, "pulse", true, kNoRealtime, minutes);
  } else {
    Note("no setpriv or prlimit: the figures without real-time priority are not measured");
  }
  if (!Measured("pipewire")) {
  } else if (Installed("pipewire") && Installed("pipewire-pulse") && Installed("wireplumber")) {
    ServerFigures(SoundServerKind::PipeWire, "pipewire", false, kRealtime, minutes);
  } else {
    Note("no PipeWire (pipewire, pipewire-pulse, wireplumber): its figures are not measured");
  }
}

}  // namespace bench
