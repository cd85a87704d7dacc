// The benchmark of the egg catcher: measures speed, latency, CPU and memory
// against their goals and ends with one line per figure, "name: value".
// Usage: eggcatch-bench [--only headless|paced|window|sound]; the sound's
// loaded play lasts EGGCATCH_BENCH_SOUND_MINUTES (default 5) minutes for
// each way of running the program (with and without real-time priority); with
// EGGCATCH_BENCH_VERBOSE set it also prints each start and key press.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/bench.h"
#include "game/game.h"
#include "pc/machine/driver_file.h"

namespace bench {

namespace fs = std::filesystem;

std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const double at = p * static_cast<double>(values.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const auto hi = static_cast<std::size_t>(std::ceil(at));
  return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

const std::vector<std::string> kFigureNames = {
    "pace_ratio",
    "pace_ratio_ideal",
    "pause_ratio_1ms",
    "pause_ratio_100ms",
    "idle_cpu_fraction_window",
    "idle_cpu_fraction_large",
    "idle_cpu_fraction_gamepad",
    "program_wakeups_per_s",
    "tone_edge_error_ms",
    "tone_latency_ms",
    "tone_latency_ms_pulse",
    "tone_length_error_ms_pulse",
    "dropouts_per_minute_loaded",
    "last_note_cut_ms",
    "tone_latency_ms_pulse_no_rt",
    "tone_length_error_ms_pulse_no_rt",
    "dropouts_per_minute_loaded_no_rt",
    "last_note_cut_ms_no_rt",
    "tone_latency_ms_pipewire",
    "tone_length_error_ms_pipewire",
    "dropouts_per_minute_pipewire_loaded",
    "key_to_present_ms",
    "key_to_present_ms_large",
    "key_to_present_ms_fullscreen",
    "drawbitfile_background_us",
    "headless_perfect_game_s",
    "background_build_ms_period",
    "pass_ms_period",
    "startup_to_first_frame_ms",
    "peak_rss_mb",
    "peak_rss_mb_large",
    "peak_rss_mb_4k",
};

namespace {

std::vector<Figure>& Figures() {
  static std::vector<Figure> figures;
  return figures;
}

std::vector<std::string>& NoteList() {
  static std::vector<std::string> notes;
  return notes;
}

const char* const kPictures[] = {"backgrnd.bit", "wolf01.bit", "wolf02.bit", "arm01.bit",
                                 "arm02.bit",    "arm03.bit",  "arm04.bit",  "egg01.bit",
                                 "egg02.bit",    "egg03.bit",  "egg04.bit",  "breakegg.bit",
                                 "chicken.bit"};

std::string MakeDataFolder() {
  const char* env = std::getenv("EGGCATCH_DATA");
  const fs::path source = env && *env ? fs::path(env) : fs::path(EGGCATCH_DATA_DIR);
  std::vector<std::string> missing;
  for (const char* p : kPictures) {
    if (!fs::exists(source / p)) missing.push_back(p);
  }
  if (missing.empty() && fs::exists(source / "SVGA256.BGI")) return source.string();
  // A copy with stand-ins for what is missing, removed at the end.
  const fs::path copy =
      fs::temp_directory_path() / ("eggcatch-bench-data-" + std::to_string(getpid()));
  fs::create_directories(copy);
  static const std::string made = copy.string();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    fs::copy_file(entry.path(), copy / entry.path().filename(),
                  fs::copy_options::overwrite_existing, ec);
  }
  if (!fs::exists(copy / "SVGA256.BGI")) {
    const std::vector<std::uint8_t> driver = pc::BuildDriverFile();
    std::ofstream(copy / "SVGA256.BGI", std::ios::binary)
        .write(reinterpret_cast<const char*>(driver.data()),
               static_cast<std::streamsize>(driver.size()));
    Note("SVGA256.BGI missing from " + source.string() + ": built afresh in " + copy.string());
  }
  for (const std::string& name : missing) {
    std::string bytes;
    if (name == "backgrnd.bit") {
      for (int y = 0; y < 200; ++y) bytes += std::string(320, '7') + "X";
    } else {
      bytes = "0";
    }
    std::ofstream(copy / name, std::ios::binary) << bytes;
    Note(name + " missing from " + source.string() + ": a " +
         (name == "backgrnd.bit" ? "320x200 field-colour" : "one-pixel") + " stand-in in " +
         copy.string());
  }
  return copy.string();
}

}  // namespace

std::string Format(double v, int decimals) {
  if (std::isnan(v)) return "nan";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

Figure NewFigure(std::string name, double value, bool measured, std::string goal, int decimals) {
  Figure f;
  f.decimals = decimals;
  f.name = std::move(name);
  f.value = value;
  f.measured = measured;
  f.goal = std::move(goal);
  return f;
}

void Report(Figure figure) {
  std::printf("  %-26s %s  (goal %s%s)  %s\n", figure.name.c_str(),
              figure.measured ? Format(figure.value, figure.decimals).c_str() : "nan",
              figure.goal.c_str(),
              figure.measured ? (figure.met ? ", met" : ", NOT met") : ", not measured",
              figure.detail.c_str());
  Figures().push_back(std::move(figure));
}

const std::vector<Figure>& Reported() { return Figures(); }

const std::string& DataFolder() {
  static const std::string folder = MakeDataFolder();
  return folder;
}

const std::vector<std::string>& Notes() { return NoteList(); }

void Note(const std::string& text) {
  std::printf("  note: %s\n", text.c_str());
  NoteList().push_back(text);
}

std::function<void()> ProgramOf(std::function<void()> body) {
  return [body = std::move(body)] {
    ZeroGameVariables();
    body();
  };
}

}  // namespace bench

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::printf("usage: %s [--only headless|paced|window|sound]\n", argv[0]);
      return 2;
    }
  }
  const std::int64_t start = bench::NowNs();
  std::printf("eggcatch-bench: data from %s\n", bench::DataFolder().c_str());
  if (only.empty() || only == "headless") {
    std::printf("== headless machine\n");
    bench::MeasureHeadless();
  }
  if (only.empty() || only == "paced") {
    std::printf("== paced machine\n");
    bench::MeasurePaced();
  }
  if (only.empty() || only == "window") {
    std::printf("== the program in a window\n");
    bench::MeasureWindow();
  }
  if (only.empty() || only == "sound") {
    std::printf("== the program's sound through a sound server\n");
    bench::MeasureSound();
  }
  std::printf("== done in %.1f s\n", static_cast<double>(bench::NowNs() - start) / 1e9);
  std::fflush(stdout);

  // The figures, one a line, in the table's order.
  std::map<std::string, const bench::Figure*> byName;
  for (const bench::Figure& f : bench::Reported()) byName[f.name] = &f;
  for (const std::string& name : bench::kFigureNames) {
    const auto it = byName.find(name);
    if (it == byName.end()) continue;
    const bench::Figure& f = *it->second;
    std::printf("%s: %s\n", name.c_str(),
                f.measured ? bench::Format(f.value, f.decimals).c_str() : "nan");
  }
  return 0;
}
