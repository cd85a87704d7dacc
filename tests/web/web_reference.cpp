// What the headless machine shows for the browser tests to compare the page
// with: the start screen, the wolf in each of its four poses, the text screen
// after Esc, and the text and exit code when backgrnd.bit is missing.  The
// game runs here from the same files that the page packs.
//
//   web_reference DATA_FOLDER OUT_FOLDER
//
// writes start.ppm, pose-upper-left.ppm, pose-lower-left.ppm,
// pose-lower-right.ppm, pose-upper-right.ppm (binary PPM, 320 x 200), for
// each pose its tones, pose-NAME.tones (one line a tone: start and length in
// milliseconds of machine time, frequency in Hz), and esc.txt / esc.code,
// break.txt / break.code (Ctrl-Break instead of Esc), loss.txt / loss.code /
// loss.tones (a game left alone until it is lost), no-background.txt /
// no-background.code (UTF-8 text as a terminal shows it; the exit code in
// decimal).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/common/host_key.h"
#include "host/headless/headless_face.h"

namespace fs = std::filesystem;

namespace {

// The game runs on the period PC, as the page does unless its address asks
// for the ideal machine.  Its start-up stands complete 1.3 s after power-on
// (the background takes 1.07 s of it), a pose change takes 0.17 s, and the
// clock is drawn first after 500 passes more (1.1 s), the first egg later
// still: every frame before kShotBy is the start screen or a pose.
constexpr pc::MachineTime kKeyAt = pc::Milliseconds(1500);
constexpr pc::MachineTime kShotBy = pc::Milliseconds(2200);
constexpr pc::MachineTime kEscAt = pc::Milliseconds(2300);

struct Run {
  int code = 0;
  pc::Screen shot;
  bool shotTaken = false;
  std::string text;
  std::vector<pc::ToneSegment> tones;
};

pc::HostKeyEvent Named(pc::HostKey key) {
  pc::HostKeyEvent e;
  e.key = key;
  return e;
}

enum class Ending { Esc, CtrlBreak, None };

Run RunGame(const std::string& folder, const pc::HostKeyEvent* key, Ending ending = Ending::Esc) {
  pc::HeadlessConfig config;
  config.folder = folder;
  pc::HeadlessMachine m(config);
  Run run;
  m.face.onFrame = [&run](const pc::Screen& screen, pc::MachineTime now) {
    if (now <= kShotBy) {
      run.shot = screen;
      run.shotTaken = true;
    }
  };
  if (key) m.face.PressAt(kKeyAt, *key);
  if (ending == Ending::CtrlBreak) m.face.BreakAt(kEscAt);
  if (ending == Ending::Esc) m.face.PressAt(kEscAt, Named(pc::HostKey::Escape));
  run.code = m.Run(eggCatchProgram);
  run.text = m.face.TerminalUtf8();
  run.tones = m.face.Tones();
  return run;
}

bool WritePpm(const fs::path& path, const pc::Screen& screen) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << pc::Screen::kWidth << ' ' << pc::Screen::kHeight << "\n255\n";
  for (const std::uint8_t index : screen.pixels) {
    const pc::Rgb c = screen.palette[index];
    out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
  }
  return static_cast<bool>(out);
}

bool WriteTones(const fs::path& path, const std::vector<pc::ToneSegment>& tones) {
  std::ofstream out(path);
  char line[96];
  for (const pc::ToneSegment& t : tones) {
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", t.StartMs(), t.LengthMs(), t.Frequency());
    out << line;
  }
  return static_cast<bool>(out);
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: web_reference DATA_FOLDER OUT_FOLDER\n";
    return 2;
  }
  const fs::path data = fs::absolute(argv[1]);
  const fs::path out = argv[2];
  fs::create_directories(out);
  bool ok = true;

  const Run start = RunGame(data.string(), nullptr);
  if (!start.shotTaken) {
    std::cerr << "no start screen: the game ended with code " << start.code << "\n" << start.text;
    return 1;
  }
  ok &= WritePpm(out / "start.ppm", start.shot);
  ok &= WriteText(out / "esc.txt", start.text);
  ok &= WriteText(out / "esc.code", std::to_string(start.code) + "\n");

  const struct {
    const char* name;
    pc::HostKey key;
  } poses[] = {
      {"upper-left", pc::HostKey::Home},
      {"lower-left", pc::HostKey::End},
      {"lower-right", pc::HostKey::PageDown},
      {"upper-right", pc::HostKey::PageUp},
  };
  for (const auto& pose : poses) {
    const pc::HostKeyEvent key = Named(pose.key);
    const Run run = RunGame(data.string(), &key);
    if (!run.shotTaken) {
      std::cerr << "no frame of pose " << pose.name << "\n";
      return 1;
    }
    ok &= WritePpm(out / (std::string("pose-") + pose.name + ".ppm"), run.shot);
    ok &= WriteTones(out / (std::string("pose-") + pose.name + ".tones"), run.tones);
  }

  const Run stopped = RunGame(data.string(), nullptr, Ending::CtrlBreak);
  ok &= WriteText(out / "break.txt", stopped.text);
  ok &= WriteText(out / "break.code", std::to_string(stopped.code) + "\n");

  const Run lost = RunGame(data.string(), nullptr, Ending::None);
  ok &= WriteText(out / "loss.txt", lost.text);
  ok &= WriteText(out / "loss.code", std::to_string(lost.code) + "\n");
  ok &= WriteTones(out / "loss.tones", lost.tones);

  // The same files but backgrnd.bit, in a folder of their own.
  const fs::path bare = out / "no-background-files";
  fs::remove_all(bare);
  fs::create_directories(bare);
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.is_regular_file() && entry.path().filename() != "backgrnd.bit") {
      fs::copy_file(entry.path(), bare / entry.path().filename());
    }
  }
  const Run missing = RunGame(bare.string(), nullptr);
  fs::remove_all(bare);
  ok &= WriteText(out / "no-background.txt", missing.text);
  ok &= WriteText(out / "no-background.code", std::to_string(missing.code) + "\n");

  if (!ok) {
    std::cerr << "could not write to " << out << "\n";
    return 1;
  }
  return 0;
}
