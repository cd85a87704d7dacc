// Figures of the real program, build/eggcatch, in a window on a virtual X
// display (Xvfb, 3840 x 2160, with the openbox window manager for full
// screen): start-up to the first frame with the background; Home key to the
// frame with the new pose (keys sent with xdotool) in the default window,
// a 2560 x 1920 one and full screen; the CPU and the wakeups of each thread
// in idle play, also with SDL's virtual joystick plugged in (the test build
// eggcatch_virtual_pad); and peak memory during play at each size.  The program's
// window face writes the timestamps when EGGCATCH_TRACE names a file:
// "K <ns> <scancode>\n" for each key press reaching the window,
// "F <ns> <width> <height>\n" and the 64000 pixel bytes for each frame
// presented (CLOCK_MONOTONIC, the same clock as this process's).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "game/game.h"
#include "host/headless/headless_face.h"
#include "tests/support/geometry.h"
#include "tests/support/pad_commands.h"
#include "tests/support/processes.h"
#include "tests/support/pulse_server.h"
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
  int width, height;  // of the window's pixels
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
      } else if (int w = 0, h = 0; line.size() > 2 && line[0] == 'F' &&
                                   std::sscanf(line.c_str(), "F %lld %d %d", &ns, &w, &h) >= 1) {
        if (buffer_.size() < eol + 1 + kPixels) break;  // the pixels are still on their way
        const auto* p = reinterpret_cast<const std::uint8_t*>(buffer_.data() + eol + 1);
        frames.push_back({ns, w, h, std::vector<std::uint8_t>(p, p + kPixels)});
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

// The real program with a gamepad: SDL's virtual joystick, worked by the
// commands written to the FIFO named as its argument.
std::string PadProgramPath() {
  const char* env = std::getenv("EGGCATCH_PAD_PROGRAM");
  return env && *env ? env : EGGCATCH_PAD_PROGRAM;
}

struct Run {
  pid_t pid = -1;
  std::int64_t startNs = 0;
  std::string tracePath;
};

// The sound the program is started with: SDL's dummy driver unless the
// caller chose one, or a PulseAudio server.
std::string SoundDriver() {
  const char* audio = std::getenv("SDL_AUDIODRIVER");
  return audio && *audio ? audio : "dummy";
}

// `sound`: the environment that reaches a sound server, for SDL's
// PulseAudio driver; empty: SoundDriver().
// `argv`: the program and its arguments; empty: ProgramPath().
Run StartProgram(const std::string& display, int index,
                 const std::map<std::string, std::string>& sound = {},
                 const std::vector<std::string>& argv = {}) {
  Run run;
  run.tracePath = (fs::temp_directory_path() / ("eggcatch-bench-trace-" + std::to_string(getpid()) +
                                                "-" + std::to_string(index)))
                      .string();
  fs::remove(run.tracePath);
  testing_support::SpawnOptions options;
  options.folder = DataFolder();
  options.env = {{"DISPLAY", display},
                 {"SDL_VIDEODRIVER", "x11"},
                 {"SDL_AUDIODRIVER", sound.empty() ? SoundDriver() : "pulseaudio"},
                 {"EGGCATCH_TRACE", run.tracePath},
                 {"EGGCATCH_MACHINE", "ideal"}};
  for (const auto& [name, value] : sound) options.env[name] = value;
  run.startNs = NowNs();
  run.pid = Spawn(argv.empty() ? std::vector<std::string>{ProgramPath()} : argv, options);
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

// Runs xdotool with `args` on the display; its standard output, or
// nothing when it failed.
std::optional<std::string> Xdotool(const std::string& display, std::vector<std::string> args) {
  testing_support::SpawnOptions options;
  options.env = {{"DISPLAY", display}};
  options.out = fs::temp_directory_path() / ("eggcatch-bench-xdotool-" + std::to_string(getpid()));
  args.insert(args.begin(), "xdotool");
  const pid_t pid = Spawn(args, options);
  if (pid < 0) return std::nullopt;
  const bool ok = Reap(pid, std::chrono::milliseconds(3000)).code == 0;
  std::ifstream in(options.out);
  std::string out((std::istreambuf_iterator<char>(in)), {});
  fs::remove(options.out);
  if (!ok) return std::nullopt;
  return out;
}

bool SendKey(const std::string& display, const char* key) {
  return Xdotool(display, {"key", key}).has_value();
}

// ------------------------------------------------------- window sizes

struct WindowSize {
  const char* name;  // for the detail lines
  int width, height;
  bool fullScreen;
};
constexpr WindowSize kDefaultWindow{"the default 960x720 window", 960, 720, false};
constexpr WindowSize kLargeWindow{"a 2560x1920 window", 2560, 1920, false};
constexpr WindowSize kFullScreen{"full screen at 3840x2160 (Alt+Enter)", 3840, 2160, true};
// The virtual display: room for all three.
constexpr char kScreen[] = "3840x2160x24";

// Brings the program's window to `size` (resized by xdotool, or full
// screen by its own key); true once it has presented a frame at that size.
bool SetWindowSize(const std::string& display, const Run& run, TraceReader& trace,
                   const WindowSize& size) {
  const auto presentedAtSize = [&] {
    trace.Poll();
    for (const TraceFrame& f : trace.frames) {
      if (f.width == size.width && f.height == size.height) return true;
    }
    return false;
  };
  if (presentedAtSize()) return true;
  const std::optional<std::string> found =
      Xdotool(display, {"search", "--onlyvisible", "--pid", std::to_string(run.pid)});
  if (!found || found->empty()) return false;
  const std::string window = found->substr(0, found->find('\n'));
  if (size.fullScreen) {
    Xdotool(display, {"windowactivate", "--sync", window});
    SendKey(display, "alt+Return");
  } else {
    Xdotool(display,
            {"windowsize", window, std::to_string(size.width), std::to_string(size.height)});
  }
  const std::int64_t deadline = NowNs() + 3'000'000'000;
  while (NowNs() < deadline) {
    if (presentedAtSize()) return true;
    SleepMs(5);
  }
  return false;
}

// Waits for the program's first frame with the background and brings its
// window to `size`: empty, or what went wrong.
std::string AwaitSize(const std::string& display, const References& refs, const Run& run,
                      TraceReader& trace, const WindowSize& size) {
  if (!FirstBackgroundFrame(trace, refs, 5000, run.pid)) return "no frame with the background";
  if (!SetWindowSize(display, run, trace, size)) {
    return std::string("the window did not reach ") + size.name;
  }
  return {};
}

// A window manager on the display, for full screen: openbox, if it is
// installed.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) {
    testing_support::SpawnOptions options;
    options.env = {{"DISPLAY", display}};
    pid_ = Spawn({"openbox", "--sm-disable"}, options);
    if (pid_ > 0) SleepMs(500);  // it takes the screen over
    running_ = pid_ > 0 && testing_support::Running(pid_);
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Reap(pid_, std::chrono::milliseconds(3000));
    }
  }
  bool Running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// ------------------------------------------------- threads of a process

