// The two ending tunes as steps of tones and pauses, and a check that a
// speaker record ends with one of them at the program's last instant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/headless/headless_face.h"

namespace testing_support {

struct TuneStep {
  std::uint16_t frequency;  // 0: a pause
  int ms;
};

inline const std::vector<TuneStep> kLossTune = {
    {0, 500},  {925, 90}, {0, 700},  {500, 50}, {100, 50}, {500, 50}, {100, 50},
    {500, 50}, {100, 50}, {500, 50}, {100, 50}, {500, 50}, {100, 50}};
inline const std::vector<TuneStep> kWinTune = {{1000, 1000}, {800, 1000}, {1000, 1000}};

// The tune is the last sounds of the record, with its pauses between them,
// and ends the program at `end`.  Empty when it is right, else what is
// wrong.  On the ideal machine every time is exact.  On a machine whose port
// accesses cost time (`costs`), each tone sounds from Sound's last write to
// NoSound's write, two accesses over its length, and the next starts five
// accesses after that (NoSound's write, Sound's four before its last); a
// tone that the next follows at once sounds on until it starts, too short a
// silence to hear.  After the tune, CloseGraph and the epilogue take what
// they cost.
inline std::string CheckTuneAtEnd(const std::vector<pc::ToneSegment>& tones,
                                  const std::vector<TuneStep>& tune, pc::MachineTime end,
                                  const pc::CostModel& costs = pc::kIdealPc) {
  const pc::MachineTime access = costs.portAccess;
  std::size_t sounded = 0;
  for (const TuneStep& s : tune) sounded += s.frequency != 0;
  if (tones.size() < sounded) return "too few tones";
  std::size_t i = tones.size() - sounded;
  pc::MachineTime t = tones[i].start;
  // The tune starts where the steps before its first tone put it.
  for (std::size_t k = 0; k < tune.size() && tune[k].frequency == 0; ++k) {
    t -= pc::Milliseconds(tune[k].ms);
  }
  t -= 4 * access;
  for (std::size_t k = 0; k < tune.size(); ++k) {
    const TuneStep& s = tune[k];
    if (s.frequency != 0) {
      t += 4 * access;
      const bool followed = k + 1 < tune.size() && tune[k + 1].frequency != 0;
      if (tones[i].divisor != 1193181u / s.frequency || tones[i].start != t ||
          tones[i].length != pc::Milliseconds(s.ms) + (followed ? 7 : 2) * access) {
        return "tune tone " + std::to_string(i) + " differs";
      }
      t += 3 * access;
      ++i;
    }
    t += pc::Milliseconds(s.ms);
  }
  // The screen closed, and the epilogue's twenty lines at most written.
  const pc::MachineTime after = costs.closeGraph + 20 * (costs.textWrite + 100 * costs.textChar);
  if (end < t || end > t + after) return "the tune does not end the program";
  return {};
}

}  // namespace testing_support
