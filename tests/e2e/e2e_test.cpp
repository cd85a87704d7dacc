// The real program end to end: build/eggcatch on a virtual X display of its
// own (Xvfb), its sound recorded by SDL's disk audio driver.  Keys go in
// through xdotool, screenshots come out through ImageMagick's import; the
// game area found in the window is compared, pixel for pixel, with what
// the headless machine draws for the same poses; the recording must hold
// the click of each pose; the epilogue must come on standard output.  A
// gamepad, one of SDL's virtual joysticks in the same program, does the same
// with its buttons and triggers, once a press, as it is plugged in and out.
// The window resized keeps the game at 4:3.  On the period PC the background
// builds up row by row in the window; on the ideal machine it comes whole.
// Then the ways the program is stopped or cannot start: the window closed
// (also during a click), SIGTERM, SIGINT, no driver file, no background, no
// sound card.  (Bad streams, signals and displays: robust_test.cpp.)
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_run.h"
#include "game/game.h"
#include "host/audio/speaker_synth.h"
#include "host/common/game_record.h"
#include "host/headless/headless_face.h"
#include "host/sdl/sdl_window.h"
#include "support/epilogue.h"
#include "support/geometry.h"
#include "support/pad_commands.h"
#include "support/processes.h"
#include "support/program_trace.h"
#include "support/tone_finder.h"
#include "timing/timing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::Centred43;
using e2e::GameRect;
using e2e::Image;
using e2e::ReadFile;
using e2e::Rect;
using e2e::Screenshot;
using e2e::Shell;
using e2e::WaitFor;
using testing_support::Running;

// ------------------------------------------------------------- the display

// One Xvfb for the test process, its display set in the environment.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<testing_support::VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override { display_.reset(); }

 private:
  std::unique_ptr<testing_support::VirtualDisplay> display_;
};

// The screenshot scaled down to 320 x 200: each screen pixel sampled at
// its centre in the game rectangle.
pc::Rgb ScreenPixel(const Image& img, const Rect& r, int x, int y) {
  const int wx = r.x + static_cast<int>((x + 0.5) * r.w / pc::Screen::kWidth);
  const int wy = r.y + static_cast<int>((y + 0.5) * r.h / pc::Screen::kHeight);
  const std::uint8_t* p = img.At(wx, wy);
  return {p[0], p[1], p[2]};
}

using testing_support::kWolfArea;

// Pixels of the wolf area (the only place the pose keys draw, which nothing
// else of the game touches) that differ from the headless machine's screen.
int WolfAreaDifferences(const Image& img, const Rect& r, const pc::Screen& expected) {
  int differ = 0;
  for (int y = kWolfArea.y1; y <= kWolfArea.y2; ++y) {
    for (int x = kWolfArea.x1; x <= kWolfArea.x2; ++x) {
      const pc::Rgb got = ScreenPixel(img, r, x, y);
      const pc::Rgb want = expected.palette[expected.At(x, y)];
      if (std::abs(got.r - want.r) > 12 || std::abs(got.g - want.g) > 12 ||
          std::abs(got.b - want.b) > 12) {
        ++differ;
      }
    }
  }
  return differ;
}

// The same for the program's own screen as its trace gave it (colour
// indexes).
int WolfAreaDifferences(const std::vector<std::uint8_t>& screen, const pc::Screen& expected) {
  int differ = 0;
  for (int y = kWolfArea.y1; y <= kWolfArea.y2; ++y) {
    for (int x = kWolfArea.x1; x <= kWolfArea.x2; ++x) {
      differ +=
          screen.at(static_cast<std::size_t>(y * pc::Screen::kWidth + x)) != expected.At(x, y);
    }
  }
  return differ;
}

// ------------------------------------------------------------ the sounds

struct Tone {
  double start, end;  // seconds
  double hz;
};

// The tones of a recording of the speaker's samples, by their edges.
std::vector<Tone> FindTones(const std::vector<float>& samples, int rate) {
  std::vector<Tone> tones;
  for (const testing_support::FoundTone& t : testing_support::FindTones(samples)) {
    tones.push_back({t.start / rate, t.stop / rate, t.Hz(rate)});
  }
  return tones;
}

struct Click {
  double at;
};

// The clicks: 500 Hz for 20 ms, 20 ms of silence, 350 Hz for 20 ms.  The
// tones are placed by machine time and must last their 20 ms to a tenth of
// a millisecond.  The silence is counted in samples of the sound card,
// which a tone that starts after a silence follows when the card's clock
// has drifted from the host's: SDL's disk writer runs a few per cent slow
// (more under load), so the 40 ms from one tone start to the next may come
// out up to a few milliseconds short there.  A real card drifts by parts in
// a million.
//
// A click that is not right, where the program's sound stream counted a
// stall within kStallReachMs of the click (the host stopped the program or
// the card: the trace's clicks in their order are the recording's), is the
// host's: it goes into `excused` and counts as a click; any other is a
// fault of the stream.
std::vector<Click> FindClicks(const std::vector<Tone>& tones, std::string& faults, int& exactGaps,
                              const std::function<bool(std::size_t)>& inStall = {},
                              std::string* excused = nullptr) {
  std::vector<Click> clicks;
  exactGaps = 0;
  std::size_t candidate = 0;
  for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
    const Tone& a = tones[i];
    const Tone& b = tones[i + 1];
    if (std::abs(a.hz - 500) > 10 || std::abs(b.hz - 350) > 7) continue;
    const std::size_t number = candidate++;
    const double la = (a.end - a.start) * 1000, gap = (b.start - a.end) * 1000,
                 lb = (b.end - b.start) * 1000;
    const bool ok = std::abs(a.hz - 500.1) < 2.5 && std::abs(b.hz - 350.0) < 1.75 &&
                    std::abs(la - 20) < 0.1 && std::abs(lb - 20) < 0.1 && gap > 15 && gap < 20.1;
    if (!ok) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "a click at %.3f s of %.3f ms, %.3f ms, %.3f ms (%.2f Hz, %.2f Hz)\n", a.start,
                    la, gap, lb, a.hz, b.hz);
      if (inStall && excused && inStall(number)) {
        *excused += text;
        clicks.push_back({a.start});
      } else {
        faults += text;
      }
      continue;
    }
    exactGaps += std::abs(gap - 20) < 0.1;
    clicks.push_back({a.start});
  }
  return clicks;
}

