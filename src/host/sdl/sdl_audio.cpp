// The sound card: opening it, its callback, watching it and opening it
// again, and draining it at the end.
#include "host/sdl/sdl_audio.h"

#include "host/sdl/frame_trace.h"

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/sdl/thread_pacer.h"

namespace pc {
namespace {

constexpr int kSampleRate = 48000;
// 3 ms at 48 kHz: the samples the callback renders at a time.  A whole
// number of milliseconds also keeps SDL's disk writer (which sleeps whole
// milliseconds per buffer) near the true rate when sound is recorded to a
// file; it still runs a few per cent slow.
constexpr int kDeviceFrames = 144;
// Beyond what the card and the server hold, for the last samples to leave.
constexpr HostTime kDrainSlack = std::chrono::milliseconds(10);
constexpr HostTime kDrainLimit = std::chrono::milliseconds(500);
constexpr char kServerLatencyVariable[] = "PULSE_LATENCY_MSEC";

// The server's latency in force: the player's setting, or ours.
HostTime ServerLatency() {
  const char* set = std::getenv(kServerLatencyVariable);
  const long ms = set ? std::strtol(set, nullptr, 10) : 0;
  return std::chrono::milliseconds(ms > 0 ? ms : SdlAudio::kServerLatencyMs);
}

}  // namespace

// Set before any thread starts, read after: real-time priority can be had.
namespace {
bool realtime = false;
}  // namespace

void SdlAudio::PrepareEnvironment() {
  realtime = RealtimeDirectlyAllowed();
  const int ms = realtime ? kServerLatencyRealtimeMs : kServerLatencyMs;
  setenv(kServerLatencyVariable, std::to_string(ms).c_str(), 0);
}

void SdlAudio::RaiseProgramThread() { ReportPriority(RaiseThisThread(PriorityRole::Program)); }

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  if (const char* driver = SDL_GetCurrentAudioDriver()) driver_ = driver;
  if (!Open(true)) return;
  watcher_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "sound watcher");
    Watch();
    // SDL keeps its error messages in storage of the thread, which it frees
    // by itself only for threads it started.
    SDL_TLSCleanup();
  });
}

SdlAudio::~SdlAudio() {
  if (watcher_.joinable()) {
    {
      std::lock_guard lock(watchMutex_);
      stopWatching_ = true;
    }
    watchWake_.notify_all();
    watcher_.join();
  }
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open(bool first) {
  SDL_AudioSpec want{};
  want.freq = first ? kSampleRate : have_.freq;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = first ? kDeviceFrames : have_.samples;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  // The card opened again takes the stream's rate as it is: SDL converts
  // if it must.
  SDL_AudioSpec have{};
  raised_.store(false);
  device_ =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, first ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0);
  if (device_ == 0) return false;
  if (first) {
    have_ = have;
    stream_.emplace(
        StreamConfigFor(have.freq, have.samples, realtime ? kRealtimeGameMargin : kGameMargin));
    volume_.SetSampleRate(have.freq);
    caseSpeaker_.emplace(have.freq);
    const HostTime block{std::int64_t{have.samples} * 1'000'000'000 / have.freq};
    queued_ = block + ServerLatency() + kDrainSlack;
  } else {
    stream_->Resume();
  }
  // Running from here on, silent until the first tone: by the game's first
  // sound the card's clock is known.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Watch() {
  std::unique_lock lock(watchMutex_);
  while (!watchWake_.wait_for(lock, kWatchPeriod, [this] { return stopWatching_; })) {
    if (!away_.load()) {
      if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) continue;
      // The server went away (SDL found the stream or its connection dead).
      away_.store(true);
      std::fputs("eggcatch: the sound card went away; the game plays on silent until it is back\n",
                 stderr);
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    // A driver whose connection to its server died opens nothing more:
    // brought up afresh, it connects again.
    SDL_AudioQuit();
    if (SDL_AudioInit(driver_.empty() ? nullptr : driver_.c_str()) != 0) continue;
    if (!Open(false)) continue;
    away_.store(false);
    std::fputs("eggcatch: the sound card is back\n", stderr);
  }
}

void SdlAudio::Push(const SpeakerState& state, MachineTime time, HostTime host) {
  if (stream_) stream_->Push(state, time, host);
}

void SdlAudio::Flush() {
  if (stream_) stream_->Flush();
}

void SdlAudio::Drain() {
  if (!stream_) return;
  const HostTime until = SteadyHostClock::Monotonic() + kDrainLimit;
  while (!away_.load() && !stream_->HandedOut(queued_) && SteadyHostClock::Monotonic() < until) {
    stream_->Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void SdlAudio::Pause(MachineTime time, HostTime host) {
  if (stream_) stream_->Pause(time, host);
}

void SdlAudio::Resume(MachineTime time, HostTime host, HostTime lasted) {
  if (stream_) stream_->Resume(time, host, lasted);
}

void SdlAudio::Mute() {
  if (stream_) stream_->Mute();
}

void SdlAudio::TraceStalls() {
  if (!stream_) return;
  const std::uint64_t stalls = stream_->Stats().stalls;
  for (; stallsTraced_ < stalls; ++stallsTraced_) {
    const std::optional<SpeakerStream::Stall> s = stream_->StallAt(stallsTraced_);
    TraceStall(s ? s->from : HostTime{}, s ? s->to : HostTime{});
  }
}

SpeakerStreamStats SdlAudio::Stats() const {
  return stream_ ? stream_->Stats() : SpeakerStreamStats{};
}

void SDLCALL SdlAudio::Callback(void* self, Uint8* bytes, int length) {
  auto* audio = static_cast<SdlAudio*>(self);
  if (!audio->raised_.exchange(true)) {
    // The card's thread, at its first callback: above the program's.
    ReportPriority(RaiseThisThread(PriorityRole::Audio));
  }
  float* samples = reinterpret_cast<float*>(bytes);
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
  audio->stream_->Render(samples, count, SteadyHostClock::Monotonic());
  if (audio->caseColour_.load(std::memory_order_relaxed))
    audio->caseSpeaker_->Apply(samples, count);
  audio->volume_.Apply(samples, count);
}

}  // namespace pc