struct ThreadSample {
  std::string name;
  long long wakeups = 0;  // voluntary context switches: it slept and woke
  long long cpuNs = 0;
};

std::map<int, ThreadSample> SampleThreads(pid_t pid) {
  std::map<int, ThreadSample> threads;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tasks, ec)) {
    ThreadSample t;
    std::ifstream(entry.path() / "comm") >> t.name;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.wakeups = std::stoll(line.substr(24));
    }
    std::ifstream(entry.path() / "schedstat") >> t.cpuNs;
    threads[std::stoi(entry.path().filename().string())] = t;
  }
  return threads;
}

struct IdlePlay {
  bool measured = false;
  std::string why;  // when not
  double seconds = 0;
  double cpuFraction = 0;      // the whole process
  double wakeupsPerS = 0;      // the whole process
  double programWakeups = -1;  // the program's thread, per second
  std::string threads;         // each thread: its wakeups a second and CPU
};

// The real program in idle play (no key pressed: eggs come, fall and
// break) in a window of `size`: its threads over `seconds`, from a second
// after the window reached its size.
// `argv`, `setUp` and `beforeStop`: another program than ProgramPath(),
// what to do with it once its window has its size (empty, or what went
// wrong), and before it is stopped.
using SetUp = std::function<std::string(const Run&, TraceReader&)>;
IdlePlay MeasureIdlePlay(const std::string& display, const References& refs, const WindowSize& size,
                         int index, double seconds,
                         const std::map<std::string, std::string>& sound = {},
                         const std::vector<std::string>& argv = {}, const SetUp& setUp = {},
                         const std::function<void()>& beforeStop = {}) {
  IdlePlay r;
  Run run = StartProgram(display, index, sound, argv);
  TraceReader trace(run.tracePath);
  r.why = AwaitSize(display, refs, run, trace, size);
  if (r.why.empty() && setUp) r.why = setUp(run, trace);
  if (r.why.empty()) {
    SleepMs(1000);
    const std::map<int, ThreadSample> before = SampleThreads(run.pid);
    const std::int64_t t0 = NowNs();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::map<int, ThreadSample> after = SampleThreads(run.pid);
    const std::int64_t t1 = NowNs();
    if (!testing_support::Running(run.pid)) {
      r.why = "the game ended during the measurement";
    } else {
      r.measured = true;
      r.seconds = static_cast<double>(t1 - t0) / 1e9;
      long long cpu = 0, wakeups = 0;
      char text[120];
      for (const auto& [tid, a] : after) {
        const auto b = before.find(tid);
        const long long w = a.wakeups - (b == before.end() ? 0 : b->second.wakeups);
        const long long c = a.cpuNs - (b == before.end() ? 0 : b->second.cpuNs);
        cpu += c;
        wakeups += w;
        const std::string name = tid == run.pid ? "main" : a.name;
        if (name == "program") r.programWakeups = static_cast<double>(w) / r.seconds;
        std::snprintf(text, sizeof text, "%s%s %.0f/s %.4f", r.threads.empty() ? "" : ", ",
                      name.c_str(), static_cast<double>(w) / r.seconds,
                      static_cast<double>(c) / 1e9 / r.seconds);
        r.threads += text;
      }
      r.cpuFraction = static_cast<double>(cpu) / 1e9 / r.seconds;
      r.wakeupsPerS = static_cast<double>(wakeups) / r.seconds;
    }
  }
  if (beforeStop) beforeStop();
  Stop(run);
  return r;
}

