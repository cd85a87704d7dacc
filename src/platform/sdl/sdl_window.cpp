// The window: its lifetime, its textures, and drawing a frame into it.
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdint>

#include "platform/sdl/frame_trace.h"
#include "platform/sdl/letterbox.h"

namespace pc {
namespace {

constexpr char kTitle[] = "Яйцехват";

}  // namespace

SdlWindow::~SdlWindow() {
  Close();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open() {
  if (window_) return true;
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
    Close();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

bool SdlWindow::CreateTextures() {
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

void SdlWindow::RemakeTextures() { CreateTextures(); }

void SdlWindow::Hide() {
  if (window_) SDL_HideWindow(window_);
}

void SdlWindow::Close() {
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

void SdlWindow::Present(const Screen& frame) {
  if (!renderer_ || !screenTexture_) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screenTexture_, nullptr, &pixels, &pitch) == 0) {
    Uint32 colour[256];
    for (int i = 0; i < 256; ++i) {
      const Rgb& c = frame.palette[static_cast<std::size_t>(i)];
      colour[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
    for (int y = 0; y < Screen::kHeight; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
      const std::uint8_t* src = frame.pixels.data() + y * Screen::kWidth;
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
  TracePresented(frame);
}

void SdlWindow::ToggleFullscreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace pc