// --------------------------------------------------------- the test bench

// The poses as the headless machine draws them: the start pose, then each
// pose key's.
struct Poses {
  pc::Screen start;
  std::map<int, pc::Screen> byKey;
};

Poses HeadlessPoses(const fs::path& folder) {
  Poses poses;
  pc::HeadlessConfig config;
  config.folder = folder.string();
  pc::HeadlessMachine m(config);
  const int code = m.Run([&] {
    ZeroGameVariables();
    TimingStartUp();
    StartUp();
    poses.start = m.machine.Graphics().screen();
    for (const int key : {71, 79, 81, 73}) {
      SetWolfPose(static_cast<unsigned char>(key));
      poses.byKey[key] = m.machine.Graphics().screen();
    }
  });
  EXPECT_EQ(code, 0);
  return poses;
}

class EndToEnd : public e2e::ProgramTest {
 protected:
  // The clicks in the recording of SDL's disk writer (32-bit floats, one
  // channel, 48000 a second, as the face opens the sound card), and the
  // faults of those that are not right.
  std::vector<Click> RecordedClicks(std::string& faults, double* seconds = nullptr,
                                    std::vector<Tone>* all = nullptr, int* exactGaps = nullptr) {
    const std::string raw = ReadFile(dir_ / "audio.raw");
    EXPECT_GT(raw.size(), 48000u * 4 / 2) << "no sound recorded";
    EXPECT_EQ(raw.size() % 4, 0u);
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    for (const float v : samples) {
      if (!std::isfinite(v) || std::abs(v) > 1.0f) {
        ADD_FAILURE() << "a sample of " << v;
        break;
      }
    }
    const std::vector<Tone> tones = FindTones(samples, 48000);
    // The clicks the program sounded, and the stalls its stream counted.
    const testing_support::ProgramTrace trace = testing_support::ReadProgramTrace(dir_ / "trace");
    std::vector<testing_support::TracedTone> sounded;
    for (const testing_support::TracedTone& t : testing_support::TonesOf(trace.speaker)) {
      if (std::abs(t.Hz() - 500.1) < 1 && std::abs(pc::ToMilliseconds(t.length) - 20) < 0.01) {
        sounded.push_back(t);
      }
    }
    const auto inStall = [&](std::size_t n) {
      return n < sounded.size() &&
             testing_support::NearStall(trace.stalls, sounded[n].due,
                                        sounded[n].due + std::chrono::milliseconds(60));
    };
    int gaps = 0;
    std::string excused;
    std::vector<Click> clicks = FindClicks(tones, faults, gaps, inStall, &excused);
    if (!excused.empty()) {
      std::printf("in %zu stalls of the host, not counted as faults:\n%s", trace.stalls.size(),
                  excused.c_str());
    }
    if (seconds) *seconds = static_cast<double>(samples.size()) / 48000.0;
    if (all) *all = tones;
    if (exactGaps) *exactGaps = gaps;
    return clicks;
  }

