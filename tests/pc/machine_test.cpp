// Tests of the emulated PC through a headless machine: the speaker as Sound
// and NoSound program it, keys held back while interrupts are masked, a key
// storm, Ctrl-Break, the run-time's error stop, a text screen that fails,
// the machine current while a program runs, and the time of day.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless/headless_face.h"
#include "support/printers.h"

#include <crt.h>
#include <dos.h>
#include <graph.h>
#include <ports.h>
#include <system.h>

namespace pc {
namespace {

int RunOn(HeadlessMachine& m, std::function<void()> main) { return m.Run(main); }

// The hardware is tested on the ideal machine, where nothing but the spin
// loop takes time, so each test states its times exactly.
const MachineConfig kIdeal{kIdealPc};

// Spin turns that last `t` there.
std::uint32_t TurnsFor(MachineTime t) { return static_cast<std::uint32_t>(t / kIdealPc.spinTurn); }

// A wait as the timing code does it: interrupts masked for the whole spin,
// the flags restored after.
void MaskedWait(MachineTime t) {
  const CpuFlags flags = SaveFlags();
  DisableInterrupts();
  SpinLoop(TurnsFor(t));
  RestoreFlags(flags);
}

KeyStroke Char(char c) { return KeyStroke{static_cast<std::uint8_t>(c), 0}; }

TEST(Speaker, SoundProgramsTheTimerAndNoSoundSilencesIt) {
  struct Case {
    std::uint16_t hz;
    std::uint32_t divisor;  // 1193181 div hz
  };
  constexpr std::array<Case, 7> kCases = {{
      {19, 62799},
      {82, 14550},  // 1193182 div 82 would give 14551
      {100, 11931},
      {200, 5965},
      {440, 2711},
      {1000, 1193},
      {20000, 59},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.hz << " Hz");
    HeadlessMachine m({}, kIdeal);
    std::uint8_t port61During = 0, port61After = 0;
    const int code = RunOn(m, [&] {
      SpinLoop(TurnsFor(Milliseconds(3)));
      Sound(k.hz);
      port61During = PortIn(0x61);
      SpinLoop(TurnsFor(Milliseconds(20)));
      NoSound();
      port61After = PortIn(0x61);
      SpinLoop(TurnsFor(Milliseconds(5)));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(port61During & 3, 3);
    EXPECT_EQ(port61After & 3, 0);
    EXPECT_EQ(m.machine.Timer().Mode(), PitMode::SquareWave);
    EXPECT_EQ(m.machine.Timer().Reload(), k.divisor);
    ASSERT_EQ(m.face.Tones().size(), 1u);
    const ToneSegment& tone = m.face.Tones()[0];
    EXPECT_EQ(tone.divisor, k.divisor);
    EXPECT_EQ(tone.start, Milliseconds(3));
    EXPECT_EQ(tone.length, Milliseconds(20));
    EXPECT_FALSE(m.machine.Speaker().sounding);
  }
}

TEST(Speaker, SoundWhileSoundingChangesOnlyTheDivisor) {
  HeadlessMachine m({}, kIdeal);
  RunOn(m, [] {
    Sound(400);
    SpinLoop(TurnsFor(Milliseconds(10)));
    Sound(800);  // port 61h already on: no new control word, only the count
    SpinLoop(TurnsFor(Milliseconds(10)));
    NoSound();
  });
  ASSERT_EQ(m.face.Tones().size(), 2u);
  EXPECT_EQ(m.face.Tones()[0].divisor, 1193181u / 400);
  EXPECT_EQ(m.face.Tones()[0].length, Milliseconds(10));
  EXPECT_EQ(m.face.Tones()[1].divisor, 1193181u / 800);
  EXPECT_EQ(m.face.Tones()[1].start, Milliseconds(10));
  EXPECT_EQ(m.face.Tones()[1].length, Milliseconds(10));
}

TEST(Speaker, EighteenHertzOrLessChangesNothing) {
  for (const std::uint16_t hz : std::initializer_list<std::uint16_t>{0, 1, 18}) {
    SCOPED_TRACE(testing::Message() << hz << " Hz");
    HeadlessMachine m({}, kIdeal);
    std::uint8_t port61 = 0;
    RunOn(m, [&] {
      // The timer as the calibration leaves it: mode 2, gate closed.
      PortOut(0x43, 0xB4);
      PortOut(0x42, 0);
      PortOut(0x42, 0);
      PortOut(0x61, 0x0C);
      Sound(hz);
      SpinLoop(TurnsFor(Milliseconds(10)));
      port61 = PortIn(0x61);
    });
    EXPECT_EQ(port61 & 0x0F, 0x0C);
    EXPECT_EQ(m.machine.Timer().Mode(), PitMode::RateGenerator);
    EXPECT_EQ(m.machine.Timer().Reload(), 65536u);
    EXPECT_TRUE(m.face.Tones().empty());
  }
}

TEST(Speaker, NoSoundKeepsTheOtherBitsOfPort61) {
  HeadlessMachine m({}, kIdeal);
  RunOn(m, [] {
    PortOut(0x61, 0x0C);
    Sound(500);
    SpinLoop(TurnsFor(Milliseconds(1)));
    NoSound();
  });
  EXPECT_EQ(m.machine.Port61() & 0x0F, 0x0C);
  ASSERT_EQ(m.face.Tones().size(), 1u);
  EXPECT_EQ(m.face.Tones()[0].length, Milliseconds(1));
}

TEST(Keyboard, KeysDuringAMaskedWaitAreHeldBackAndTakenInAfter) {
  HeadlessMachine m({}, kIdeal);
  m.face.PressAt(Milliseconds(2), Char('a'));
  m.face.PressAt(Milliseconds(5), Char('b'));
  m.face.PressAt(Milliseconds(9), KeyStroke{0, 71});
  std::vector<bool> pressed;
  std::string read;
  RunOn(m, [&] {
    DisableInterrupts();
    SpinLoop(TurnsFor(Milliseconds(10)));
    pressed.push_back(KeyPressed());  // still masked: nothing taken in
    EnableInterrupts();
    pressed.push_back(KeyPressed());
    while (KeyPressed()) read += ReadKey();
  });
  EXPECT_EQ(pressed, (std::vector<bool>{false, true}));
  EXPECT_EQ(read, std::string("ab\0G", 4));
}

TEST(Keyboard, RestoredFlagsDecideWhenKeysComeIn) {
  HeadlessMachine m({}, kIdeal);
  m.face.PressAt(Milliseconds(1), Char('x'));
  std::vector<bool> pressed;
  RunOn(m, [&] {
    // A wait inside a masked stretch restores the mask: still nothing.
    DisableInterrupts();
    MaskedWait(Milliseconds(3));
    pressed.push_back(KeyPressed());
    EnableInterrupts();
    pressed.push_back(KeyPressed());
    if (KeyPressed()) ReadKey();
    // A wait with interrupts enabled takes keys in as it returns.
    m.face.PressAt(Milliseconds(4), Char('y'));
    MaskedWait(Milliseconds(3));
    pressed.push_back(KeyPressed());
  });
  EXPECT_EQ(pressed, (std::vector<bool>{false, true, true}));
}

TEST(Keyboard, AKeyStormDuringOneWaitLeavesFifteenKeys) {
  HeadlessMachine m({}, kIdeal);
  constexpr int kKeys = 600;
  for (int i = 0; i < kKeys; ++i) {
    m.face.PressAt(Milliseconds(1) + i * std::chrono::microseconds(1),
                   Char(static_cast<char>('A' + i % 26)));
  }
  std::string read;
  std::size_t bufferedAfterWait = 0, bufferedAfterMore = 0;
  bool pressedAtEnd = true;
  RunOn(m, [&] {
    MaskedWait(Milliseconds(20));
    bufferedAfterWait = m.machine.Bios().Size();
    // More waits: the dropped keys do not come back, nothing piles up.
    MaskedWait(Milliseconds(20));
    bufferedAfterMore = m.machine.Bios().Size();
    while (KeyPressed()) read += ReadKey();
    MaskedWait(Milliseconds(20));
    pressedAtEnd = KeyPressed();
  });
  EXPECT_EQ(bufferedAfterWait, 15u);
  EXPECT_EQ(bufferedAfterMore, 15u);
  EXPECT_EQ(read, "ABCDEFGHIJKLMNO");  // the first 15; the rest were dropped
  EXPECT_FALSE(pressedAtEnd);
}

TEST(CtrlBreak, StopsAtTheNextReadKeyOrScreenWrite) {
  struct Case {
    const char* name;
    void (*next)();
  };
  const std::array<Case, 4> kCases = {{
      {"ReadKey", [] { ReadKey(); }},
      {"Write", [] { Write("text"); }},
      {"WriteLn", [] { WriteLn("text"); }},
      {"empty WriteLn", [] { WriteLn(); }},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    HeadlessMachine m({}, kIdeal);
    m.face.PressAt(Milliseconds(1), Char('k'));  // a key waits too
    m.face.BreakAt(Milliseconds(2));
    std::vector<bool> pressed;
    bool ranOn = false;
    const int code = RunOn(m, [&] {
      pressed.push_back(KeyPressed());
      SpinLoop(TurnsFor(Milliseconds(3)));
      // KeyPressed reports the break and does not stop.
      pressed.push_back(KeyPressed());
      pressed.push_back(KeyPressed());
      k.next();
      ranOn = true;
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(m.face.Text(), "^C\r\n");
    EXPECT_EQ(pressed, (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(ranOn);
  }
}

TEST(CtrlBreak, PendingBreakAloneMakesKeyPressedTrue) {
  HeadlessMachine m({}, kIdeal);
  m.face.BreakAt(Milliseconds(1));
  bool pressed = false;
  const int code = RunOn(m, [&] {
    MaskedWait(Milliseconds(2));
    pressed = KeyPressed();
    ReadKey();
  });
  EXPECT_TRUE(pressed);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(m.face.Text(), "^C\r\n");
}

TEST(CtrlBreak, ABreakDuringAWaitForAKeyStopsIt) {
  HeadlessMachine m({}, kIdeal);
  m.face.BreakAt(Milliseconds(500));
  const int code = RunOn(m, [] {
    Write("wait:");
    ReadKey();
    Write("never");
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(m.face.Text(), "wait:^C\r\n");
  EXPECT_GE(m.machine.Now(), Milliseconds(500));
}

TEST(RunError, MessageAndExitCode) {
  struct Case {
    std::uint16_t code;
    const char* digits;
  };
  constexpr std::array<Case, 4> kCases = {{{2, "002"}, {5, "005"}, {100, "100"}, {103, "103"}}};
  const std::regex place("at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.code);
    HeadlessMachine m({}, kIdeal);
    bool ranOn = false;
    const int code = RunOn(m, [&] {
      Write("before\r\n");
      detail::inOutRes = k.code;
      IOCheck();
      ranOn = true;
    });
    EXPECT_EQ(code, k.code);
    EXPECT_FALSE(ranOn);
    const std::string& text = m.face.Text();
    const std::string head = std::string("before\r\nRuntime error ") + k.digits + " ";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_TRUE(std::regex_match(text.substr(head.size()), place)) << text;
  }
}

TEST(RunError, AMissingFileStopsWithCode2) {
  HeadlessMachine m({}, kIdeal);
  const int code = RunOn(m, [] {
    TextFile f;
    Assign(f, "no-such-file-here.bit");
    Reset(f);
    IOCheck();
    Write("never");
  });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(std::regex_match(m.face.Text(),
                               std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << m.face.Text();
}

TEST(RunError, TheIOCheckPassesWhenNothingFailed) {
  HeadlessMachine m({}, kIdeal);
  const int code = RunOn(m, [] {
    IOCheck();
    WriteLn("fine");
    IOCheck();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(m.face.Text(), "fine\r\n");
}

// A headless face whose text screen takes `accepted` writes and fails from
// then on, as a full disk or a reader that has gone does; the stop texts
// are kept apart, as the program's face sends them to the error stream.
class FailingTextFace final : public Face {
 public:
  explicit FailingTextFace(int accepted) : accepted_(accepted) {}
  void PaceTo(MachineTime now) override { inner.PaceTo(now); }
  MachineTime Idle(MachineTime now) override { return inner.Idle(now); }
  void CollectInput(MachineTime now, KeyboardInput& input) override {
    inner.CollectInput(now, input);
  }
  bool OpenDisplay() override { return inner.OpenDisplay(); }
  void CloseDisplay() override { inner.CloseDisplay(); }
  void ShowFrame(const Screen& screen, MachineTime now) override { inner.ShowFrame(screen, now); }
  void SpeakerChanged(const SpeakerState& state, MachineTime now) override {
    inner.SpeakerChanged(state, now);
  }
  TimeOfDay TimeOfDayAt(MachineTime now) override { return inner.TimeOfDayAt(now); }
  HostFiles& Files() override { return inner.Files(); }
  void WriteText(std::string_view cp866) override {
    if (accepted_-- > 0) {
      shown += cp866;
    } else {
      failed_ = true;
    }
  }
  bool TextFailed() const override { return failed_; }
  void WriteStopText(std::string_view cp866) override {
    if (failed_) {
      errors += cp866;
    } else {
      WriteText(cp866);
      if (failed_) errors += cp866;
    }
  }
  HeadlessFace inner;
  std::string shown, errors;

 private:
  int accepted_;
  bool failed_ = false;
};

// The epilogue's way of writing: each line followed by the I/O check.
void CheckedLines() {
  WriteLn("one");
  IOCheck();
  Write("two");
  IOCheck();
  WriteLn();
  IOCheck();
  WriteLn(std::string(600, 'x'));  // written as the text, then its line end
  IOCheck();
}

TEST(WriteError, AWriteTheHostRefusesStopsAtItsIOCheckWithCode101) {
  const std::string longLine = std::string(600, 'x') + "\r\n";
  const std::regex error101("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  struct Case {
    int accepted;  // writes that reach the host
    int code;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {0, 101, ""},
      {1, 101, "one\r\n"},
      {2, 101, "one\r\ntwo"},
      {3, 101, "one\r\ntwo\r\n"},
      {4, 101, "one\r\ntwo\r\n" + std::string(600, 'x')},  // its line end failed
      {5, 0, "one\r\ntwo\r\n" + longLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accepted);
    FailingTextFace face(c.accepted);
    Machine machine(face);
    bool ranOn = false;
    const int code = RunProgram(machine, [&] {
      CheckedLines();
      ranOn = true;
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ranOn, c.code == 0);
    EXPECT_EQ(face.shown, c.shown);
    if (c.code == 101) {
      EXPECT_TRUE(std::regex_match(face.errors, error101)) << face.errors;
    } else {
      EXPECT_EQ(face.errors, "");
    }
  }
}

TEST(WriteError, EveryStopsMessageGoesWhereTheHostReportsErrorsOnceTheScreenFailed) {
  struct Case {
    const char* what;
    std::function<void()> stop;
    int code;
    std::string message;  // a regular expression
  };
  const std::vector<Case> cases = {
      {"error stop",
       [] {
         detail::RunError(2, {"bitfile.cpp", 12});
       },
       2, "Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"},
      {"graphics error", [] { PutPixel(0, 0, 1); }, 1,
       "BGI Error: Graphics not initialized \\(use InitGraph\\)\r\n"},
      // The Ctrl-Break of 1 ms is taken at the next write.
      {"Ctrl-Break",
       [] {
         SpinLoop(TurnsFor(Milliseconds(2)));
         Write("never");
       },
       255, "\\^C\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingTextFace face(0);
    face.inner.BreakAt(Milliseconds(1));
    Machine machine(face);
    const int code = RunProgram(machine, [&] {
      Write("lost");  // fails; no check follows
      c.stop();
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(face.shown, "");
    EXPECT_TRUE(std::regex_match(face.errors, std::regex(c.message))) << face.errors;
  }
}

// A machine whose program ends by an exception of its own: the machine
// that was current before is current again.
TEST(RunProgram, TheMachineBeforeIsCurrentAgainHoweverTheProgramEnds) {
  struct Case {
    const char* what;
    std::function<void()> inner;
    bool throws;
  };
  const std::vector<Case> cases = {
      {"normal end", [] {}, false},
      {"Halt", [] { Halt(3); }, false},
      {"error stop",
       [] {
         detail::RunError(2, {"x.cpp", 1});
       },
       false},
      {"exception", [] { throw std::runtime_error("out of memory"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine outer;
    Machine* currentAfter = nullptr;
    bool threw = false;
    RunOn(outer, [&] {
      {
        HeadlessMachine inner;
        try {
          inner.Run(c.inner);
        } catch (const std::runtime_error&) {
          threw = true;
        }
      }
      currentAfter = &CurrentMachine();
    });
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(currentAfter, &outer.machine);
  }
}

TEST(RunProgramDeathTest, ACallWithNoProgramRunningStopsWithAMessage) {
  // After a program that ended by an exception, no machine is current.
  {
    HeadlessMachine m;
    EXPECT_THROW(m.Run([] { throw std::runtime_error("out of memory"); }), std::runtime_error);
  }
  EXPECT_DEATH(KeyPressed(), "no program running");
}

TEST(Halt, EndsWithItsCodeAndANormalEndGivesZero) {
  HeadlessMachine a({}, kIdeal), b({}, kIdeal);
  EXPECT_EQ(RunOn(a,
                  [] {
                    Halt(7);
                    Write("never");
                  }),
            7);
  EXPECT_EQ(a.face.Text(), "");
  EXPECT_EQ(RunOn(b, [] {}), 0);
  EXPECT_EQ(b.face.Text(), "");
}

TEST(TimeOfDay, RunsFromTheStartTimeWithMachineTime) {
  struct Case {
    const char* name;
    TimeOfDay start;
    MachineTime after;
    TimeOfDay expected;
  };
  const std::array<Case, 6> kCases = {{
      {"at power-on", {12, 0, 0, 0}, MachineTime::zero(), {12, 0, 0, 0}},
      {"hundredths round down", {12, 0, 0, 0}, Milliseconds(19), {12, 0, 0, 1}},
      {"carries into minutes and hours", {9, 59, 58, 50}, Milliseconds(1500), {10, 0, 0, 0}},
      {"an hour and a bit",
       {7, 30, 0, 0},
       (3600 + 2 * 60 + 3) * std::chrono::seconds(1) + Milliseconds(450),
       {8, 32, 3, 45}},
      {"wraps at midnight", {23, 59, 59, 50}, Milliseconds(500), {0, 0, 0, 0}},
      {"past midnight", {23, 59, 59, 99}, Milliseconds(1260), {0, 0, 1, 25}},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    HeadlessConfig config;
    config.startTime = k.start;
    HeadlessMachine m(config, kIdeal);
    std::uint16_t h = 99, mi = 99, s = 99, hs = 99;
    RunOn(m, [&] {
      // Spin in pieces that fit the 32-bit turn counter.
      MachineTime left = k.after;
      while (left > MachineTime::zero()) {
        const MachineTime piece = std::min<MachineTime>(left, std::chrono::seconds(1));
        SpinLoop(TurnsFor(piece));
        left -= piece;
      }
      GetTime(h, mi, s, hs);
    });
    EXPECT_EQ(h, k.expected.hour);
    EXPECT_EQ(mi, k.expected.minute);
    EXPECT_EQ(s, k.expected.second);
    EXPECT_EQ(hs, k.expected.hundredths);
  }
}

// Draws `count` numbers from Random(range) after seeding from `start`.
std::vector<std::uint16_t> Draws(TimeOfDay start, std::uint16_t range, int count) {
  HeadlessConfig config;
  config.startTime = start;
  HeadlessMachine m(config, kIdeal);
  std::vector<std::uint16_t> out;
  RunOn(m, [&] {
    Randomize();
    for (int i = 0; i < count; ++i) out.push_back(Random(range));
  });
  return out;
}

TEST(Random, EveryValueOfTheRangeIsEquallyLikely) {
  // A generator that took its number modulo the range without drawing
  // again would give the values below 4000h twice as often as the rest at
  // a range of C000h.
  struct Case {
    std::uint16_t range;
    std::uint16_t binWidth;  // the range's values counted in bins this wide
  };
  constexpr std::array<Case, 3> kCases = {{{5, 1}, {0xC000, 0x4000}, {0x8001, 0x3000}}};
  constexpr int kDraws = 60000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range);
    const std::vector<std::uint16_t> draws = Draws({12, 0, 0, 0}, c.range, kDraws);
    const int bins = (c.range + c.binWidth - 1) / c.binWidth;
    std::vector<int> counts(static_cast<std::size_t>(bins));
    for (const std::uint16_t v : draws) {
      ASSERT_LT(v, c.range);
      ++counts[v / c.binWidth];
    }
    for (int b = 0; b < bins; ++b) {
      // The last bin may hold fewer values.
      const int values = std::min(int{c.binWidth}, c.range - b * c.binWidth);
      const double expected = double{kDraws} * values / c.range;
      EXPECT_NEAR(counts[static_cast<std::size_t>(b)], expected, 0.05 * expected) << "bin " << b;
    }
  }
}

TEST(Random, ARangeOf0Or1GivesOnly0) {
  for (const std::uint16_t range : {std::uint16_t{0}, std::uint16_t{1}}) {
    for (const std::uint16_t v : Draws({12, 0, 0, 0}, range, 100)) ASSERT_EQ(v, 0) << range;
  }
}

TEST(Random, RandomizeSeedsFromTheTimeOfDayToTheHundredth) {
  const auto first = Draws({8, 30, 15, 25}, 1000, 20);
  EXPECT_EQ(Draws({8, 30, 15, 25}, 1000, 20), first);
  EXPECT_NE(Draws({8, 30, 15, 26}, 1000, 20), first);
  EXPECT_NE(Draws({20, 30, 15, 25}, 1000, 20), first);
}

}  // namespace
}  // namespace pc
