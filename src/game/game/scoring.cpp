// Catches, misses and milestones: an egg leaving its chute is caught when
// the wolf stands at that chute's end, else it breaks; scores of 200 and
// 500 play a fanfare once and forgive the misses.
#include "bitfile.h"
#include "game.h"
#include "timing.h"

#include <graph.h>

namespace {

// The wolf position that catches each chute's egg, by chute 1-4.
constexpr std::uint8_t kCatchPosition[4] = {1, 4, 2, 3};

struct Box {
  std::int16_t x1, y1, x2, y2;
};
// The hen boxes, in the order the fanfare clears them: right to left.
constexpr Box kHenBoxes[3] = {
    {255, 20, 285, 50},
    {225, 20, 255, 50},
    {195, 20, 225, 50},
};

}  // namespace

void ResolveEgg(int chute) {
  if (game.wolfPos == kCatchPosition[chute - 1]) {
    ++game.score;
    Bar(249, 0, 319, 15);
    OutTextXY(250, 1, IntToStr(static_cast<std::int16_t>(game.score)));
    Beep(200, 200);
    return;
  }
  // Chutes 1 and 3 are the left side, 2 and 4 the right.
  const std::int16_t brokenX = (chute == 1 || chute == 3) ? 82 : 214;
  DrawBitFile(brokenX, 184, "breakegg.bit");
  Beep(900, 500);
  ++game.misses;
  if (game.misses == 1) DrawBitFile(195, 20, "chicken.bit");
  if (game.misses == 2) DrawBitFile(225, 20, "chicken.bit");
  if (game.misses == 3) DrawBitFile(255, 20, "chicken.bit");
}

void CheckMilestone() {
  if (game.score != 200 && game.score != 500) {
    game.milestoneGiven = 0;
    return;
  }
  if (game.milestoneGiven == 1) return;
  for (int i = 0; i < 3; ++i) {
    Beep(1000, 100);
    Beep(700, 100);
    Pause(100);
    Bar(kHenBoxes[i].x1, kHenBoxes[i].y1, kHenBoxes[i].x2, kHenBoxes[i].y2);
    Pause(i < 2 ? 100 : 1000);
  }
  game.milestoneGiven = 1;
  game.misses = 0;
}
