// Figures of the real program, build/eggcatch, in a window on a virtual X
// display (Xvfb): start-up to the first frame with the background, Home key
// to the frame with the new pose (keys sent with xdotool), and peak memory
// during play.  The program's window face writes the timestamps when
// EGGCATCH_TRACE names a file: "K <ns> <scancode>\n" for each key press
// reaching the window, "F <ns>\n" and the 64000 pixel bytes for each frame
// presented (CLOCK_MONOTONIC, the same clock as this process's).
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "game/game.h"
#include "platform/headless/headless_face.h"
#include "tests/support/geometry.h"
#include "tests/support/processes.h"
#include "timing/timing.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kPixels = pc::Screen::kWidth * pc::Screen::kHeight;
// SDL's scan codes of Home and End.
constexpr int kScanHome = 74, kScanEnd = 77;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ------------------------------------------------------- what frames show

// The wolf area of each pose and the screen after the start-up, as the
// game's own code draws them on the headless machine.
struct References {
  std::vector<std::uint8_t> startScreen;
  std::vector<std::uint8_t> wolfHome, wolfEnd;
};

using testing_support::kStatusLine;
using testing_support::kWolfArea;

std::vector<std::uint8_t> WolfArea(const std::uint8_t* pixels) {
  std::vector<std::uint8_t> area;
  for (int y = kWolfArea.y1; y <= kWolfArea.y2; ++y) {
    const std::uint8_t* row = pixels + y * pc::Screen::kWidth;
    area.insert(area.end(), row + kWolfArea.x1, row + kWolfArea.x2 + 1);
  }
  return area;
}

// True when a frame shows something the start-up screen does not, outside
// the wolf area and the status line: an egg in a chute (or a broken one).
bool EggsShown(const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& start) {
  for (int y = kStatusLine.y2 + 1; y < pc::Screen::kHeight; ++y) {
    for (int x = 0; x < pc::Screen::kWidth; ++x) {
      if (kWolfArea.Contains(x, y)) continue;
      const std::size_t i = static_cast<std::size_t>(y * pc::Screen::kWidth + x);
      if (pixels[i] != start[i]) return true;
    }
  }
  return false;
}

References MakeReferences() {
  References r;
  pc::HeadlessConfig config;
  config.folder = DataFolder();
  pc::HeadlessMachine m(config);
  m.Run(ProgramOf([&] {
    TimingStartUp();
    StartUp();
    const pc::Screen& s = pc::CurrentMachine().Graphics().screen();
    r.startScreen.assign(s.pixels.begin(), s.pixels.end());
    SetWolfPose(71);
    r.wolfHome = WolfArea(s.pixels.data());
    SetWolfPose(79);
    r.wolfEnd = WolfArea(s.pixels.data());
  }));
  return r;
}

// ----------------------------------------------------------- the trace

struct TraceKey {
  std::int64_t ns;
  int scancode;
};
struct TraceFrame {
  std::int64_t ns;
  std::vector<std::uint8_t> pixels;
};

// Reads the trace as the program appends to it.
class TraceReader {
 public:
  explicit TraceReader(std::string path) : path_(std::move(path)) {}
  // Takes in what has been written since the last call.
  void Poll() {
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return;
    std::fseek(f, static_cast<long>(offset_), SEEK_SET);
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
      buffer_.append(chunk, n);
      offset_ += n;
    }
    std::fclose(f);
    Parse();
  }
  std::vector<TraceKey> keys;
  std::vector<TraceFrame> frames;

 private:
  void Parse() {
    for (;;) {
      const std::size_t eol = buffer_.find('\n', parsed_);
      if (eol == std::string::npos) break;
      const std::string line = buffer_.substr(parsed_, eol - parsed_);
      long long ns = 0;
      int code = 0;
      if (line.size() > 2 && line[0] == 'K' &&
          std::sscanf(line.c_str(), "K %lld %d", &ns, &code) == 2) {
        keys.push_back({ns, code});
        parsed_ = eol + 1;
      } else if (line.size() > 2 && line[0] == 'F' &&
                 std::sscanf(line.c_str(), "F %lld", &ns) == 1) {
        if (buffer_.size() < eol + 1 + kPixels) break;  // the pixels are still on their way
        const auto* p = reinterpret_cast<const std::uint8_t*>(buffer_.data() + eol + 1);
        frames.push_back({ns, std::vector<std::uint8_t>(p, p + kPixels)});
        parsed_ = eol + 1 + kPixels;
      } else {
        parsed_ = eol + 1;  // not ours: skipped
      }
    }
    if (parsed_ > (1u << 20)) {
      buffer_.erase(0, parsed_);
      parsed_ = 0;
    }
  }
  std::string path_;
  std::size_t offset_ = 0;  // bytes of the file taken into buffer_
  std::string buffer_;
  std::size_t parsed_ = 0;
};

