// A headless machine in a folder of its own, with the driver file and a set
// of marker pictures, for running the game or single routines of it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_face.h"
#include "support/printers.h"

namespace testing_support {

// Every picture of the game, each as a marker: one pixel of its own colour
// at its top left corner, so a test sees which picture was drawn where.
struct MarkerPicture {
  const char* name;
  std::uint8_t colour;
};
extern const std::vector<MarkerPicture> kMarkerPictures;

class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes);
  void Remove(const std::string& name);
  // Copies the game's real pictures from data/ over the markers.
  void UseRealPictures();

 private:
  std::filesystem::path path_;
};

class GameTest : public ::testing::Test {
 protected:
  // The game's rules are tested on the ideal machine, where a pass lasts
  // exactly its two 1 ms pauses and the times of keys and tones can be
  // stated exactly; a suite of timing chooses the period PC.
  explicit GameTest(const pc::CostModel& costs = pc::kIdealPc);

  // A new machine of the suite's kind on the folder (replacing any before).
  pc::HeadlessMachine& NewMachine(pc::TimeOfDay start = {12, 0, 0, 0});
  pc::HeadlessMachine& M();
  // Runs the whole program; returns its exit code.
  int RunGame();
  // Runs `body` as a program's main after the game's own start-up (timing,
  // graphics, background, start pose, seed); returns the exit code.
  int RunAfterStartUp(const std::function<void()>& body);
  const pc::Screen& Screen() { return M().machine.Graphics().screen(); }
  // Saves the screen under the test's name when the test has failed.
  void TearDown() override;

  GameFolder folder_;
  pc::CostModel costs_;
  std::unique_ptr<pc::HeadlessMachine> machine_;
};

// On the ideal machine pass number p (1-based) starts at this machine time
// plus p - 1 passes of 2 ms each, as long as no step or pose change comes
// between: the calibration's spin is all that went before.
pc::MachineTime CalibrationTime();

}  // namespace testing_support