  // Takes screenshots until the wolf area shows `expected` in a game
  // rectangle of 4:3 centred in the window; false after `limit`.
  bool AwaitPose(const std::string& window, const pc::Screen& expected, Rect* rect = nullptr,
                 Image* shot = nullptr,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    lastDifferences_ = -1;
    while (Clock::now() < end) {
      if (const std::optional<Image> img = Screenshot(window, dir_)) {
        const Rect r = GameRect(*img);
        lastRect_ = r;
        lastSize_ = {0, 0, img->w, img->h};
        if (r.w > 0 && r == Centred43(img->w, img->h)) {
          lastDifferences_ = WolfAreaDifferences(*img, r, expected);
          if (lastDifferences_ == 0) {
            if (rect) *rect = r;
            if (shot) *shot = *img;
            return true;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }

  // What the last screenshot of AwaitPose showed, for the failure report.
  int lastDifferences_ = -1;
  Rect lastRect_, lastSize_;
  std::string Seen() const {
    char text[200];
    std::snprintf(text, sizeof text,
                  "window %d x %d, game at %d,%d %d x %d, %d pixels of the wolf area differ",
                  lastSize_.w, lastSize_.h, lastRect_.x, lastRect_.y, lastRect_.w, lastRect_.h,
                  lastDifferences_);
    return text;
  }
};

struct PoseKey {
  const char* keysym;  // as xdotool names it
  int code;            // the key code the game acts on
};

TEST_F(EndToEnd, PoseKeysTurnTheWolfAsTheHeadlessMachineDrawsItClickAndEscEnds) {
  const Poses poses = HeadlessPoses(game_);
  const auto started = Clock::now();
  Start();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  // NumLock must be off for the keypad's 7, 1, 9 and 3 to be Home, End,
  // PgUp and PgDn.
  {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    ::Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XCloseDisplay(d);
    if (mask & Mod2Mask) Shell("xdotool key Num_Lock");
  }

  Rect rect;
  ASSERT_TRUE(AwaitPose(window, poses.start, &rect)) << "start pose: " << Seen();
  EXPECT_EQ(rect, (Rect{0, 0, 960, 720}));

  // Every pose key differs from the one before, so each shows a change.
  const std::vector<PoseKey> keys = {
      {"Home", 71},    {"End", 79},    {"Prior", 73},    {"Next", 81},     // named keys
      {"KP_Home", 71}, {"KP_End", 79}, {"KP_Prior", 73}, {"KP_Next", 81},  // keypad, NumLock off
      {"G", 71},       {"O", 79},      {"Q", 81},        {"I", 73},        // capital letters
  };
  for (const PoseKey& k : keys) {
    SCOPED_TRACE(k.keysym);
    Shell(std::string("xdotool key ") + k.keysym);
    EXPECT_TRUE(AwaitPose(window, poses.byKey.at(k.code))) << Seen();
  }
  // Small letters turn nothing.  Each is sent while the wolf faces another
  // chute than its capital's, so that a letter taken for its capital would
  // show: g, o and q while he faces I's chute, i once Home has turned him.
  // The program's trace says when it has read them, and what its screen
  // held at its first look after them: the wolf as he was.  The window
  // shows him so too.
  const auto turnsNothing = [&](const char* sent, const std::vector<std::uint8_t>& bytes,
                                int pose) {
    SCOPED_TRACE(sent);
    TakeKeysRead();
    Shell(std::string("xdotool key ") + sent);
    const std::optional<KeysRead> read = AwaitKeysRead(bytes.size());
    ASSERT_TRUE(read.has_value()) << "the program did not read them";
    EXPECT_EQ(read->keys, bytes);
    EXPECT_EQ(WolfAreaDifferences(read->screen, poses.byKey.at(pose)), 0);
    EXPECT_TRUE(AwaitPose(window, poses.byKey.at(pose))) << Seen();
  };
  turnsNothing("g o q", {'g', 'o', 'q'}, 73);
  Shell("xdotool key Home");
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(71))) << "after Home: " << Seen();
  turnsNothing("i", {'i'}, 71);

  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  const double ran = std::chrono::duration<double>(Clock::now() - started).count();
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(
      testing_support::CheckEpilogue(ReadFile(dir_ / "out.txt"), testing_support::Ending::Esc), "")
      << ReadFile(dir_ / "out.txt");

  std::string faults;
  double seconds = 0;
  std::vector<Tone> tones;
  int exactGaps = 0;
  const std::vector<Click> clicks = RecordedClicks(faults, &seconds, &tones, &exactGaps);
  EXPECT_EQ(faults, "");
  EXPECT_EQ(clicks.size(), keys.size() + 1);  // and the Home among the small letters
  // And the other tones of the game are there at their pitches: a step is
  // 400 Hz for 200 ms.
  int steps = 0;
  for (const Tone& t : tones)
    steps += std::abs(t.hz - 400) < 8 && std::abs((t.end - t.start) - 0.2) < 0.002;
  std::printf(
      "ran %.3f s, recorded %.3f s: %zu tones, %zu clicks (%d with the silence exactly 20 ms), "
      "%d steps\n",
      ran, seconds, tones.size(), clicks.size(), exactGaps, steps);
}

// The window's title, as the window manager would show it.
std::string WindowTitle(const std::string& window) {
  std::string title = Shell("xdotool getwindowname " + window + " 2>/dev/null");
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

// Waits until the title holds `part` (or, with `holds` false, no longer
// does); false after 10 s.
bool AwaitTitle(const std::string& window, const std::string& part, bool holds = true) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    if ((WindowTitle(window).find(part) != std::string::npos) == holds) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The test's end of the virtual pad's commands (virtual_pad_main.cpp): a
// FIFO that the program opens for reading as it starts.
// The virtual pad's commands, each written whole and given time to reach
// the program.
class PadCommands {
 public:
  PadCommands(const fs::path& fifo, pid_t program) {
    commands_.Open(fifo, program, std::chrono::seconds(20));
  }

  bool Open() const { return commands_.IsOpen(); }
  void Send(const std::string& command) {
    ASSERT_TRUE(commands_.Send(command)) << command;
    // 60 ms apart, as a player's fingers move: the program's gamepad thread
    // reads the pads every few milliseconds, and a state it missed would
    // change no check's result (the checks wait for the poses and for the
    // keys the program read).
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  void Close() { commands_.Close(); }

 private:
  testing_support::PadCommands commands_;
};

struct PadStep {
  const char* what;
  std::vector<std::string> press, release;  // commands, in order
  int code;                                 // the key code of the pose
};

TEST_F(EndToEnd, GamepadControlsTurnTheWolfOnceEachAsPadsComeAndGoStartPausesAndBackEnds) {
  const Poses poses = HeadlessPoses(game_);
  const fs::path fifo = dir_ / "pad";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Start({}, {}, {EGGCATCH_PAD_EXE, fifo.string()});
  PadCommands pad(fifo, pid_);
  ASSERT_TRUE(pad.Open()) << "the program did not open its commands";
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  pad.Send("plug Virtual pad");
  ASSERT_TRUE(AwaitPads(1)) << "the program did not open the pad";

  // Each turns the wolf away from where the one before left him, and is
  // held a while.  SDL's names: a is the bottom face button, b the right
  // one, x the left one, y the top one.
  const auto button = [](const char* name, int v) {
    return std::string("button ") + name + " " + std::to_string(v);
  };
  const std::vector<PadStep> steps = {
      {"left shoulder", {button("leftshoulder", 1)}, {button("leftshoulder", 0)}, 71},
      {"right trigger", {"axis righttrigger 32767"}, {"axis righttrigger -32768"}, 81},
      // A third of the way down is no press yet; all the way is one.
      {"left trigger",
       {"axis lefttrigger -12000", "axis lefttrigger 32767", "axis lefttrigger 20000",
        "axis lefttrigger 32767"},
       {"axis lefttrigger -32768"},
       79},
      {"right shoulder", {button("rightshoulder", 1)}, {button("rightshoulder", 0)}, 73},
      {"left face button", {button("x", 1)}, {button("x", 0)}, 71},
      {"right face button", {button("b", 1)}, {button("b", 0)}, 81},
      {"bottom face button", {button("a", 1)}, {button("a", 0)}, 79},
      {"top face button", {button("y", 1)}, {button("y", 0)}, 73},
      {"d-pad up and left",
       {button("dpup", 1), button("dpleft", 1)},
       {button("dpup", 0), button("dpleft", 0)},
       71},
      {"d-pad down and right",
       {button("dpdown", 1), button("dpright", 1)},
       {button("dpdown", 0), button("dpright", 0)},
       81},
      {"d-pad left and down",
       {button("dpleft", 1), button("dpdown", 1)},
       {button("dpleft", 0), button("dpdown", 0)},
       79},
      {"d-pad right and up",
       {button("dpright", 1), button("dpup", 1)},
       {button("dpright", 0), button("dpup", 0)},
       73},
  };
  for (const PadStep& step : steps) {
    SCOPED_TRACE(step.what);
    for (const std::string& c : step.press) pad.Send(c);
    EXPECT_TRUE(AwaitPose(window, poses.byKey.at(step.code))) << Seen();
    // Held a while, as a player holds it: no more presses come of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const std::string& c : step.release) pad.Send(c);
  }
  // A lone direction of the d-pad turns nothing: the next key the program
  // reads after them is the second pad's press (Home: 0, then its scan
  // code), and the wolf still faces the chute the last step turned him to
  // until then.
  TakeKeysRead();
  for (const char* d : {"dpleft", "dpdown", "dpright", "dpup"}) {
    pad.Send(button(d, 1));
    pad.Send(button(d, 0));
  }
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(73))) << "after lone directions: " << Seen();

  // Pulled out and another one plugged in, during play.
  pad.Send("unplug");
  ASSERT_TRUE(AwaitPads(0)) << "the program did not close the pad";
  pad.Send("plug Second pad");
  ASSERT_TRUE(AwaitPads(1)) << "the program did not open the second pad";
  pad.Send(button("leftshoulder", 1));
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(71))) << "the second pad: " << Seen();
  {
    const std::optional<KeysRead> read = AwaitKeysRead(2);
    ASSERT_TRUE(read.has_value()) << "the second pad's press was not read";
    EXPECT_EQ(read->keys, (std::vector<std::uint8_t>{0, 71})) << "after lone directions";
  }
  pad.Send(button("leftshoulder", 0));