// The FIFO of the virtual pad's commands, made for one run and removed
// after it, and its writing end (kept open while the pad plays).
class PadFifo {
 public:
  explicit PadFifo(fs::path path) : path_(std::move(path)) {
    fs::remove(path_);
    made_ = mkfifo(path_.c_str(), 0600) == 0;
  }
  ~PadFifo() {
    commands.Close();
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  PadFifo(const PadFifo&) = delete;
  PadFifo& operator=(const PadFifo&) = delete;

  const fs::path& path() const { return path_; }
  bool made() const { return made_; }

  testing_support::PadCommands commands;

 private:
  fs::path path_;
  bool made_ = false;
};

// Plugs the virtual pad in and checks that it plays: its bottom face button
// turns the wolf to the lower left, its left one to the upper left (a new
// frame of that pose).  Empty, or what went wrong.
std::string PlugPad(PadFifo& fifo, const References& refs, const Run& run, TraceReader& trace) {
  testing_support::PadCommands& pad = fifo.commands;
  if (!pad.Open(fifo.path(), run.pid, std::chrono::seconds(5)))
    return "the pad program did not open its commands";
  if (!pad.Send("plug Virtual pad")) return "the pad's commands could not be written";
  SleepMs(300);
  pad.Send("button a 1");
  SleepMs(150);
  pad.Send("button a 0");
  SleepMs(150);
  trace.Poll();
  const std::int64_t pressNs = NowNs();
  pad.Send("button x 1");
  const std::int64_t deadline = pressNs + 1'000'000'000;
  bool turned = false;
  for (std::size_t f = 0; !turned && NowNs() < deadline;) {
    trace.Poll();
    for (; f < trace.frames.size() && !turned; ++f) {
      turned =
          trace.frames[f].ns >= pressNs && WolfArea(trace.frames[f].pixels.data()) == refs.wolfHome;
    }
    if (!turned) SleepMs(2);
  }
  pad.Send("button x 0");
  return turned ? "" : "the pad's left face button did not turn the wolf within 1 s";
}

// ------------------------------------------------------------ key presses

struct Presses {
  std::vector<double> homeMs, endMs;
  int games = 0, lost = 0, cut = 0;
  std::string failure;  // why they stopped early
};

// Home and End by turns in a window of `size`, each waiting for the frame
// of its pose and then for the click (60 ms) to end.  Only while no egg has
// entered a chute: during the step beep of an egg (200 ms) the game reads
// no keys, which would time the game's beeps rather than the window.  A
// game whose eggs start stepping is ended and a new one started.
Presses PressKeys(const std::string& display, const References& refs, const WindowSize& size,
                  int homes, int& runIndex) {
  Presses p;
  const std::int64_t keysDeadline = NowNs() + 30'000'000'000;
  const bool verbose = std::getenv("EGGCATCH_BENCH_VERBOSE") != nullptr;
  while (static_cast<int>(p.homeMs.size()) < homes && p.failure.empty() && NowNs() < keysDeadline) {
    Run run = StartProgram(display, runIndex++);
    ++p.games;
    TraceReader trace(run.tracePath);
    p.failure = AwaitSize(display, refs, run, trace, size);
    if (!p.failure.empty()) {
      Stop(run);
      break;
    }
    bool home = true;
    int lostInARow = 0;
    std::size_t quietChecked = trace.frames.size();  // those of the start-up
    bool eggs = false;
    while (static_cast<int>(p.homeMs.size()) < homes && NowNs() < keysDeadline && !eggs &&
           lostInARow < 3) {
      const std::size_t keysBefore = trace.keys.size();
      const std::size_t framesBefore = trace.frames.size();
      if (!SendKey(display, home ? "Home" : "End")) {
        p.failure = "xdotool failed";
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
            const TraceFrame& t = trace.frames[f];
            if (t.ns >= *keyNs && t.width == size.width && t.height == size.height &&
                WolfArea(t.pixels.data()) == pose) {
              frameNs = t.ns;
              break;
            }
          }
        }
        if (!frameNs) std::this_thread::sleep_for(std::chrono::microseconds(250));
      }
      if (eggs && !frameNs) {
        ++p.cut;
      } else if (keyNs && frameNs) {
        const double ms = static_cast<double>(*frameNs - *keyNs) / 1e6;
        (home ? p.homeMs : p.endMs).push_back(ms);
        lostInARow = 0;
        if (verbose) std::printf("    %s: %.2f ms\n", home ? "Home" : "End", ms);
      } else {
        ++p.lost;
        ++lostInARow;
        if (verbose)
          std::printf("    %s: %s\n", home ? "Home" : "End", keyNs ? "no frame" : "no key");
      }
      home = !home;
      SleepMs(70);  // the click of the pose
    }
    Stop(run);
  }
  return p;
}

