// The picture checker: proves that the game's pictures in data/ fit the
// places the game clears (so no clear leaves a scar), that the background is
// plain field colour wherever the game clears, that eggs sit on their chutes
// and the wolf's basket is held at the right chute, and that data/ is made
// from the source art in art/.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bitfile.h"
#include "png_io.h"
#include "support/geometry.h"

namespace {

constexpr int kField = 7;  // every clear of the game fills with light grey
constexpr int kScreenW = 320, kScreenH = 200;

using Rect = testing_support::Area;
using testing_support::kBrokenEggAreas;
using testing_support::kClockArea;
using testing_support::kHenBoxes;
using testing_support::kScoreArea;
using testing_support::kWolfArea;

std::string Describe(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
  return out.str();
}

const bitpng::Drawing& Load(const std::string& name) {
  static std::map<std::string, bitpng::Drawing> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    const auto bytes = bitpng::ReadFile(std::string(EGGCATCH_DATA_DIR) + "/" + name);
    if (!bytes) ADD_FAILURE() << "cannot read data/" << name;
    it = cache.emplace(name, bitpng::ReadBitBytes(bytes ? *bytes : std::vector<std::uint8_t>{}))
             .first;
  }
  return it->second;
}

// The place of an egg in a chute and the box the game clears to remove it.
struct EggPlace {
  int chute, position, x, y;
};

// Positions 1..4 of chutes 1 (upper left), 2 (upper right), 3 (lower left)
// and 4 (lower right).
const EggPlace kEggPlaces[] = {
    {1, 1, 0, 57},    {1, 2, 21, 60},   {1, 3, 42, 63},   {1, 4, 64, 73},
    {2, 1, 310, 54},  {2, 2, 288, 58},  {2, 3, 267, 60},  {2, 4, 246, 69},
    {3, 1, 0, 110},   {3, 2, 21, 113},  {3, 3, 42, 116},  {3, 4, 64, 126},
    {4, 1, 310, 111}, {4, 2, 288, 115}, {4, 3, 267, 117}, {4, 4, 245, 127},
};

Rect EggBox(const EggPlace& p) {
  // 11 x 11 at positions 1-3, 11 x 9 at position 4.
  return {p.x, p.y, p.x + 10, p.y + (p.position == 4 ? 8 : 10)};
}

std::string EggFile(int position) {
  std::ostringstream out;
  out << "egg0" << position << ".bit";
  return out.str();
}

// A picture drawn at a place, and the rectangle that the game clears to
// remove it.
struct Placement {
  std::string file;
  int x, y;
  Rect box;
};

std::vector<Placement> AllPlacements() {
  std::vector<Placement> all = {
      {"wolf01.bit", 92, 81, kWolfArea},
      {"wolf02.bit", 160, 81, kWolfArea},
      {"arm01.bit", 78, 129, kWolfArea},
      {"arm02.bit", 204, 130, kWolfArea},
      {"arm03.bit", 76, 104, kWolfArea},
      {"arm04.bit", 206, 104, kWolfArea},
      {"breakegg.bit", 82, 184, kBrokenEggAreas[0]},
      {"breakegg.bit", 214, 184, kBrokenEggAreas[1]},
  };
  for (const Rect& box : kHenBoxes) all.push_back({"chicken.bit", box.x1, box.y1, box});
  for (const EggPlace& p : kEggPlaces) all.push_back({EggFile(p.position), p.x, p.y, EggBox(p)});
  return all;
}

TEST(ArtRules, EveryPictureLiesInsideTheBoxTheGameClears) {
  for (const Placement& p : AllPlacements()) {
    const auto extent = bitpng::PaintedExtent(Load(p.file));
    ASSERT_TRUE(extent) << p.file << " paints nothing";
    const Rect drawn{p.x + extent->x1, p.y + extent->y1, p.x + extent->x2, p.y + extent->y2};
    EXPECT_TRUE(drawn.x1 >= p.box.x1 && drawn.y1 >= p.box.y1 && drawn.x2 <= p.box.x2 &&
                drawn.y2 <= p.box.y2)
        << p.file << " at (" << p.x << ", " << p.y << ") paints " << Describe(drawn)
        << ", outside the cleared " << Describe(p.box);
    // Nothing of a picture falls off the screen either.
    EXPECT_TRUE(drawn.x2 < kScreenW && drawn.y2 < kScreenH) << p.file << " " << Describe(drawn);
  }
}

