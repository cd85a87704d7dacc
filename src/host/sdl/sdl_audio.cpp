// The sound card: opening it, its callback, and draining it at the end.
#include "host/sdl/sdl_audio.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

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

void SdlAudio::PrepareEnvironment() {
  setenv(kServerLatencyVariable, std::to_string(kServerLatencyMs).c_str(), 0);
}

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kDeviceFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return;
  stream_.emplace(StreamConfigFor(have.freq, have.samples));
  volume_.SetSampleRate(have.freq);
  caseSpeaker_.emplace(have.freq);
  const HostTime block{std::int64_t{have.samples} * 1'000'000'000 / have.freq};
  queued_ = block + ServerLatency() + kDrainSlack;
  // Running from here on, silent until the first tone: by the game's first
  // sound the card's clock is known.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  while (!stream_->HandedOut(queued_) && SteadyHostClock::Monotonic() < until) {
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

SpeakerStreamStats SdlAudio::Stats() const {
  return stream_ ? stream_->Stats() : SpeakerStreamStats{};
}

void SDLCALL SdlAudio::Callback(void* self, Uint8* bytes, int length) {
  auto* audio = static_cast<SdlAudio*>(self);
  float* samples = reinterpret_cast<float*>(bytes);
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
  audio->stream_->Render(samples, count, SteadyHostClock::Monotonic());
  if (audio->caseColour_.load(std::memory_order_relaxed))
    audio->caseSpeaker_->Apply(samples, count);
  audio->volume_.Apply(samples, count);
}

}  // namespace pc
