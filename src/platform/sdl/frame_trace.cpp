// The benchmark's trace of key presses and presented frames (see the header).
#include "platform/sdl/frame_trace.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/thread_pacer.h"

namespace pc {
namespace {

std::FILE* TraceFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("EGGCATCH_TRACE");
    return path && *path ? std::fopen(path, "ab") : nullptr;
  }();
  return file;
}

// The monotonic clock in nanoseconds, as the trace gives it.
long long NowNs() { return static_cast<long long>(SteadyHostClock::Monotonic().count()); }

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
