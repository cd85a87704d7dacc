// The benchmark of the egg catcher: measures speed, latency, CPU and memory
// against their goals and ends with one line per figure, "name: value".
// Usage: eggcatch-bench [--only headless|paced|window|sound] [--markdown FILE];
// --markdown also writes the figures as a Markdown page (docs/benchmark.md).
// With EGGCATCH_BENCH_VERBOSE set it also prints each start and key press.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string only;
  std::string markdown;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--markdown") == 0 && i + 1 < argc) {
      markdown = argv[++i];
    } else {
      std::printf("usage: %s [--only headless|paced|window|sound] [--markdown FILE]\n", argv[0]);
      return 2;
    }
  }
  const std::int64_t start = bench::NowNs();
  std::printf("eggcatch-bench: data from %s\n", bench::DataFolder().c_str());
  if (only.empty() || only == "headless") {
    std::printf("== headless machine\n");
    bench::MeasureHeadless();
  }
  if (only.empty() || only == "paced") {
    std::printf("== paced machine\n");
    bench::MeasurePaced();
  }
  if (only.empty() || only == "window") {
    std::printf("== the program in a window\n");
    bench::MeasureWindow();
  }
  if (only.empty() || only == "sound") {
    std::printf("== the program's sound through a sound server\n");
    bench::MeasureSound();
  }
  const double seconds = static_cast<double>(bench::NowNs() - start) / 1e9;
  std::printf("== done in %.1f s\n", seconds);
  std::fflush(stdout);
  bench::PrintSummary();
  if (!markdown.empty()) {
    const std::string groups = only.empty() ? "every group" : "the " + only + " group alone";
    if (!bench::WriteMarkdown(markdown, groups, seconds)) {
      std::fprintf(stderr, "eggcatch-bench: cannot write %s\n", markdown.c_str());
      return 1;
    }
    std::printf("wrote %s\n", markdown.c_str());
  }
  return 0;
}
