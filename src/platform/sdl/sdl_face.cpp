// The SDL face: the program's thread and the main thread, the window, the
// sound card and the run of a program between them.
#include "platform/sdl/sdl_face.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/host/host_key.h"
#include "platform/machine/machine.h"
#include "platform/sdl/frame_trace.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/sdl_keys.h"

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
constexpr char kTitle[] = "Яйцехват";

}  // namespace

SdlFace::SdlFace() {
  const Uint32 type = SDL_RegisterEvents(1);
  eventType_ = type == static_cast<Uint32>(-1) ? 0 : type;

  // The sound card, if there is one; without it the speaker is silent.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kDeviceFrames;
    want.callback = &SdlFace::AudioCallback;
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_ != 0) {
      SpeakerStreamConfig config;
      config.sampleRate = have.freq;
      config.latency =
          HostTime{std::int64_t{have.samples} * 1'000'000'000 / have.freq} + kLatencyMargin;
      sound_.emplace(config);
      SDL_PauseAudioDevice(audio_, 0);
    }
  }
}

SdlFace::~SdlFace() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  DestroyWindow();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  text_.Finish();
}

// ------------------------------------------------------- the program's thread

void SdlFace::Post(Wake what) {
  if (eventType_ == 0) return;
  SDL_Event e{};
  e.type = eventType_;
  e.user.code = what;
  SDL_PushEvent(&e);
}

void SdlFace::PaceTo(MachineTime now) {
  if (sound_) sound_->Flush();
  pacer_.PaceTo(now);
}

MachineTime SdlFace::Idle(MachineTime now) {
  // The processor halts until the next timer tick would look; a millisecond
  // keeps a key's answer quick.
  const MachineTime next = now + Milliseconds(1);
  PaceTo(next);
  return next;
}

void SdlFace::CollectInput(MachineTime, KeyboardInput& input) {
  if (keysWaiting_.load(std::memory_order_acquire)) {
    std::array<KeyStroke, kKeyQueue> keys;
    std::size_t count;
    {
      std::lock_guard lock(mutex_);
      keys = keys_;
      count = keyCount_;
      keyCount_ = 0;
      keysWaiting_.store(false, std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < count; ++i) input.Key(keys[i]);
  }
  if (breakWaiting_.load(std::memory_order_relaxed) &&
      breakWaiting_.exchange(false, std::memory_order_acq_rel)) {
    input.Break();
  }
}

bool SdlFace::AskMainThread(Request request) {
  std::unique_lock lock(mutex_);
  request_ = request;
  lock.unlock();
  Post(kDisplay);
  lock.lock();
  answered_.wait(lock, [&] { return request_ == Request::None; });
  return answer_;
}

bool SdlFace::OpenDisplay() {
  // On the way out (window closed, signal) the program only has to reach
  // its break: it gets no window, and no error either.
  if (pacer_.Hurrying()) return true;
  return AskMainThread(Request::Open);
}

void SdlFace::CloseDisplay() { AskMainThread(Request::Close); }

void SdlFace::ShowFrame(const Screen& screen, MachineTime) {
  // The machine calls this only when a pixel changed its colour, so the
  // status line drawn over itself in every pass shows no new frame.
  {
    std::lock_guard lock(mutex_);
    frame_ = screen;
    frameNew_ = true;
  }
  if (!framePosted_.exchange(true)) Post(kFrame);
}

void SdlFace::SpeakerChanged(const SpeakerState& state, MachineTime now) {
  if (sound_ && !pacer_.Hurrying()) sound_->Push(state, now, pacer_.HostTimeOf(now));
}

TimeOfDay SdlFace::TimeOfDayAt(MachineTime) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(local.tm_hour);
  t.minute = static_cast<std::uint16_t>(local.tm_min);
  t.second = static_cast<std::uint16_t>(std::min(local.tm_sec, 59));  // no leap second
  t.hundredths = static_cast<std::uint16_t>(now.tv_nsec / 10'000'000);
  return t;
}

void SdlFace::WriteText(std::string_view cp866) { text_.Write(cp866); }

void SdlFace::ProgramEnded() {
  ended_.store(true);
  Post(kEnded);
}

