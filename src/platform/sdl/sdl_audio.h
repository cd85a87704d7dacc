// The sound card through SDL: opened at 48 kHz, one channel of floats, a
// buffer of 5 ms, its callback rendering the speaker stream.  Without a
// card (or without SDL's audio) the speaker is silent.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/audio/speaker_stream.h"
#include "platform/machine/face.h"
#include "platform/machine/machine_time.h"

namespace pc {

class SdlAudio {
 public:
  // Main thread: brings up SDL's audio and opens the card, if there is one.
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // There is a sound card, and it plays.
  bool Playing() const { return stream_.has_value(); }

  // Program's thread: the speaker took `state` at machine time `time`, due
  // on the host's clock at `host`; and a retry of a change that found the
  // stream's queue full.
  void Push(const SpeakerState& state, MachineTime time, HostTime host);
  void Flush();
  // Any thread: silent from the next callback on.
  void Mute();

 private:
  static void SDLCALL Callback(void* self, Uint8* bytes, int length);

  SDL_AudioDeviceID device_ = 0;
  std::optional<SpeakerStream> stream_;
};

}  // namespace pc