bitpng::Picture Background() {
  const bitpng::Drawing& d = Load("backgrnd.bit");
  const auto pic = bitpng::Render(d, kScreenW, kScreenH);
  if (!pic) ADD_FAILURE() << "backgrnd.bit paints outside the 320 x 200 screen";
  return pic ? *pic : bitpng::Picture(kScreenW, kScreenH);
}

TEST(ArtRules, BackgroundCoversTheWholeScreen) {
  const bitpng::Picture bg = Background();
  int untouched = 0;
  for (int c : bg.cells) untouched += c == bitpng::kClear;
  EXPECT_EQ(untouched, 0) << "cells of the screen that backgrnd.bit leaves untouched";
}

TEST(ArtRules, BackgroundIsPlainFieldWhereverTheGameClears) {
  struct Area {
    std::string name;
    Rect rect;
  };
  std::vector<Area> areas = {
      {"wolf area", kWolfArea},
      {"left broken-egg area", kBrokenEggAreas[0]},
      {"right broken-egg area", kBrokenEggAreas[1]},
      {"score area", kScoreArea},
      {"clock area", kClockArea},
  };
  for (const Rect& r : kHenBoxes) areas.push_back({"hen box", r});
  for (const EggPlace& p : kEggPlaces) {
    std::ostringstream name;
    name << "egg box of chute " << p.chute << " position " << p.position;
    areas.push_back({name.str(), EggBox(p)});
  }
  const bitpng::Picture bg = Background();
  for (const Area& a : areas) {
    int scars = 0;
    std::string first;
    // Clears that reach x = 320 are cut at the screen edge.
    for (int y = a.rect.y1; y <= std::min(a.rect.y2, kScreenH - 1); ++y) {
      for (int x = a.rect.x1; x <= std::min(a.rect.x2, kScreenW - 1); ++x) {
        if (bg.At(x, y) != kField) {
          if (scars++ == 0) {
            std::ostringstream out;
            out << "(" << x << ", " << y << ") colour " << bg.At(x, y);
            first = out.str();
          }
        }
      }
    }
    EXPECT_EQ(scars, 0) << a.name << " " << Describe(a.rect) << ": first at " << first;
  }
}

TEST(ArtRules, EggsSitOnTheirChutes) {
  // Each egg picture touches the bottom of its box, and right below at least
  // half of its lowest cells the background shows the chute, not the field.
  const bitpng::Picture bg = Background();
  for (const EggPlace& p : kEggPlaces) {
    const bitpng::Drawing& egg = Load(EggFile(p.position));
    const auto extent = bitpng::PaintedExtent(egg);
    ASSERT_TRUE(extent) << EggFile(p.position);
    const Rect box = EggBox(p);
    EXPECT_EQ(p.y + extent->y2, box.y2) << EggFile(p.position) << " floats above its box bottom";
    int supported = 0, bottom_cells = 0;
    for (const bitpng::Painted& c : egg.painted) {
      if (c.y != extent->y2) continue;
      const int x = p.x + c.x, below = p.y + c.y + 1;
      if (x >= kScreenW) continue;
      ++bottom_cells;
      supported += bg.At(x, below) != kField;
    }
    EXPECT_GT(bottom_cells, 0);
    EXPECT_GE(2 * supported, bottom_cells)
        << "chute " << p.chute << " position " << p.position << ": only " << supported << " of "
        << bottom_cells << " lowest egg cells rest on the chute, at " << Describe(box);
  }
}