  // Start pauses the game and lets it go on.
  pad.Send(button("start", 1));
  EXPECT_TRUE(AwaitTitle(window, "paused")) << "Start: " << WindowTitle(window);
  pad.Send(button("start", 0));
  pad.Send(button("start", 1));
  EXPECT_TRUE(AwaitTitle(window, "paused", false)) << "Start again: " << WindowTitle(window);
  pad.Send(button("start", 0));

  // The end of the commands lets the program's pad thread end with it.
  pad.Send(button("back", 1));
  pad.Close();
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Back";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(
      testing_support::CheckEpilogue(ReadFile(dir_ / "out.txt"), testing_support::Ending::Esc), "")
      << ReadFile(dir_ / "out.txt");
  // One click a press, none for a button held, a trigger wavering, a lone
  // direction or a diagonal's second direction let go first.  The clicks are
  // counted whether or not their tones keep their lengths to the tenth of a
  // millisecond: that is the key test's to check.
  std::string faults;
  const std::size_t clicks = RecordedClicks(faults).size();
  const auto misshapen = static_cast<std::size_t>(std::count(faults.begin(), faults.end(), '\n'));
  EXPECT_EQ(clicks + misshapen, steps.size() + 1) << faults;
  // Neither SDL nor the pad's commands had anything to complain of.
  const std::string err = ReadFile(dir_ / "err.txt");
  EXPECT_EQ(err.find("SDL:"), std::string::npos) << err;
  EXPECT_EQ(err.find("virtual pad:"), std::string::npos) << err;
}

TEST_F(EndToEnd, TheGameStays4To3AndCentredWhenTheWindowIsResized) {
  const Poses poses = HeadlessPoses(game_);
  Start();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << Seen();
  struct Size {
    int w, h;
    Rect game;
  };
  const std::vector<Size> sizes = {
      {1200, 600, {200, 0, 800, 600}},   // bars left and right
      {640, 800, {0, 160, 640, 480}},    // bars above and below
      {1280, 1000, {0, 20, 1280, 960}},  // nearly the whole display
      {640, 480, {0, 0, 640, 480}},      // twice the screen
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    Shell("xdotool windowsize " + window + " " + std::to_string(s.w) + " " + std::to_string(s.h));
    Rect rect;
    Image shot;
    EXPECT_TRUE(AwaitPose(window, poses.start, &rect, &shot)) << Seen();
    EXPECT_EQ(rect, s.game);
    EXPECT_EQ(shot.w, s.w);
    EXPECT_EQ(shot.h, s.h);
  }
  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

// Whether a screenshot shows the background part built, as the period PC
// draws it: every row above some row as the start screen has it, every row
// below that row black.  The status line and the wolf area, which the
// start screen has drawn over the background, are left out.
bool BackgroundPartBuilt(const Image& img, const pc::Screen& start) {
  const Rect r = Centred43(img.w, img.h);
  auto row = [&](int y, bool black) {
    for (int x = 0; x < pc::Screen::kWidth; ++x) {
      if (kWolfArea.Contains(x, y)) continue;
      const pc::Rgb got = ScreenPixel(img, r, x, y);
      const pc::Rgb want = black ? pc::Rgb{} : start.palette[start.At(x, y)];
      if (std::abs(got.r - want.r) > 12 || std::abs(got.g - want.g) > 12 ||
          std::abs(got.b - want.b) > 12) {
        return false;
      }
    }
    return true;
  };
  constexpr int kFirst = 16;  // below the status line
  int built = kFirst;
  while (built < pc::Screen::kHeight && row(built, false)) ++built;
  if (built == kFirst || built >= pc::Screen::kHeight - 1) return false;
  for (int y = built + 1; y < pc::Screen::kHeight; ++y) {
    if (!row(y, true)) return false;
  }
  return true;
}

TEST_F(EndToEnd, TheBackgroundBuildsUpInTheWindowOnThePeriodPcAndAtOnceOnTheIdealMachine) {
  const Poses poses = HeadlessPoses(game_);
  struct Case {
    const char* machine;  // EGGCATCH_MACHINE; nullptr: not set
    bool buildsUp;
  };
  const Case cases[] = {{nullptr, true}, {"period", true}, {"ideal", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine ? c.machine : "(not set)");
    std::map<std::string, std::string> env;
    if (c.machine) env.emplace("EGGCATCH_MACHINE", c.machine);
    Start(env);
    const std::string window = ProgramWindow();
    ASSERT_FALSE(window.empty()) << "no window";
    // Screenshots as fast as they come until the start screen stands.
    int partly = 0, shots = 0;
    bool complete = false;
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (!complete && Clock::now() < end) {
      const std::optional<Image> img = Screenshot(window, dir_);
      if (!img) continue;
      ++shots;
      partly += BackgroundPartBuilt(*img, poses.start);
      complete = WolfAreaDifferences(*img, Centred43(img->w, img->h), poses.start) == 0 &&
                 !BackgroundPartBuilt(*img, poses.start);
    }
    EXPECT_TRUE(complete) << "the start screen never stood complete";
    // The period PC shows the background part built for over a second, in
    // a screenshot every few tens of milliseconds; the ideal machine's first
    // frame is the whole start screen, and only a screenshot taken while a
    // frame is on its way to the X server may catch part of it.
    if (c.buildsUp) {
      EXPECT_GE(partly, 3) << "of " << shots << " screenshots";
    } else {
      EXPECT_LE(partly, 2) << "of " << shots << " screenshots";
    }
    std::printf("%s: %d of %d screenshots showed the background part built\n",
                c.machine ? c.machine : "(not set)", partly, shots);
    Shell("xdotool key Escape");
    const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
    EXPECT_EQ(*code, 0) << ReadFile(dir_ / "out.txt") << ReadFile(dir_ / "err.txt");
    pid_ = -1;
  }
}

// Sends the window manager's close request, WM_DELETE_WINDOW, as the close
// button of a window's frame does.
void CloseWindow(const std::string& window) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(std::stoul(window));
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
}