Figure KeyFigure(const char* name, const Presses& p, int homes, const WindowSize& size) {
  Figure f =
      NewFigure(name, Median(p.homeMs), static_cast<int>(p.homeMs.size()) >= homes, "<= 8", 2);
  f.met = f.measured && f.value <= 8;
  char d[500];
  std::snprintf(d, sizeof d,
                "the program in %s under Xvfb, xdotool's Home key to the window's present of the "
                "new pose: median of %zu presses in %d game(s) before their eggs; p10 %.2f, p90 "
                "%.2f, max %.2f; End presses: median %.2f of %zu; presses lost %d, cut short by "
                "an egg %d%s%s",
                size.name, p.homeMs.size(), p.games, Percentile(p.homeMs, 0.1),
                Percentile(p.homeMs, 0.9), Percentile(p.homeMs, 1), Median(p.endMs), p.endMs.size(),
                p.lost, p.cut, p.failure.empty() ? "" : "; stopped: ", p.failure.c_str());
  f.detail = d;
  return f;
}

// ----------------------------------------------------------------- memory

struct Play {
  double peakRssMb = 0;
  std::string failure;
};

// Peak memory of a game played for 4 s in a window of `size`: eggs
// stepping, caught and broken, the wolf turned to all four chutes by turns.
Play PlayForMemory(const std::string& display, const References& refs, const WindowSize& size,
                   int index) {
  Play play;
  Run run = StartProgram(display, index);
  TraceReader trace(run.tracePath);
  play.failure = AwaitSize(display, refs, run, trace, size);
  if (!play.failure.empty()) {
    Stop(run);
    return play;
  }
  const char* keys[] = {"Home", "Prior", "End", "Next"};
  long rss = 0;
  bool exited = false;
  for (int i = 0; i < 16 && !exited; ++i) {
    SendKey(display, keys[i % 4]);
    SleepMs(250);
    if (const auto end = testing_support::TryReap(run.pid)) {
      exited = true;
      rss = end->maxRssKb;
    }
  }
  if (exited) run.pid = -1;
  Stop(run, exited ? nullptr : &rss);
  play.peakRssMb = static_cast<double>(rss) / 1024.0;
  return play;
}

