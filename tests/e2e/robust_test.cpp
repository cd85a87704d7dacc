// The real program in careless or hostile hands: started with standard
// streams closed, its output on a full disk or into a pipe nobody reads,
// the signals a terminal and a desktop send, a display that hangs, a screen
// smaller than its window, and every way its window cannot open.  Each run
// must end, with its text where it can still go and its exit code.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_run.h"
#include "support/epilogue.h"
#include "support/processes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::ReadErrors;
using e2e::ReadFile;
using e2e::Shell;
using e2e::WaitFor;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::Ending;
using testing_support::Running;

const std::string kBgi = "BGI Error: Graphics not initialized \\(use InitGraph\\)\n";
const std::string kError101 = "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n";
const std::string kError002 = "Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n";

// Where a case reads the standard error: SDL's dummy sound driver, which
// writes nothing there (its disk writer announces itself).
const std::pair<const std::string, std::string> kQuietSound{"SDL_AUDIODRIVER", "dummy"};

// What the test does to the running program.
enum class Action {
  Wait,           // waits for its end
  Esc,            // the Esc key in its window
  Sigint,         // one SIGINT, as Ctrl+C at the terminal
  TwoSigints,     // two SIGINTs sent at once
  Sighup,         // the terminal closed
  Sigquit,        // Ctrl+\ at the terminal
  SighupThenEsc,  // SIGHUP (to a program started under nohup), then Esc
};

// The text a stream must hold: the epilogue of an Esc, or all of it as a
// regular expression.
struct Expected {
  bool epilogue = false;
  std::string pattern;
};

// Whether the signal is in a mask of /proc/PID/status ("SigBlk": blocked
// by the program's first thread, "SigIgn": ignored) of a running program.
bool InSignalMask(pid_t pid, const std::string& field, int signal) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
      return (mask >> (signal - 1)) & 1;
    }
  }
  return false;
}

class Robust : public e2e::ProgramTest {
 protected:
  // Does `action` to the program once its window shows a frame (none: at
  // once).
  void Act(Action action) {
    if (action == Action::Wait) return;
    const std::string window = ProgramWindow();
    ASSERT_FALSE(window.empty()) << "no window";
    ASSERT_TRUE(AwaitFrames(1)) << "the window showed nothing";
    switch (action) {
      case Action::Esc: Shell("xdotool key Escape"); break;
      case Action::Sigint: kill(pid_, SIGINT); break;
      case Action::TwoSigints:
        kill(pid_, SIGINT);
        kill(pid_, SIGINT);
        break;
      case Action::Sighup: kill(pid_, SIGHUP); break;
      case Action::Sigquit: kill(pid_, SIGQUIT); break;
      case Action::SighupThenEsc:
        // Started under nohup, the program leaves SIGHUP ignored (the
        // kernel drops it as it is sent) rather than taking it as
        // Ctrl-Break; the Esc after it ends the game as Esc does.
        EXPECT_TRUE(InSignalMask(pid_, "SigIgn", SIGHUP)) << "SIGHUP is not ignored";
        kill(pid_, SIGHUP);
        EXPECT_TRUE(Running(pid_)) << "SIGHUP ended a program that ignores it";
        Shell("xdotool key Escape");
        break;
      case Action::Wait: break;
    }
  }

  // The program's end: its exit code, or 128 + the signal that ended it.
  std::optional<int> End() {
    const std::optional<int> code = WaitFor(pid_, seconds(20));
    pid_ = -1;
    return code;
  }

  static void Check(const std::string& text, const Expected& expected, const char* stream) {
    if (expected.epilogue) {
      EXPECT_EQ(testing_support::CheckEpilogue(text, Ending::Esc), "") << stream << ":\n" << text;
    } else {
      EXPECT_TRUE(std::regex_match(text, std::regex(expected.pattern))) << stream << ":\n" << text;
    }
  }

  // Puts back what a case removed.
  void Restore(const std::vector<const char*>& removed) {
    for (const char* name : removed) {
      fs::copy_file(fs::path(EGGCATCH_DATA_DIR) / name, game_ / name,
                    fs::copy_options::overwrite_existing);
    }
  }
};

// What a descriptor of a running process is open on, as /proc shows it
// ("/dev/null", "socket:[123]"); empty when it is closed.
std::string DescriptorTarget(pid_t pid, int fd) {
  std::error_code ec;
  const fs::path target =
      fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
  return ec ? std::string() : target.string();
}