TEST_F(EndToEnd, StopsAndFailuresGiveTheirTextAndExitCode) {
  const Poses poses = HeadlessPoses(game_);
  enum class Action { Nothing, CloseWindow, CloseInAClick, Sigterm, Sigint, Esc };
  struct Case {
    const char* what;
    std::vector<const char*> removed;
    std::map<std::string, std::string> env;
    Action action;
    int code;
    std::string output;  // a regular expression for all of standard output
  };
  const std::string kBgi = "BGI Error: Graphics not initialized \\(use InitGraph\\)\n";
  const std::vector<Case> cases = {
      {"the window closed mid-game", {}, {}, Action::CloseWindow, 255, "\\^C\n"},
      {"the window closed during a click", {}, {}, Action::CloseInAClick, 255, "\\^C\n"},
      {"SIGTERM mid-game", {}, {}, Action::Sigterm, 255, "\\^C\n"},
      {"SIGINT mid-game", {}, {}, Action::Sigint, 255, "\\^C\n"},
      {"no driver file", {"SVGA256.BGI"}, {}, Action::Nothing, 1, kBgi},
      {"no background picture",
       {"backgrnd.bit"},
       {},
       Action::Nothing,
       2,
       "Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"},
      {"no sound card", {}, {{"SDL_AUDIODRIVER", "no-such-driver"}}, Action::Esc, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : c.removed) fs::remove(game_ / name);
    Start(c.env);
    if (c.action != Action::Nothing) {
      const std::string window = ProgramWindow();
      ASSERT_FALSE(window.empty()) << "no window";
      // Mid-game: the start screen stands in the window.
      ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
      if (c.action == Action::CloseWindow) CloseWindow(window);
      if (c.action == Action::CloseInAClick) {
        // Closed as the click's first tone begins.
        const std::size_t tones = TonesSoFar();
        Shell("xdotool key Home");
        ASSERT_TRUE(AwaitTones(tones + 1)) << "no click";
        CloseWindow(window);
      }
      if (c.action == Action::Sigterm) kill(pid_, SIGTERM);
      if (c.action == Action::Sigint) kill(pid_, SIGINT);
      if (c.action == Action::Esc) Shell("xdotool key Escape");
    }
    const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, c.code);
    const std::string out = ReadFile(dir_ / "out.txt");
    if (c.action == Action::Esc) {
      EXPECT_EQ(testing_support::CheckEpilogue(out, testing_support::Ending::Esc), "") << out;
    } else {
      EXPECT_TRUE(std::regex_match(out, std::regex(c.output))) << out;
    }
    for (const char* name : c.removed) {
      fs::copy_file(fs::path(EGGCATCH_DATA_DIR) / name, game_ / name);
    }
    pid_ = -1;
  }
}

// ---------------------------------------------------- the player's controls