Figure MemoryFigure(const char* name, const Play& play, double goal, const WindowSize& size) {
  char goalText[16];
  std::snprintf(goalText, sizeof goalText, "<= %.0f", goal);
  Figure f = NewFigure(name, play.peakRssMb, play.peakRssMb > 0, goalText, 1);
  f.met = f.measured && f.value <= goal;
  f.detail = "peak resident memory of the program over 4 s of play (keys every 250 ms) in " +
             std::string(size.name) + " under Xvfb" +
             (play.failure.empty() ? "" : "; not measured: " + play.failure);
  return f;
}

Figure IdleFigure(const char* name, const IdlePlay& idle, double goal, const WindowSize& size,
                  const std::string& extra) {
  char goalText[16];
  std::snprintf(goalText, sizeof goalText, "<= %.3f", goal);
  Figure f = NewFigure(name, idle.cpuFraction, idle.measured, goalText, 4);
  f.met = f.measured && f.value <= goal;
  char d[700];
  if (idle.measured) {
    std::snprintf(d, sizeof d,
                  "CPU of the whole program (every thread) over %.1f s of idle play in %s under "
                  "Xvfb, sound by SDL's %s driver; each thread, wakeups/s and CPU: %s%s",
                  idle.seconds, size.name, SoundDriver().c_str(), idle.threads.c_str(),
                  extra.c_str());
  } else {
    std::snprintf(d, sizeof d, "not measured: %s", idle.why.c_str());
  }
  f.detail = d;
  return f;
}

}  // namespace

