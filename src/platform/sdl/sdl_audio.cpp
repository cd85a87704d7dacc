// The sound card: opening it, and its callback.
#include "platform/sdl/sdl_audio.h"

#include <chrono>
#include <cstdint>

#include "platform/sdl/thread_pacer.h"

namespace pc {
namespace {

constexpr int kSampleRate = 48000;
// 5 ms at 48 kHz: the device buffer, and so most of the latency.  A whole
// number of milliseconds also keeps SDL's disk writer (which sleeps whole
// milliseconds per buffer) near the true rate when sound is recorded to a
// file; it still runs a few per cent slow.
constexpr int kDeviceFrames = 240;
// Beyond the buffer, room for the callback's jitter.
constexpr HostTime kLatencyMargin = std::chrono::microseconds(2500);

}  // namespace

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
  SpeakerStreamConfig config;
  config.sampleRate = have.freq;
  config.latency =
      HostTime{std::int64_t{have.samples} * 1'000'000'000 / have.freq} + kLatencyMargin;
  stream_.emplace(config);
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

void SdlAudio::Mute() {
  if (stream_) stream_->Mute();
}

void SDLCALL SdlAudio::Callback(void* self, Uint8* bytes, int length) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->stream_->Render(reinterpret_cast<float*>(bytes),
                         static_cast<std::size_t>(length) / sizeof(float),
                         SteadyHostClock::Monotonic());
}

}  // namespace pc
