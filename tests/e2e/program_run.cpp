// The real program started, found and photographed for the end-to-end tests.
#include "e2e/program_run.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>
#include <thread>

namespace e2e {

using Clock = std::chrono::steady_clock;

// Runs the program as a child process with a folder, environment and output files made for one
// test, and watches it from outside. SetUp makes the scratch folder, Start launches the child with
// a new trace file there, and the Await methods poll that trace until an event shows or a deadline
// passes. They share trace_ and the counters that Start resets, so before the first Start they
// give up at once. Screenshot and GameRect reduce the window to a rectangle that a test can
// compare with Centred43. TearDown kills a child still running, then deletes the folder.
std::string ProgramPath() {
  const char* other = std::getenv("EGGCATCH_E2E_PROGRAM");
  return other && *other ? other : EGGCATCH_EXE;
}

// Reads to the end of the output before pclose collects the status. If popen fails, the result is
// empty and *code keeps the value the caller gave it.
std::string Shell(const std::string& command, int* code) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  // A shell ended by a signal gives -1, which no exit code (0 to 255) can be.
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadErrors(const fs::path& path) {
  const std::string text = ReadFile(path);
  static constexpr std::string_view kPriorityNote =
      "eggcatch: the sound runs without real-time priority or a better nice value";
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The newline stays with its line, and a last line without one still counts: "a\nb" is taken
    // as "a\n", then "b".
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + start, end - start);
    if (line.substr(0, kPriorityNote.size()) != kPriorityNote) kept.append(line);
    start = end;
  }
  return kept;
}

std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  return testing_support::Reap(pid, limit).code;
}

// Writes the same shot.ppm at each call. A failed command or a malformed or short file gives
// nullopt, so a caller can simply try again.
std::optional<Image> Screenshot(const std::string& window, const fs::path& scratch) {
  const fs::path file = scratch / "shot.ppm";
  int code = 0;
  Shell("import -window " + window + " -depth 8 ppm:" + file.string() + " 2>/dev/null", &code);
  if (code != 0) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P6") return std::nullopt;
  // Reads one number of the PPM header, skipping comment lines before it. Text that is no number
  // leaves 0, which the checks below refuse.
  auto number = [&] {
    int v = 0;
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> v;
    return v;
  };
  Image img;
  img.w = number();
  img.h = number();
  const int max = number();
  // Exactly one whitespace byte stands between the header and the pixels. Skipping more could
  // swallow pixel bytes that happen to equal a space or a newline.
  in.get();
  // A maximum of 255 means one byte per channel, which the size of three bytes per pixel relies
  // on.
  if (img.w <= 0 || img.h <= 0 || max != 255) return std::nullopt;
  img.rgb.resize(static_cast<std::size_t>(img.w * img.h * 3));
  in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
  if (!in) return std::nullopt;
  return img;
}

Rect GameRect(const Image& img) {
  int x0 = img.w, y0 = img.h, x1 = -1, y1 = -1;
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const std::uint8_t* p = img.At(x, y);
      // A pixel counts as part of the game once one channel is above 8; darker ones pass for the
      // black of the bars.
      if (p[0] > 8 || p[1] > 8 || p[2] > 8) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
  }
  // No bright pixel was found: x1 still has its starting -1, and the result is an empty rectangle.
  if (x1 < 0) return {};
  // Both corners are inclusive, hence the + 1: columns 10 to 649 are 640 wide.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Takes the width the height allows, then the height that width needs. 1920 x 1080 gives 1440 x
// 1080 at x 240; 600 x 800 is limited by its width and gives 600 x 450 at y 175.
Rect Centred43(int w, int h) {
  const int rw = std::min(w, static_cast<int>(std::lround(h * 4.0 / 3.0)));
  const int rh = std::min(h, static_cast<int>(std::lround(rw * 3.0 / 4.0)));
  return {(w - rw) / 2, (h - rh) / 2, rw, rh};
}