// ------------------------------------------------------------ processes

using testing_support::Reap;
using testing_support::Spawn;
using testing_support::VirtualDisplay;

std::string ProgramPath() {
  const char* env = std::getenv("EGGCATCH_PROGRAM");
  return env && *env ? env : EGGCATCH_PROGRAM;
}

struct Run {
  pid_t pid = -1;
  std::int64_t startNs = 0;
  std::string tracePath;
};

Run StartProgram(const std::string& display, int index) {
  Run run;
  run.tracePath = (fs::temp_directory_path() / ("eggcatch-bench-trace-" + std::to_string(getpid()) +
                                                "-" + std::to_string(index)))
                      .string();
  fs::remove(run.tracePath);
  const char* audio = std::getenv("SDL_AUDIODRIVER");
  testing_support::SpawnOptions options;
  options.folder = DataFolder();
  options.env = {{"DISPLAY", display},
                 {"SDL_VIDEODRIVER", "x11"},
                 {"SDL_AUDIODRIVER", audio && *audio ? audio : "dummy"},
                 {"EGGCATCH_TRACE", run.tracePath}};
  run.startNs = NowNs();
  run.pid = Spawn({ProgramPath()}, options);
  return run;
}

void Stop(Run& run, long* maxRssKb = nullptr) {
  if (run.pid > 0) {
    kill(run.pid, SIGTERM);
    const long rss = Reap(run.pid, std::chrono::milliseconds(3000)).maxRssKb;
    if (maxRssKb) *maxRssKb = rss;
  }
  run.pid = -1;
  fs::remove(run.tracePath);
}

double MatchFraction(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
  return static_cast<double>(same) / static_cast<double>(a.size());
}