void MeasureWindow() {
  const fs::path program = ProgramPath();
  auto skip = [](const std::string& why) {
    for (const char* name :
         {"idle_cpu_fraction_window", "idle_cpu_fraction_large", "idle_cpu_fraction_gamepad",
          "program_wakeups_per_s", "key_to_present_ms", "key_to_present_ms_large",
          "key_to_present_ms_fullscreen", "startup_to_first_frame_ms", "peak_rss_mb",
          "peak_rss_mb_large", "peak_rss_mb_4k"}) {
      Report(Figure{name, 0, false, "-", false, why});
    }
  };
  if (!fs::exists(program)) return skip(program.string() + " is not built");
  VirtualDisplay display(kScreen);
  if (display.name().empty()) return skip("Xvfb did not start");
  const WindowManager manager(display.name());
  if (!manager.Running()) Note("no window manager (openbox): full screen is not measured");
  // The program runs the ideal machine here: these figures are the window's
  // and the pacer's own.  On the period PC the game's own drawing adds its
  // time to a turn and to the background (background_build_ms_period).
  Note(
      "the program runs the ideal machine (EGGCATCH_MACHINE=ideal): the period PC adds its own "
      "drawing time to each turn and to the background (background_build_ms_period)");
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
    }
    startRssMb.push_back(static_cast<double>(rss) / 1024.0);
  }

  // Idle play: the CPU and wakeups of each thread.
  constexpr double kIdleSeconds = 5;
  const IdlePlay idle =
      MeasureIdlePlay(display.name(), refs, kDefaultWindow, runIndex++, kIdleSeconds);
  const IdlePlay idleLarge =
      MeasureIdlePlay(display.name(), refs, kLargeWindow, runIndex++, kIdleSeconds);
  // The same through a PulseAudio server, as on a player's desktop.
  std::string pulseText;
  const fs::path soundFolder =
      fs::temp_directory_path() / ("eggcatch-bench-sound-" + std::to_string(getpid()));
  {
    std::string why;
    const std::optional<testing_support::SoundServer> server =
        testing_support::SoundServer::Start(soundFolder, {}, &why);
    if (!server) {
      pulseText = "; through PulseAudio: not measured (" + why + ")";
    } else {
      const IdlePlay p = MeasureIdlePlay(display.name(), refs, kDefaultWindow, runIndex++,
                                         kIdleSeconds, server->ClientEnvironment());
      pulseText = p.measured ? "; through a private PulseAudio server (null sink) instead: the "
                               "program " +
                                   Format(p.cpuFraction, 4) + ", " + Format(p.wakeupsPerS, 0) +
                                   " wakeups/s; each thread: " + p.threads
                             : "; through PulseAudio: not measured: " + p.why;
    }
  }
  std::error_code ignored;
  fs::remove_all(soundFolder, ignored);
  Report(IdleFigure("idle_cpu_fraction_window", idle, 0.015, kDefaultWindow, pulseText));
  Report(IdleFigure("idle_cpu_fraction_large", idleLarge, 0.03, kLargeWindow, ""));
  {
    // The same with a gamepad plugged in: SDL's virtual joystick, in the
    // test build of the program.
    IdlePlay padIdle;
    const std::string padProgram = PadProgramPath();
    PadFifo pad(fs::temp_directory_path() / ("eggcatch-bench-pad-" + std::to_string(getpid())));
    if (!fs::exists(padProgram)) {
      padIdle.why = padProgram + " (the test build with SDL's virtual joystick) is not built";
    } else if (!pad.made()) {
      padIdle.why = "no FIFO for the pad's commands";
    } else {
      padIdle = MeasureIdlePlay(
          display.name(), refs, kDefaultWindow, runIndex++, kIdleSeconds, {},
          {padProgram, pad.path().string()},
          [&](const Run& run, TraceReader& trace) { return PlugPad(pad, refs, run, trace); },
          [&] { pad.commands.Close(); });
    }
    pad.commands.Close();
    // The default window's 0.015 and the pads' thread: it reads the pads
    // 250 times a second, so that a press comes at most 4 ms late, and a
    // thread's wakeup costs 15-25 us of a core on a virtual machine.
    Report(IdleFigure("idle_cpu_fraction_gamepad", padIdle, 0.02, kDefaultWindow,
                      "; the program is " + padProgram +
                          ", with SDL's virtual joystick plugged in as a game controller (its "
                          "left face button turned the wolf first)"));
  }
  {
    Figure f = NewFigure("program_wakeups_per_s", idle.programWakeups,
                         idle.measured && idle.programWakeups >= 0, "<= 300", 1);
    f.met = f.measured && f.value <= 300;
    char d[600];
    std::snprintf(d, sizeof d,
                  "wakeups a second (voluntary context switches) of the program's thread over "
                  "%.1f s of idle play in %s under Xvfb; the whole program %.0f; each thread: %s",
                  idle.seconds, kDefaultWindow.name, idle.wakeupsPerS, idle.threads.c_str());
    f.detail = idle.measured ? d : "not measured: " + idle.why;
    Report(f);
  }

  // Key presses at each size.
  constexpr int kHomes = 40;
  const Presses presses = PressKeys(display.name(), refs, kDefaultWindow, kHomes, runIndex);
  const Presses large = PressKeys(display.name(), refs, kLargeWindow, kHomes, runIndex);
  Presses full;
  if (manager.Running()) {
    full = PressKeys(display.name(), refs, kFullScreen, kHomes, runIndex);
  } else {
    full.failure = "no window manager (openbox) for full screen";
  }
  Report(KeyFigure("key_to_present_ms", presses, kHomes, kDefaultWindow));
  Report(KeyFigure("key_to_present_ms_large", large, kHomes, kLargeWindow));
  Report(KeyFigure("key_to_present_ms_fullscreen", full, kHomes, kFullScreen));

  Figure f = NewFigure("startup_to_first_frame_ms", Median(startMs), startMs.size() == kStarts,
                       "<= 150", 1);
  f.met = f.measured && f.value <= 150;
  char d[300];
  std::snprintf(d, sizeof d,
                "the program under Xvfb, its start to the first present of the background: "
                "median of %zu starts; min %.1f, max %.1f",
                startMs.size(), Percentile(startMs, 0), Percentile(startMs, 1));
  f.detail = d;
  Report(f);

  // Memory at each size.
  const Play play = PlayForMemory(display.name(), refs, kDefaultWindow, runIndex++);
  const Play playLarge = PlayForMemory(display.name(), refs, kLargeWindow, runIndex++);
  Play playFull;
  if (manager.Running()) {
    playFull = PlayForMemory(display.name(), refs, kFullScreen, runIndex++);
  } else {
    playFull.failure = "no window manager (openbox) for full screen";
  }
  f = MemoryFigure("peak_rss_mb", play, 40, kDefaultWindow);
  std::snprintf(d, sizeof d, "; right after start-up: %.1f (median of the starts above)",
                Median(startRssMb));
  f.detail += d;
  Report(f);
  Report(MemoryFigure("peak_rss_mb_large", playLarge, 40, kLargeWindow));
  Report(MemoryFigure("peak_rss_mb_4k", playFull, 64, kFullScreen));
}

}  // namespace bench