// Descriptors 0-2 closed at start: the display's connection, SDL's watch on
// the devices and the files opened later must not take them, or the
// epilogue, an error stop or "^C" goes into one of them (into the display's
// connection, the program hangs in Xlib).
TEST_F(Robust, ClosedStandardStreamsTakeNothingMeantForTheTerminal) {
  struct Case {
    const char* what;
    std::vector<int> closed;
    std::vector<const char*> removed;
    bool fullOutput;  // standard output on /dev/full
    Action action;
    int code;
    std::optional<Expected> out;  // where standard output is open
  };
  const std::vector<Case> cases = {
      {"stdout closed, Esc", {1}, {}, false, Action::Esc, 0, {}},
      {"stdout closed, Ctrl-Break", {1}, {}, false, Action::Sigint, 255, {}},
      {"stdout closed, no background picture", {1}, {"backgrnd.bit"}, false, Action::Wait, 2, {}},
      {"stdin closed, Esc", {0}, {}, false, Action::Esc, 0, Expected{true, ""}},
      {"stdin closed, Ctrl-Break", {0}, {}, false, Action::Sigint, 255, Expected{false, "\\^C\n"}},
      {"stdin closed, no background picture",
       {0},
       {"backgrnd.bit"},
       false,
       Action::Wait,
       2,
       Expected{false, kError002}},
      {"stderr closed, Esc", {2}, {}, false, Action::Esc, 0, Expected{true, ""}},
      // The error stop's message goes to the standard error, which must not
      // be the display's connection.
      {"stderr closed, stdout full, Esc", {2}, {}, true, Action::Esc, 101, {}},
      {"all three closed, Esc", {0, 1, 2}, {}, false, Action::Esc, 0, {}},
      {"all three closed, Ctrl-Break", {0, 1, 2}, {}, false, Action::Sigint, 255, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : c.removed) fs::remove(game_ / name);
    testing_support::SpawnOptions streams;
    streams.closed = c.closed;
    if (c.fullOutput) streams.out = "/dev/full";
    // No sound file either: the display's connection is the first
    // descriptor the program opens.
    Start({kQuietSound}, streams);
    if (c.action != Action::Wait) {
      // Once its window shows, the program holds its display connection
      // and its devices: each descriptor closed at start is /dev/null.
      ASSERT_FALSE(ProgramWindow().empty()) << "no window";
      for (const int fd : c.closed) {
        EXPECT_EQ(DescriptorTarget(pid_, fd), "/dev/null") << "descriptor " << fd;
      }
    }
    Act(c.action);
    const std::optional<int> code = End();
    EXPECT_EQ(code, c.code) << "no value: the program did not end";
    if (c.out) Check(ReadFile(dir_ / "out.txt"), *c.out, "standard output");
    Restore(c.removed);
  }
}

// A write the system refuses (a full disk, a reader that has gone) is the
// run-time's write error, 101: its message goes to the standard error, as
// the standard output has just failed; so do the other stops' messages.
TEST_F(Robust, AFailedWriteOfTheTextScreenIsAWriteError) {
  enum class Output { Full, ClosedPipe };
  struct Case {
    const char* what;
    Output output;
    std::vector<const char*> removed;
    Action action;
    int code;
    std::string err;  // all of standard error, as a regular expression
  };
  const std::vector<Case> cases = {
      {"full disk, Esc", Output::Full, {}, Action::Esc, 101, kError101},
      {"reader gone, Esc", Output::ClosedPipe, {}, Action::Esc, 101, kError101},
      {"full disk, Ctrl-Break", Output::Full, {}, Action::Sigint, 255, "\\^C\n"},
      {"reader gone, Ctrl-Break", Output::ClosedPipe, {}, Action::Sigint, 255, "\\^C\n"},
      {"full disk, no driver file", Output::Full, {"SVGA256.BGI"}, Action::Wait, 1, kBgi},
      {"full disk, no background picture",
       Output::Full,
       {"backgrnd.bit"},
       Action::Wait,
       2,
       kError002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : c.removed) fs::remove(game_ / name);
    testing_support::SpawnOptions streams;
    int pipeEnds[2] = {-1, -1};
    if (c.output == Output::Full) streams.out = "/dev/full";
    if (c.output == Output::ClosedPipe) {
      ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
      streams.outFd = pipeEnds[1];
    }
    Start({kQuietSound}, streams);
    // Nobody reads: the program's first write finds the pipe closed.
    for (const int fd : pipeEnds) {
      if (fd >= 0) close(fd);
    }
    Act(c.action);
    const std::optional<int> code = End();
    EXPECT_EQ(code, c.code) << "no value: the program did not end";
    Check(ReadErrors(dir_ / "err.txt"), Expected{false, c.err}, "standard error");
    Restore(c.removed);
  }
}