// The box of an arm picture's basket (its brown cells) on the screen.
std::optional<Rect> BasketBox(const std::string& arm, int x, int y) {
  constexpr int kBrown = 6;
  std::optional<Rect> box;
  int cells = 0;
  for (const bitpng::Painted& c : Load(arm).painted) {
    if (c.colour != kBrown) continue;
    ++cells;
    const int sx = x + c.x, sy = y + c.y;
    if (!box) box = Rect{sx, sy, sx, sy};
    box->x1 = std::min(box->x1, sx), box->y1 = std::min(box->y1, sy);
    box->x2 = std::max(box->x2, sx), box->y2 = std::max(box->y2, sy);
  }
  if (cells < 20) return std::nullopt;
  return box;
}

TEST(ArtRules, EachArmHoldsTheBasketAtTheEndOfItsChute) {
  // Per side: the pose for the upper chute and the pose for the lower one.
  // The arm places keep the upper basket below the upper chute's end, so it
  // must be held as high as its place allows; the lower basket has its rim
  // level with the lower chute's end.  Both sit right beside the
  // chutes' ends, on their own side of the screen.
  struct Side {
    const char* name;
    const char* up_arm;
    int up_x, up_y;
    const char* down_arm;
    int down_x, down_y;
    int upper_chute, lower_chute;
    bool left;
  };
  const Side sides[] = {
      {"left", "arm03.bit", 76, 104, "arm01.bit", 78, 129, 1, 3, true},
      {"right", "arm04.bit", 206, 104, "arm02.bit", 204, 130, 2, 4, false},
  };
  const auto last_box = [](int chute) {
    for (const EggPlace& p : kEggPlaces) {
      if (p.chute == chute && p.position == 4) return EggBox(p);
    }
    return Rect{};
  };
  for (const Side& s : sides) {
    const auto up = BasketBox(s.up_arm, s.up_x, s.up_y);
    const auto down = BasketBox(s.down_arm, s.down_x, s.down_y);
    ASSERT_TRUE(up) << s.up_arm << " holds no basket";
    ASSERT_TRUE(down) << s.down_arm << " holds no basket";
    const Rect upper_end = last_box(s.upper_chute), lower_end = last_box(s.lower_chute);
    for (const auto& [arm, b, end] :
         {std::tuple{s.up_arm, *up, upper_end}, std::tuple{s.down_arm, *down, lower_end}}) {
      EXPECT_TRUE(s.left ? b.x2 < kScreenW / 2 : b.x1 >= kScreenW / 2) << arm << " " << Describe(b);
      const int gap = s.left ? b.x1 - end.x2 : end.x1 - b.x2;
      EXPECT_TRUE(gap >= 0 && gap <= 8)
          << arm << " basket " << Describe(b) << " is not beside the chute end " << Describe(end);
    }
    EXPECT_TRUE(down->y1 >= lower_end.y1 && down->y1 <= lower_end.y2 + 4)
        << s.down_arm << " basket rim at y " << down->y1 << ", chute end " << Describe(lower_end);
    EXPECT_LE(up->y1, s.up_y + 3) << s.up_arm << " basket at y " << up->y1
                                  << " is not held as high as its place allows"
                                  << " towards " << Describe(upper_end);
    EXPECT_LT(up->y1, down->y1) << s.name;
  }
}

TEST(ArtRules, DataIsMadeFromTheArt) {
  const char* names[] = {"backgrnd", "wolf01", "wolf02", "arm01", "arm02",    "arm03",  "arm04",
                         "egg01",    "egg02",  "egg03",  "egg04", "breakegg", "chicken"};
  for (const char* name : names) {
    auto art = bitpng::LoadPng(std::string(EGGCATCH_ART_DIR) + "/" + name + ".png");
    if (auto* error = std::get_if<std::string>(&art)) {
      ADD_FAILURE() << *error;
      continue;
    }
    const std::string expected = bitpng::WriteBitText(std::get<bitpng::Picture>(art));
    const auto data = bitpng::ReadFile(std::string(EGGCATCH_DATA_DIR) + "/" + name + ".bit");
    ASSERT_TRUE(data) << name;
    EXPECT_TRUE(std::string(data->begin(), data->end()) == expected)
        << "data/" << name << ".bit is not art/" << name
        << ".png converted; rebuild it with the art_data target";
  }
}

}  // namespace
