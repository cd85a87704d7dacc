// The spin loop's calibration against timer channel 2 on both machines, the
// turn counts of the waits, the tones and the number text.
#include <gtest/gtest.h>

#include <functional>

#include "host/headless/headless_face.h"
#include "pc/machine/machine.h"
#include "support/printers.h"
#include "timing/timing.h"

#include <ports.h>

namespace {

// Runs `f` as a program whose only variable is the timing's own.
int RunOn(pc::HeadlessMachine& m, const std::function<void()>& f) {
  return m.Run([&] {
    loopsPerMicrosecond = 0;
    f();
  });
}

// The ideal machine (nothing costs but the spin loop) with a turn of `turn`.
pc::MachineConfig IdealWithTurn(pc::MachineTime turn) {
  pc::CostModel costs = pc::kIdealPc;
  costs.spinTurn = turn;
  return {costs};
}

// The turn length at which the 262144 measured turns take exactly `edges`
// timer clock edges.
pc::MachineTime TurnForEdges(std::int64_t edges) {
  const auto guess =
      static_cast<std::int64_t>(static_cast<double>(edges) * 1e12 / pc::kPitClockHz / 262144.0);
  for (std::int64_t ps = std::max<std::int64_t>(1, guess - 4); ps < guess + 8; ++ps) {
    if (pc::PitEdgesBy(262144 * pc::MachineTime{ps}) == edges) return pc::MachineTime{ps};
  }
  ADD_FAILURE() << "no turn length gives " << edges << " edges";
  return {};
}

struct CalibrationCase {
  std::int64_t edges;     // timer clock edges during the measured spin
  std::uint16_t elapsed;  // what MeasureSpin returns
  std::uint16_t rate;     // loopsPerMicrosecond
};

TEST(Calibration, ElapsedTicksAndRateAtTheEdges) {
  const CalibrationCase cases[] = {
      {625, 625, 500},             // the machine's own speed
      {65536, 1, 312785 % 65536},  // latched count 0
      {1, 1, 312785 % 65536},      // latched count 65535
      {65535, 65535, 4},           // latched count 1
      {5, 5, 62557},               // the highest rate kept whole
      {65537, 1, 312785 % 65536},  // the count wraps past 65536 ticks
      {3127, 3127, 100},
  };
  for (const CalibrationCase& c : cases) {
    SCOPED_TRACE(c.edges);
    pc::HeadlessMachine m({}, IdealWithTurn(TurnForEdges(c.edges)));
    std::uint16_t elapsed = 0;
    std::uint8_t port61After = 0xFF;
    bool interruptsAfter = false;
    RunOn(m, [&] {
      elapsed = MeasureSpin();
      port61After = PortIn(0x61);
      interruptsAfter = m.machine.InterruptsEnabled();
      TimingStartUp();
    });
    EXPECT_EQ(elapsed, c.elapsed);
    EXPECT_EQ(loopsPerMicrosecond, c.rate);
    // Gate closed and speaker off afterwards; interrupts enabled.
    EXPECT_EQ(port61After & 3, 0);
    EXPECT_TRUE(interruptsAfter);
    EXPECT_FALSE(m.machine.Speaker().sounding);
  }
}

// The start-up finds the rate at which each machine's turn makes a
// microsecond, although on the period PC the port accesses of the measured
// span count too; one clock more on each access and the count is a tick
// long.
TEST(Calibration, EachMachineFindsTheRateOfItsTurn) {
  pc::CostModel dearerPorts = pc::kPeriodPc;
  dearerPorts.portAccess += pc::MachineTime{40'000};  // 17 clocks at 25 MHz
  struct Case {
    const char* what;
    pc::CostModel costs;
    std::uint16_t elapsed;
    std::uint16_t rate;
    pc::MachineTime pause1;  // what Pause(1) spins
  };
  const Case cases[] = {
      {"ideal", pc::kIdealPc, 625, 500, pc::Milliseconds(1)},
      {"period", pc::kPeriodPc, 62557, 5, pc::Milliseconds(1)},
      {"period, ports a clock dearer", dearerPorts, 62558, 4, std::chrono::microseconds(800)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::HeadlessMachine m({}, pc::MachineConfig{c.costs});
    std::uint16_t elapsed = 0;
    pc::MachineTime pause1{}, pause1000{};
    RunOn(m, [&] {
      elapsed = MeasureSpin();
      loopsPerMicrosecond = static_cast<std::uint16_t>(312785u / elapsed);
      const pc::MachineTime t0 = m.machine.Now();
      Pause(1);
      const pc::MachineTime t1 = m.machine.Now();
      Pause(1000);
      pause1 = t1 - t0;
      pause1000 = m.machine.Now() - t1;
    });
    EXPECT_EQ(elapsed, c.elapsed);
    EXPECT_EQ(loopsPerMicrosecond, c.rate);
    EXPECT_EQ(pause1, c.pause1);
    EXPECT_EQ(pause1000, 1000 * c.pause1);
  }
  // The game's own start-up on each machine.
  for (const pc::CostModel& costs : {pc::kIdealPc, pc::kPeriodPc}) {
    pc::HeadlessMachine m({}, pc::MachineConfig{costs});
    RunOn(m, [] { TimingStartUp(); });
    EXPECT_EQ(loopsPerMicrosecond * costs.spinTurn, std::chrono::microseconds(1)) << costs.name;
  }
}

TEST(Calibration, InterruptsAreEnabledAfterMeasuringEvenIfTheyWereMaskedBefore) {
  pc::HeadlessMachine m;
  bool enabled = false;
  RunOn(m, [&] {
    DisableInterrupts();
    MeasureSpin();
    enabled = m.machine.InterruptsEnabled();
  });
  EXPECT_TRUE(enabled);
}

// Turns spun by one Pause, from the machine time it takes.
TEST(Waits, TurnCountsFollowTheRateIn32Bits) {
  struct Case {
    std::int64_t edges;  // sets the rate through the calibration
    std::uint16_t ms;
    std::uint64_t turns;
  };
  const Case cases[] = {
      {3127, 1, 100000},  // rate 100
      {3127, 1000, 100000000},
      {625, 1, 500000},  // rate 500
      {625, 20, 10000000},
      {625, 65535, (65535ull * 1000 * 500) % (1ull << 32)},  // the pattern of -1
      {3127, 65535, (65535ull * 1000 * 100) % (1ull << 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.edges << " edges, " << c.ms << " ms");
    const pc::MachineTime turn = TurnForEdges(c.edges);
    pc::HeadlessMachine m({}, IdealWithTurn(turn));
    pc::MachineTime spent{};
    RunOn(m, [&] {
      TimingStartUp();
      const pc::MachineTime t0 = m.machine.Now();
      Pause(c.ms);
      spent = m.machine.Now() - t0;
    });
    EXPECT_EQ(spent, static_cast<std::int64_t>(c.turns) * turn);
  }
}

TEST(Waits, OnEitherMachineAWaitLastsExactlyWhatItAsks) {
  for (const pc::CostModel& costs : {pc::kIdealPc, pc::kPeriodPc}) {
    SCOPED_TRACE(costs.name);
    pc::HeadlessMachine m({}, pc::MachineConfig{costs});
    std::vector<pc::MachineTime> spent;
    RunOn(m, [&] {
      TimingStartUp();
      for (const std::uint16_t ms :
           std::initializer_list<std::uint16_t>{1, 20, 100, 500, 700, 1000}) {
        const pc::MachineTime t0 = m.machine.Now();
        Pause(ms);
        spent.push_back(m.machine.Now() - t0);
      }
    });
    EXPECT_EQ(spent, (std::vector<pc::MachineTime>{pc::Milliseconds(1), pc::Milliseconds(20),
                                                   pc::Milliseconds(100), pc::Milliseconds(500),
                                                   pc::Milliseconds(700), pc::Milliseconds(1000)}));
  }
}

TEST(Waits, TheInterruptFlagIsPutBackAsItWas) {
  pc::HeadlessMachine m({}, pc::MachineConfig{pc::kIdealPc});
  bool afterEnabled = false, afterMasked = true, maskedDuring = false;
  // A key sent in the middle of the wait is held back until the wait ends.
  m.face.PressAt(pc::Milliseconds(3), pc::KeyStroke{'a', 0x1E});
  std::size_t keysSeenEarly = 99;
  RunOn(m, [&] {
    TimingStartUp();
    m.face.onCollect = [&](pc::MachineTime now) {
      if (now < pc::Milliseconds(10)) maskedDuring = maskedDuring || !m.machine.InterruptsEnabled();
    };
    SpinDelay(10);
    keysSeenEarly = m.machine.Bios().Size();
    afterEnabled = m.machine.InterruptsEnabled();
    DisableInterrupts();
    SpinDelay(1);
    afterMasked = m.machine.InterruptsEnabled();
    EnableInterrupts();
  });
  EXPECT_FALSE(maskedDuring);
  EXPECT_EQ(keysSeenEarly, 1u);
  EXPECT_TRUE(afterEnabled);
  EXPECT_FALSE(afterMasked);
}

// A tone sounds from Sound's last write (the divisor's high byte) to
// NoSound's write of port 61h: its wait and, on the period PC, the two port
// accesses between (that write's own, and NoSound's read of port 61h).  A
// tone that the next Sound follows at once sounds on until that one starts:
// five accesses more, too short a silence to hear.
TEST(Beep, SoundsForItsLengthAndLeavesTheSpeakerOff) {
  for (const pc::CostModel& costs : {pc::kIdealPc, pc::kPeriodPc}) {
    for (const std::uint16_t f :
         std::initializer_list<std::uint16_t>{100, 200, 350, 400, 500, 700, 800, 900, 925, 1000}) {
      SCOPED_TRACE(::testing::Message() << costs.name << ", " << f << " Hz");
      pc::HeadlessMachine m({}, pc::MachineConfig{costs});
      std::uint8_t port61 = 0xFF;
      RunOn(m, [&] {
        TimingStartUp();
        Beep(f, 90);
        // A second tone after the first: the old one's blip as Sound gates
        // the speaker on is no tone.
        Beep(f, 20);
        port61 = PortIn(0x61);
      });
      ASSERT_EQ(m.face.Tones().size(), 2u);
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m.face.Tones()[i].divisor, 1193181u / f);
        EXPECT_EQ(m.face.Tones()[i].length,
                  pc::Milliseconds(i == 0 ? 90 : 20) + (i == 0 ? 7 : 2) * costs.portAccess);
      }
      EXPECT_FALSE(m.machine.Speaker().sounding);
      EXPECT_EQ(port61 & 3, 0);
    }
  }
}

TEST(IntToStr, DecimalTextWithoutPadding) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {0, "0"},   {7, "7"},   {10, "10"},       {1000, "1000"},     {999, "999"},
      {-1, "-1"}, {-7, "-7"}, {32767, "32767"}, {-32768, "-32768"}, {59, "59"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(IntToStr(n), text) << n;
}

}  // namespace