// The terminal closed (SIGHUP) stops the program as its window closed does,
// unless it was started to ignore that (nohup); Ctrl+\ (SIGQUIT) keeps its
// default, the end at once; two Ctrl+C in a row give one "^C".
TEST_F(Robust, TheTerminalsSignals) {
  struct Case {
    const char* what;
    bool nohup;
    Action action;
    int code;  // 128 + the signal: ended by it
    Expected out;
  };
  const std::vector<Case> cases = {
      {"SIGHUP mid-game", false, Action::Sighup, 255, {false, "\\^C\n"}},
      {"SIGHUP under nohup, then Esc", true, Action::SighupThenEsc, 0, {true, ""}},
      {"SIGQUIT mid-game", false, Action::Sigquit, 128 + SIGQUIT, {false, ""}},
      {"two SIGINTs at once mid-game", false, Action::TwoSigints, 255, {false, "\\^C\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // nohup starts the program with SIGHUP ignored, and adds nothing to its
    // output when that is not a terminal.
    Start({}, {},
          c.nohup ? std::vector<std::string>{"nohup", e2e::ProgramPath()}
                  : std::vector<std::string>{});
    Act(c.action);
    const std::optional<int> code = End();
    EXPECT_EQ(code, c.code) << "no value: the program did not end";
    Check(ReadFile(dir_ / "out.txt"), c.out, "standard output");
  }
}

// A display that does not answer holds the program up opening its window.
// Ctrl-Break waits for it; a second one ends the program at once, and
// still with its "^C" and 255.
TEST_F(Robust, TwoCtrlBreaksWhileTheDisplayHangsGiveOneCaretCAnd255) {
  testing_support::VirtualDisplay hung;
  ASSERT_FALSE(hung.name().empty()) << "Xvfb did not start";
  ASSERT_EQ(kill(hung.pid(), SIGSTOP), 0);
  Start({{"DISPLAY", hung.name()}});
  // Held up from the moment it sets out to open its window (the break
  // signals are the watcher's by then: blocked before any thread starts).
  ASSERT_TRUE(AwaitWindowOpening()) << "the program did not set out to open its window";
  ASSERT_TRUE(Running(pid_)) << "the program ended before its window opened";
  ASSERT_TRUE(InSignalMask(pid_, "SigBlk", SIGINT)) << "the break signals are not blocked";
  kill(pid_, SIGINT);
  ASSERT_TRUE(AwaitBreaks(1)) << "the first Ctrl-Break was not taken";
  EXPECT_TRUE(Running(pid_)) << "Ctrl-Break did not wait for the display";
  kill(pid_, SIGINT);
  const std::optional<int> code = End();
  kill(hung.pid(), SIGCONT);
  ASSERT_TRUE(code.has_value()) << "a second Ctrl-Break did not end the program";
  EXPECT_EQ(*code, 255);
  EXPECT_EQ(ReadFile(dir_ / "out.txt"), "^C\n");
}

// Sets DISPLAY for the commands this process runs, for its lifetime.
class DisplayFor {
 public:
  explicit DisplayFor(const std::string& name) {
    if (const char* d = std::getenv("DISPLAY")) before_ = d;
    setenv("DISPLAY", name.c_str(), 1);
  }
  ~DisplayFor() { setenv("DISPLAY", before_.c_str(), 1); }
  DisplayFor(const DisplayFor&) = delete;
  DisplayFor& operator=(const DisplayFor&) = delete;

 private:
  std::string before_;
};

// A window's place on the screen, and the screen's size.
struct Placement {
  e2e::Rect window;
  int screenW = 0, screenH = 0;
};

std::optional<Placement> PlacementOf(const std::string& window) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  const auto id = static_cast<::Window>(std::stoul(window));
  XWindowAttributes a{};
  ::Window child;
  int x = 0, y = 0;
  std::optional<Placement> p;
  if (XGetWindowAttributes(d, id, &a) &&
      XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
    p = Placement{{x, y, a.width, a.height}, DisplayWidth(d, 0), DisplayHeight(d, 0)};
  }
  XCloseDisplay(d);
  return p;
}

// The first window fits the screen it opens on, at 4:3 and as large as a
// frame around it allows, and the picture fills it: the whole game shows,
// the clock row and the bottom too.
TEST_F(Robust, TheFirstWindowFitsTheScreenItOpensOn) {
  for (const char* screen : {"320x200x24", "640x480x24", "1024x768x24", "1920x1080x24"}) {
    SCOPED_TRACE(screen);
    testing_support::VirtualDisplay display(screen);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    DisplayFor here(display.name());
    Start({{"DISPLAY", display.name()}});
    const std::string window = ProgramWindow(false);
    ASSERT_FALSE(window.empty()) << "no window";
    const std::optional<Placement> p = PlacementOf(window);
    ASSERT_TRUE(p.has_value());
    const e2e::Rect& w = p->window;
    EXPECT_GE(w.x, 0);
    EXPECT_GE(w.y, 0);
    EXPECT_LE(w.x + w.w, p->screenW);
    EXPECT_LE(w.y + w.h, p->screenH);
    EXPECT_LE(std::abs(3 * w.w - 4 * w.h), 4) << w.w << " x " << w.h;
    // As large as fits with a tenth of the screen to spare, up to the
    // window's size on a large screen.
    const int largest = std::min({960, p->screenW * 9 / 10, p->screenH * 9 / 10 * 4 / 3});
    EXPECT_GE(w.w, largest - 2) << w.w << " x " << w.h;
    // The game's picture fills the window.
    std::optional<e2e::Rect> game;
    for (const auto end = Clock::now() + seconds(10); Clock::now() < end;) {
      if (const std::optional<e2e::Image> shot = e2e::Screenshot(window, dir_)) {
        game = e2e::GameRect(*shot);
        if (*game == e2e::Centred43(w.w, w.h)) break;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(*game, e2e::Centred43(w.w, w.h));
    kill(pid_, SIGTERM);
    EXPECT_EQ(End(), 255);
  }
}

// Every way the window cannot open keeps the graphics library's error and
// exit code 1, and says why in one line on the standard error.
TEST_F(Robust, EveryWayTheWindowCannotOpenSaysWhy) {
  testing_support::VirtualDisplay eightBit("1280x1024x8");
  ASSERT_FALSE(eightBit.name().empty()) << "Xvfb did not start";
  // A display number with no server: neither its socket nor its lock.
  std::string vacant;
  for (int n = 4000; vacant.empty() && n < 5000; ++n) {
    const std::string number = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock")) {
      vacant = ":" + number;
    }
  }
  ASSERT_FALSE(vacant.empty());
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string cause;  // what the line must say, as a regular expression
  };
  const std::vector<Case> cases = {
      {"no display set",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       "no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\): .+"},
      {"no server on the display",
       {{"DISPLAY", vacant}, {"WAYLAND_DISPLAY", ""}},
       "no display \\(DISPLAY " + vacant + "\\): .+"},
      {"an 8-bit display",
       {{"DISPLAY", eightBit.name()}, {"WAYLAND_DISPLAY", ""}},
       ".+ \\(SDL's x11, DISPLAY " + eightBit.name() + "\\): SDL: .+"},
      {"no such video driver",
       {{"SDL_VIDEODRIVER", "no-such-driver"}},
       "no display \\(.*\\): SDL: .*no-such-driver.*"},
      // Drivers that show nothing, asked for by name: a game nobody could
      // see or steer.
      {"the dummy video driver",
       {{"SDL_VIDEODRIVER", "dummy"}},
       "no display \\(.*\\): SDL_VIDEODRIVER asks for SDL's \"dummy\" video driver, which "
       "shows nothing"},
      {"the offscreen video driver",
       {{"SDL_VIDEODRIVER", "offscreen"}},
       "no display \\(.*\\): SDL_VIDEODRIVER asks for SDL's \"offscreen\" video driver, "
       "which shows nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> env = c.env;
    env.insert(kQuietSound);
    Start(env);
    const std::optional<int> code = End();
    EXPECT_EQ(code, 1) << "no value: the program did not end";
    Check(ReadFile(dir_ / "out.txt"), Expected{false, kBgi}, "standard output");
    Check(ReadErrors(dir_ / "err.txt"), Expected{false, "eggcatch: no window: " + c.cause + "\n"},
          "standard error");
  }
}

}  // namespace
