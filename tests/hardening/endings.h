// What a finished game must have left: the epilogue on the terminal (as
// UTF-8 lines) and the ending tune as the last tones, for each of the
// three endings; and the process's memory, for the tests that watch it.
#pragma once

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless_face.h"
#include "support/tunes.h"

namespace hardening {

enum class Ending { Loss, Win, Esc };

inline const char* EndingName(Ending e) {
  return e == Ending::Loss ? "loss" : e == Ending::Win ? "win" : "Esc";
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// The terminal text of an epilogue: thirteen lines, then the verdict of the
// ending (the loss verdict shows as two lines).  Empty when it is right,
// else what is wrong.
inline std::string CheckEpilogue(const std::string& utf8, Ending ending) {
  const std::vector<std::string> lines = SplitLines(utf8);
  const std::size_t want = 13 + (ending == Ending::Loss ? 2 : ending == Ending::Win ? 1 : 0);
  if (utf8.empty() || utf8.back() != '\n') return "the text does not end with a line end";
  if (lines.size() != want) {
    return "expected " + std::to_string(want) + " lines, got " + std::to_string(lines.size());
  }
  static constexpr std::size_t kMonogramWidths[8] = {7, 7, 7, 21, 21, 21, 20, 19};
  for (std::size_t i = 0; i < 8; ++i) {
    if (lines[i].size() != kMonogramWidths[i]) return "monogram line " + std::to_string(i + 1);
    if (lines[i].find_first_not_of("/\\|- ") != std::string::npos) {
      return "monogram line " + std::to_string(i + 1) + " has a foreign character";
    }
  }
  if (!lines[8].empty()) return "line 9 is not empty";
  if (lines[9] != "Яйцехват!!!(из серии \"Ладонята\")") return "title: " + lines[9];
  if (lines[10] != "Версия 1.0") return "version: " + lines[10];
  if (lines[11].empty()) return "no credit line";
  if (lines[12] !=
      "За испорченные юзерами файлы за... @#$%^&*... то бишь я, ответственности не несу") {
    return "disclaimer: " + lines[12];
  }
  if (ending == Ending::Loss) {
    if (lines[13] != "НУ КТО ЖЕ ТАК С КУРИНЫМИ ЯЙЦАМИ ОБРАЩАЕТСЯ?!")
      return "loss verdict: " + lines[13];
    if (lines[14] != "УВОЛЕН" + std::string(39, '!')) return "loss verdict: " + lines[14];
  }
  if (ending == Ending::Win && lines[13] != "НУ ТЫ ДАЛ!!! ЧИСТЫЙ ВЫИГРЫШ!!!!!!!!!!!!") {
    return "win verdict: " + lines[13];
  }
  return {};
}

using testing_support::CheckTuneAtEnd;
using testing_support::kLossTune;
using testing_support::kWinTune;
using testing_support::TuneStep;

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
#define HARDENING_HEAP_OF_ITS_OWN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HARDENING_HEAP_OF_ITS_OWN 1
#endif
#endif
#ifdef HARDENING_HEAP_OF_ITS_OWN
inline constexpr bool kMemoryIsMeasurable = false;
#else
inline constexpr bool kMemoryIsMeasurable = true;
#endif

}  // namespace hardening