void ProgramTest::SetUp() {
  std::random_device rd;
  dir_ =
      fs::temp_directory_path() / ("eggcatch-e2e-" + std::to_string(rd()) + std::to_string(rd()));
  game_ = dir_ / "game";
  fs::create_directories(game_);
  for (const auto& entry : fs::directory_iterator(EGGCATCH_DATA_DIR)) {
    const std::string ext = entry.path().extension().string();
    // Tests may delete these files to provoke errors; working on copies leaves the data folder
    // whole.
    if (ext == ".bit" || ext == ".BGI")
      fs::copy_file(entry.path(), game_ / entry.path().filename());
  }
}

void ProgramTest::TearDown() {
  // The check for a positive pid_ matters: it is -1 before Start and after a test has reaped the
  // child, and kill with -1 would signal every process the user may reach.
  if (pid_ > 0 && testing_support::Running(pid_)) {
    kill(pid_, SIGKILL);
    WaitFor(pid_, std::chrono::milliseconds(5000));
  }
  // The recording must be copied out before remove_all below. The name is fixed, so a later
  // failure replaces it.
  if (HasFailure() && fs::exists(dir_ / "audio.raw")) {
    const fs::path kept = fs::temp_directory_path() / "eggcatch-e2e-audio.raw";
    std::error_code ec;
    fs::copy_file(dir_ / "audio.raw", kept, fs::copy_options::overwrite_existing, ec);
    if (!ec) std::fprintf(stderr, "the sound recording is kept in %s\n", kept.c_str());
  }
  if (HasFailure()) {
    std::fprintf(stderr, "standard output:\n%s\nstandard error:\n%s\n",
                 ReadFile(dir_ / "out.txt").c_str(), ReadFile(dir_ / "err.txt").c_str());
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ProgramTest::Start(std::map<std::string, std::string> env,
                        testing_support::SpawnOptions streams, std::vector<std::string> argv) {
  // In a sanitizer build the program's memory errors and leaks stop it with
  // a failing exit code, as in every other test; the leaks of the system's
  // own libraries under SDL are suppressed by name in the file named here.
  // LSAN_OPTIONS of the test's own environment come after (for example
  // fast_unwind_on_malloc=0 for whole stacks).
  const char* lsan = std::getenv("LSAN_OPTIONS");
  // emplace leaves an existing key alone, so here and below a value passed by the test wins:
  // SDL_AUDIODRIVER given as "dummy" is not replaced by "disk".
  env.emplace("LSAN_OPTIONS",
              std::string("suppressions=" EGGCATCH_LSAN_SUPPRESSIONS ":print_suppressions=0") +
                  (lsan && *lsan ? std::string(":") + lsan : std::string()));
  env.emplace("SDL_AUDIODRIVER", "disk");
  const fs::path trace = dir_ / "trace";
  // The old trace goes before the new follower is made, and the counters return to 0 with it.
  // Otherwise a second Start in one test could take the earlier run's events for its own.
  fs::remove(trace);
  trace_.emplace(trace);
  keysTaken_ = padsSeen_ = 0;
  env.emplace("EGGCATCH_TRACE", trace.string());
  env.emplace("SDL_DISKAUDIOFILE", (dir_ / "audio.raw").string());
  // A runtime folder of its own: the Wayland client it tries has one to
  // look in, and says nothing.
  env.emplace("XDG_RUNTIME_DIR", dir_.string());
  // A settings folder of its own (empty unless the test writes one there),
  // so that a developer's own settings never change a test.
  env.emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
  streams.folder = game_;
  // Copied only now, after the last emplace; a variable added later would not reach the child.
  streams.env = env;
  if (streams.out.empty() && streams.outFd < 0) streams.out = dir_ / "out.txt";
  if (streams.err.empty()) streams.err = dir_ / "err.txt";
  if (argv.empty()) argv = {ProgramPath()};
  pid_ = testing_support::Spawn(argv, streams);
  ASSERT_GT(pid_, 0) << "cannot start " << argv.front();
}

void ProgramTest::WriteSettings(const std::string& text) {
  fs::create_directories(dir_ / "config" / "eggcatch");
  std::FILE* f = std::fopen((dir_ / "config" / "eggcatch" / "eggcatch.ini").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

std::string ProgramTest::ProgramWindow(bool move) {
  const auto end = Clock::now() + std::chrono::seconds(20);
  // Also stops when the program has ended, so a crash at start does not cost the full 20 s.
  while (Clock::now() < end && testing_support::Running(pid_)) {
    const std::string out =
        Shell("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null");
    if (!out.empty()) {
      const std::string id = out.substr(0, out.find('\n'));
      // xdotool key, as the tests use it, types into the focused window, so the focus must have
      // arrived (--sync) before the id is returned.
      if (move) Shell("xdotool windowmove " + id + " 0 0 windowfocus --sync " + id);
      return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

// Counts through all reads from the start at each poll. With keysTaken_ 3, reads of 2 and 4 bytes
// and count 2, it skips three bytes, takes the fourth and fifth, and returns the second read's
// screen; the sixth waits for the next call. After a timeout keysTaken_ is unchanged, so the same
// bytes are offered again.
std::optional<ProgramTest::KeysRead> ProgramTest::AwaitKeysRead(std::size_t count,
                                                                std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (trace_) {
    trace_->Poll();
    // The reads' bytes one after another; the screen after each read.
    KeysRead got;
    std::size_t seen = 0;
    for (const testing_support::TracedRead& r : trace_->Reads()) {
      for (const std::uint8_t k : r.keys) {
        if (seen++ >= keysTaken_ && got.keys.size() < count) {
          got.keys.push_back(k);
          if (got.keys.size() == count) got.screen = r.screen;
        }
      }
    }
    if (got.keys.size() == count) {
      keysTaken_ += count;
      return got;
    }
    // Checked after the poll, so even a limit of 0 looks at the trace once.
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Uses up the entries it passes, even when it times out. With pads 1, 0, 1 and open 0 it stops
// after the second, and the next call starts at the third.
bool ProgramTest::AwaitPads(std::size_t open, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (trace_) {
    trace_->Poll();
    const std::vector<std::size_t>& pads = trace_->Pads();
    for (; padsSeen_ < pads.size(); ++padsSeen_) {
      if (pads[padsSeen_] == open) {
        // The return skips the loop's own increment, so the matched entry is stepped over here.
        ++padsSeen_;
        return true;
      }
    }
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Compares a total since Start and uses nothing up: asking again for the same count succeeds at
// once.
bool ProgramTest::AwaitFrames(std::size_t count, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (trace_) {
    trace_->Poll();
    if (trace_->Frames() >= count) return true;
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool ProgramTest::AwaitTones(std::size_t count, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (trace_) {
    trace_->Poll();
    if (trace_->Tones() >= count) return true;
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool ProgramTest::AwaitWindowOpening(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (trace_) {
    trace_->Poll();
    if (trace_->WindowOpenings() > 0) return true;
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Lets a test space out its signals: a second SIGINT sent while the first is still pending would
// merge with it, so the test waits for the first to be counted.
bool ProgramTest::AwaitBreaks(std::size_t count, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (trace_) {
    trace_->Poll();
    if (trace_->Breaks() >= count) return true;
    if (Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::size_t ProgramTest::TonesSoFar() {
  if (!trace_) return 0;
  trace_->Poll();
  return trace_->Tones();
}

// Sets the counter to the total instead of adding to it: after reads of 2 and 4 bytes it is 6,
// whatever was taken before.
void ProgramTest::TakeKeysRead() {
  if (!trace_) return;
  trace_->Poll();
  keysTaken_ = 0;
  for (const testing_support::TracedRead& r : trace_->Reads()) keysTaken_ += r.keys.size();
}

}  // namespace e2e
