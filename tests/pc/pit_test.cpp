// Tests of timer channel 2 as a pure model: counting, the count latch and
// its byte order, the square wave of mode 3, the gate and the control word,
// and the count that the start-up's 262144 turns of the spin loop latch.
#include "pc/machine/pit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine/cost_model.h"
#include "pc/machine/machine_time.h"
#include "support/printers.h"

namespace pc {
namespace {

constexpr std::uint8_t kMode2 = 0xB4;  // channel 2, low then high byte, mode 2, binary
constexpr std::uint8_t kMode3 = 0xB6;  // the same in mode 3 (square wave)
constexpr std::uint8_t kLatch = 0x80;  // channel 2, counter latch command

// A channel with its gate open, programmed with `controlWord` and `count`
// (0 for 65536) at machine time `start`.  Edges are counted from `start`.
class Channel {
 public:
  Channel(std::uint8_t controlWord, std::uint32_t count, MachineTime start = {})
      : startEdges_(PitEdgesBy(start)) {
    pit.SetGate(true, start);
    pit.WriteControl(controlWord, start);
    pit.WriteData(static_cast<std::uint8_t>(count & 0xFF), start);
    pit.WriteData(static_cast<std::uint8_t>((count >> 8) & 0xFF), start);
  }
  // Machine time of the n-th input clock edge after the start.
  MachineTime Edge(std::int64_t n) const { return PitEdgeTime(startEdges_ + n); }
  // The 16-bit count read through the latch at edge n: low byte, high byte.
  std::uint16_t LatchedAt(std::int64_t n) {
    pit.WriteControl(kLatch, Edge(n));
    const std::uint8_t low = pit.ReadData(Edge(n));
    const std::uint8_t high = pit.ReadData(Edge(n));
    return static_cast<std::uint16_t>(low | (high << 8));
  }

  PitChannel pit;

