// Painting a frame: palette expansion, the prescale and the letterbox.
#include "platform/sdl/frame_painter.h"

#include <cstdint>

#include "platform/sdl/frame_trace.h"
#include "platform/sdl/letterbox.h"

namespace pc {

// Turns an indexed frame into a centred picture in the window, through one or two textures. Start
// makes the fixed 320 x 200 texture; the prescaled one waits for Paint, which knows the output
// size and reads it anew for each frame, so a resize needs no call here. The renderer is borrowed:
// Stop forgets it but does not destroy it. After Stop or a failed Start, Paint returns at once.
bool FramePainter::Start(SDL_Renderer* renderer) {
  renderer_ = renderer;
  if (!renderer_) return false;
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescaledW_ = prescaledH_ = 0;
  if (screen_) SDL_DestroyTexture(screen_);
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              Screen::kWidth, Screen::kHeight);
  if (!screen_) return false;
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  return true;
}

// Clearing the pointers lets the destructor call this again after an explicit Stop without
// destroying a texture twice.
void FramePainter::Stop() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (screen_) SDL_DestroyTexture(screen_);
  prescaled_ = screen_ = nullptr;
  prescaledW_ = prescaledH_ = 0;
  renderer_ = nullptr;
}

void FramePainter::Paint(const Screen& frame) {
  if (!renderer_ || !screen_) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) == 0) {
    // The table is rebuilt for each frame, so a palette change shows even when no pixel index has
    // changed.
    Uint32 colour[256];
    for (int i = 0; i < 256; ++i) {
      const Rgb& c = frame.palette[static_cast<std::size_t>(i)];
      colour[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
    for (int y = 0; y < Screen::kHeight; ++y) {
      // The pitch counts bytes and may exceed the 1280 that a row's pixels take, so the step is
      // made before the cast.
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
      const std::uint8_t* src = frame.pixels.data() + y * Screen::kWidth;
      for (int x = 0; x < Screen::kWidth; ++x) row[x] = colour[src[x]];
    }
    SDL_UnlockTexture(screen_);
  }

  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const PixelRect r = LetterboxRect(outW, outH);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_Texture* source = screen_;
  if (r.w > 0 && SDL_RenderTargetSupported(renderer_)) {
    // Sharp pixels at any size: blown up by whole factors with nearest
    // neighbours, then scaled smoothly by less than a screen pixel.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    const Prescale p = PrescaleFor(r, info.max_texture_width ? info.max_texture_width : 16384,
                                   info.max_texture_height ? info.max_texture_height : 16384);
    const int w = Screen::kWidth * p.x, h = Screen::kHeight * p.y;
    // Kept between frames while the factors hold; a failed creation leaves null, so the next frame
    // tries again.
    if (!prescaled_ || w != prescaledW_ || h != prescaledH_) {
      if (prescaled_) SDL_DestroyTexture(prescaled_);
      prescaled_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      prescaledW_ = w;
      prescaledH_ = h;
      if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
      source = prescaled_;
    }
    // Back to the window, or the clear and the final copy would land in the prescaled texture.
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (r.w > 0) SDL_RenderCopy(renderer_, source, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  TracePresented(frame);
}

}  // namespace pc
