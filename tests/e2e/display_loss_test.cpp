// The real program losing its display under it: the display's server
// killed, its window destroyed by another program, its connection killed by
// another program.  Each must stop the game as a window closed does ("^C",
// 255) and say in one line on the standard error what happened, where
// Xlib's own handlers would end it with 1, the graphics error's code.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_run.h"
#include "support/processes.h"

namespace {

using e2e::ReadErrors;
using e2e::ReadFile;
using e2e::Shell;

class DisplayLoss : public e2e::ProgramTest {};

TEST_F(DisplayLoss, EveryWayTheDisplayGoesStopsAsTheWindowClosedWithALineSayingHow) {
  enum class Loss { ServerKilled, WindowDestroyed, ConnectionKilled };
  struct Case {
    const char* what;
    Loss loss;
    std::string said;  // the standard error, as a regular expression ("@" the display)
  };
  const std::vector<Case> cases = {
      {"the display's server killed", Loss::ServerKilled,
       "eggcatch: the connection to the display @ is lost\n"},
      {"the window destroyed by another program (xdotool windowclose)", Loss::WindowDestroyed,
       "eggcatch: the window was destroyed by another program \\(X: .+\\)\n"},
      {"the connection killed by another program (xdotool windowkill)", Loss::ConnectionKilled,
       "eggcatch: the connection to the display @ is lost\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A display of the case's own, since some cases end it.
    testing_support::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const std::string on = "DISPLAY=" + display.name() + " ";
    // SDL's dummy sound driver writes nothing to the standard error.
    Start({{"DISPLAY", display.name()}, {"WAYLAND_DISPLAY", ""}, {"SDL_AUDIODRIVER", "dummy"}});
    std::string window;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         window.empty() && std::chrono::steady_clock::now() < end && testing_support::Running(pid_);
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      const std::string found =
          Shell(on + "xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null");
      window = found.substr(0, found.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << "no window";
    // The game under way, its picture coming.
    ASSERT_TRUE(AwaitFrames(2)) << "no frames shown";
    switch (c.loss) {
      case Loss::ServerKilled: kill(display.pid(), SIGKILL); break;
      case Loss::WindowDestroyed: Shell(on + "xdotool windowclose " + window); break;
      case Loss::ConnectionKilled: Shell(on + "xdotool windowkill " + window); break;
    }
    const std::optional<int> code = e2e::WaitFor(pid_, std::chrono::seconds(20));
    pid_ = -1;
    EXPECT_EQ(code, 255) << "no value: the program did not end";
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "^C\n");
    const std::string err = ReadErrors(dir_ / "err.txt");
    const std::string said = std::regex_replace(c.said, std::regex("@"), display.name());
    EXPECT_TRUE(std::regex_match(err, std::regex(said))) << "standard error:\n" << err;
  }
}

}  // namespace
