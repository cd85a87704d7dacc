// The four egg chutes: the random slot of each idle chute, the count of
// armed passes, and the steps of an egg down its chute with picture and beep.
#include "bitfile.h"
#include "game.h"
#include "timing.h"

#include <graph.h>
#include <system.h>

namespace {

// An idle chute is armed in a pass when its slot equals the pass's count.
// That count is stepped after chute 1's slot is chosen and set back to 0
// before the first poll of every pass, so the chutes always meet it at 0:
// the comparison is made with that 0 itself.
constexpr std::int8_t kArmingValue = 0;

constexpr std::uint16_t kStepThreshold = 500;  // armed passes for one step

struct StepRow {
  std::int16_t x1, y1, x2, y2;  // cleared first
  const char* picture;          // then drawn here, if any
  std::int16_t x, y;
};

// Row n of a chute is its step from position n to n + 1; row 4 takes the
// egg out of the chute.  Row 0 clears the broken-egg area of the side.
constexpr StepRow kGeometry[4][5] = {
    {
        {82, 184, 108, 199, "egg01.bit", 0, 57},
        {0, 57, 10, 67, "egg02.bit", 21, 60},
        {21, 60, 31, 70, "egg03.bit", 42, 63},
        {42, 63, 52, 73, "egg04.bit", 64, 73},
        {64, 73, 74, 81, nullptr, 0, 0},
    },
    {
        {214, 184, 240, 199, "egg01.bit", 310, 54},
        {310, 54, 320, 64, "egg02.bit", 288, 58},
        {288, 58, 298, 68, "egg03.bit", 267, 60},
        {267, 60, 277, 70, "egg04.bit", 246, 69},
        {246, 69, 256, 77, nullptr, 0, 0},
    },
    {
        {82, 184, 108, 199, "egg01.bit", 0, 110},
        {0, 110, 10, 120, "egg02.bit", 21, 113},
        {21, 113, 31, 123, "egg03.bit", 42, 116},
        {42, 116, 52, 126, "egg04.bit", 64, 126},
        {64, 126, 74, 134, nullptr, 0, 0},
    },
    {
        {214, 184, 240, 199, "egg01.bit", 310, 111},
        {310, 111, 320, 121, "egg02.bit", 288, 115},
        {288, 115, 298, 125, "egg03.bit", 267, 117},
        {267, 117, 277, 127, "egg04.bit", 245, 127},
        {245, 127, 255, 135, nullptr, 0, 0},
    },
};

std::int8_t DrawSlot() { return static_cast<std::int8_t>(Random(5)); }

}  // namespace

void ChooseSlots() {
  if (game.eggStep[1] == 0) game.slot[1] = DrawSlot();
  if (game.eggStep[2] == 0) {
    std::int8_t v;
    do {
      v = DrawSlot();
    } while (v == game.slot[1] && v != 0);
    game.slot[2] = v;
  }
  if (game.eggStep[3] == 0) {
    std::int8_t v;
    do {
      v = DrawSlot();
    } while (v == game.slot[1] || (v == game.slot[2] && v != 0));
    game.slot[3] = v;
  }
  if (game.eggStep[4] == 0) {
    std::int8_t v;
    do {
      v = DrawSlot();
    } while (v == game.slot[1] || v == game.slot[2] || (v == game.slot[3] && v != 0));
    game.slot[4] = v;
  }
}

bool ExamineChute(int k) {
  const bool armed = game.slot[k] == kArmingValue || game.eggStep[k] > 0;
  if (!armed) return false;
  ++game.stepCounter[k];
  if (game.stepCounter[k] < kStepThreshold) return false;
  StepChute(k);
  CheckMilestone();
  return true;
}

void StepChute(int chute) {
  const std::uint8_t n = game.eggStep[chute];
  const StepRow& row = kGeometry[chute - 1][n];
  if (n < 4) {
    Bar(row.x1, row.y1, row.x2, row.y2);
    DrawBitFile(row.x, row.y, row.picture);
    Beep(400, 200);
    game.eggStep[chute] = static_cast<std::uint8_t>(n + 1);
    game.stepCounter[chute] = 0;
    return;
  }
  Bar(row.x1, row.y1, row.x2, row.y2);
  ResolveEgg(chute);
  game.eggStep[chute] = 0;
  game.stepCounter[chute] = 0;
  game.slot[chute] = 0;
}
