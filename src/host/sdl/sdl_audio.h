// The sound card through SDL: opened at 48 kHz, one channel of floats, a
// buffer of 3 ms, its callback rendering the speaker stream.  Without a
// card (or without SDL's audio) the speaker is silent.  The player's
// volume and the speaker's colour apply in the callback.  A card that goes
// away (the sound server stopped) leaves the game silent, said once on
// stderr, and is opened again by a watcher thread of its own as soon as the
// server is back, the stream then in time with the game again.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/audio/speaker_colour.h"
#include "host/audio/speaker_stream.h"
#include "host/audio/volume_ramp.h"
#include "host/common/settings.h"
#include "host/sdl/thread_priority.h"
#include "pc/machine/face.h"
#include "pc/machine/machine_time.h"

namespace pc {

class SdlAudio {
 public:
  // What the face asks of a PulseAudio server (PipeWire's too) for the
  // queue ahead of the card, unless the player has set PULSE_LATENCY_MSEC:
  // the server keeps most of it in the stream's buffer and the rest in the
  // sink.  Without real-time priority the least that never ran dry with
  // every core busy (measured: 10 ms runs dry on an idle machine, 15, 20
  // and 25 ms a few times a minute under load).  With it the card's and the
  // program's threads are woken in time whatever else runs, but the sound
  // server's main thread, which passes the stream's data on to its sink, is
  // not real-time on any desktop: asked for 13 or 20 ms, a server run as a
  // desktop's broke one or two tones a minute under load, always with the
  // game's side on time, and none with its main thread real-time too
  // (docs/sound.md has the measurements).  So the server is asked for the
  // same 30 ms either way.
  static constexpr int kServerLatencyMs = 30;
  static constexpr int kServerLatencyRealtimeMs = 30;
  // How often the watcher looks whether the card still plays, and tries to
  // open it again once it is gone.
  static constexpr HostTime kWatchPeriod = std::chrono::milliseconds(300);

  // Before SDL or any thread starts: whether real-time priority can be had
  // directly, and from that the setting above, for the PulseAudio client
  // library SDL's `pulseaudio` driver uses.
  static void PrepareEnvironment();

  // Main thread: brings up SDL's audio and opens the card, if there is one.
  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // There is a sound card (it may be away for a while).
  bool Playing() const { return stream_.has_value(); }

  // Program's thread: the speaker took `state` at machine time `time`, due
  // on the host's clock at `host`; and a retry of a change that found the
  // stream's queue full.
  void Push(const SpeakerState& state, MachineTime time, HostTime host);
  void Flush();
  // Program's thread, when the program has ended: waits (half a second at
  // most) until the card has played the last change, so that the last note
  // of a tune sounds to its end before the card is closed.  At once while
  // the card is away.
  void Drain();
  // Any thread: silent from the next callback on.
  void Mute();
  // Program's thread: the player paused at machine time `time`, due at
  // `host`, and went on after `lasted` (see SpeakerStream).
  void Pause(MachineTime time, HostTime host);
  void Resume(MachineTime time, HostTime host, HostTime lasted);
  // Any thread: the player's volume, reached over a few milliseconds.
  void SetGain(float gain) { volume_.Set(gain); }
  // Main thread, before the program runs: the speaker's colour.
  void SetColour(SpeakerColour colour) {
    caseColour_.store(colour == SpeakerColour::Case, std::memory_order_relaxed);
  }
  SpeakerStreamStats Stats() const;
  // Program's thread: the stalls the stream has counted since the last
  // call, into the trace (frame_trace.h).
  void TraceStalls();
  // Program's thread, as it starts: raised as the card's thread is.
  static void RaiseProgramThread();

 private:
  static void SDLCALL Callback(void* self, Uint8* bytes, int length);
  // Watcher (or main thread, before it starts): opens the card; true if it
  // plays.
  bool Open(bool first);
  void Watch();

  std::string driver_;  // SDL's audio driver, to bring up again
  SDL_AudioSpec have_{};
  SDL_AudioDeviceID device_ = 0;  // main thread, then the watcher's
  HostTime queued_{};             // what the card and the server hold ahead of it
  std::optional<SpeakerStream> stream_;
  std::uint64_t stallsTraced_ = 0;
  VolumeRamp volume_{48000};
  std::atomic<bool> caseColour_{false};
  std::optional<CaseSpeaker> caseSpeaker_;  // the audio thread's
  std::atomic<bool> away_{false};           // the card went away and is not back
  std::atomic<bool> raised_{false};         // the card's thread has asked for its priority
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool stopWatching_ = false;  // under watchMutex_
  std::thread watcher_;
};

}  // namespace pc
