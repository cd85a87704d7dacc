// Tests of what is heard of the speaker: blips as Sound gates it on, the
// short silence between two tones played one after the other, real silences
// and changes of pitch, and when each change stands.
#include "pc/machine/speaker_settle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printers.h"

namespace pc {

// A heard change as a failed check shows it.
void PrintTo(const SpeakerSettle::Heard& h, std::ostream* out) {
  *out << (h.state.sounding ? "divisor " + std::to_string(h.state.divisor) : std::string("silent"))
       << " at " << h.at.count() << " ps";
}

namespace {

using Heard = SpeakerSettle::Heard;

constexpr MachineTime Us(double us) { return MachineTime{static_cast<std::int64_t>(us * 1e6)}; }

SpeakerState Tone(std::uint32_t divisor) { return {true, divisor}; }
constexpr SpeakerState kOff{};

struct Step {
  double us;  // machine time of the change
  SpeakerState state;
};

// Feeds the changes as the machine does (taking what stands before each),
// then takes all that waits at the end.
std::vector<Heard> HeardOf(const std::vector<Step>& steps) {
  SpeakerSettle settle;
  std::vector<Heard> heard;
  Heard out[2];
  for (const Step& s : steps) {
    for (std::size_t i = 0, n = settle.Take(Us(s.us), false, out); i < n; ++i) {
      heard.push_back(out[i]);
    }
    settle.Change(s.state, Us(s.us));
  }
  for (std::size_t i = 0, n = settle.Take(MachineTime::max(), true, out); i < n; ++i) {
    heard.push_back(out[i]);
  }
  return heard;
}

TEST(SpeakerSettle, WhatIsHeardOfEachSequence) {
  const SpeakerState a = Tone(2386), b = Tone(11931);
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Heard> heard;
  };
  // Sound on the period PC: port 61h gates the old tone on, the control
  // word stops it 0.64 us later, the new divisor starts the new one 1.28 us
  // after that; NoSound ends it.
  const Case cases[] = {
      {"a tone, alone", {{0, a}, {90000, kOff}}, {{a, Us(0)}, {kOff, Us(90000)}}},
      {"Sound after NoSound: the old tone's blip is no tone",
       {{0, a}, {90000, kOff}, {200000, a}, {200000.64, kOff}, {200001.92, b}, {250000, kOff}},
       {{a, Us(0)}, {kOff, Us(90000)}, {b, Us(200001.92)}, {kOff, Us(250000)}}},
      {"two tones one after the other: no silence between, the first runs on",
       {{0, a}, {50000, kOff}, {50001.28, a}, {50001.92, kOff}, {50003.2, b}, {100000, kOff}},
       {{a, Us(0)}, {kOff, Us(50003.2)}, {b, Us(50003.2)}, {kOff, Us(100000)}}},
      {"the ideal machine's same tones in one instant: two tones still",
       {{0, a}, {50000, kOff}, {50000, a}, {50000, kOff}, {50000, a}, {100000, kOff}},
       {{a, Us(0)}, {kOff, Us(50000)}, {a, Us(50000)}, {kOff, Us(100000)}}},
      {"a silence of 20 us is heard",
       {{0, a}, {50000, kOff}, {50020, b}, {60000, kOff}},
       {{a, Us(0)}, {kOff, Us(50000)}, {b, Us(50020)}, {kOff, Us(60000)}}},
      {"a tone of 20 us is heard", {{0, a}, {20, kOff}}, {{a, Us(0)}, {kOff, Us(20)}}},
      {"a new divisor while sounding changes the pitch",
       {{0, a}, {30000, b}, {60000, kOff}},
       {{a, Us(0)}, {b, Us(30000)}, {kOff, Us(60000)}}},
      {"a pitch that lasts under 10 us gives way to the next",
       {{0, a}, {30000, b}, {30005, a}, {60000, kOff}},
       {{a, Us(0)}, {kOff, Us(60000)}}},
      {"a blip while a tone is heard leaves the tone to stop there",
       {{0, a}, {30000, b}, {30004, kOff}, {90000, a}, {95000, kOff}},
       {{a, Us(0)}, {kOff, Us(30004)}, {a, Us(90000)}, {kOff, Us(95000)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HeardOf(c.steps), c.heard);
  }
}

TEST(SpeakerSettle, AChangeStandsTenMicrosecondsAfterItCame) {
  SpeakerSettle settle;
  Heard out[2];
  settle.Change(Tone(2386), Us(100));
  ASSERT_TRUE(settle.Waiting());
  EXPECT_EQ(settle.StandsBy(), Us(110));
  EXPECT_EQ(settle.Take(Us(109.999), false, out), 0u);
  EXPECT_EQ(settle.Take(Us(110), false, out), 1u);
  EXPECT_FALSE(settle.Waiting());
  // A silence waits its time too, and a tone that starts within it keeps
  // the silence from being heard at all.
  settle.Change(kOff, Us(200));
  EXPECT_EQ(settle.StandsBy(), Us(210));
  settle.Change(Tone(2386), Us(205));
  EXPECT_EQ(settle.StandsBy(), Us(215));
  EXPECT_EQ(settle.Take(Us(212), false, out), 0u);
  ASSERT_EQ(settle.Take(Us(215), false, out), 2u);
  EXPECT_EQ(out[0], (Heard{kOff, Us(205)}));
  EXPECT_EQ(out[1], (Heard{Tone(2386), Us(205)}));
  // All that waits, at once.
  settle.Change(kOff, Us(300));
  EXPECT_EQ(settle.Take(Us(301), true, out), 1u);
  EXPECT_FALSE(settle.Waiting());
}

}  // namespace
}  // namespace pc
