// This process's memory, for the tests that watch it: resident size and
// the C heap in use, and whether either says anything in this build.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testing_support {

// Resident memory of this process, in kilobytes, from /proc/self/status.
inline long ResidentKb(const char* field = "VmRSS:") {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0) {
      kb = std::strtol(line + n, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

// Bytes the C heap holds for the program.
inline std::size_t HeapInUse() { return mallinfo2().uordblks; }

// AddressSanitizer keeps freed memory in quarantine and has a heap of its
// own, so heap and resident sizes say nothing under it; its leak checker
// watches instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESTING_HEAP_OF_ITS_OWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESTING_HEAP_OF_ITS_OWN 1
#endif
#endif
#ifdef TESTING_HEAP_OF_ITS_OWN
inline constexpr bool kMemoryIsMeasurable = false;
#else
inline constexpr bool kMemoryIsMeasurable = true;
#endif

}  // namespace testing_support
