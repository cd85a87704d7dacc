// The benchmark's trace of key presses and presented frames (see the header).
#include "platform/sdl/frame_trace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

std::FILE* TraceFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("EGGCATCH_TRACE");
    return path && *path ? std::fopen(path, "ab") : nullptr;
  }();
  return file;
}

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void TraceKey(int scancode) {
  if (std::FILE* f = TraceFile()) {
    std::fprintf(f, "K %lld %d\n", NowNs(), scancode);
    std::fflush(f);
  }
}

void TracePresented(const Screen& screen) {
  if (std::FILE* f = TraceFile()) {
    std::fprintf(f, "F %lld\n", NowNs());
    std::fwrite(screen.pixels.data(), 1, screen.pixels.size(), f);
    std::fflush(f);
  }
}

}  // namespace pc