 private:
  std::int64_t startEdges_;
};

TEST(PitMode2, CountsDownFrom65536AndWraps) {
  struct Case {
    std::int64_t edges;
    std::uint16_t count;
  };
  constexpr std::array<Case, 8> kCases = {{
      {0, 0},  // 65536 reads as 0
      {1, 65535},
      {2, 65534},
      {625, 65536 - 625},
      {65535, 1},
      {65536, 0},  // a full period: back at 65536
      {65537, 65535},
      {3 * 65536 + 100, 65536 - 100},
  }};
  // Started on an edge and between two edges: only edges after the start
  // count.
  for (const MachineTime start :
       {MachineTime{0}, PitEdgeTime(1000) + MachineTime{123}, Milliseconds(7)}) {
    Channel c(kMode2, 0, start);
    EXPECT_EQ(c.pit.Mode(), PitMode::RateGenerator);
    EXPECT_EQ(c.pit.Reload(), 65536u);
    for (const Case& k : kCases) {
      SCOPED_TRACE(testing::Message() << "start " << start << " ps, edge " << k.edges);
      EXPECT_EQ(c.pit.Count(c.Edge(k.edges)), k.count);
      // The count holds until the next edge.
      EXPECT_EQ(c.pit.Count(c.Edge(k.edges + 1) - MachineTime{1}), k.count);
    }
  }
}

TEST(PitMode2, RunsAtTheTimerClockInMachineTime) {
  Channel c(kMode2, 0);
  // 1,193,182 edges a second: 1193 in the first millisecond, 11931 in ten.
  EXPECT_EQ(c.pit.Count(Milliseconds(1)), 65536 - 1193);
  EXPECT_EQ(c.pit.Count(Milliseconds(10)), 65536 - 11931);
  // A second: 1193182 = 18 x 65536 + 13534 edges.
  EXPECT_EQ(c.pit.Count(std::chrono::seconds(1)), 65536 - 13534);
}

TEST(PitMode2, OutputDropsForOneClockAtTheEndOfEachPeriod) {
  Channel c(kMode2, 5);
  const std::vector<bool> expected = {true, true, true, true,  false, true,
                                      true, true, true, false, true};
  for (std::size_t e = 0; e < expected.size(); ++e) {
    SCOPED_TRACE(testing::Message() << "edge " << e);
    EXPECT_EQ(c.pit.Output(c.Edge(static_cast<std::int64_t>(e))), expected[e]);
  }
}

TEST(PitLatch, ReadsTheCountAtTheLatchLowByteFirst) {
  Channel c(kMode2, 0);
  const MachineTime t = c.Edge(0x1234);  // count 65536 - 0x1234 = 0xEDCC
  c.pit.WriteControl(kLatch, t);
  // The count runs on, the latch keeps its value until both bytes are read.
  EXPECT_EQ(c.pit.ReadData(c.Edge(0x2000)), 0xCC);
  EXPECT_EQ(c.pit.ReadData(c.Edge(0x3000)), 0xED);
  // Released: a new latch takes the count of its own time.
  EXPECT_EQ(c.LatchedAt(0x4000), 0xC000);
}

TEST(PitLatch, ASecondLatchBeforeTheReadIsIgnored) {
  struct Case {
    const char* name;
    bool secondLatchAfterLowByte;
  };
  constexpr std::array<Case, 2> kCases = {
      {{"before either byte", false}, {"between the bytes", true}}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Channel c(kMode2, 0);
    c.pit.WriteControl(kLatch, c.Edge(100));  // 65436 = FF9Ch
    if (!k.secondLatchAfterLowByte) c.pit.WriteControl(kLatch, c.Edge(300));
    EXPECT_EQ(c.pit.ReadData(c.Edge(400)), 0x9C);
    if (k.secondLatchAfterLowByte) c.pit.WriteControl(kLatch, c.Edge(500));
    EXPECT_EQ(c.pit.ReadData(c.Edge(600)), 0xFF);
    // Both bytes read: the next latch is taken.
    EXPECT_EQ(c.LatchedAt(1000), 65536 - 1000);
  }
}

TEST(PitLatch, ReadingWithoutALatchGivesTheRunningCountLowByteThenHigh) {
  Channel c(kMode2, 0);
  // Low byte at edge 0x10 (count FFF0h), high byte at edge 0x300 (FD00h):
  // each byte comes from the count at its own read.
  EXPECT_EQ(c.pit.ReadData(c.Edge(0x10)), 0xF0);
  EXPECT_EQ(c.pit.ReadData(c.Edge(0x300)), 0xFD);
  // The byte order goes round again: low next.
  EXPECT_EQ(c.pit.ReadData(c.Edge(0x1234)), 0xCC);
  EXPECT_EQ(c.pit.ReadData(c.Edge(0x1234)), 0xED);
}

// The output's shape over the first periods: measured from its changes.
struct Wave {
  std::vector<std::int64_t> rises, falls;  // edges at which it changes
};

Wave Measure(PitChannel& pit, const Channel& c, std::int64_t edges) {
  Wave w;
  bool last = pit.Output(c.Edge(0));
  for (std::int64_t e = 1; e <= edges; ++e) {
    const bool now = pit.Output(c.Edge(e));
    if (now != last) (now ? w.rises : w.falls).push_back(e);
    last = now;
  }
  return w;
}

TEST(PitMode3, SquareWavePeriodAndDuty) {
  struct Case {
    std::uint32_t written;  // 0 stands for 65536
    std::int64_t divisor;
    std::int64_t high;  // edges high in each period: the longer half
  };
  constexpr std::array<Case, 8> kCases = {{
      {2, 2, 1},
      {3, 3, 2},
      {4, 4, 2},
      {5, 5, 3},
      {1193, 1193, 597},   // Sound(1000)
      {2711, 2711, 1356},  // Sound(440)
      {5965, 5965, 2983},  // Sound(200)
      {0, 65536, 32768},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "divisor " << k.divisor);
    Channel c(kMode3, k.written, Milliseconds(3));
    EXPECT_EQ(c.pit.Mode(), PitMode::SquareWave);
    EXPECT_TRUE(c.pit.Output(c.Edge(0))) << "starts high";
    const Wave w = Measure(c.pit, c, 3 * k.divisor);
    ASSERT_EQ(w.falls.size(), 3u);
    ASSERT_EQ(w.rises.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::int64_t period = static_cast<std::int64_t>(i) * k.divisor;
      EXPECT_EQ(w.falls[i], period + k.high);
      EXPECT_EQ(w.rises[i], period + k.divisor);
    }
  }
}

TEST(PitMode3, CountFallsByTwoEachClockFromTheReloadWithItsLowBitCleared) {
  // Each half of the period starts again from the reload, less one if it
  // is odd.  An odd reload keeps the output high one clock longer, in
  // which the count has run out to 0, until the low half reloads it.
  struct Case {
    std::uint32_t reload;
    std::vector<std::uint16_t> counts;  // at edges 0, 1, 2, ... (two periods)
    std::vector<bool> high;             // the output at the same edges
  };
  const std::vector<Case> kCases = {
      {8, {8, 6, 4, 2, 8, 6, 4, 2, 8}, {1, 1, 1, 1, 0, 0, 0, 0, 1}},
      {3, {2, 0, 2, 2, 0, 2, 2}, {1, 1, 0, 1, 1, 0, 1}},
      {5, {4, 2, 0, 4, 2, 4, 2, 0, 4, 2, 4}, {1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1}},
      {7,
       {6, 4, 2, 0, 6, 4, 2, 6, 4, 2, 0, 6, 4, 2, 6},
       {1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "reload " << k.reload);
    Channel c(kMode3, k.reload);
    for (std::size_t e = 0; e < k.counts.size(); ++e) {
      SCOPED_TRACE(testing::Message() << "edge " << e);
      EXPECT_EQ(c.pit.Count(c.Edge(static_cast<std::int64_t>(e))), k.counts[e]);
      EXPECT_EQ(c.pit.Output(c.Edge(static_cast<std::int64_t>(e))), k.high[e]);
      EXPECT_EQ(c.LatchedAt(static_cast<std::int64_t>(e)), k.counts[e]) << "latched";
    }
  }
}

TEST(PitGate, LowHoldsTheCountAndARisingEdgeReloads) {
  struct Case {
    std::uint8_t controlWord;
    std::uint32_t count;
    std::uint16_t heldAt300;  // the count read after edge 300
  };
  constexpr std::array<Case, 2> kCases = {{
      {kMode2, 1000, 700}, {kMode3, 1000, 400},  // falling by 2 in the first half
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << ((k.controlWord >> 1) & 7));
    Channel c(k.controlWord, k.count);
    c.pit.SetGate(false, c.Edge(300));
    EXPECT_FALSE(c.pit.Gate());
    for (const std::int64_t e : {300, 301, 5000, 100000}) {
      EXPECT_EQ(c.pit.Count(c.Edge(e)), k.heldAt300) << "edge " << e;
      EXPECT_TRUE(c.pit.Output(c.Edge(e))) << "edge " << e;
    }
    // The rising edge at 100000 starts a new period from the full count.
    c.pit.SetGate(true, c.Edge(100000));
    EXPECT_EQ(c.pit.Count(c.Edge(100000)), 1000);
    EXPECT_EQ(c.pit.Count(c.Edge(100000 + 499)), k.controlWord == kMode2 ? 501 : 2);
    EXPECT_EQ(c.pit.Count(c.Edge(100000 + 1000)), 1000);
  }
}

TEST(PitGate, ACountWrittenWithTheGateLowWaitsForTheRisingEdge) {
  PitChannel pit;
  pit.WriteControl(kMode2, MachineTime{});
  pit.WriteData(0x00, MachineTime{});
  pit.WriteData(0x10, MachineTime{});  // 1000h
  EXPECT_TRUE(pit.Loaded());
  EXPECT_EQ(pit.Count(Milliseconds(5)), 0x1000);
  const MachineTime rise = PitEdgeTime(20000);
  pit.SetGate(true, rise);
  EXPECT_EQ(pit.Count(PitEdgeTime(20000 + 0x100)), 0x0F00);
}

TEST(PitControl, AControlWordResetsTheChannel) {
  // Mid-way through a count, a latch and a byte order: all start afresh.
  Channel c(kMode2, 0);
  c.pit.WriteControl(kLatch, c.Edge(10));       // a latch left unread
  EXPECT_EQ(c.pit.ReadData(c.Edge(20)), 0xF6);  // its low byte only
  c.pit.WriteData(0x34, c.Edge(30));            // a low byte without its high byte

  c.pit.WriteControl(kMode3, c.Edge(40));
  EXPECT_EQ(c.pit.Mode(), PitMode::SquareWave);
  EXPECT_FALSE(c.pit.Loaded()) << "no count until one is written";
  EXPECT_TRUE(c.pit.Output(c.Edge(50))) << "the output starts high";
  // The next two bytes are a whole new count, low byte first.
  c.pit.WriteData(0x64, c.Edge(50));
  EXPECT_FALSE(c.pit.Loaded());
  c.pit.WriteData(0x00, c.Edge(50));
  EXPECT_TRUE(c.pit.Loaded());
  EXPECT_EQ(c.pit.Reload(), 100u);
  // The old latch is gone and the byte order starts at the low byte.
  EXPECT_EQ(c.LatchedAt(60), 100 - 2 * 10);
}

TEST(PitControl, BitsOfTheControlWord) {
  struct Case {
    std::uint8_t controlWord;
    PitMode mode;
    bool bcd;
  };
  constexpr std::array<Case, 9> kCases = {{
      {0xB0, PitMode::InterruptOnTerminalCount, false},
      {0xB2, PitMode::HardwareOneShot, false},
      {0xB4, PitMode::RateGenerator, false},
      {0xB6, PitMode::SquareWave, false},
      {0xB8, PitMode::SoftwareStrobe, false},
      {0xBA, PitMode::HardwareStrobe, false},
      {0xBC, PitMode::RateGenerator, false},  // 6 is the chip's other name for mode 2
      {0xBE, PitMode::SquareWave, false},     // and 7 for mode 3
      {0xB5, PitMode::RateGenerator, true},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << "control word " << std::hex << int{k.controlWord});
    PitChannel pit;
    pit.WriteControl(k.controlWord, MachineTime{});
    EXPECT_EQ(pit.Mode(), k.mode);
    EXPECT_EQ(pit.Bcd(), k.bcd);
  }
}

// The span that the start-up times on each machine, from the high byte's
// write to the latch, as the cost model works it out: on the ideal machine
// the spin alone from power-on; on the period PC four port accesses before
// it, the high byte's own access and the spin.
TEST(PitCalibration, TheStartUpsSpanLatchesTheCountOfEachMachinesRate) {
  constexpr std::int64_t kTurns = 262144;
  struct Case {
    const char* what;
    MachineTime start, latch;
    std::int64_t elapsed;
    std::uint32_t rate;
  };
  const MachineTime access = kPeriodPc.portAccess;
  const Case cases[] = {
      // 262144 turns x 2 ns = 524.288 us = 625.57 timer ticks.
      {"ideal", MachineTime{}, kTurns * kIdealPc.spinTurn, 625, 500},
      // Started 3.055 ticks from power-on, latched at 62560.92.
      {"period", 4 * access, 5 * access + kTurns * kPeriodPc.spinTurn, 62557, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Channel c(kMode2, 0, k.start);
    c.pit.WriteControl(kLatch, k.latch);
    const std::uint8_t low = c.pit.ReadData(k.latch);
    const std::uint8_t high = c.pit.ReadData(k.latch);
    EXPECT_EQ(low | (high << 8), 65536 - k.elapsed);
    EXPECT_EQ(312785 / k.elapsed, k.rate);
  }
}

TEST(PitTime, EdgeTimesAndEdgeCountsAgree) {
  for (const std::int64_t n :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{625}, std::int64_t{1193182},
        std::int64_t{1193183}, std::int64_t{1} << 40}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(PitEdgesBy(PitEdgeTime(n)), n);
    if (n > 0) {
      EXPECT_EQ(PitEdgesBy(PitEdgeTime(n) - MachineTime{1}), n - 1);
    }
  }
  EXPECT_EQ(PitEdgesBy(std::chrono::seconds(1)), kPitClockHz);
}

}  // namespace
}  // namespace pc
