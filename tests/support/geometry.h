// The game's fixed areas on the 320 x 200 screen, as the player sees them:
// where the wolf stands, where broken eggs and hens are drawn, the status
// line.  For the tests, the benchmark and the pictures' checks.
#pragma once

namespace testing_support {

// A rectangle of screen pixels, both corners included.
struct Area {
  int x1, y1, x2, y2;
  constexpr bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Cleared before every pose; the pose keys draw nowhere else.
inline constexpr Area kWolfArea{76, 81, 242, 183};
// The broken eggs of the left and the right side.
inline constexpr Area kBrokenEggAreas[] = {{82, 184, 108, 199}, {214, 184, 240, 199}};
// The hens of the misses, left to right.
inline constexpr Area kHenBoxes[] = {{195, 20, 225, 50}, {225, 20, 255, 50}, {255, 20, 285, 50}};
// Where an egg stands at the end of each chute 1-4 before it leaves: on
// the field's colour 7, its shell of colour 15.
inline constexpr Area kChuteEnds[] = {
    {64, 73, 74, 81}, {246, 69, 256, 77}, {64, 126, 74, 134}, {245, 127, 255, 135}};
inline constexpr int kEggShellColour = 15;
// The status line: the clock at the left, the score at the right.
inline constexpr Area kClockArea{0, 0, 127, 15};
inline constexpr Area kScoreArea{249, 0, 319, 15};
inline constexpr Area kStatusLine{0, 0, 319, 15};

}  // namespace testing_support