TEST_F(EndToEnd, PauseHoldsMachineTimeAndTheSpeakerAndEveryToneKeepsItsLength) {
  const Poses poses = HeadlessPoses(game_);
  const fs::path trace = dir_ / "trace";
  // On the ideal machine, which turns the wolf as the key comes.
  Start({{"EGGCATCH_TRACE", trace.string()}, {"EGGCATCH_MACHINE", "ideal"}});
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  Shell("xdotool key Home");
  ASSERT_TRUE(AwaitPose(window, poses.byKey.at(71))) << Seen();
  // Eggs roll for a while; then End, and the pause 50 ms after it, in the
  // second tone of the click that End makes as a rule.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Shell("xdotool key --delay 50 End Pause");
  ASSERT_TRUE(AwaitTitle(window, "paused")) << WindowTitle(window);
  // Dimmed, the wolf as he stood; a pose key reaches no one.
  EXPECT_TRUE(AwaitPose(window, pc::DimmedFrame(poses.byKey.at(79)))) << "dimmed: " << Seen();
  Shell("xdotool key Home");
  const auto paused = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_TRUE(AwaitPose(window, pc::DimmedFrame(poses.byKey.at(79)), nullptr, nullptr,
                        std::chrono::seconds(2)))
      << "Home while paused: " << Seen();
  Shell("xdotool key Pause");
  const double pausedFor = std::chrono::duration<double>(Clock::now() - paused).count();
  ASSERT_TRUE(AwaitTitle(window, "paused", false)) << WindowTitle(window);
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(79))) << "after the pause: " << Seen();
  Shell("xdotool key Home");
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(71))) << "Home after the pause: " << Seen();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);

  // Machine time stood still: of the speaker's changes, exactly one pair
  // is due the pause's length further apart on the host's clock than in
  // machine time, and machine time between them moved by less than that.
  const testing_support::ProgramTrace t = testing_support::ReadProgramTrace(trace);
  ASSERT_GT(t.speaker.size(), 4u);
  int held = 0;
  for (std::size_t i = 1; i < t.speaker.size(); ++i) {
    const double host = pc::ToMilliseconds(t.speaker[i].due - t.speaker[i - 1].due) / 1000;
    const double machine =
        std::chrono::duration<double>(t.speaker[i].time - t.speaker[i - 1].time).count();
    if (host - machine > 1.0) {
      ++held;
      EXPECT_NEAR(host - machine, pausedFor, 0.5);
      EXPECT_LT(machine, 2.0) << "machine time ran on through the pause";
    }
  }
  EXPECT_EQ(held, 1);

  // Every tone of the recording as long as its machine time: a tone the
  // pause cut is in two parts on either side of the pause's silence.
  std::string faults;
  std::vector<Tone> tones;
  RecordedClicks(faults, nullptr, &tones);
  const std::vector<testing_support::TracedTone> traced = testing_support::TonesOf(t.speaker);
  std::vector<Tone> heard;
  std::vector<bool> joined;  // of each tone heard: the pause cut it
  int cut = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (i > 0 && tones[i].start - tones[i - 1].end > pausedFor - 0.5 &&
        std::abs(tones[i].hz - tones[i - 1].hz) < 0.01 * tones[i].hz &&
        heard.size() < traced.size() &&
        std::abs((heard.back().end - heard.back().start) -
                 pc::ToMilliseconds(traced[heard.size() - 1].length) / 1000) > 0.0002) {
      // The rest of the tone that the pause cut.
      heard.back().end += tones[i].end - tones[i].start;
      joined.back() = true;
      ++cut;
      continue;
    }
    heard.push_back(tones[i]);
    joined.push_back(false);
  }
  ASSERT_EQ(heard.size(), traced.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    // A tone's edges are found to a hundredth of a millisecond where the
    // wave flips; the pause cuts one between two flips, whose edge the
    // finder places less closely (the stream's own test measures it
    // exactly): a quarter of a millisecond for the tone it cut.
    const double within = joined[i] ? 0.25 : 0.1;
    EXPECT_NEAR((heard[i].end - heard[i].start) * 1000, pc::ToMilliseconds(traced[i].length),
                within)
        << "tone " << i << " at " << heard[i].start << " s, " << heard[i].hz << " Hz";
    EXPECT_NEAR(heard[i].hz, traced[i].Hz(), 0.01 * traced[i].Hz()) << "tone " << i;
  }
  std::printf("paused %.3f s: %zu tones, %d cut by the pause and whole after it\n", pausedFor,
              heard.size(), cut);
}

TEST_F(EndToEnd, KeysOfThePlayersChoosingTurnTheWolfAndThePcsOwnStillDo) {
  const Poses poses = HeadlessPoses(game_);
  WriteSettings(
      "; the letters, and the arrow to the left as the lower right\n"
      "[keys]\n"
      "layout = letters\n"
      "Left = PgDn\n");
  Start();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  const std::vector<PoseKey> keys = {
      {"q", 71},    {"a", 79},    {"p", 73},   {"l", 81},  // the letters
      {"Home", 71}, {"Left", 81}, {"End", 79}, {"I", 73},  // set and the PC's own
  };
  for (const PoseKey& k : keys) {
    SCOPED_TRACE(k.keysym);
    Shell(std::string("xdotool key ") + k.keysym);
    EXPECT_TRUE(AwaitPose(window, poses.byKey.at(k.code))) << Seen();
  }
  // A small letter not set still turns nothing.
  Shell("xdotool key g");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(73), nullptr, nullptr, std::chrono::seconds(2)))
      << "after g: " << Seen();
  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(ReadFile(dir_ / "err.txt").find("eggcatch.ini"), std::string::npos)
      << ReadFile(dir_ / "err.txt");
}

TEST_F(EndToEnd, ABadSettingsFileIsNamedLineByLineAndTheGamePlaysWithTheRest) {
  const Poses poses = HeadlessPoses(game_);
  WriteSettings(
      "volume = loud\n"
      "[keys]\n"
      "Left = Home\n"
      "nonsense\n"
      "Right = sideways\n");
  Start();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  Shell("xdotool key End");
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(79))) << Seen();
  Shell("xdotool key Left");
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(71))) << "the good line's key: " << Seen();
  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);
  const std::string err = ReadFile(dir_ / "err.txt");
  const std::string file = (dir_ / "config" / "eggcatch" / "eggcatch.ini").string();
  for (const int line : {1, 4, 5}) {
    EXPECT_NE(err.find("eggcatch: " + file + ":" + std::to_string(line) + ": "), std::string::npos)
        << "line " << line << ": " << err;
  }
  EXPECT_EQ(err.find(file + ":3:"), std::string::npos) << err;
  EXPECT_EQ(
      testing_support::CheckEpilogue(ReadFile(dir_ / "out.txt"), testing_support::Ending::Esc), "")
      << ReadFile(dir_ / "out.txt");
}

// The peak of the recorded samples in [from, to) seconds.
double PeakBetween(const std::string& raw, double from, double to) {
  std::vector<float> samples(raw.size() / 4);
  std::memcpy(samples.data(), raw.data(), samples.size() * 4);
  double peak = 0;
  for (std::size_t i = static_cast<std::size_t>(from * 48000);
       i < samples.size() && i < static_cast<std::size_t>(to * 48000); ++i) {
    peak = std::max(peak, static_cast<double>(std::abs(samples[i])));
  }
  return peak;
}