// Waits for the first frame whose pixels match the start-up screen; its
// host time, or nothing within `timeoutMs`.
std::optional<std::int64_t> FirstBackgroundFrame(TraceReader& trace, const References& refs,
                                                 int timeoutMs, pid_t pid) {
  std::size_t seen = 0;
  const std::int64_t deadline = NowNs() + std::int64_t{timeoutMs} * 1'000'000;
  while (NowNs() < deadline) {
    trace.Poll();
    for (; seen < trace.frames.size(); ++seen) {
      if (MatchFraction(trace.frames[seen].pixels, refs.startScreen) >= 0.99) {
        return trace.frames[seen].ns;
      }
    }
    if (kill(pid, 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return std::nullopt;
}

bool SendKey(const std::string& display, const char* key) {
  testing_support::SpawnOptions options;
  options.env = {{"DISPLAY", display}};
  const pid_t pid = Spawn({"xdotool", "key", key}, options);
  if (pid < 0) return false;
  return Reap(pid, std::chrono::milliseconds(2000)).code == 0;
}

}  // namespace

void MeasureWindow() {
  const fs::path program = ProgramPath();
  auto skip = [](const std::string& why) {
    for (const char* name : {"key_to_present_ms", "startup_to_first_frame_ms", "peak_rss_mb"}) {
      Report(Figure{name, 0, false, "-", false, why});
    }
  };
  if (!fs::exists(program)) return skip(program.string() + " is not built");
  VirtualDisplay display;
  if (display.name().empty()) return skip("Xvfb did not start");
  const References refs = MakeReferences();
  int runIndex = 0;

  // Start-up: program start to the first frame with the background.
  constexpr int kStarts = 7;
  std::vector<double> startMs;
  std::vector<double> startRssMb;
  for (int i = 0; i < kStarts; ++i) {
    Run run = StartProgram(display.name(), runIndex++);
    TraceReader trace(run.tracePath);
    const std::optional<std::int64_t> frame = FirstBackgroundFrame(trace, refs, 5000, run.pid);
    long rss = 0;
    const bool running = kill(run.pid, 0) == 0;
    Stop(run, &rss);
    if (!frame)
      Note("start " + std::to_string(i) + ": no frame with the background within 5 s (" +
           (running ? "still running" : "the program had ended") + ", " +
           std::to_string(trace.frames.size()) + " frames)");
    if (frame) startMs.push_back(static_cast<double>(*frame - run.startNs) / 1e6);
    if (std::getenv("EGGCATCH_BENCH_VERBOSE")) {
      std::printf("    start %d: %s, %zu frames traced\n", i,
                  frame ? std::to_string(static_cast<double>(*frame - run.startNs) / 1e6).c_str()
                        : "no background frame",
                  trace.frames.size());
      for (const TraceFrame& t : trace.frames) {
        std::printf("      frame at %.1f ms matches %.4f\n",
                    static_cast<double>(t.ns - run.startNs) / 1e6,
                    MatchFraction(t.pixels, refs.startScreen));
      }
    }
    startRssMb.push_back(static_cast<double>(rss) / 1024.0);
  }

  // Presses: Home and End by turns, each waiting for the frame of its pose
  // and then for the click (60 ms) to end.  Only while no egg has entered a
  // chute: during the step beep of an egg (200 ms) the game reads no keys,
  // which would time the game's beeps rather than the window.  A game whose
  // eggs start stepping is ended and a new one started.
  constexpr int kHomes = 50;
  std::vector<double> homeMs, endMs;
  std::vector<double> keyRunRssMb;
  int games = 0, lostPresses = 0, cutPresses = 0;
  const std::int64_t keysDeadline = NowNs() + 30'000'000'000;
  auto pointerOverWindow = [&] {
    testing_support::SpawnOptions options;
    options.env = {{"DISPLAY", display.name()}};
    const pid_t p = Spawn({"xdotool", "mousemove", "640", "512"}, options);
    if (p > 0) Reap(p, std::chrono::milliseconds(2000));
  };
  bool keysFailed = false;
  while (static_cast<int>(homeMs.size()) < kHomes && !keysFailed && NowNs() < keysDeadline) {
    Run run = StartProgram(display.name(), runIndex++);
    ++games;
    TraceReader trace(run.tracePath);
    if (!FirstBackgroundFrame(trace, refs, 5000, run.pid)) {
      Stop(run);
      keysFailed = true;
      break;
    }
    // The keyboard's focus follows the pointer: over the window.
    pointerOverWindow();
    bool home = true;
    int lostInARow = 0;
    std::size_t quietChecked = trace.frames.size();  // those of the start-up
    bool eggs = false;
    while (static_cast<int>(homeMs.size()) < kHomes && NowNs() < keysDeadline && !eggs &&
           lostInARow < 3) {
      const std::size_t keysBefore = trace.keys.size();
      const std::size_t framesBefore = trace.frames.size();
      if (!SendKey(display.name(), home ? "Home" : "End")) {
        keysFailed = true;
        break;
      }
      const int scan = home ? kScanHome : kScanEnd;
      const std::vector<std::uint8_t>& pose = home ? refs.wolfHome : refs.wolfEnd;
      std::optional<std::int64_t> keyNs, frameNs;
      std::size_t k = keysBefore, f = framesBefore;
      const std::int64_t deadline = NowNs() + 1'000'000'000;
      while (NowNs() < deadline && !frameNs && !eggs) {
        trace.Poll();
        for (; quietChecked < trace.frames.size() && !eggs; ++quietChecked) {
          eggs = EggsShown(trace.frames[quietChecked].pixels, refs.startScreen);
        }
        for (; !keyNs && k < trace.keys.size(); ++k) {
          if (trace.keys[k].scancode == scan) keyNs = trace.keys[k].ns;
        }
        if (keyNs) {
          for (; f < trace.frames.size() && f < quietChecked; ++f) {
            if (trace.frames[f].ns >= *keyNs && WolfArea(trace.frames[f].pixels.data()) == pose) {
              frameNs = trace.frames[f].ns;
              break;
            }
          }
        }
        if (!frameNs) std::this_thread::sleep_for(std::chrono::microseconds(250));
      }
      const bool verbose = std::getenv("EGGCATCH_BENCH_VERBOSE") != nullptr;
      if (eggs && !frameNs) {
        ++cutPresses;
      } else if (keyNs && frameNs) {
        const double ms = static_cast<double>(*frameNs - *keyNs) / 1e6;
        (home ? homeMs : endMs).push_back(ms);
        lostInARow = 0;
        if (verbose) std::printf("    %s: %.2f ms\n", home ? "Home" : "End", ms);
      } else {
        ++lostPresses;
        ++lostInARow;
        if (verbose)
          std::printf("    %s: %s\n", home ? "Home" : "End", keyNs ? "no frame" : "no key");
      }
      home = !home;
      SleepMs(70);  // the click of the pose
    }
    long rss = 0;
    Stop(run, &rss);
    keyRunRssMb.push_back(static_cast<double>(rss) / 1024.0);
  }

  // Memory: a game played for a while, eggs stepping, caught and broken,
  // the wolf turned to all four chutes by turns.
  double playRssMb = 0;
  {
    Run run = StartProgram(display.name(), runIndex++);
    TraceReader trace(run.tracePath);
    if (FirstBackgroundFrame(trace, refs, 5000, run.pid)) {
      pointerOverWindow();
      const char* keys[] = {"Home", "Prior", "End", "Next"};
      long exitedRss = 0;
      bool exited = false;
      for (int i = 0; i < 16 && !exited; ++i) {
        SendKey(display.name(), keys[i % 4]);
        SleepMs(250);
        if (const auto end = testing_support::TryReap(run.pid)) {
          exited = true;
          exitedRss = end->maxRssKb;
        }
      }
      long rss = exitedRss;
      if (exited) {
        run.pid = -1;
      }
      Stop(run, exited ? nullptr : &rss);
      playRssMb = static_cast<double>(rss) / 1024.0;
    } else {
      Stop(run);
    }
  }

  char d[400];
  Figure f = NewFigure("key_to_present_ms", Median(homeMs), homeMs.size() >= kHomes,
                       "<= one display frame + 2 ms (18.7 at 60 Hz)", 2);
  f.met = f.measured && f.value <= 1000.0 / 60.0 + 2.0;
  std::snprintf(d, sizeof d,
                "median of %zu Home presses (Xvfb, xdotool) in %d game(s) before their eggs; "
                "p10 %.2f, p90 %.2f, max %.2f; End presses: median %.2f of %zu; presses lost %d, "
                "cut short by an egg %d",
                homeMs.size(), games, Percentile(homeMs, 0.1), Percentile(homeMs, 0.9),
                Percentile(homeMs, 1), Median(endMs), endMs.size(), lostPresses, cutPresses);
  f.detail = d;
  Report(f);

  f = NewFigure("startup_to_first_frame_ms", Median(startMs), startMs.size() == kStarts, "<= 150",
                1);
  f.met = f.measured && f.value <= 150;
  std::snprintf(d, sizeof d, "median of %zu starts; min %.1f, max %.1f", startMs.size(),
                Percentile(startMs, 0), Percentile(startMs, 1));
  f.detail = d;
  Report(f);

  f = NewFigure("peak_rss_mb", playRssMb, playRssMb > 0, "<= 40", 1);
  f.met = f.measured && f.value <= 40;
  std::snprintf(d, sizeof d,
                "peak resident memory of the program over 4 s of play; of the runs above: right "
                "after start-up %.1f, key presses %.1f (medians)",
                Median(startRssMb), Median(keyRunRssMb));
  f.detail = d;
  Report(f);
}

}  // namespace bench
