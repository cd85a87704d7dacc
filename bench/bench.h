// Shared pieces of the benchmark: the host clocks, medians, the figures it
// prints, the game's data folder, and programs made of a plain function body.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// CLOCK_MONOTONIC in nanoseconds (the clock the pacer and the window's trace
// use, the same in every process).
std::int64_t NowNs();
// CPU time of the whole process (all its threads), in nanoseconds.
std::int64_t ProcessCpuNs();

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double p);

// One figure of the table: its name, its value, its goal as text and
// whether the value meets it, with a line of how it was measured.
struct Figure {
  std::string name;
  double value = 0.0;
  bool measured = false;  // false: could not be measured (value printed as nan)
  std::string goal;
  bool met = false;
  std::string detail;
  int decimals = 3;  // as printed
};

Figure NewFigure(std::string name, double value, bool measured, std::string goal, int decimals);
// `v` with `decimals` decimals, "nan" for NaN.
std::string Format(double v, int decimals);

// Every figure, in the order of the table, with what it measures.
struct FigureInfo {
  const char* name;
  const char* what;
};
extern const std::vector<FigureInfo> kFigures;
// Prints the figure with its goal and detail line, and keeps it.
void Report(Figure figure);
const std::vector<Figure>& Reported();
// One "name: value" line per reported figure, in the table's order.
void PrintSummary();
// Writes the figures of this run as a Markdown page (goals, values, what each
// measures and this run's detail lines); `groups` says which groups ran.
bool WriteMarkdown(const std::string& path, const std::string& groups, double seconds);

// The folder with the driver file and the twelve pictures.  A picture that
// is missing gets a stand-in (the background: plain field colour 7 all over)
// in a temporary copy; Notes() says which.
const std::string& DataFolder();
const std::vector<std::string>& Notes();
void Note(const std::string& text);

// A program whose main body is `body`: the game's variables are zeroed
// first, as for the game itself.
std::function<void()> ProgramOf(std::function<void()> body);

// Figure groups.
// drawbitfile_background_us, headless_perfect_game_s, tone_edge_error_ms,
// background_build_ms_period, pass_ms_period
void MeasureHeadless();
// pace_ratio (the period PC), pace_ratio_ideal, pause_ratio_*
void MeasurePaced();
// idle_cpu_fraction_* (also with a gamepad), program_wakeups_per_s, key_to_present_ms*,
// startup_to_first_frame_ms, peak_rss_mb*
void MeasureWindow();
void MeasureSound();  // tone_latency_ms(_pulse), tone_length_error_ms_pulse, dropouts, ...

}  // namespace bench