TEST_F(EndToEnd, HotkeysMuteAndStepTheVolumeAndNeverReachTheGame) {
  const Poses poses = HeadlessPoses(game_);
  const fs::path trace = dir_ / "trace";
  Start({{"EGGCATCH_TRACE", trace.string()}});
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  struct Step {
    const char* hotkeys;  // then a pose key
    const char* title;    // what the title must then say ("": nothing more)
    const char* pose;
    int code;
    double peak;  // of the click's samples
  };
  const double full = pc::kSpeakerAmplitude;
  const std::vector<Step> steps = {
      {"", "", "Home", 71, full},
      {"F9", "muted", "End", 79, 0.0},
      {"F9", "", "Prior", 73, full},
      {"F10 F10", "volume 80%", "Next", 81, full * 0.64},
      {"F11", "volume 90%", "Home", 71, full * 0.81},
  };
  std::vector<double> clickAt;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pose);
    if (*s.hotkeys) Shell(std::string("xdotool key ") + s.hotkeys);
    if (*s.title) {
      EXPECT_TRUE(AwaitTitle(window, s.title)) << WindowTitle(window);
    } else {
      EXPECT_TRUE(AwaitTitle(window, " — ", false)) << WindowTitle(window);
    }
    // The ramp to the new volume is done before the click.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Shell(std::string("xdotool key ") + s.pose);
    EXPECT_TRUE(AwaitPose(window, poses.byKey.at(s.code))) << Seen();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);
  // Every click's first tone in the trace (500 Hz), and in the recording
  // those that were heard, each at its volume: the muted one is silent.
  const testing_support::ProgramTrace t = testing_support::ReadProgramTrace(trace);
  std::size_t traced = 0;
  for (const testing_support::TracedTone& tone : testing_support::TonesOf(t.speaker)) {
    traced += std::abs(tone.Hz() - 500) < 10;
  }
  EXPECT_EQ(traced, steps.size());
  std::string faults;
  std::vector<Tone> tones;
  RecordedClicks(faults, nullptr, &tones);
  const std::string raw = ReadFile(dir_ / "audio.raw");
  std::vector<double> peaks;
  for (const Tone& tone : tones) {
    if (std::abs(tone.hz - 500) < 10) peaks.push_back(PeakBetween(raw, tone.start, tone.end));
  }
  std::vector<double> heard;
  for (const Step& s : steps) {
    if (s.peak > 0) heard.push_back(s.peak);
  }
  ASSERT_EQ(peaks.size(), heard.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_NEAR(peaks[i], heard[i], 0.005) << "the click heard " << i + 1 << "th";
  }
}

TEST_F(EndToEnd, TheLastPictureStaysAfterTheGameUntilAKeyAndTheExitStatusIsTheGames) {
  const Poses poses = HeadlessPoses(game_);
  WriteSettings("keep_picture = 60\n");
  Start();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  Shell("xdotool key End");
  ASSERT_TRUE(AwaitPose(window, poses.byKey.at(79))) << Seen();
  Shell("xdotool key Escape");
  // The epilogue comes as always, while the window keeps the last picture.
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end && testing_support::CheckEpilogue(ReadFile(dir_ / "out.txt"),
                                                              testing_support::Ending::Esc) != "") {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(
      testing_support::CheckEpilogue(ReadFile(dir_ / "out.txt"), testing_support::Ending::Esc), "")
      << ReadFile(dir_ / "out.txt");
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(79))) << "after the game: " << Seen();
  EXPECT_TRUE(Running(pid_));
  // A key takes it away, and the program ends with the game's status.
  Shell("xdotool key space");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after the key";
  EXPECT_EQ(*code, 0);
}

// A PNG as 8-bit RGB rows, through libpng; empty if it cannot be read.
Image ReadPng(const fs::path& path) {
  Image img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
  png.format = PNG_FORMAT_RGB;
  img.w = static_cast<int>(png.width);
  img.h = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) img = Image{};
  png_image_free(&png);
  return img;
}

// The screenshots standard error has named so far.
std::vector<fs::path> ScreenshotsNamed(const std::string& err) {
  std::vector<fs::path> paths;
  const std::string mark = "eggcatch: screenshot: ";
  for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
    const std::size_t from = at + mark.size();
    paths.emplace_back(err.substr(from, err.find('\n', from) - from));
  }
  return paths;
}

