// Figures of the paced machine: the window's own face (SDL's dummy video and
// audio drivers, so no display or sound card is needed) paces machine time
// to the host clock; the pass loop, the waits and their CPU are timed on it.
// The tone latency is timed on a paced machine whose speaker stream feeds a
// sound card callback that this file instruments.
#include <SDL.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/bench.h"
#include "game/game.h"
#include "platform/audio/speaker_stream.h"
#include "platform/host/posix_files.h"
#include "platform/machine/machine.h"
#include "platform/sdl/sdl_run.h"
#include "platform/sdl/thread_pacer.h"
#include "timing/timing.h"

#include <crt.h>

namespace bench {
namespace {

std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Runs a program on the window's face as the program itself runs (the
// program on its own thread, this one handling SDL's events); returns its
// exit code.
int RunOnSdlFace(const std::function<void()>& program) {
  pc::SdlSession session;
  return session.Run(program);
}

void PacedGameFigures() {
  constexpr int kPauses1 = 300, kPauses100 = 10, kLongWaits = 3, kPassRuns = 3;
  constexpr int kPasses = 2000;
  std::vector<double> pause1, pause100, cpu, programCpu, pace;
  const int code = RunOnSdlFace(ProgramOf([&] {
    TimingStartUp();
    StartUp();
    Pause(50);  // the pacer is in step from here on
    for (int i = 0; i < kPauses1; ++i) {
      const std::int64_t t0 = NowNs();
      Pause(1);
      pause1.push_back(static_cast<double>(NowNs() - t0) / 1e6);
    }
    for (int i = 0; i < kPauses100; ++i) {
      const std::int64_t t0 = NowNs();
      Pause(100);
      pause100.push_back(static_cast<double>(NowNs() - t0) / 100e6);
    }
    for (int i = 0; i < kLongWaits; ++i) {
      const std::int64_t c0 = ProcessCpuNs(), p0 = ThreadCpuNs();
      Pause(2000);
      const std::int64_t c1 = ProcessCpuNs(), p1 = ThreadCpuNs();
      cpu.push_back(static_cast<double>(c1 - c0) / 2e9);
      programCpu.push_back(static_cast<double>(p1 - p0) / 2e9);
    }
    for (int r = 0; r < kPassRuns; ++r) {
      Pause(5);
      const std::int64_t t0 = NowNs();
      for (int i = 0; i < kPasses; ++i) {
        RunPass();
        // No eggs: no chute ever gathers the passes for a step.
        for (int k = 1; k <= 4; ++k) game.stepCounter[k] = 0;
      }
      pace.push_back(static_cast<double>(NowNs() - t0) / (kPasses * 2e6));
    }
  }));
  const bool ok = code == 0;
  char d[200];

  Figure f = NewFigure("pace_ratio", Median(pace), ok && !pace.empty(), "<= 1.002", 5);
  f.met = f.measured && f.value <= 1.002;
  std::snprintf(d, sizeof d, "median of %d runs of %d passes (4 s each); min %.5f, max %.5f",
                kPassRuns, kPasses, Percentile(pace, 0), Percentile(pace, 1));
  f.detail = d;
  Report(f);

  f = NewFigure("pause_ratio_1ms", Median(pause1), ok && !pause1.empty(), "0.998-1.002", 5);
  f.met = f.measured && f.value >= 0.998 && f.value <= 1.002;
  std::snprintf(d, sizeof d, "median of %d Pause(1) one after another; p10 %.4f, p90 %.4f",
                kPauses1, Percentile(pause1, 0.1), Percentile(pause1, 0.9));
  f.detail = d;
  Report(f);

  f = NewFigure("pause_ratio_100ms", Median(pause100), ok && !pause100.empty(), "0.998-1.002", 5);
  f.met = f.measured && f.value >= 0.998 && f.value <= 1.002;
  std::snprintf(d, sizeof d, "median of %d Pause(100); min %.5f, max %.5f", kPauses100,
                Percentile(pause100, 0), Percentile(pause100, 1));
  f.detail = d;
  Report(f);

  f = NewFigure("wait_cpu_fraction", Median(cpu), ok && !cpu.empty(), "<= 0.05", 4);
  f.met = f.measured && f.value <= 0.05;
  std::snprintf(d, sizeof d,
                "median of %d Pause(2000), whole process (window, sound, program threads); the "
                "program's thread alone %.5f",
                kLongWaits, Median(programCpu));
  f.detail = d;
  Report(f);
}

// ------------------------------------------------------------ tone latency

constexpr int kRate = 48000;
constexpr int kBlock = 256;  // the window's face asks the sound card for this

// What the audio callback saw: the host time each tone's first sample left
// it (the callback's end).
struct Onsets {
  static constexpr int kMax = 256;
  std::atomic<int> count{0};
  std::int64_t at[kMax] = {};
  bool silent = true;
  int silentRun = 0;
};

// A paced machine with the window face's sound path: its pacer, its speaker
// stream configured as the face configures it, the tones pushed at the host
// time the pacer gives their machine time.  No display.
class ToneFace final : public pc::Face {
 public:
  explicit ToneFace(const pc::SpeakerStreamConfig& config) : stream(config) {}
  void PaceTo(pc::MachineTime now) override {
    stream.Flush();
    pacer_.PaceTo(now);
  }
  pc::MachineTime Idle(pc::MachineTime now) override {
    PaceTo(now + pc::Milliseconds(1));
    return now + pc::Milliseconds(1);
  }
  void CollectInput(pc::MachineTime, pc::KeyboardInput&) override {}
  bool OpenDisplay() override { return false; }
  void CloseDisplay() override {}
  void ShowFrame(const pc::Screen&, pc::MachineTime) override {}
  void SpeakerChanged(const pc::SpeakerState& state, pc::MachineTime now) override {
    // Sound after NoSound gates the speaker on before it sets the new
    // divisor: the old tone blips in the same instant.  One start for both.
    if (state.sounding && !sounding_ && (soundAt.empty() || now != lastStart_)) {
      soundAt.push_back(NowNs());
      lastStart_ = now;
    }
    sounding_ = state.sounding;
    stream.Push(state, now, pacer_.HostTimeOf(now));
  }
  pc::TimeOfDay TimeOfDayAt(pc::MachineTime) override { return {}; }
  void WriteText(std::string_view) override {}
  pc::HostFiles& Files() override { return files_; }

