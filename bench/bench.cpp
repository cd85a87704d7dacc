// Shared pieces of the benchmark (bench.h): the host clocks, medians, the
// table of figures with what each measures, the data folder, and the report
// on the terminal and as a Markdown page.
#include "bench/bench.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "game/game.h"
#include "pc/machine/driver_file.h"

namespace bench {

namespace fs = std::filesystem;

// Collects the benchmark's results in two process-wide lists, figures and notes, and turns them
// into text. A measurement times its work with the clocks here, condenses its samples through
// Median or Percentile, fills a Figure from NewFigure and hands it to Report, which prints and
// keeps it. PrintSummary and WriteMarkdown read the kept figures back through InOrder, so they
// belong after the last Report. DataFolder settles the folder of game files once per process and
// may add notes while doing so. Neither list has a lock.
std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // The cast comes before the multiplication, so the product is 64 bits wide whatever the width of
  // tv_sec.
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Only the difference of two readings is of use. Two threads busy on two cores add about 2 s for
// each second of NowNs, so CPU time over host time can exceed 1.
std::int64_t ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Interpolates linearly between the two nearest ranks; p runs from 0 (the minimum) to 1 (the
// maximum). For 10, 20, 30, 40 and p = 0.9, `at` is 2.7, so the result is 30 + (40 - 30) * 0.7 =
// 37. The vector is taken by value, so sorting leaves the caller's order alone.
double Percentile(std::vector<double> values, double p) {
  // Without this, size() - 1 would wrap round for an empty vector. Format turns the NaN into
  // "nan".
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const double at = p * static_cast<double>(values.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const auto hi = static_cast<std::size_t>(std::ceil(at));
  return values[lo] + (values[hi] - values[lo]) * (at - static_cast<double>(lo));
}

// With an even count this is the mean of the two middle values: 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

// The order here is the order of the summary and of the Markdown page. A name must match the
// reported Figure's name exactly, or that figure moves to the end without a description. The
// descriptions go into the page as Markdown, so backticks work, and they end without a full stop
// because WriteMarkdown adds one.
const std::vector<FigureInfo> kFigures = {
    {"pace_ratio",
     "host time over machine time of 2000 game passes on the period PC, on the window's own face "
     "and pacer with SDL's dummy video and sound"},
    {"pace_ratio_ideal", "the same on the ideal machine"},
    {"pause_ratio_1ms",
     "host time of runs of ten `Pause(1)` and a `Pause(10)` over their 20 ms, on the same face"},
    {"pause_ratio_100ms", "host time of `Pause(100)` over 100 ms, on the same face"},
    {"idle_cpu_fraction_window",
     "CPU of the real program (every thread) in idle play, no key pressed, in the default "
     "960 × 720 window under Xvfb"},
    {"idle_cpu_fraction_large", "the same in a 2560 × 1920 window"},
    {"idle_cpu_fraction_gamepad",
     "the same in the default window with SDL's virtual joystick plugged in "
     "(`eggcatch_virtual_pad`)"},
    {"program_wakeups_per_s",
     "how often the real program's thread (named `program`) sleeps and wakes in idle play in the "
     "default window"},
    {"tone_edge_error_ms",
     "tone edges of the click, the step beep and the fanfare against machine time, on the "
     "headless machine, rendered offline and through the speaker stream on a simulated card: the "
     "stream's arithmetic, not a sound card"},
    {"tone_latency_ms",
     "key press (as the window gets it) to the click's first sample at the null sink of a "
     "private PulseAudio server, idle machine: the path players use"},
    {"tone_latency_ms_pulse", "the same, named beside PipeWire's"},
    {"tone_length_error_ms_pulse", "the largest error of a tone's length, through PulseAudio"},
    {"dropouts_per_minute_loaded",
     "tones not heard whole with every core busy, through PulseAudio"},
    {"last_note_cut_ms", "how much of the game's last note is missing at the sink"},
    {"tone_latency_ms_pulse_no_rt",
     "tone_latency_ms_pulse with the program run without the privileges that give its sound "
     "real-time priority or a better nice value"},
    {"tone_length_error_ms_pulse_no_rt", "the same for tone_length_error_ms_pulse"},
    {"dropouts_per_minute_loaded_no_rt", "the same for dropouts_per_minute_loaded"},
    {"last_note_cut_ms_no_rt", "the same for last_note_cut_ms"},
    {"tone_latency_ms_pipewire",
     "key press to the click's first sample through PipeWire's "
     "PulseAudio service"},
    {"tone_length_error_ms_pipewire", "the largest error of a tone's length, through PipeWire"},
    {"dropouts_per_minute_pipewire_loaded",
     "tones not heard whole with every core busy, through PipeWire"},
    {"key_to_present_ms",
     "xdotool's Home key reaching the real program's window to the window presenting the new "
     "pose, in the default 960 × 720 window under Xvfb"},
    {"key_to_present_ms_large", "the same in a 2560 × 1920 window"},
    {"key_to_present_ms_fullscreen", "the same in full screen at 3840 × 2160 (under openbox)"},
    {"drawbitfile_background_us",
     "host time of the game's `DrawBitFile` of the background on the headless ideal machine: the "
     "plotter and the run-time's file reading"},
    {"headless_perfect_game_s",
     "a perfect player's whole game to 1000 on the headless machine, unpaced"},
    {"background_build_ms_period",
     "machine time the period PC takes to draw the background, on the headless machine"},
    {"pass_ms_period", "machine time of a game pass on the period PC, on the headless machine"},
    {"startup_to_first_frame_ms",
     "the real program's start to its first present of the background, under Xvfb"},
    {"peak_rss_mb",
     "the real program's peak resident memory over 4 s of play in the default window"},
    {"peak_rss_mb_large", "the same in a 2560 × 1920 window"},
    {"peak_rss_mb_4k", "the same in full screen at 3840 × 2160"},
};

namespace {

// A static inside the function is built on first use, so it is ready whenever Report is called.
// InOrder hands out pointers into this vector, and a push_back may invalidate them.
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
  // An empty EGGCATCH_DATA counts as unset and falls back to the folder compiled in.
  const fs::path source = env && *env ? fs::path(env) : fs::path(EGGCATCH_DATA_DIR);
  std::vector<std::string> missing;
  for (const char* p : kPictures) {
    if (!fs::exists(source / p)) missing.push_back(p);
  }
  // A complete folder is used in place, with no copy. One missing picture or a missing driver file
  // is enough to need the copy.
  if (missing.empty() && fs::exists(source / "SVGA256.BGI")) return source.string();
  // A copy with stand-ins for what is missing, removed at the end.
  const fs::path copy =
      fs::temp_directory_path() / ("eggcatch-bench-data-" + std::to_string(getpid()));
  // The process id in the name keeps benchmarks running at the same time out of each other's copy.
  fs::create_directories(copy);
  // The exit handler captures nothing, so the path has to be static. It is built before atexit is
  // called, and since exit undoes things in reverse order, the handler runs while the string still
  // exists.
  static const std::string made = copy.string();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  std::error_code ec;
  // With the error code, a source that cannot be opened gives an empty loop instead of an
  // exception, and the steps below then fill in every file. A file that fails to copy does not
  // stop the others.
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
      // Each row is 320 colour digits and a closing X, so the whole picture is 200 * 321 = 64200
      // bytes.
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
  // printf may write NaN with a sign or in another form; this keeps it to one spelling.
  if (std::isnan(v)) return "nan";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Leaves `met` false and `detail` empty. The caller sets them afterwards, since `met` depends on
// `measured` as well as on the value.
Figure NewFigure(std::string name, double value, bool measured, std::string goal, int decimals) {
  Figure f;
  f.decimals = decimals;
  f.name = std::move(name);
  f.value = value;
  f.measured = measured;
  f.goal = std::move(goal);
  return f;
}

// An unmeasured figure prints as nan whatever its value holds, and its `met` is not looked at.
void Report(Figure figure) {
  std::printf("  %-26s %s  (goal %s%s)  %s\n", figure.name.c_str(),
              figure.measured ? Format(figure.value, figure.decimals).c_str() : "nan",
              figure.goal.c_str(),
              figure.measured ? (figure.met ? ", met" : ", NOT met") : ", not measured",
              figure.detail.c_str());
  // The move comes last because it empties the strings printed above. Nothing checks for a name
  // already reported: both figures are kept.
  Figures().push_back(std::move(figure));
}

const std::vector<Figure>& Reported() { return Figures(); }

// The first call does the checking and any copying; later calls return the same path, even if the
// environment has changed since.
const std::string& DataFolder() {
  static const std::string folder = MakeDataFolder();
  return folder;
}

const std::vector<std::string>& Notes() { return NoteList(); }

void Note(const std::string& text) {
  std::printf("  note: %s\n", text.c_str());
  NoteList().push_back(text);
}

// The returned function owns `body` and zeroes the variables each time it runs, not when it is
// made, so nothing left by an earlier program reaches this one.
std::function<void()> ProgramOf(std::function<void()> body) {
  return [body = std::move(body)] {
    ZeroGameVariables();
    body();
  };
}

namespace {

// The processor's model from /proc/cpuinfo, or "" where it has none.
std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only the start of the line. The first match is returned, so the
    // model named is that of the first processor listed.
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "";
}

// A table cell: the pipes of the text escaped.
std::string Cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    // An unescaped pipe would start a new column: "a|b" becomes "a\|b".
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// The reported figures in the table's order, then any the table does not name.
std::vector<const Figure*> InOrder() {
  std::vector<const Figure*> out;
  for (const FigureInfo& info : kFigures) {
    // Goes through all reported figures for each table entry, so figures sharing a name stay
    // together in the order they were reported. Table entries with no figure add nothing.
    for (const Figure& f : Reported()) {
      if (f.name == info.name) out.push_back(&f);
    }
  }
  for (const Figure& f : Reported()) {
    // Compares addresses, not names, so each figure appears exactly once.
    if (std::find(out.begin(), out.end(), &f) == out.end()) out.push_back(&f);
  }
  return out;
}

// A name outside the table gives an empty text, and its line on the page is then left with just
// the full stop.
const char* WhatItMeasures(const std::string& name) {
  for (const FigureInfo& info : kFigures) {
    if (name == info.name) return info.what;
  }
  return "";
}

}  // namespace

void PrintSummary() {
  for (const Figure* f : InOrder()) {
    std::printf("%s: %s\n", f->name.c_str(),
                f->measured ? Format(f->value, f->decimals).c_str() : "nan");
  }
}

// Opening the file empties any earlier page at that path. Returns false if it cannot be opened or
// if the stream has failed by the end.
bool WriteMarkdown(const std::string& path, const std::string& groups, double seconds) {
  std::ofstream out(path);
  if (!out) return false;
  std::time_t now = std::time(nullptr);
  char when[64];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  const std::string cpu = CpuModel();
  out << "# Benchmark\n\n"
      << "This page is written by the benchmark itself, from one run of\n"
      << "`bash eggcatch/tools/bench.sh --markdown eggcatch/docs/benchmark.md` (typed in the\n"
      << "folder that holds `eggcatch/`); run that again to bring it up to date rather than\n"
      << "editing it. `tools/bench.sh` builds in Release in `build-bench/` and runs\n"
      << "`build-bench/eggcatch-bench`; `--only headless`, `paced`, `window` or `sound` runs\n"
      << "one group of figures.\n\n"
      << "This run: " << when << ", " << groups << ", " << Format(seconds, 0) << " s, on "
      << (cpu.empty() ? std::string("an unnamed processor") : cpu) << " with "
      << sysconf(_SC_NPROCESSORS_ONLN) << " processors online"
      << ". The machine may have been shared: a figure of time or CPU moves with what else "
         "runs on it.\n\n"
      << "| Figure | Value | Goal | Met |\n|---|---:|---|---|\n";
  for (const Figure* f : InOrder()) {
    // An unmeasured figure gets a dash under Met, which tells it apart from one that missed its
    // goal.
    out << "| `" << f->name << "` | "
        << (f->measured ? Format(f->value, f->decimals) : std::string("not measured")) << " | "
        << Cell(f->goal) << " | " << (f->measured ? (f->met ? "yes" : "**no**") : "-") << " |\n";
  }
  out << "\n## What each figure measures, and how this run measured it\n\n";
  for (const Figure* f : InOrder()) {
    out << "- `" << f->name << "`: " << WhatItMeasures(f->name) << ".\n"
        << "  This run: " << f->detail << "\n";
  }
  // A run without notes leaves out the heading too.
  if (!Notes().empty()) {
    out << "\n## Notes of this run\n\n";
    for (const std::string& note : Notes()) out << "- " << note << "\n";
  }
  out << "\nThe real program writes the timestamps of keys and frames to the file that\n"
      << "`EGGCATCH_TRACE` names (`src/host/sdl/frame_trace.h`); CPU and wakeups come from\n"
      << "`/proc`. The figures of the program in a window use SDL's dummy sound driver unless\n"
      << "`SDL_AUDIODRIVER` says otherwise, and run the ideal machine, so they are the\n"
      << "window's and the pacer's own. The sound figures are whole games with pose keys\n"
      << "through a private PulseAudio server (and PipeWire's, where `pipewire`,\n"
      << "`pipewire-pulse` and `wireplumber` are installed), recorded from its null sink;\n"
      << "\"every core busy\" is one busy loop on each core the benchmark may run on.\n";
  // A stream error stays set through later writes, so one test here stands for those above.
  return static_cast<bool>(out);
}

}  // namespace bench