SpeakerStreamStats SdlFace::SoundStats() const {
  return sound_ ? sound_->Stats() : SpeakerStreamStats{};
}

// ----------------------------------------------------------------- any thread

void SdlFace::Interrupt() {
  breakWaiting_.store(true, std::memory_order_release);
  pacer_.Hurry();
  if (sound_) sound_->Mute();
  Post(kInterrupt);
}

void SDLCALL SdlFace::AudioCallback(void* self, Uint8* bytes, int length) {
  auto* face = static_cast<SdlFace*>(self);
  face->sound_->Render(reinterpret_cast<float*>(bytes),
                       static_cast<std::size_t>(length) / sizeof(float),
                       SteadyHostClock::Monotonic());
}

// ---------------------------------------------------------------- main thread

void SdlFace::QueueKey(const HostKeyEvent& e) {
  const std::optional<KeyStroke> stroke = MapHostKey(e);
  if (!stroke) return;
  std::lock_guard lock(mutex_);
  if (keyCount_ == kKeyQueue) return;
  keys_[keyCount_++] = *stroke;
  keysWaiting_.store(true, std::memory_order_release);
}

void SdlFace::RunEvents() {
  while (!ended_.load()) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
      // SDL's events did not come up: no window can open, but requests
      // are still answered.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ServeRequest();
      continue;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 50)) {
      HandleEvent(e);
      while (SDL_PollEvent(&e)) HandleEvent(e);
    }
    // Also without a wake-up event: a request is never left waiting.
    ServeRequest();
  }
}

void SdlFace::HandleEvent(const SDL_Event& e) {
  if (eventType_ != 0 && e.type == eventType_) {
    switch (e.user.code) {
      case kFrame: {
        framePosted_.store(false);
        bool fresh = false;
        {
          std::lock_guard lock(mutex_);
          if (frameNew_) {
            presented_ = frame_;
            frameNew_ = false;
            fresh = true;
          }
        }
        if (fresh) Present();
        break;
      }
      case kDisplay: ServeRequest(); break;
      case kInterrupt:
        if (window_) SDL_HideWindow(window_);
        break;
      default: break;
    }
    return;
  }
  switch (e.type) {
    case SDL_QUIT: Interrupt(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Interrupt(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: Present(); break;
        default: break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      CreateTextures();
      Present();
      break;
    case SDL_RENDER_TARGETS_RESET: Present(); break;
    case SDL_KEYDOWN: {
      TraceKey(e.key.keysym.scancode);
      const KeyDown k = ClassifyKeyDown(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod,
                                        e.key.repeat != 0);
      switch (k.action) {
        case KeyAction::Key: QueueKey(k.event); break;
        case KeyAction::Break: breakWaiting_.store(true, std::memory_order_release); break;
        case KeyAction::ToggleFullscreen: ToggleFullscreen(); break;
        case KeyAction::None: break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const HostKeyEvent& k : TextKeys(e.text.text, static_cast<Uint16>(SDL_GetModState()))) {
        QueueKey(k);
      }
      break;
    default: break;
  }
}

void SdlFace::ServeRequest() {
  Request request;
  {
    std::lock_guard lock(mutex_);
    request = request_;
  }
  if (request == Request::None) return;
  bool ok = true;
  if (request == Request::Open) {
    ok = window_ != nullptr || CreateWindow();
    if (ok && pacer_.Hurrying()) SDL_HideWindow(window_);
  } else {
    DestroyWindow();
  }
  {
    std::lock_guard lock(mutex_);
    answer_ = ok;
    request_ = Request::None;
  }
  answered_.notify_all();
}

bool SdlFace::CreateWindow() {
  if (!video_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // With no display SDL falls back on drivers that show nothing; that is
    // no display, unless the player asked for one of them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible =
        driver && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                   SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "evdev") == 0);
    if (invisible && !(asked && SDL_strcasestr(asked, driver))) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    video_ = true;
  }
  int width = kDefaultWidth, height = kDefaultHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (width > usable.w || height > usable.h)) {
    // A small display: the largest 4:3 window that fits, room for its frame.
    const PixelRect fit = LetterboxRect(usable.w * 9 / 10, usable.h * 9 / 10);
    width = std::max(fit.w, 320);
    height = std::max(fit.h, 240);
  }
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 160, 120);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_ || !CreateTextures()) {
    DestroyWindow();
    return false;
  }
  SDL_StartTextInput();
  presented_ = Screen{};
  Present();
  return true;
}