  pc::SpeakerStream stream;
  std::vector<std::int64_t> soundAt;  // host time of each Sound after silence

 private:
  pc::SteadyHostClock clock_;
  pc::ThreadPacer pacer_{clock_};
  pc::PosixFiles files_;
  bool sounding_ = false;
  pc::MachineTime lastStart_{};
};

struct CallbackContext {
  ToneFace* face;
  Onsets* onsets;
};

void RenderAndWatch(CallbackContext& c, float* out, int count) {
  c.face->stream.Render(out, static_cast<std::size_t>(count), pc::HostTime{NowNs()});
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (std::fabs(out[i]) > 1e-6f) {
      if (c.onsets->silent && c.onsets->silentRun >= 48 && first < 0) first = i;
      c.onsets->silent = false;
      c.onsets->silentRun = 0;
    } else {
      c.onsets->silent = true;
      ++c.onsets->silentRun;
    }
  }
  const std::int64_t left = NowNs();
  if (first >= 0) {
    const int n = c.onsets->count.load(std::memory_order_relaxed);
    if (n < Onsets::kMax) {
      c.onsets->at[n] = left;
      c.onsets->count.store(n + 1, std::memory_order_release);
    }
  }
}

void SDLCALL SdlCallback(void* user, Uint8* bytes, int length) {
  RenderAndWatch(*static_cast<CallbackContext*>(user), reinterpret_cast<float*>(bytes),
                 length / static_cast<int>(sizeof(float)));
}

// Latencies of `tones` tones, each Sound to its first sample out of the
// callback, in ms.  `sdl`: the callback is SDL's (dummy driver); else a
// thread of ours calls it every block's length to absolute deadlines, as a
// sound card's clock would.
std::vector<double> ToneLatencies(bool sdl, int tones, pc::SpeakerStreamStats* stats,
                                  std::string* failure) {
  pc::SpeakerStreamConfig config;
  config.sampleRate = kRate;
  // As the window's face sets it: the device buffer and a 2.5 ms margin.
  config.latency =
      pc::HostTime{std::int64_t{kBlock} * 1'000'000'000 / kRate} + std::chrono::microseconds(2500);
  ToneFace face(config);
  Onsets onsets;
  CallbackContext context{&face, &onsets};

  SDL_AudioDeviceID device = 0;
  std::atomic<bool> running{true};
  std::thread card;
  if (sdl) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *failure = SDL_GetError();
      return {};
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBlock;
    want.callback = SdlCallback;
    want.userdata = &context;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      *failure = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return {};
    }
    SDL_PauseAudioDevice(device, 0);
  } else {
    card = std::thread([&] {
      float block[kBlock];
      timespec next{};
      clock_gettime(CLOCK_MONOTONIC, &next);
      std::int64_t samples = 0;
      const std::int64_t start = NowNs();
      while (running.load(std::memory_order_relaxed)) {
        RenderAndWatch(context, block, kBlock);
        samples += kBlock;
        const std::int64_t due = start + samples * 1'000'000'000 / kRate;
        next.tv_sec = static_cast<time_t>(due / 1'000'000'000);
        next.tv_nsec = static_cast<long>(due % 1'000'000'000);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
      }
    });
  }

  pc::Machine machine(face);
  pc::RunProgram(machine, ProgramOf([&] {
                   TimingStartUp();
                   Pause(100);  // the sound card's clock settles
                   for (int i = 0; i < tones; ++i) {
                     // Tones start off the pass grid by a varying amount, against the
                     // callback's own period.
                     Pause(static_cast<std::uint16_t>(37 + i % 5));
                     Beep(440, 20);
                   }
                   Pause(50);
                 }));

  if (sdl) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    running.store(false);
    card.join();
  }
  *stats = face.stream.Stats();
  std::vector<double> ms;
  const int found = onsets.count.load(std::memory_order_acquire);
  if (found != static_cast<int>(face.soundAt.size())) {
    *failure = "tones sounded " + std::to_string(face.soundAt.size()) + ", found in the output " +
               std::to_string(found);
    return {};
  }
  for (int i = 0; i < found; ++i) {
    ms.push_back(static_cast<double>(onsets.at[i] - face.soundAt[static_cast<std::size_t>(i)]) /
                 1e6);
  }
  return ms;
}

void ToneLatencyFigure() {
  constexpr int kTones = 25;
  std::string failure, sdlFailure;
  pc::SpeakerStreamStats stats, sdlStats;
  const std::vector<double> ms = ToneLatencies(false, kTones, &stats, &failure);
  const std::vector<double> sdlMs = ToneLatencies(true, kTones, &sdlStats, &sdlFailure);
  Figure f = NewFigure("tone_latency_ms", Median(ms), !ms.empty(), "<= 12", 2);
  f.met = f.measured && f.value <= 12;
  char d[400];
  if (ms.empty()) {
    std::snprintf(d, sizeof d, "%s", failure.c_str());
  } else {
    std::snprintf(d, sizeof d,
                  "median of %d tones, callback every %d samples at %d Hz on the host clock; "
                  "min %.2f, max %.2f; SDL dummy driver's callback: median %.2f ms%s%s",
                  kTones, kBlock, kRate, Percentile(ms, 0), Percentile(ms, 1), Median(sdlMs),
                  sdlMs.empty() ? " (" : "", sdlMs.empty() ? (sdlFailure + ")").c_str() : "");
  }
  f.detail = d;
  Report(f);
}

}  // namespace

void MeasurePaced() {
  // No display and no sound card needed: SDL's dummy drivers, unless the
  // caller chose others.
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (!std::getenv("SDL_AUDIODRIVER")) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    Note(std::string("SDL did not start: ") + SDL_GetError());
  }
  // The window's face reads the game's files from the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(DataFolder());
  PacedGameFigures();
  ToneLatencyFigure();
  std::filesystem::current_path(before);
  SDL_Quit();
}

}  // namespace bench