TEST_F(EndToEnd, AScreenshotIsThePcsScreenInItsExactColoursOrAsTheWindowShowsIt) {
  const Poses poses = HeadlessPoses(game_);
  const fs::path pictures = dir_ / "pictures";
  fs::create_directories(pictures);
  const fs::path trace = dir_ / "trace";
  Start({{"XDG_PICTURES_DIR", pictures.string()}, {"EGGCATCH_TRACE", trace.string()}});
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  Shell("xdotool key End");
  ASSERT_TRUE(AwaitPose(window, poses.byKey.at(79))) << Seen();
  // Paused, so that no egg moves between the last frame and the pictures.
  Shell("xdotool key Pause");
  ASSERT_TRUE(AwaitTitle(window, "paused")) << WindowTitle(window);
  ASSERT_TRUE(AwaitPose(window, pc::DimmedFrame(poses.byKey.at(79)))) << Seen();
  Shell("xdotool key F12");
  Shell("xdotool key shift+F12");
  std::vector<fs::path> shots;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end && (shots = ScreenshotsNamed(ReadFile(dir_ / "err.txt"))).size() < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(shots.size(), 2u) << ReadFile(dir_ / "err.txt");
  for (const fs::path& shot : shots) EXPECT_EQ(shot.parent_path(), pictures) << shot;
  Shell("xdotool key Pause Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);

  // The PC's screen: 320 x 200, every pixel the colour of the last frame
  // the window presented, and its wolf area the headless machine's.
  const Image exact = ReadPng(shots[0]);
  ASSERT_EQ(exact.w, pc::Screen::kWidth);
  ASSERT_EQ(exact.h, pc::Screen::kHeight);
  testing_support::TraceFollower follower(trace);
  follower.Poll();
  const std::vector<std::uint8_t>& last = follower.LastFrame();
  ASSERT_EQ(last.size(), static_cast<std::size_t>(pc::Screen::kWidth * pc::Screen::kHeight));
  const pc::Screen& headless = poses.byKey.at(79);
  int differ = 0, wolfDiffer = 0;
  for (int y = 0; y < pc::Screen::kHeight; ++y) {
    for (int x = 0; x < pc::Screen::kWidth; ++x) {
      const std::uint8_t* got = exact.At(x, y);
      const pc::Rgb want =
          headless.palette[last[static_cast<std::size_t>(pc::Screen::IndexOf(x, y))]];
      differ += got[0] != want.r || got[1] != want.g || got[2] != want.b;
      if (kWolfArea.Contains(x, y)) {
        const pc::Rgb pose = headless.palette[headless.At(x, y)];
        wolfDiffer += got[0] != pose.r || got[1] != pose.g || got[2] != pose.b;
      }
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(wolfDiffer, 0);
  // As the window shows it: the window's size, the paused picture dimmed.
  const Image shown = ReadPng(shots[1]);
  EXPECT_EQ(shown.w, 960);
  EXPECT_EQ(shown.h, 720);
  if (shown.w == 960 && shown.h == 720) {
    EXPECT_EQ(WolfAreaDifferences(shown, Rect{0, 0, 960, 720}, pc::DimmedFrame(headless)), 0);
  }
}

TEST_F(EndToEnd, AGameRecordedInTheWindowPlaysBackWithTheSameTonesAndPicturesAndEscAndPauseWork) {
  const Poses poses = HeadlessPoses(game_);
  const fs::path recording = dir_ / "good.game";
  struct Run {
    testing_support::ProgramTrace trace;
    std::vector<std::uint8_t> lastFrame;
    std::string out;
  };
  // Runs the program with `args` and its trace; `play` does what the
  // player does once the window shows.
  const auto run = [&](const std::string& name, std::vector<std::string> args,
                       const std::function<void(const std::string&)>& play) {
    const fs::path trace = dir_ / ("trace-" + name);
    args.insert(args.begin(), e2e::ProgramPath());
    Start({{"EGGCATCH_TRACE", trace.string()}, {"EGGCATCH_MACHINE", "ideal"}}, {}, args);
    const std::string window = ProgramWindow();
    EXPECT_FALSE(window.empty()) << name << ": no window";
    if (!window.empty()) play(window);
    const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(30));
    EXPECT_EQ(code, std::optional<int>(0)) << name;
    pid_ = -1;
    Run r;
    r.trace = testing_support::ReadProgramTrace(trace);
    testing_support::TraceFollower follower(trace);
    follower.Poll();
    r.lastFrame = follower.LastFrame();
    r.out = ReadFile(dir_ / "out.txt");
    return r;
  };
  const Run played = run("played", {"--record", recording.string()}, [&](const std::string& w) {
    ASSERT_TRUE(AwaitPose(w, poses.start)) << Seen();
    for (const PoseKey& k : std::vector<PoseKey>{{"Home", 71}, {"End", 79}, {"Prior", 73}}) {
      Shell(std::string("xdotool key ") + k.keysym);
      EXPECT_TRUE(AwaitPose(w, poses.byKey.at(k.code))) << k.keysym << ": " << Seen();
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    Shell("xdotool key Escape");
  });
  EXPECT_NE(
      ReadFile(dir_ / "err.txt").find("eggcatch: the game is recorded in " + recording.string()),
      std::string::npos)
      << ReadFile(dir_ / "err.txt");
  // Three pose keys and Esc, a keystroke each.
  std::string error;
  const std::optional<pc::GameRecording> game = pc::ParseRecording(ReadFile(recording), &error);
  ASSERT_TRUE(game.has_value()) << error;
  EXPECT_EQ(game->keys.size(), 4u) << ReadFile(recording);
  EXPECT_FALSE(game->period);

  // Played back with no key pressed: the same tones at the same machine
  // times, the same last picture, the same epilogue.
  const Run again = run("again", {"--replay", recording.string()}, [](const std::string&) {});
  const std::vector<testing_support::TracedTone> a = testing_support::TonesOf(played.trace.speaker);
  const std::vector<testing_support::TracedTone> b = testing_support::TonesOf(again.trace.speaker);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 6u);  // the three clicks at least
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].start, b[i].start) << "tone " << i;
    EXPECT_EQ(a[i].length, b[i].length) << "tone " << i;
    EXPECT_EQ(a[i].divisor, b[i].divisor) << "tone " << i;
  }
  EXPECT_FALSE(played.lastFrame.empty());
  EXPECT_TRUE(played.lastFrame == again.lastFrame) << "the last pictures differ";
  EXPECT_EQ(played.out, again.out);

  // Played back once more: Pause holds it, and Esc ends it before its end.
  const Run stopped = run("stopped", {"--replay", recording.string()}, [&](const std::string& w) {
    ASSERT_TRUE(AwaitPose(w, poses.start)) << Seen();
    Shell("xdotool key Pause");
    EXPECT_TRUE(AwaitTitle(w, "paused")) << WindowTitle(w);
    Shell("xdotool key Pause");
    EXPECT_TRUE(AwaitTitle(w, "paused", false)) << WindowTitle(w);
    Shell("xdotool key Escape");
  });
  EXPECT_LT(testing_support::TonesOf(stopped.trace.speaker).size(), a.size());
  EXPECT_EQ(testing_support::CheckEpilogue(stopped.out, testing_support::Ending::Esc), "")
      << stopped.out;
}

TEST_F(EndToEnd, WithTheSettingTheGamePausesWhileTheWindowHasLostTheFocus) {
  const Poses poses = HeadlessPoses(game_);
  WriteSettings("pause_on_focus_loss = yes\n");
  Start();
  const std::string window = ProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_TRUE(AwaitPose(window, poses.start)) << "start pose: " << Seen();
  // Another window of the desktop takes the focus, and gives it back.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const ::Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(d, other);
  XSync(d, False);
  Shell("xdotool windowfocus --sync " + std::to_string(other));
  EXPECT_TRUE(AwaitTitle(window, "paused")) << WindowTitle(window);
  XDestroyWindow(d, other);
  XCloseDisplay(d);
  Shell("xdotool windowfocus --sync " + window);
  EXPECT_TRUE(AwaitTitle(window, "paused", false)) << WindowTitle(window);
  Shell("xdotool key End");
  EXPECT_TRUE(AwaitPose(window, poses.byKey.at(79))) << "after the focus came back: " << Seen();
  Shell("xdotool key Escape");
  const std::optional<int> code = WaitFor(pid_, std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program did not end after Esc";
  EXPECT_EQ(*code, 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
  return RUN_ALL_TESTS();
}
