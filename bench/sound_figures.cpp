// Figures of the sound as a player hears it: whole games of the real
// program (build/eggcatch in a window on a virtual display) through a
// private PulseAudio server by SDL's `pulseaudio` driver, the server's null
// sink recorded with parec and held tone by tone against the speaker
// changes the program traced; once with the machine otherwise idle, once
// with every core kept busy by other processes at normal priority.  The
// same through PipeWire's PulseAudio service where it can run.
#include <unistd.h>
#include <algorithm>
#include <cstdio>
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

SoundGame Play(SoundServerKind server, bool loaded, const char* what) {
  testing_support::SoundGameOptions options;
  options.program = ProgramPath();
  options.data = DataFolder();
  options.scratch =
      fs::temp_directory_path() / ("eggcatch-bench-sound-" + std::to_string(getpid()) + "-" + what);
  options.server = server;
  options.keys = true;
  options.loaded = loaded;
  // The idle game, which gives the click's latency, runs the ideal machine:
  // on the period PC the click follows the key by the turn's own drawing,
  // which is the game's time and not the sound's.  The loaded game runs
  // the period PC, as players have it.
  if (!loaded) options.env["EGGCATCH_MACHINE"] = "ideal";
  SoundGame game = testing_support::PlaySoundGame(options);
  std::error_code ec;
  fs::remove_all(options.scratch, ec);
  if (std::getenv("EGGCATCH_BENCH_VERBOSE")) {
    std::printf("  %s: %s%s", what, game.ran ? "" : game.failure.c_str(), game.faults.c_str());
  }
  return game;
}

// The tones not heard whole (a dropout split one, or moved the silence
// before it) per minute of play.
double DropoutsPerMinute(const SoundGame& g) { return (g.broken + g.extra) / (g.seconds / 60.0); }

std::string Counts(const SoundGame& g) {
  char text[300];
  std::snprintf(text, sizeof text,
                "%.0f s, %zu tones (%d clicks, %d catches, %d misses), %d not whole and %d "
                "pieces over; the stream counted %llu stalls, %llu late changes",
                g.seconds, g.tones.size(), g.clicks, g.catches, g.misses, g.broken, g.extra,
                static_cast<unsigned long long>(g.stats.stalls),
                static_cast<unsigned long long>(g.stats.lateChanges));
  return text;
}

std::string LatencyText(const SoundGame& g) {
  char text[200];
  std::snprintf(text, sizeof text, "median of %zu clicks (min %.2f, max %.2f)",
                g.clickLatencyMs.size(), Percentile(g.clickLatencyMs, 0),
                Percentile(g.clickLatencyMs, 1));
  return text;
}

// The figures of one server: an idle game and a loaded one.
void ServerFigures(SoundServerKind server, const std::string& suffix, bool withGoals) {
  const char* name = server == SoundServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
  const SoundGame idle = Play(server, false, (suffix + "-idle").c_str());
  const SoundGame loaded = Play(server, true, (suffix + "-loaded").c_str());
  const bool ran = idle.ran && loaded.ran;
  const std::string failure = !idle.ran ? idle.failure : loaded.failure;
  const std::string path = std::string("the real program, SDL's pulseaudio driver, ") + name +
                           "'s null sink recorded with parec";
  char d[900];

  const double latency = Median(idle.clickLatencyMs);
  // 25 ms is not to be had without dropouts under load here: the face asks
  // the server for the least that had none (docs/sound.md).
  Figure f =
      NewFigure("tone_latency_ms_" + suffix, latency, ran && !idle.clickLatencyMs.empty(),
                withGoals ? "<= 25, else the least without dropouts under load" : "report", 2);
  f.met = f.measured && (!withGoals || f.value <= 25);
  std::snprintf(d, sizeof d,
                "key press (as the window gets it) to the click's first sample at the sink; %s; "
                "%s, idle machine",
                ran ? LatencyText(idle).c_str() : failure.c_str(), path.c_str());
  f.detail = d;
  Report(f);
  if (server == SoundServerKind::PulseAudio) {
    // The real face's figure, on the path players use.
    Figure real = f;
    real.name = "tone_latency_ms";
    real.detail = "as tone_latency_ms_pulse: " + f.detail;
    Report(real);
  }

  const double length = std::max(idle.worstLengthErrorMs, loaded.worstLengthErrorMs);
  f = NewFigure("tone_length_error_ms_" + suffix, length, ran, withGoals ? "<= 0.25" : "report", 4);
  f.met = f.measured && (!withGoals || f.value <= 0.25);
  std::snprintf(d, sizeof d,
                "largest |length - nominal| of the tones heard whole, idle and loaded; silences "
                "inside clicks and tunes off by %.4f ms at most, pitch by %.1e; %s",
                std::max(idle.worstSilenceErrorMs, loaded.worstSilenceErrorMs),
                std::max(idle.worstPitchError, loaded.worstPitchError), path.c_str());
  f.detail = d;
  Report(f);

  const std::string dropouts = server == SoundServerKind::PulseAudio
                                   ? "dropouts_per_minute_loaded"
                                   : "dropouts_per_minute_" + suffix + "_loaded";
  f = NewFigure(dropouts, DropoutsPerMinute(loaded), loaded.ran, withGoals ? "0" : "report", 2);
  f.met = f.measured && (!withGoals || f.value == 0);
  std::snprintf(d, sizeof d,
                "every core busy at normal priority (a loop on each core the benchmark may run "
                "on): %s; idle: %.2f a minute; %s",
                loaded.ran ? Counts(loaded).c_str() : loaded.failure.c_str(),
                idle.ran ? DropoutsPerMinute(idle) : 0.0, path.c_str());
  f.detail = d;
  Report(f);

  if (server == SoundServerKind::PulseAudio) {
    f = NewFigure("last_note_cut_ms", std::max(idle.lastNoteCutMs, loaded.lastNoteCutMs), ran, "0",
                  3);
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

}  // namespace

void MeasureSound() {
  if (!Installed("pulseaudio") || !Installed("parec")) {
    Note("no pulseaudio or parec: the sound figures are not measured");
    return;
  }
  ServerFigures(SoundServerKind::PulseAudio, "pulse", true);
  if (Installed("pipewire") && Installed("pipewire-pulse") && Installed("wireplumber")) {
    ServerFigures(SoundServerKind::PipeWire, "pipewire", false);
  } else {
    Note("no PipeWire (pipewire, pipewire-pulse, wireplumber): its figures are not measured");
  }
}

}  // namespace bench