bool SdlFace::CreateTextures() {
  if (!renderer_) return false;
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescaledW_ = prescaledH_ = 0;
  if (screenTexture_) SDL_DestroyTexture(screenTexture_);
  screenTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, Screen::kWidth, Screen::kHeight);
  if (!screenTexture_) return false;
  SDL_SetTextureScaleMode(screenTexture_, SDL_ScaleModeNearest);
  return true;
}

void SdlFace::DestroyWindow() {
  if (!window_) return;
  SDL_StopTextInput();
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (screenTexture_) SDL_DestroyTexture(screenTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  prescaled_ = screenTexture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  prescaledW_ = prescaledH_ = 0;
}

void SdlFace::Present() {
  if (!renderer_ || !screenTexture_) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screenTexture_, nullptr, &pixels, &pitch) == 0) {
    Uint32 colour[256];
    for (int i = 0; i < 256; ++i) {
      const Rgb& c = presented_.palette[static_cast<std::size_t>(i)];
      colour[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
    for (int y = 0; y < Screen::kHeight; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
      const std::uint8_t* src = presented_.pixels.data() + y * Screen::kWidth;
      for (int x = 0; x < Screen::kWidth; ++x) row[x] = colour[src[x]];
    }
    SDL_UnlockTexture(screenTexture_);
  }

  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const PixelRect r = LetterboxRect(outW, outH);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_Texture* source = screenTexture_;
  if (r.w > 0 && SDL_RenderTargetSupported(renderer_)) {
    // Sharp pixels at any size: blown up by whole factors with nearest
    // neighbours, then scaled smoothly by less than a screen pixel.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    const Prescale p = PrescaleFor(r, info.max_texture_width ? info.max_texture_width : 16384,
                                   info.max_texture_height ? info.max_texture_height : 16384);
    const int w = Screen::kWidth * p.x, h = Screen::kHeight * p.y;
    if (!prescaled_ || w != prescaledW_ || h != prescaledH_) {
      if (prescaled_) SDL_DestroyTexture(prescaled_);
      prescaled_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      prescaledW_ = w;
      prescaledH_ = h;
      if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, screenTexture_, nullptr, nullptr);
      source = prescaled_;
    }
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (r.w > 0) SDL_RenderCopy(renderer_, source, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  TracePresented(presented_);
}

void SdlFace::ToggleFullscreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  Present();
}

// ------------------------------------------------------------ running a program

int RunWithSdl(const std::function<void()>& program) {
  // SIGINT and SIGTERM go to a watcher thread of ours: blocked here before
  // any other thread starts (SDL's own included), so no other thread takes
  // them, and SDL installs no handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The screen is 320 x 200 and changes a few times a second: SDL's own
  // software renderer scales it in a fraction of a millisecond, starts in a
  // tenth of the time of a software OpenGL and needs a fifth of its memory.
  // SDL_RENDER_DRIVER in the environment still chooses another.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);

  const bool events = SDL_Init(SDL_INIT_EVENTS) == 0;
  if (!events) std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
  int code = 0;
  {
    SdlFace face;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      int received = 0;
      while (watching.load()) {
        const timespec tick{0, 100'000'000};
        if (sigtimedwait(&stops, nullptr, &tick) <= 0) continue;
        // The first acts as Ctrl-Break; a second one while the program is
        // still on its way out ends the process at once.
        if (++received > 1) {
          std::fflush(stdout);
          std::_Exit(255);
        }
        face.Interrupt();
      }
    });
    Machine machine(face);
    std::thread run([&] {
      code = RunProgram(machine, program);
      face.ProgramEnded();
    });
    face.RunEvents();
    run.join();
    watching.store(false);
    watcher.join();
  }
  SDL_Quit();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return code;
}

}  // namespace pc
