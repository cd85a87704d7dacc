// What the end-to-end tests share: the real program started in a game
// folder of its own (a copy of the pictures and the driver file) with its
// environment, streams and display, its window found, screenshots of it,
// and the game's rectangle in them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/processes.h"
#include "support/program_trace.h"

namespace e2e {

namespace fs = std::filesystem;

// The program under test: build/eggcatch, or the one EGGCATCH_E2E_PROGRAM
// names (to run these cases against another build).
std::string ProgramPath();

// Runs a shell command; returns its standard output.
std::string Shell(const std::string& command, int* code = nullptr);
std::string ReadFile(const fs::path& path);
// The program's standard error as the file holds it, but for the one line
// the program writes when the system grants its sound threads no priority:
// whether it comes depends on the user who runs the tests (root or not),
// not on what a test checks.
std::string ReadErrors(const fs::path& path);

// Waits for a child up to `limit`; kills it if it is still running then.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit);

struct Image {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const {
    return &rgb[static_cast<std::size_t>((y * w + x) * 3)];
  }
};

// The window's content through ImageMagick's import, as a binary PPM.
std::optional<Image> Screenshot(const std::string& window, const fs::path& scratch);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The game's rectangle in the window: everything outside it is the black
// of the bars, and the game's own first row (the status line's grey) and
// last row are never all black, nor its first and last columns.
Rect GameRect(const Image& img);
// The largest 4:3 rectangle centred in a window, worked out here on its
// own: what the player must see.
Rect Centred43(int w, int h);

// A test that runs the program in a game folder of its own, in a scratch
// folder that also holds its output ("out.txt", "err.txt") and its sound
// ("audio.raw", SDL's disk recording); both are shown when the test fails.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings file the program reads (in a settings folder of the
  // test's own, XDG_CONFIG_HOME), written with `text`.
  void WriteSettings(const std::string& text);
  // Starts the program with these changes to the environment; its standard
  // streams as `streams` says (the folder and environment are set here, and
  // an empty output or error goes to its file in the scratch folder);
  // through `launcher` (a command that runs the program, such as nohup).
  void Start(std::map<std::string, std::string> env = {},
             testing_support::SpawnOptions streams = {}, std::vector<std::string> launcher = {});
  // The program's visible window on the display of DISPLAY, moved to the
  // top left corner and focused unless `move` is false; empty when none
  // shows within 20 s.
  std::string ProgramWindow(bool move = true);

  // The program's trace ("trace" in the scratch folder, begun anew at each
  // Start), followed: the events the tests wait for.
  // The next `count` bytes the program reads (after those an earlier call
  // took), and its screen as it stood after the last of them; nullopt when
  // they have not all been read within `limit`.
  struct KeysRead {
    std::vector<std::uint8_t> keys;
    std::vector<std::uint8_t> screen;  // 320 x 200 colour indexes
  };
  std::optional<KeysRead> AwaitKeysRead(std::size_t count,
                                        std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Until the program has `open` gamepads open (after an opening or closing
  // that an earlier call has not seen); false after `limit`.
  bool AwaitPads(std::size_t open, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Until the window has presented `count` frames in all; false after `limit`.
  bool AwaitFrames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Until the speaker has begun `count` tones in all; false after `limit`.
  bool AwaitTones(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Until the window has been set out to open; false after `limit`.
  bool AwaitWindowOpening(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Until the program has taken `count` Ctrl-Breaks in all; false after
  // `limit`.
  bool AwaitBreaks(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The tones begun so far.
  std::size_t TonesSoFar();
  // Leaves the bytes read so far out of the next AwaitKeysRead.
  void TakeKeysRead();

  fs::path dir_, game_;
  pid_t pid_ = -1;

 private:
  std::optional<testing_support::TraceFollower> trace_;
  std::size_t keysTaken_ = 0;  // of the bytes in the trace's reads
  std::size_t padsSeen_ = 0;   // of the trace's gamepad lines
};

}  // namespace e2e
