// The headless machine's face: machine time is not paced, keys come from a
// script (or a callback that watches the game), the speaker is recorded as
// tone segments, the screen and the text output are kept for inspection.
// A whole game runs in seconds of real time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/common/host_key.h"
#include "host/common/posix_files.h"
#include "pc/machine/face.h"
#include "pc/machine/machine.h"

namespace pc {

// One tone as the speaker sounded it.
struct ToneSegment {
  MachineTime start{};
  MachineTime length{};
  std::uint32_t divisor = 0;
  double Frequency() const { return static_cast<double>(kPitClockHz) / divisor; }
  double StartMs() const { return ToMilliseconds(start); }
  double LengthMs() const { return ToMilliseconds(length); }
};

struct HeadlessConfig {
  // The machine's current folder for files; empty: the process's own.
  std::string folder;
  // The time of day at power-on; the clock runs with machine time from it.
  TimeOfDay startTime{12, 0, 0, 0};
  // False: there is no display, so graphics cannot open.
  bool display = true;
};

class HeadlessFace final : public Face {
 public:
  explicit HeadlessFace(HeadlessConfig config = {});

  // Keys sent by the keyboard at machine time `at`; taken in when the
  // program next unmasks interrupts at or after that time.
  void PressAt(MachineTime at, KeyStroke key);
  // A host key, translated as every face translates it.
  void PressAt(MachineTime at, const HostKeyEvent& key);
  void BreakAt(MachineTime at);
  // Called whenever the program unmasks interrupts (after each wait, at
  // each keyboard check): a test player can look at the game and press keys
  // with PressAt(now, ...).
  std::function<void(MachineTime now)> onCollect;
  // Called with every frame the machine shows.
  std::function<void(const Screen& screen, MachineTime now)> onFrame;

  const std::vector<ToneSegment>& Tones() const { return tones_; }
  // The text screen's bytes, code page 866, as written.
  const std::string& Text() const { return text_; }
  // The same as the terminal shows it: UTF-8, "\n" line ends.
  std::string TerminalUtf8() const;
  bool DisplayOpen() const { return displayOpen_; }
  int FramesShown() const { return framesShown_; }
  int DisplayOpens() const { return displayOpens_; }
  const Screen& LastFrame() const { return lastFrame_; }
  HostFiles& Files() override { return *files_; }
  // Replaces the files the machine reads (for tests of failing files).
  void UseFiles(HostFiles& files) { files_ = &files; }

  void PaceTo(MachineTime now) override;
  MachineTime Idle(MachineTime now) override;
  void CollectInput(MachineTime now, KeyboardInput& input) override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowFrame(const Screen& screen, MachineTime now) override;
  void SpeakerChanged(const SpeakerState& state, MachineTime now) override;
  TimeOfDay TimeOfDayAt(MachineTime now) override;
  void WriteText(std::string_view cp866) override;

 private:
  struct Event {
    bool isBreak = false;
    KeyStroke key;
  };
  HeadlessConfig config_;
  PosixFiles posixFiles_;
  HostFiles* files_;
  std::multimap<MachineTime, Event> script_;
  std::vector<ToneSegment> tones_;
  bool sounding_ = false;
  std::string text_;
  bool displayOpen_ = false;
  int displayOpens_ = 0;
  int framesShown_ = 0;
  Screen lastFrame_;
  int idleTurns_ = 0;
};

// A headless machine ready to run a program: its face and the machine.
struct HeadlessMachine {
  explicit HeadlessMachine(HeadlessConfig config = {}, MachineConfig machineConfig = {})
      : face(std::move(config)), machine(face, machineConfig) {}
  int Run(const std::function<void()>& program) { return RunProgram(machine, program); }
  HeadlessFace face;
  Machine machine;
};

}  // namespace pc
