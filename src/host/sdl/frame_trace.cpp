// The trace of key presses, presented frames and the speaker (see the
// header).
#include "host/sdl/frame_trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/sdl/thread_pacer.h"

namespace pc {
namespace {

// The variable is read and the file opened once, at the first trace call from whichever thread;
// later changes to the variable have no effect. If the file cannot be opened, the pointer stays
// null and every trace function does nothing.
std::FILE* TraceFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("EGGCATCH_TRACE");
    return path && *path ? std::fopen(path, "ab") : nullptr;
  }();
  return file;
}

// The two threads write whole entries: a frame's line and its pixels stay
// together.
std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}

// The monotonic clock in nanoseconds, as the trace gives it.
long long NowNs() { return static_cast<long long>(SteadyHostClock::Monotonic().count()); }

}  // namespace

void TraceKey(int scancode) {
  if (std::FILE* f = TraceFile()) {
    // The clock is read with the lock held, so entries stamped by NowNs stand in the file in the
    // order of their times.
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "K %lld %d\n", NowNs(), scancode);
    // The file is never closed here, so each entry is flushed at once, and a reader can follow the
    // trace while the program runs.
    std::fflush(f);
  }
}

void TracePads(std::size_t open) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "P %lld %zu\n", NowNs(), open);
    std::fflush(f);
  }
}

void TraceWindowOpening() {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "W %lld\n", NowNs());
    std::fflush(f);
  }
}

void TraceKeyDropped(std::uint8_t character, std::uint8_t scan) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "D %lld %u %u\n", NowNs(), unsigned{character}, unsigned{scan});
    std::fflush(f);
  }
}

void TracePresented(const Screen& screen, int width, int height) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "F %lld %d %d\n", NowNs(), width, height);
    // The pixels are raw bytes with no newline after them, and any of them may equal a newline. A
    // reader has to take them by count, not by line.
    std::fwrite(screen.pixels.data(), 1, screen.pixels.size(), f);
    std::fflush(f);
  }
}

void TraceKeysRead(std::string_view keys, const Screen& screen) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "R %lld %zu", NowNs(), keys.size());
    // The cast keeps bytes above 127 positive where char is signed: 0x80 is written as 128. The
    // count before them tells a reader how many numbers follow.
    for (const char c : keys) std::fprintf(f, " %u", static_cast<unsigned char>(c));
    std::fputc('\n', f);
    std::fwrite(screen.pixels.data(), 1, screen.pixels.size(), f);
    std::fflush(f);
  }
}

void TraceBreak() {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    std::fprintf(f, "B %lld\n", NowNs());
    std::fflush(f);
  }
}

void TraceSpeaker(HostTime due, MachineTime time, std::uint32_t divisor) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    // Both times are the caller's, not the moment of writing, so these entries can stand out of
    // time order among the others.
    std::fprintf(f, "S %lld %lld %u\n", static_cast<long long>(due.count()),
                 static_cast<long long>(time.count()), divisor);
    std::fflush(f);
  }
}

void TraceStall(HostTime from, HostTime to) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    // As with the speaker, the times are passed in; the entry carries no stamp of when it was
    // written.
    std::fprintf(f, "T %lld %lld\n", static_cast<long long>(from.count()),
                 static_cast<long long>(to.count()));
    std::fflush(f);
  }
}

void TraceSound(std::uint64_t stalls, std::uint64_t lateChanges, std::uint64_t outOfStep,
                std::uint64_t dropped, double drift) {
  if (std::FILE* f = TraceFile()) {
    std::lock_guard lock(TraceMutex());
    // Seven decimals keep small drifts visible: a card running 50 millionths fast is written as
    // 0.0000500.
    std::fprintf(
        f, "A %lld %llu %llu %llu %llu %.7f\n", NowNs(), static_cast<unsigned long long>(stalls),
        static_cast<unsigned long long>(lateChanges), static_cast<unsigned long long>(outOfStep),
        static_cast<unsigned long long>(dropped), drift);
    std::fflush(f);
  }
}

}  // namespace pc
