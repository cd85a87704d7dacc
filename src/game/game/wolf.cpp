// The wolf's four poses: each pose key clears the wolf area, draws the wolf
// turned to its side and the arm at its chute end, and clicks.
#include "bitfile.h"
#include "game.h"
#include "timing.h"

#include <graph.h>

namespace {

struct Pose {
  unsigned char key;  // Home, End, PgDn, PgUp scan codes; also G, O, Q, I
  std::uint8_t wolfPos;
  const char* wolf;
  std::int16_t wolfX, wolfY;
  const char* arm;
  std::int16_t armX, armY;
};

constexpr Pose kPoses[] = {
    {71, 1, "wolf01.bit", 92, 81, "arm03.bit", 76, 104},    // upper left
    {79, 2, "wolf01.bit", 92, 81, "arm01.bit", 78, 129},    // lower left
    {81, 3, "wolf02.bit", 160, 81, "arm02.bit", 204, 130},  // lower right
    {73, 4, "wolf02.bit", 160, 81, "arm04.bit", 206, 104},  // upper right
};

}  // namespace

void SetWolfPose(unsigned char key) {
  for (const Pose& pose : kPoses) {
    if (pose.key != key) continue;
    Bar(76, 81, 242, 183);  // the wolf area
    DrawBitFile(pose.wolfX, pose.wolfY, pose.wolf);
    DrawBitFile(pose.armX, pose.armY, pose.arm);
    Beep(500, 20);
    Pause(20);
    Beep(350, 20);
    game.wolfPos = pose.wolfPos;
    return;
  }
}
