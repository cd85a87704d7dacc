// The game test folder and machine.
#include "support/game_fixture.h"

#include <fstream>
#include <random>

#include "bitfile/bitfile.h"
#include "game/game.h"
#include "host/common/screen_png.h"
#include "pc/machine/driver_file.h"
#include "timing/timing.h"

#include <graph.h>
#include <system.h>

namespace testing_support {

// No marker has colour 7, since the background is filled with it and the marker would not show. A
// colour must stay within 0 to 15, because it indexes the sixteen hex digits when the files are
// written.
const std::vector<MarkerPicture> kMarkerPictures = {
    {"wolf01.bit", 1}, {"wolf02.bit", 2}, {"arm01.bit", 3},     {"arm02.bit", 4},
    {"arm03.bit", 5},  {"arm04.bit", 6},  {"egg01.bit", 8},     {"egg02.bit", 9},
    {"egg03.bit", 10}, {"egg04.bit", 11}, {"breakegg.bit", 12}, {"chicken.bit", 13},
};

GameFolder::GameFolder() {
  std::random_device rd;
  // Two random numbers keep test processes that run at once out of each other's folders.
  path_ = std::filesystem::temp_directory_path() /
          ("eggcatch-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  const std::vector<std::uint8_t> driver = pc::BuildDriverFile();
  Write("SVGA256.BGI",
        std::string_view(reinterpret_cast<const char*>(driver.data()), driver.size()));
  // A background of the field's colour 7 all over.
  std::string background;
  for (int y = 0; y < 200; ++y) {
    background += std::string(320, '7');
    background += 'X';
  }
  Write("backgrnd.bit", background);
  for (const MarkerPicture& p : kMarkerPictures) {
    // Each file is a single digit: chicken.bit, colour 13, holds just "D".
    Write(p.name, std::string(1, "0123456789ABCDEF"[p.colour]));
  }
}

GameFolder::~GameFolder() {
  std::error_code ec;
  // With an error code remove_all reports a failure instead of throwing, which in a destructor
  // would end the test program.
  std::filesystem::remove_all(path_, ec);
}

void GameFolder::Write(const std::string& name, std::string_view bytes) {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void GameFolder::Remove(const std::string& name) { std::filesystem::remove(path_ / name); }

void GameFolder::UseRealPictures() {
  for (const auto& entry : std::filesystem::directory_iterator(EGGCATCH_DATA_DIR)) {
    // The constructor has already written markers under these names, and without
    // overwrite_existing copy_file would throw on them.
    std::filesystem::copy_file(entry.path(), path_ / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// folder_ is declared before machine_, so it exists when the machine is made here and is deleted
// only after the machine is gone.
GameTest::GameTest(const pc::CostModel& costs) : costs_(costs) { NewMachine(); }

pc::HeadlessMachine& GameTest::NewMachine(pc::TimeOfDay start) {
  pc::HeadlessConfig config;
  config.folder = folder_.path().string();
  config.startTime = start;
  // The old machine is destroyed here, so references taken earlier from M() or NewMachine()
  // dangle.
  machine_ = std::make_unique<pc::HeadlessMachine>(config, pc::MachineConfig{costs_});
  return *machine_;
}

pc::HeadlessMachine& GameTest::M() { return *machine_; }

int GameTest::RunGame() { return M().Run(eggCatchProgram); }

int GameTest::RunAfterStartUp(const std::function<void()>& body) {
  return M().Run([&] {
    ZeroGameVariables();
    TimingStartUp();
    StartUp();
    body();
  });
}

void GameTest::TearDown() {
  if (!HasFailure() || !machine_) return;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::string file;
  // A parameterised test's name has slashes, which would be read as folders: "Suite.Case/0"
  // becomes "Suite_Case_0".
  for (const char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const std::string path = (std::filesystem::temp_directory_path() / (file + ".png")).string();
  if (pc::SaveScreenPng(Screen(), path)) std::cerr << "screen saved to " << path << "\n";
}

// Reckoned from kIdealPc, not from costs_, so it does not hold for a suite that passes another
// cost model.
pc::MachineTime CalibrationTime() { return 262144 * pc::kIdealPc.spinTurn; }

}  // namespace testing_support
